/*
 * Loads and saves the ten user settings in the "Kestrel" section of an INI file, and maps
 * registry-style reads and writes onto INI sections. Charger_Reglages reads every value, loads the
 * catalogue from the raw stored language, derives the unit state, then fills defaults for values
 * left zero or empty. That order means Charger_Catalogue receives 0 when no language is stored.
 * Sauver_Reglages sets the ten keys in the loaded document and reports any failure in a box
 * through the context's UI.
 */
#include "base/user_settings.h"

#include <cstdlib>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "base/number_text.h"

namespace kestrel {
namespace {

// The section of settings.ini that holds the ten values.
constexpr std::string_view kSectionReglages = "Kestrel";

// Every slash becomes a backslash and a run of separators is kept as one: "Soft//Kestrel/View"
// gives "Soft\Kestrel\View".
std::string normalise_key(std::string_view path) {
    std::string r;
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c == '\\' && !r.empty() && r.back() == '\\') continue;  // "\\" collapses to one
        r += c;
    }
    return r;
}

std::int32_t read_integer(const IniDocument& doc, std::string_view name) {
    const double v = parse_number(doc.get(kSectionReglages, name).value_or(""));
    // Out-of-range text reads as 0; a fraction is truncated toward zero, so "12.9" gives 12 and
    // "-0.5" gives 0.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;  // unreadable: left at 0
    return static_cast<std::int32_t>(v);
}

std::string read_text(const IniDocument& doc, std::string_view name) {
    return doc.get(kSectionReglages, name).value_or("");
}

std::string config_path(const std::filesystem::path& home, std::string_view file_path) {
    return (home / "Config" / std::string(file_path)).string();
}

}  // namespace

// A non-empty XDG_CONFIG_HOME wins, else $HOME/.config, else the current folder; HOME set to /h
// gives /h/.config/kestrel/settings.ini.
std::filesystem::path settings_file_path() {
    std::filesystem::path dir;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        dir = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::filesystem::path(home) / ".config";
    else
        dir = ".";
    return dir / "kestrel" / "settings.ini";
}

// Only the exact upper-case "IN" selects inches; anything else, "in" and empty included, is
// rewritten as "MM".
void apply_working_unit(Reglages_Utilisateur& r) {
    if (r.UniteTravail == "IN") {
        r.Facteur_Unite = 25.4;
        r.Format_Nombre = "0.0000";
    } else {
        r.UniteTravail = "MM";
        r.Facteur_Unite = 1.0;
        r.Format_Nombre = "0.000";
    }
}

bool Verifier_Separateur_Decimal() { return false; }

void Charger_Reglages(Context& ctx, Reglages_Utilisateur& r, const std::filesystem::path& file_path,
                      const std::filesystem::path& home) {
    // 1. The decimal separator check (numbers here never depend on the locale).
    Verifier_Separateur_Decimal();

    // 2. The ten values, each with an empty default.
    std::string erreur;
    // A load error is only logged and reading goes on, so keys that were not read fall back to
    // their defaults below.
    const IniDocument doc = IniDocument::load(file_path, &erreur);
    if (!erreur.empty()) Ecrire_Journal(ctx, file_path.string() + " : " + erreur, LogKind::Warning);
    r.Couleur_Piece = read_integer(doc, "Couleur_Piece");
    r.Couleur_Outil = read_integer(doc, "Couleur_Outil");
    r.Couleur_Queue = read_integer(doc, "Couleur_Queue");
    r.Couleur_Porte_Outil = read_integer(doc, "Couleur_Porte_Outil");
    r.Fichier_XSL = read_text(doc, "Fichier_XSL");
    r.Fichier_PlugList = read_text(doc, "Fichier_PlugList");
    r.MYLangId = read_integer(doc, "MYLangId");
    const std::int32_t limit = read_integer(doc, "Limite_Affichage");
    // The field is 16-bit: a stored 40000 reads as 0 and then takes the default 30.
    r.Limite_Affichage = (limit >= -32768 && limit <= 32767) ? static_cast<std::int16_t>(limit) : 0;
    r.UniteTravail = read_text(doc, "UniteTravail");
    const double tolerance = parse_number(read_text(doc, "ToleranceCalcul"));
    // Kept within float range so the narrowing cast is defined: 1e39 reads as 0 and then becomes
    // 0.05.
    r.ToleranceCalcul = (tolerance > -3.4e38 && tolerance < 3.4e38) ? static_cast<float>(tolerance) : 0.0f;

    // 3. The catalogue of the stored language, before its default applies: with no stored
    //    language the interface language's table (or none) serves this session.
    ctx.catalogue = Charger_Catalogue(r.MYLangId);

    // 4. Unit state.
    apply_working_unit(r);

    // 5 to 8. Defaults.
    if (r.ToleranceCalcul == 0.0f) r.ToleranceCalcul = 0.05f;
    // This default is set after the catalogue was loaded, so it does not change this session's
    // catalogue.
    if (r.MYLangId == 0) r.MYLangId = kLanguageFrench;
    if (r.Fichier_PlugList.empty()) r.Fichier_PlugList = config_path(home, "Connexion.xml");
    if (r.Fichier_XSL.empty()) r.Fichier_XSL = config_path(home, "fiche_ref.xsl");
    if (r.Limite_Affichage == 0) r.Limite_Affichage = 30;
    // A colour stored as 0 always comes back as its default.
    if (r.Couleur_Piece == 0) r.Couleur_Piece = kDefaultWorkpieceColour;
    if (r.Couleur_Outil == 0) r.Couleur_Outil = kDefaultToolColour;
    if (r.Couleur_Queue == 0) r.Couleur_Queue = kDefaultShankColour;
    if (r.Couleur_Porte_Outil == 0) r.Couleur_Porte_Outil = kDefaultHolderColour;
}

