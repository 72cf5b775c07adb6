#include "simulation/report_html.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "base/catalogue.h"
#include "base/file_io.h"

namespace kestrel {
namespace {

// Reports and style sheets are read as they are: no DTD, no entity substitution, no network.
constexpr int kOptionsLecture = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// Documents a style sheet reads with document(): the same, CDATA sections merged into text.
constexpr int kOptionsDocuments = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void ignore_message(void*, const char*, ...) {}

// For the duration of one transformation: the libraries' messages silenced (failures are not
// reported), external entities never fetched from the network, and the default security
// preferences (which guard xsl:import and xsl:include) those of the transformation. Everything is
// put back afterwards; all of this runs on the interface thread.
class Garde_XSLT {
public:
    explicit Garde_XSLT(xsltSecurityPrefsPtr prefs)
        : chargeur_(xmlGetExternalEntityLoader()),
          xml_error_handler_(xmlGenericError),
          xml_context_(xmlGenericErrorContext),
          xslt_error_handler_(xsltGenericError),
          xslt_context_(xsltGenericErrorContext),
          prefs_(xsltGetDefaultSecurityPrefs()) {
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSetGenericErrorFunc(nullptr, ignore_message);
        xsltSetGenericErrorFunc(nullptr, ignore_message);
        xsltSetDefaultSecurityPrefs(prefs);
    }
    ~Garde_XSLT() {
        xsltSetDefaultSecurityPrefs(prefs_);
        xsltSetGenericErrorFunc(xslt_context_, xslt_error_handler_);
        xmlSetGenericErrorFunc(xml_context_, xml_error_handler_);
        xmlSetExternalEntityLoader(chargeur_);
    }
    Garde_XSLT(const Garde_XSLT&) = delete;
    Garde_XSLT& operator=(const Garde_XSLT&) = delete;

private:
    xmlExternalEntityLoader chargeur_;
    xmlGenericErrorFunc xml_error_handler_;
    void* xml_context_;
    xmlGenericErrorFunc xslt_error_handler_;
    void* xslt_context_;
    xsltSecurityPrefsPtr prefs_;
};

// Owners of the library's objects.
struct Liberer {
    void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
    void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
    void operator()(xsltStylesheet* p) const { xsltFreeStylesheet(p); }
    void operator()(xsltTransformContext* p) const { xsltFreeTransformContext(p); }
    void operator()(xmlChar* p) const { xmlFree(p); }
};
template <class T>
using Possede = std::unique_ptr<T, Liberer>;

// The folders a style sheet may read files from (with document(), xsl:import, xsl:include) during
// the transformation under way; everything runs on the interface thread.
std::vector<std::filesystem::path>* g_dossiers_lisibles = nullptr;

std::filesystem::path forme_canonique(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
    return ec ? std::filesystem::path() : c;
}

// Whether `path` lies inside `folder` (both canonical), component by component.
bool in_dir(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto c = path.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++c) {
        if (d->empty() && std::next(d) == folder.end()) break;  // a trailing separator
        if (c == path.end() || *c != *d) return false;
    }
    return true;
}

// A local file may be read only inside the allowed folders, its links followed first: a style
// sheet must not put an arbitrary file of the machine into the page.
int read_allowed(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    if (value == nullptr || g_dossiers_lisibles == nullptr) return 0;
    const std::filesystem::path path = forme_canonique(value);
    if (path.empty()) return 0;
    for (const std::filesystem::path& d : *g_dossiers_lisibles)
        if (!d.empty() && in_dir(path, d)) return 1;
    return 0;
}

class Dossiers_Lisibles {
public:
    explicit Dossiers_Lisibles(std::vector<std::filesystem::path> dossiers) : dossiers_(std::move(dossiers)) {
        for (std::filesystem::path& d : dossiers_) d = forme_canonique(d);
        g_dossiers_lisibles = &dossiers_;
    }
    ~Dossiers_Lisibles() { g_dossiers_lisibles = nullptr; }
    Dossiers_Lisibles(const Dossiers_Lisibles&) = delete;
    Dossiers_Lisibles& operator=(const Dossiers_Lisibles&) = delete;

private:
    std::vector<std::filesystem::path> dossiers_;
};

// Local files may be read in the allowed folders; nothing may be written, no folder created, no
// network reached.
Possede<xsltSecurityPrefs> preferences_securite() {
    Possede<xsltSecurityPrefs> prefs(xsltNewSecurityPrefs());
    if (!prefs) return prefs;
    const bool ok = xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_FILE, read_allowed) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid) == 0;
    if (!ok) prefs.reset();
    return prefs;
}

