/*
 * Builds text catalogues from the embedded tables of "number<TAB>text" lines and looks texts up by
 * number. Each table is parsed once, on first use, into pairs sorted by number and kept under its
 * name. Charger_Catalogue copies one language's pairs behind a leading (0, "") pair, and
 * catalogue_text searches them by binary search. When the catalogue holds only that leading pair,
 * or its language is 0, the lookup goes to the interface language's table or, failing that, to
 * "neutral". The language comes from the locale variables or from the options box, and catalogue
 * patterns are filled at their "{}" marks.
 */
#include "base/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base/catalogue_data.h"
#include "base/context.h"
#include "base/message_log.h"
#include "base/user_settings.h"

namespace kestrel {
namespace {

std::string_view table_name(int language) {
    switch (language) {
        case kLanguageFrench: return "fr";
        case kLanguageEnglish: return "en";
        case kLanguageDebug: return "debug";
        // German and every other number give an empty name, which means there is no table.
        default: return {};
    }
}

// Parses "number<TAB>text" lines into pairs, in file order.
std::vector<std::pair<int, std::string>> parse_table(std::string_view data) {
    std::vector<std::pair<int, std::string>> out;
    while (!data.empty()) {
        const auto eol = data.find('\n');
        std::string_view line = data.substr(0, eol);
        data = eol == std::string_view::npos ? std::string_view{} : data.substr(eol + 1);
        const auto tab = line.find('\t');
        // A line without a tab, or with the tab first, is skipped. The number must be all digits
        // and at most 65535. "12\tBonjour" gives (12, "Bonjour"), while "1a\tx" and "\tx" give
        // nothing.
        if (tab == std::string_view::npos || tab == 0) continue;
        int number = 0;
        bool ok = true;
        for (char c : line.substr(0, tab)) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            number = number * 10 + (c - '0');
        }
        if (ok && number <= 65535) out.emplace_back(number, std::string(line.substr(tab + 1)));
    }
    // The sort is stable, so equal numbers keep file order and a binary search finds the first one
    // in the file.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

const std::vector<std::pair<int, std::string>>* table(std::string_view name) {
    // The local static is built on the first call only, and C++ makes that initialisation
    // thread-safe. std::less<> lets find take a string_view without building a string.
    static const auto tables = [] {
        std::map<std::string, std::vector<std::pair<int, std::string>>, std::less<>> t;
        for (const auto& e : embedded_catalogue_tables()) t.emplace(std::string(e.name), parse_table(e.data));
        return t;
    }();
    const auto it = tables.find(name);
    return it == tables.end() ? nullptr : &it->second;
}

// The platform's own lookup: the interface language's table when there is one, else the neutral.
std::string fallback_text(int number) {
    const std::string_view name = table_name(ui_language());
    const auto* t = table(name.empty() ? std::string_view("neutral") : name);
    if (t == nullptr) return {};
    const auto it = std::lower_bound(t->begin(), t->end(), number, [](const auto& p, int n) { return p.first < n; });
    return it != t->end() && it->first == number ? it->second : std::string();
}

}  // namespace

Catalogue_Textes Charger_Catalogue(int language) {
    Catalogue_Textes c;
    // The leading pair is always present, so the catalogue is never empty even without a table.
    c.entries.emplace_back(0, std::string());
    c.language = language;
    // Only the table choice uses the resolved interface language. The stored language stays 0, so
    // catalogue_text ignores these entries and answers through fallback_text.
    if (language == 0) language = ui_language();
    const std::string_view name = table_name(language);
    if (name.empty()) return c;
    if (const auto* t = table(name)) c.entries.insert(c.entries.end(), t->begin(), t->end());
    return c;
}

std::string catalogue_text(const Catalogue_Textes& catalogue, int language, int number) {
    // Only a catalogue with real entries and a nonzero language is searched, starting past the
    // leading pair. A German catalogue, for instance, holds only that pair and falls back to the
    // interface table.
    if (catalogue.entries.size() > 1 && language != 0) {
        // Entries are in ascending order behind the leading empty pair: the first pair of the number.
        const auto first = catalogue.entries.begin() + 1;
        const auto it =
            std::lower_bound(first, catalogue.entries.end(), number, [](const auto& p, int n) { return p.first < n; });
        return it != catalogue.entries.end() && it->first == number ? it->second : std::string();
    }
    return fallback_text(number);
}

std::string MyLoadResString(const Context& ctx, int number) {
    return catalogue_text(ctx.catalogue, ctx.catalogue.language, number);
}

std::string format_catalogue_values(std::string_view motif, const std::vector<std::string>& values) {
    constexpr std::string_view kMarque = "{}";
    // The marks of the pattern must match the values one for one.
    std::size_t marques = 0;
    // Marks are counted without overlap, because each search resumes after the previous "{}".
    // "Ligne {} : {}" with {"12", "G1"} gives "Ligne 12 : G1". "Erreur {}" with no values gives
    // "Erreur {}" unchanged.
    for (std::size_t p = motif.find(kMarque); p != std::string_view::npos; p = motif.find(kMarque, p + 2)) ++marques;
    std::string r;
    if (marques != values.size()) {
        r = motif;
        for (const std::string& v : values) r += ' ' + v;
        return r;
    }
    std::size_t start = 0, k = 0;
    for (std::size_t p = motif.find(kMarque); p != std::string_view::npos; p = motif.find(kMarque, p + 2)) {
        r.append(motif.substr(start, p - start));
        r += values[k++];
        start = p + 2;
    }
    r.append(motif.substr(start));
    return r;
}

int ui_language() {
    // The first variable that is set and non-empty decides on its own. LC_ALL="C" with
    // LANG="fr_FR" gives 0, because later variables are not consulted.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v == nullptr || *v == '\0') continue;
        const std::string_view s(v);
        if (s.substr(0, 2) == "fr") return kLanguageFrench;
        if (s.substr(0, 2) == "en") return kLanguageEnglish;
        return 0;
    }
    return 0;
}

std::optional<int> language_from_text(std::string_view text) {
    // The match is exact and case-sensitive.
    if (text == "Français") return kLanguageFrench;
    if (text == "German") return kLanguageGerman;
    if (text == "English US") return kLanguageEnglish;
    if (text == "Debug Menu") return kLanguageDebug;
    return std::nullopt;
}

void select_language(Context& ctx, Reglages_Utilisateur& settings, std::string_view text) {
    // An unmapped text leaves the catalogue and MYLangId as they were. Message 100 is still shown,
    // in the new language when one was mapped.
    if (const auto language = language_from_text(text)) {
        ctx.catalogue = Charger_Catalogue(*language);
        settings.MYLangId = *language;
    }
    MessageBoxRequest box;
    box.text = MyLoadResString(ctx, 100);
    box.icon = MessageIcon::Information;
    ctx.ui().message(box);
}

}  // namespace kestrel
