#pragma once
// The constants file L.CFG: M20 reads the L variables from it, M21 writes the non-zero ones.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

struct NcVariables;

// An L.CFG larger than this is refused (a full file of 1124 constants is about 40 KB).
inline constexpr std::size_t kMaxLConstantsFileBytes = std::size_t{1} << 20;

// L.CFG beside the loaded program file; when that file does not exist, L.CFG in the machine
// folder. With no machine folder it stays beside the program file, and with neither known the
// path is empty.
std::filesystem::path l_constants_path(const std::filesystem::path& program_file,
                                       const std::filesystem::path& repertoire_machine);

// M20: reads every "ValeurConstante=<n><TAB><value>" line of the file `path` into Ln (at 32-bit
// precision) and its name in Table_Noms. Returns the path read, or an empty text when it could not
// be read (the caller records the M20 file error).
std::string read_l_constants(NcVariables& variables, const std::filesystem::path& path);

// The reading of M20 on a text already in memory. A line counts when it holds "ValeurConstante=",
// a whole number 0..1124 after it and a tab followed by the value (both by the leading-number
// rule); other lines, other numbers and lines without a tab are ignored. Returns the number of
// variables set.
int parse_l_constants(NcVariables& variables, std::string_view text);

// M21: replaces the file `path` with an empty line, "[Constante]", and one line per non-zero L1..L1124
// ("ValeurConstante=7<TAB>1.500000"), Windows-1252 with CR LF, atomically. An infinite or NaN value
// has no such text and is left out. Returns false when the file could not be written; never throws.
bool write_l_constants(const NcVariables& variables, const std::filesystem::path& path);

}  // namespace kestrel
