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

#include "base/file_io.h"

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

// The folders a style sheet may read files from (with document(), xsl:import, xsl:include) during
// the transformation under way; everything runs on the interface thread.
std::vector<std::filesystem::path>* g_dossiers_lisibles = nullptr;

std::filesystem::path forme_canonique(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
    return ec ? std::filesystem::path() : c;
}

// Whether `chemin` lies inside `dossier` (both canonical), component by component.
bool dans_dossier(const std::filesystem::path& chemin, const std::filesystem::path& dossier) {
    auto c = chemin.begin();
    for (auto d = dossier.begin(); d != dossier.end(); ++d, ++c) {
        if (d->empty() && std::next(d) == dossier.end()) break;  // a trailing separator
        if (c == chemin.end() || *c != *d) return false;
    }
    return true;
}

// A local file may be read only inside the allowed folders, its links followed first: a style
// sheet must not put an arbitrary file of the machine into the page.
int lecture_autorisee(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* valeur) {
    if (valeur == nullptr || g_dossiers_lisibles == nullptr) return 0;
    const std::filesystem::path chemin = forme_canonique(valeur);
    if (chemin.empty()) return 0;
    for (const std::filesystem::path& d : *g_dossiers_lisibles)
        if (!d.empty() && dans_dossier(chemin, d)) return 1;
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
    const bool ok = xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_FILE, lecture_autorisee) == 0 &&
                    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid) == 0 &&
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
std::optional<std::string> transformer(const std::filesystem::path& xml, const std::filesystem::path& xsl,
                                       const std::filesystem::path& home) {
    const Dossiers_Lisibles dossiers({home, xml.parent_path().empty() ? "." : xml.parent_path(),
                                      xsl.parent_path().empty() ? "." : xsl.parent_path()});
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

bool Afficher_Rapport_HTML(const std::filesystem::path& home, const std::filesystem::path& xml,
                           const std::filesystem::path& xsl) {
    const std::filesystem::path html = report_page_path(xml);
    try {
        // The page is replaced only by a whole new one: a failed transformation or a kill leaves
        // the previous page as it was.
        const std::optional<std::string> page = transformer(xml, xsl, home);
        if (!page) return false;
        write_file_atomic(html, *page);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
