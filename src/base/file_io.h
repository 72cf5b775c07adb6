#pragma once
// Whole-file reads and atomic writes. Every file the program writes goes through
// write_file_atomic, so a crash, a kill or a full disk never leaves a half-written file behind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

// Files larger than this are refused by default: no reader takes an unbounded file into memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// A regular file open for reading. Opening never blocks (a FIFO or a device is refused before
// anything is read from it, which would otherwise wait for a writer or stream for ever).
class RegularFile {
public:
    // Throws FileError when the file cannot be opened or is not a regular file.
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The size when opened.
    std::uint64_t size() const { return size_; }
    // Up to n bytes; 0 at the end of the file. Throws FileError on a read error.
    std::size_t read_some(char* dst, std::size_t n);
    // Exactly n bytes; throws FileError on a read error or when the file ends first.
    void read_exactly(char* dst, std::size_t n);

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads the whole file; throws FileError when it cannot be opened, is not a regular file or is
// larger than max_bytes.
std::string read_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxFileBytes);

// Reads a text file (Windows-1252 or UTF-8) into UTF-8; throws like read_file.
std::string read_text_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxFileBytes);

// Writes bytes to a temporary file beside the target, flushes it and renames it over the target.
// Throws FileError on failure; the target is then left as it was.
//
// - A target that is a symbolic link is written through: the file the link (or chain of links)
//   leads to is replaced and the link stays, as editors do.
// - The temporary file has no name while it is written (O_TMPFILE) where the file system allows
//   it, so a kill leaves nothing behind; elsewhere it is named ".NAME.tmpNNNNNN" and locked while
//   written. Temporaries of that naming left by a writer that died are removed when the same
//   target is written again; those a live writer holds are left alone.
// - A replaced file keeps its permission bits.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Writes UTF-8 text as Windows-1252 with CR LF line ends, atomically.
void write_text_file_cp1252(const std::filesystem::path& path, std::string_view text);

// The file a path leads to after following every symbolic link in its last component (the path
// itself when it is not a link, or does not exist). Throws FileError on a loop of links.
std::filesystem::path resolve_link_target(const std::filesystem::path& path);

// Whether a name in the target's folder is one of our temporaries for the target named `target`:
// "." + target + ".tmp" + one to six digits.
bool is_temporary_name_for(std::string_view name, std::string_view target);

}  // namespace kestrel
