#pragma once
// The message catalogue: every text the user sees is fetched by number in the language in force.
// Tables: neutral (French), 1036 French, 1033 English, 1093 debug (each entry shows its number).

#include <optional>

#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel {

struct Context;
struct Reglages_Utilisateur;

inline constexpr int kLanguageFrench = 1036;
inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageDebug = 1093;
inline constexpr int kLanguageGerman = 1031;  // offered by the language box, has no table

// The loaded catalogue: (number, text) pairs in ascending number order behind one leading empty
// pair (0, ""), and the language they are in (0: none chosen).
struct Catalogue_Textes {
    std::vector<std::pair<int, std::string>> entries;
    int language = 0;
};

// Builds the catalogue of one language. A language without a table gives only the leading pair;
// language 0 takes the table of the user's interface language when there is one.
Catalogue_Textes Charger_Catalogue(int language);

// The text of a number in the language in force; empty when the loaded catalogue lacks it. With an
// empty catalogue or no language, the interface language's table answers, else the neutral one.
std::string MyLoadResString(const Context& ctx, int number);
std::string catalogue_text(const Catalogue_Textes& catalogue, int language, int number);

// A catalogue text used as a pattern: each "{}" in it takes the next value, in order (numbers in
// the general form fmt gives them, text as it is). A text whose marks do not fit the values (a
// translation gone wrong) gives the text followed by the values, separated by blanks.
std::string format_catalogue_values(std::string_view motif, const std::vector<std::string>& values);
template <class... Valeurs>
std::string Format_Catalogue(const Context& ctx, int number, const Valeurs&... values) {
    return format_catalogue_values(MyLoadResString(ctx, number), {fmt::format("{}", values)...});
}

// The table of the user's interface language (from LC_ALL, LC_MESSAGES, LANG): 1036, 1033, or 0.
int ui_language();

// The language box of the options dialog: "Français" 1036, "German" 1031, "English US" 1033,
// "Debug Menu" 1093; any other text maps to nothing.
std::optional<int> language_from_text(std::string_view text);

// Chooses a language by the text of the language box: rebuilds the catalogue and sets MYLangId for
// a mapped text; shows message 100 in every case.
void select_language(Context& ctx, Reglages_Utilisateur& settings, std::string_view text);

}  // namespace kestrel
