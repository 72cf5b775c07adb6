#pragma once
// The machine definition file: an INI-syntax text file (Windows-1252, CR LF) in the machine's
// folder. Reading fills a Definition_Machine and the display settings stored beside it, with the
// file's defaults and repairs; writing rewrites the whole file atomically in a fixed key order;
// single-key updates (stored views, stored frames) change one line and leave the rest untouched.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "machine/definition_machine.h"

namespace kestrel {

struct Context;
struct Bibliotheque_Outils;
class IniDocument;

// Reads the definition file into `machine` (replaced whole) and `settings` (the fields the file
// gives; lights and background keep their values where the file does not set them).
// First writes [CONFIG] Version into the file, which creates a missing file; a folder that cannot
// be written does not stop the reading. A missing file gives a machine of one element with every
// repair applied, without a message. An unreadable or oversized file (over 64 MB) is logged and
// read as empty, and left as it is. Counts beyond the limits of definition_machine.h and indices
// outside the element list are brought within them with a log line.
// With `write_version` false nothing is written: the file is only read (a check of a machine
// changes nothing, and a missing file stays missing).
// Whether a file is a machine definition at all: readable, with a [Machine] section that gives
// the element count. An empty file, a binary file or another INI file would otherwise read as a
// machine of one bare element. When it is not, `reason` says what is missing, in the context's
// language.
bool is_machine_definition(const Context& ctx, const std::filesystem::path& file_path, std::string* reason = nullptr);

void Lire_Definition_Machine(Context& ctx, const std::filesystem::path& file_path, Definition_Machine& machine,
                             MachineFileSettings& settings, bool ecrire_version = true);

// The reading proper, from a parsed file; `origin` names the file in log lines.
void Lire_Definition_Machine(Context& ctx, const IniDocument& document, std::string_view origin,
                             Definition_Machine& machine, MachineFileSettings& settings);

// Rewrites the definition file from the model, atomically: every section in its order with a blank
// line after each. The auxiliary and last views, which the model does not carry, are taken from
// the existing file (0 when missing). A failure shows the error box of the procedure and gives
// false; the file is then left as it was.
bool Ecrire_Definition_Machine(Context& ctx, const std::filesystem::path& file_path, const Definition_Machine& machine,
                               const MachineFileSettings& settings);
// The same, then the whole tool library to "Tool.xml" beside the definition file (an existing
// file of that name in another letter case is the one replaced), naming the style sheet
// `fichier_xsl`. True when both were written.
bool Ecrire_Definition_Machine(Context& ctx, const std::filesystem::path& file_path, const Definition_Machine& machine,
                               const MachineFileSettings& settings, const Bibliotheque_Outils& library,
                               std::string_view fichier_xsl);

// The text of the definition file ("\n" line ends, UTF-8), as Ecrire_Definition_Machine writes it.
std::string machine_definition_text(const Definition_Machine& machine, const MachineFileSettings& settings,
                                    const Vue_Machine& auxiliary_view, const Vue_Machine& vue_last);

// Stored views: the seven keys Xm, Ym, Zm, Zoom, PosX, PosY, PosZ followed by a suffix ("_base",
// "_Auxiliaire", "_Last") in section [Machine]. Missing keys, or a file that cannot be read, give 0.
Vue_Machine read_machine_view(const std::filesystem::path& file_path, std::string_view suffixe);
Vue_Machine read_machine_view(const IniDocument& document, std::string_view suffixe);
// Writes the seven keys in one update (numbers as settings write them: " 12.5", "-3"), every other
// line unchanged; creates the file when missing. False when the file cannot be read or written.
bool write_machine_view(const std::filesystem::path& file_path, std::string_view suffixe, const Vue_Machine& view);

// Stored frames: "name;X;Y;Z;angle" under the key REPERE_MACHINE_n of [REPERE_MACHINE]. A ";" in
// the name is written as ",", so that the numbers stay in their fields.
std::string frame_text(const Repere_Machine& repere);
// Missing numbers read 0; fields after the fifth are ignored.
Repere_Machine parse_frame(std::string_view text);
// Single-key updates of one frame and of the count NB_REPERE_MACHINE.
bool write_machine_frame(const std::filesystem::path& file_path, int number, const Repere_Machine& repere);
bool write_frame_count(const std::filesystem::path& file_path, int count);

// Macro import: replaces the macro list with the one of another definition file and copies each
// macro's text file name.txt from that file's folder into the machine folder, overwriting a file
// of the same name. A name that is not a plain file name (a '/', '\' or ':', "..", empty, control
// characters) is refused with a log line and left out of the list; a missing source text is logged
// and its name kept. The other file is only read. Returns the number of macros in the new list.
int import_macros(Context& ctx, Definition_Machine& machine, const std::filesystem::path& dossier_machine,
                  const std::filesystem::path& autre_fichier);

// Tool import: reads another tool library file into `library` (replacing its content) with
// the library reader, and sets NB_outil to the number of magazine places it holds (at most
// kMaxMagazinePlaces). Gives the reader's result (the number of items read, 1 for a missing file, -1 for
// a file that is not a library); NB_outil is left alone for a missing file or one that is not a
// library.
int import_tools(Context& ctx, Definition_Machine& machine, Bibliotheque_Outils& library,
                 const std::filesystem::path& file_path);

}  // namespace kestrel