// A file read by our own reader (bounded, any name), parsed with its path as the base of the
// relative references it holds (xsl:import, document()).
xmlDoc* read_document(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr, kOptionsLecture);
}

// The transformed text; nothing when any step failed. Throws FileError when a file cannot be read.
std::optional<std::string> transformer(const std::filesystem::path& xml, const std::filesystem::path& xsl,
                                       const std::filesystem::path& home, std::string_view lang) {
    const Dossiers_Lisibles dossiers({home, xml.parent_path().empty() ? "." : xml.parent_path(),
                                      xsl.parent_path().empty() ? "." : xsl.parent_path()});
    Possede<xsltSecurityPrefs> prefs = preferences_securite();
    if (!prefs) return std::nullopt;
    Garde_XSLT garde(prefs.get());

    Possede<xmlDoc> report(read_document(xml));
    if (!report) return std::nullopt;
    xmlDoc* doc_xsl = read_document(xsl);
    if (doc_xsl == nullptr) return std::nullopt;
    // The style sheet takes the document over when it is built; it is left to us when not.
    Possede<xsltStylesheet> feuille(xsltParseStylesheetDoc(doc_xsl));
    if (!feuille) {
        xmlFreeDoc(doc_xsl);
        return std::nullopt;
    }

    Possede<xsltTransformContext> contexte(xsltNewTransformContext(feuille.get(), report.get()));
    if (!contexte) return std::nullopt;
    if (xsltSetCtxtSecurityPrefs(prefs.get(), contexte.get()) != 0) return std::nullopt;
    xsltSetCtxtParseOptions(contexte.get(), kOptionsDocuments);
    xsltSetTransformErrorFunc(contexte.get(), nullptr, ignore_message);

    // Parameters are XPath expressions: the language goes in as a quoted literal of letters only.
    std::string langue = "'";
    for (char c : lang)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) langue += c;
    langue += "'";
    const char* params[] = {"lang", langue.c_str(), nullptr};
    Possede<xmlDoc> result(
        xsltApplyStylesheetUser(feuille.get(), report.get(), params, nullptr, nullptr, contexte.get()));
    if (!result || contexte->state == XSLT_STATE_ERROR || contexte->state == XSLT_STATE_STOPPED) return std::nullopt;

    xmlChar* bytes = nullptr;
    int len = 0;
    if (xsltSaveResultToString(&bytes, &len, result.get(), feuille.get()) != 0) return std::nullopt;
    const Possede<xmlChar> text(bytes);
    if (bytes == nullptr || len <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(len));
}

}  // namespace

std::filesystem::path xsl_file_path(const std::filesystem::path& home, const std::string& reglage) {
    if (reglage.empty()) return home / "Config" / "fiche_ref.xsl";
    const std::filesystem::path p(reglage);
    return p.is_absolute() ? p : home / p;
}

std::filesystem::path report_page_path(const std::filesystem::path& xml) {
    std::filesystem::path html = xml;
    html.replace_extension(".html");
    return html;
}

std::string_view report_language(int language_id) { return language_id == kLanguageEnglish ? "en" : "fr"; }

bool Afficher_Rapport_HTML(const std::filesystem::path& home, const std::filesystem::path& xml,
                           const std::filesystem::path& xsl, std::string_view lang) {
    const std::filesystem::path html = report_page_path(xml);
    try {
        // The page is replaced only by a whole new one: a failed transformation or a kill leaves
        // the previous page as it was.
        const std::optional<std::string> page = transformer(xml, xsl, home, lang);
        if (!page) return false;
        write_file_atomic(html, *page);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
