#pragma once
// The HTML page of an XML report: the report transformed by the XSL style sheet of the settings.
// The page is written beside the report; showing it is the window's business.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

// The style sheet of the settings (Fichier_XSL): an absolute path as it is, a relative one taken
// in the Kestrel home, and an empty one the home's "Config/fiche_ref.xsl".
std::filesystem::path xsl_file_path(const std::filesystem::path& home, const std::string& reglage);

// The page of a report: the report path without its extension, followed by ".html".
std::filesystem::path report_page_path(const std::filesystem::path& xml);

// Transforms the report `xml` with the style sheet `xsl` (XSLT 1.0) and writes the result,
// atomically, to report_page_path(xml): an older page is replaced only by a whole new one. Both
// files are read without validation and without network access; the style sheet may read local
// files (document(), xsl:import) only inside the Kestrel home, the report's folder and its own
// folder, and may not write any file, create folders or reach the network. The result tells
// whether a page was written. The style sheet gets the interface language as its parameter `lang`
// ("fr", "en"; a sheet that declares no such parameter ignores it).
bool Afficher_Rapport_HTML(const std::filesystem::path& home, const std::filesystem::path& xml,
                           const std::filesystem::path& xsl, std::string_view lang = "fr");

// The `lang` parameter of the style sheet for a catalogue language: "en" for English, else "fr".
std::string_view report_language(int language_id);

}  // namespace kestrel
