#pragma once
// Reading a tool library file ("Tool.xml" of a machine folder, or a single exported item).
//
// The file is XML-shaped but read line by line by a state machine, not by an XML parser: every
// element that carries a value stands on one line ("<Name>value</Name>"), container elements
// stand alone on theirs. Names a state does not know are ignored, so comments spanning several
// lines, unknown elements and stray text pass through harmlessly.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "toollib/bibliotheque_outils.h"

namespace kestrel {

struct Context;

// The first line every library file starts with.
inline constexpr std::string_view kStylesheetLine = "<?xml-stylesheet type=\"text/xsl\"?>";

// What a read found wrong with the file's element structure: a closing tag that does not match
// the element open, one that closes nothing, an element never closed, a tag cut by the line end,
// an item the reader did not take (placed where the format has none), a read that ended early.
// The state machine then may have passed over items; a library with faults does not read whole,
// and nothing should be written from it unless the user asks for it explicitly.
struct ToolLibraryReadReport {
    std::vector<std::string> structure_faults;  // "ligne N : ..." (the first 100)
    int fault_count = 0;                        // all of them
    bool whole() const { return fault_count == 0; }
};

// Reads a library file (Windows-1252 or UTF-8, CR LF or LF) into `lib`.
// Returns 1 when the path is empty or the file does not exist, −1 when its first line is not the
// style-sheet line, otherwise the number of <Tool>, <Cutter> and <Holder> elements read (0 for a
// file without any; at most 32767). With `replace` the library is emptied first (items, places
// and selection); without it the items read are appended. `origin` goes into Origine_Fichier of
// every cutter and holder read.
// A file that exists but cannot be read shows the error box and returns 0. A read error in the
// middle (a list past 32767 items) shows the error box and ends the reading: what was read stays
// and its cutting data are derived. Counts read from the file reserve no more entries than the
// file could hold; a count cut that way, and a file that ends inside an element, are logged as
// warnings. Faults of the element structure are logged (kind 3) with their lines and given in
// `bilan` when one is passed.
std::int16_t Lire_Bibliotheque(Context& ctx, Bibliotheque_Outils& lib, const std::filesystem::path& path, bool replace,
                               std::string_view origin, ToolLibraryReadReport* bilan = nullptr);

// The same on the text of a file already decoded to UTF-8; `path` is the path the library's
// Ident takes and the name the messages give. An empty text reads as a wrong first line (−1).
std::int16_t read_library_text(Context& ctx, Bibliotheque_Outils& lib, std::string_view text, std::string_view path,
                               bool replace, std::string_view origin, ToolLibraryReadReport* bilan = nullptr);

// Turns an LF-only file into CR LF before an import: when its first 255 bytes hold no CR LF,
// the converted text is written to "<path>~!", the file moves to "<path>.bak" (older copies of
// both are replaced) and the copy takes its place. An empty path, a missing file or a file that
// already has CR LF are left alone. Returns true when the file was converted; a file error is
// reported in the error box and returns false.
bool Normaliser_Fins_De_Ligne(Context& ctx, const std::filesystem::path& path);

}  // namespace kestrel
