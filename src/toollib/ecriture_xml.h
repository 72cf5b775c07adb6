#pragma once
// Writing a tool library file: the whole library (the machine's "Tool.xml") or the current
// selection alone (the export of one item).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "toollib/bibliotheque_outils.h"

namespace kestrel {

struct Context;

// The text of a library file, CR LF line ends. With `integer` the standalone holders, the
// standalone cutters (both only when their Numero_Type is above 0), every assembly with its cutter
// and holders nested, and the magazine when NB_Tset is not 0; without it the current selection
// (Tool_Courant, then Holder_Courant, then Cutter_Courant, each when set) and no magazine.
// `fichier_xsl` is the style sheet named on the third line. Text values are escaped so that the
// file is ASCII and well-formed (see escape_xml_text). The keyword of each cutter written
// without type elements (special and unknown types) is appended to `types_sans_elements`.
std::string library_text(const Bibliotheque_Outils& lib, bool integer, std::string_view fichier_xsl,
                         std::vector<std::string>* types_sans_elements = nullptr);

// Writes the library file atomically, naming the style sheet `fichier_xsl` (the settings'
// Fichier_XSL). A
// cutter written without type elements shows message 7070 followed by its keyword, and the
// writing goes on. Returns 0 when the file is written; otherwise the file is left as it was, the
// failure is logged as an error and the result is 75 (the file cannot be written) or 4.
int Ecrire_Bibliotheque(Context& ctx, const Bibliotheque_Outils& lib, const std::filesystem::path& path, bool integer,
                        std::string_view fichier_xsl);

}  // namespace kestrel
