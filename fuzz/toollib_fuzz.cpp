// Tool libraries from arbitrary bytes: decoded as a file would be and read; no item is dropped
// silently (a library that reads without a structure fault holds every item an XML parser finds in
// the text); the library must stay whole (1-based lists, meshes with their origin entry, places matching NB_Tset,
// finite cutting data), and what the writer makes of it must be ASCII, read back without a warning into as many items
// as it holds, and be stable: a second save and load gives the same text (digits aside, since a number read from text
// and written again may move in its last decimal once).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "base/encoding.h"
#include "session/app_state.h"
#include "toollib/ecriture_xml.h"
#include "toollib/lecture_xml.h"

namespace {

using namespace kestrel;

void check(bool condition) {
    if (!condition) std::abort();
}

void check_mesh(const Maillage& m) {
    check(m.NbFacettes >= 0 && m.NbVertex == 3 * m.NbFacettes);
    check(m.Normales.size() == static_cast<std::size_t>(m.NbFacettes) + 1);
    check(m.Vertex.size() == static_cast<std::size_t>(m.NbVertex) + 1);
}

void check_library(const Bibliotheque_Outils& lib) {
    check(!lib.Cutters.empty() && !lib.Holders.empty() && !lib.Tools.empty());
    check(lib.NB_Tset >= 0 && lib.Tsets.size() == static_cast<std::size_t>(lib.NB_Tset) + 1);
    for (const Cutter& c : lib.Cutters) {
        check(!c.Params.empty() && !c.Profil.empty());
        check_mesh(c.Solide);
        for (const Param& p : c.Params) check(std::isfinite(p.Vc) && std::isfinite(p.Fz));
    }
    for (const Holder& h : lib.Holders) check_mesh(h.Solide);
    for (const Tool& a : lib.Tools) {
        check(!a.Params.empty());
        check(a.Cutter >= 0 && a.Cutter < static_cast<int>(lib.Cutters.size()));
        for (const auto h : a.Composants) check(h > 0 && h < static_cast<int>(lib.Holders.size()));
    }
    for (const auto c : lib.Liste_LIB_TOOL) check(c > 0 && c < static_cast<int>(lib.Cutters.size()));
    for (const auto h : lib.Liste_LIB_CMP) check(h > 0 && h < static_cast<int>(lib.Holders.size()));
}

std::size_t count(std::string_view text, std::string_view motif) {
    std::size_t n = 0;
    for (auto pos = text.find(motif); pos != std::string_view::npos; pos = text.find(motif, pos + 1)) ++n;
    return n;
}

std::string without_digits(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }), text.end());
    return text;
}

// Reads a text the writer made: no warning, every item it holds.
Bibliotheque_Outils relire(AppState& app, const std::string& text) {
    Bibliotheque_Outils lib;
    clear_log(app);
    const std::int16_t lus = read_library_text(app, lib, text, "fuzz.xml", true, "");
    check(app.message_log.lines().empty());
    check(static_cast<std::size_t>(lus) == count(text, "<Cutter>") + count(text, "<Holder>") + count(text, "<Tool>"));
    check_library(lib);
    return lib;
}

// The items an XML parser finds in the text (elements Tool, Cutter or Holder without a prefix),
// or nothing when the text is not well-formed XML.
std::optional<int> xml_element_count(const std::string& text) {
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "fuzz.xml", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return std::nullopt;
    int n = 0;
    std::vector<xmlNode*> pile{xmlDocGetRootElement(doc)};
    while (!pile.empty()) {
        xmlNode* noeud = pile.back();
        pile.pop_back();
        for (xmlNode* e = noeud; e != nullptr; e = e->next) {
            if (e->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(e->name);
            if ((e->ns == nullptr || e->ns->prefix == nullptr) &&
                (name == "Tool" || name == "Cutter" || name == "Holder"))
                ++n;
            if (e->children) pile.push_back(e->children);
        }
    }
    xmlFreeDoc(doc);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentUi ui;
    static AppState app(ui);
    clear_log(app);

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = decode_text_file(bytes);
    Bibliotheque_Outils lib;
    ToolLibraryReadReport bilan;
    const std::int16_t lus = read_library_text(app, lib, text, "fuzz.xml", true, "fuzz", &bilan);
    check_library(lib);
    check(bilan.fault_count >= static_cast<int>(bilan.structure_faults.size()));
    // No silent drop: a library that reads whole holds every item an XML parser sees in it.
    if (lus >= 0 && bilan.whole() && size < 65536) {
        if (const std::optional<int> xml = xml_element_count(text)) check(lus >= *xml);
    }

    // A place number up to 32767 is legitimate but makes a text of megabytes: the round trip is
    // checked on libraries of ordinary size so that the fuzzer keeps its pace.
    if (lib.NB_Tset > 256) return 0;

    // Every selection alone, then the whole library.
    lib.Cutter_Courant = static_cast<std::int16_t>(item_count(lib.Cutters));
    lib.Holder_Courant = static_cast<std::int16_t>(item_count(lib.Holders));
    (void)library_text(lib, false, "");
    const std::string first = library_text(lib, true, "f\"é.xsl");
    check(std::all_of(first.begin(), first.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    check(count(first, "\n") == count(first, "\r\n"));

    const std::string deuxieme = library_text(relire(app, first), true, "f\"é.xsl");
    const std::string troisieme = library_text(relire(app, deuxieme), true, "f\"é.xsl");
    check(without_digits(deuxieme) == without_digits(troisieme));
    return 0;
}
