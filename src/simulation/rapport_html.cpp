#include "simulation/rapport_html.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "app/app_state.h"
#include "app/file_io.h"

namespace kestrel {
namespace {

// Reports and style sheets are read as they are: no DTD, no entity substitution, no network.
constexpr int kOptionsLecture = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// Documents a style sheet reads with document(): the same, CDATA sections merged into text.
constexpr int kOptionsDocuments = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void sans_message(void*, const char*, ...) {}

// For the duration of one transformation: the libraries' messages silenced (failures are not
// reported), external entities never fetched from the network, and the default security
// preferences (which guard xsl:import and xsl:include) those of the transformation. Everything is
// put back afterwards; all of this runs on the interface thread.
class Garde_XSLT {
public:
    explicit Garde_XSLT(xsltSecurityPrefsPtr prefs)
        : chargeur_(xmlGetExternalEntityLoader()),
          erreur_xml_(xmlGenericError),
          contexte_xml_(xmlGenericErrorContext),
          erreur_xslt_(xsltGenericError),
          contexte_xslt_(xsltGenericErrorContext),
          prefs_(xsltGetDefaultSecurityPrefs()) {
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSetGenericErrorFunc(nullptr, sans_message);
        xsltSetGenericErrorFunc(nullptr, sans_message);
        xsltSetDefaultSecurityPrefs(prefs);
    }
    ~Garde_XSLT() {
        xsltSetDefaultSecurityPrefs(prefs_);
        xsltSetGenericErrorFunc(contexte_xslt_, erreur_xslt_);
        xmlSetGenericErrorFunc(contexte_xml_, erreur_xml_);
        xmlSetExternalEntityLoader(chargeur_);
    }
    Garde_XSLT(const Garde_XSLT&) = delete;
    Garde_XSLT& operator=(const Garde_XSLT&) = delete;

private:
    xmlExternalEntityLoader chargeur_;
    xmlGenericErrorFunc erreur_xml_;
    void* contexte_xml_;
    xmlGenericErrorFunc erreur_xslt_;
    void* contexte_xslt_;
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

// Local files may be read; nothing may be written, no folder created, no network reached.
Possede<xsltSecurityPrefs> preferences_securite() {
    Possede<xsltSecurityPrefs> prefs(xsltNewSecurityPrefs());
    if (!prefs) return prefs;
    const bool ok = xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid) == 0;
    if (!ok) prefs.reset();
    return prefs;
}

// A file read by our own reader (bounded, any name), parsed with its path as the base of the
// relative references it holds (xsl:import, document()).
xmlDoc* lire_document(const std::filesystem::path& chemin) {
    const std::string octets = read_file(chemin);
    return xmlReadMemory(octets.data(), static_cast<int>(octets.size()), chemin.c_str(), nullptr, kOptionsLecture);
}

// The transformed text; nothing when any step failed. Throws FileError when a file cannot be read.
std::optional<std::string> transformer(const std::filesystem::path& xml, const std::filesystem::path& xsl) {
    Possede<xsltSecurityPrefs> prefs = preferences_securite();
    if (!prefs) return std::nullopt;
    Garde_XSLT garde(prefs.get());

    Possede<xmlDoc> rapport(lire_document(xml));
    if (!rapport) return std::nullopt;
    xmlDoc* doc_xsl = lire_document(xsl);
    if (doc_xsl == nullptr) return std::nullopt;
    // The style sheet takes the document over when it is built; it is left to us when not.
    Possede<xsltStylesheet> feuille(xsltParseStylesheetDoc(doc_xsl));
    if (!feuille) {
        xmlFreeDoc(doc_xsl);
        return std::nullopt;
    }

    Possede<xsltTransformContext> contexte(xsltNewTransformContext(feuille.get(), rapport.get()));
    if (!contexte) return std::nullopt;
    if (xsltSetCtxtSecurityPrefs(prefs.get(), contexte.get()) != 0) return std::nullopt;
    xsltSetCtxtParseOptions(contexte.get(), kOptionsDocuments);
    xsltSetTransformErrorFunc(contexte.get(), nullptr, sans_message);

    Possede<xmlDoc> resultat(xsltApplyStylesheetUser(feuille.get(), rapport.get(), nullptr, nullptr, nullptr,
                                                     contexte.get()));
    if (!resultat || contexte->state == XSLT_STATE_ERROR || contexte->state == XSLT_STATE_STOPPED)
        return std::nullopt;

    xmlChar* octets = nullptr;
    int longueur = 0;
    if (xsltSaveResultToString(&octets, &longueur, resultat.get(), feuille.get()) != 0) return std::nullopt;
    const Possede<xmlChar> texte(octets);
    if (octets == nullptr || longueur <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(octets), static_cast<std::size_t>(longueur));
}

}  // namespace

std::filesystem::path chemin_fichier_xsl(const AppState& app) {
    const std::string& reglage = app.reglages.Fichier_XSL;
    if (reglage.empty()) return app.home / "Config" / "fiche_ref.xsl";
    const std::filesystem::path p(reglage);
    return p.is_absolute() ? p : app.home / p;
}

std::filesystem::path chemin_page_rapport(const std::filesystem::path& xml) {
    std::filesystem::path html = xml;
    html.replace_extension(".html");
    return html;
}

bool Afficher_Rapport_HTML(AppState&, const std::filesystem::path& xml, const std::filesystem::path& xsl) {
    const std::filesystem::path html = chemin_page_rapport(xml);
    std::error_code ec;
    std::filesystem::remove(html, ec);
    try {
        const std::optional<std::string> page = transformer(xml, xsl);
        if (!page) return false;
        write_file_atomic(html, *page);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