void Sauver_Reglages(Context& ctx, const Reglages_Utilisateur& r, const std::filesystem::path& file_path) {
    // The box names the settings file where a registry key stood and gives the load or save error
    // as the code.
    const auto notify = [&](std::string_view reason) {
        MessageBoxRequest box;
        box.title = "Erreur d'écriture de la Base des registres";
        box.text =
            fmt::format("ERREUR D'ECRITURE DE CLEF\n\nClef : {}\n\nCode d'erreur : {}", file_path.string(), reason);
        box.icon = MessageIcon::Error;
        ctx.ui().message(box);
    };
    // A settings file that exists but cannot be read is not replaced: its other content would be lost.
    std::string erreur;
    // Keys other than these ten stay in the loaded document, so the save rewrites only them.
    std::optional<IniDocument> lu = IniDocument::load_for_update(file_path, &erreur);
    if (!lu) {
        notify(erreur);
        return;
    }
    IniDocument& doc = *lu;
    const auto set = [&](std::string_view name, std::string_view value) { doc.set(kSectionReglages, name, value); };
    set("Couleur_Piece", number_text(r.Couleur_Piece));
    set("Couleur_Outil", number_text(r.Couleur_Outil));
    set("Couleur_Queue", number_text(r.Couleur_Queue));
    set("Couleur_Porte_Outil", number_text(r.Couleur_Porte_Outil));
    set("MYLangId", number_text(r.MYLangId));
    set("Fichier_XSL", r.Fichier_XSL);
    set("Fichier_PlugList", r.Fichier_PlugList);
    set("Limite_Affichage", number_text(r.Limite_Affichage));
    set("UniteTravail", r.UniteTravail);
    set("ToleranceCalcul", number_text_single(r.ToleranceCalcul));
    // The ten values go to disk in one atomic write: all of them or, on failure, none.
    try {
        // A folder that cannot be created is not reported itself; only a FileError thrown by save
        // reaches the box.
        std::error_code ec;
        std::filesystem::create_directories(file_path.parent_path(), ec);
        doc.save(file_path);
    } catch (const FileError& e) {
        notify(e.what());
    }
}

std::string Lire_Registre(const std::filesystem::path& file, std::string_view path, std::string_view name,
                          std::string_view defaut) {
    // Path "A/B" with name "X" reads key X of section "A\B".
    const std::string v = Lire_Ini(normalise_key(path), name, file);
    return v.empty() ? std::string(defaut) : v;
}

bool Ecrire_Registre(const std::filesystem::path& file, std::string_view path, std::string_view name,
                     std::string_view value) {
    std::error_code ec;
    // A bare file name has no folder to create; creation errors are ignored and the result is
    // Ecrire_Ini's.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return Ecrire_Ini(normalise_key(path), name, value, file);
}

}  // namespace kestrel
