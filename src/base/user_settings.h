#pragma once
// The ten user settings, their defaults, and the unit state derived from them. They are stored in
// settings.ini under the user's configuration folder ($XDG_CONFIG_HOME/kestrel, else
// ~/.config/kestrel), with the same value names, kinds and defaults as the original registry values.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

struct Context;

struct Reglages_Utilisateur {
    std::int32_t Couleur_Piece = 0;
    std::int32_t Couleur_Outil = 0;
    std::int32_t Couleur_Queue = 0;
    std::int32_t Couleur_Porte_Outil = 0;
    std::string Fichier_XSL;
    std::string Fichier_PlugList;
    std::int32_t MYLangId = 0;
    std::int16_t Limite_Affichage = 0;
    std::string UniteTravail;
    float ToleranceCalcul = 0.0f;

    // Derived from UniteTravail: 1 and "0.000" in millimetres, 25.4 and "0.0000" in inches.
    double Facteur_Unite = 1.0;
    std::string Format_Nombre = "0.000";
};

inline constexpr std::int32_t kDefaultWorkpieceColour = 33023;  // 0x0080FF, orange
inline constexpr std::int32_t kDefaultToolColour = 33023;
inline constexpr std::int32_t kDefaultShankColour = 8421376;    // 0x808000
inline constexpr std::int32_t kDefaultHolderColour = 16744448;  // 0xFF8000

// Where the settings file lives.
std::filesystem::path settings_file_path();

// Reads the settings file into `r`, loads the catalogue of the stored language into the context,
// derives the unit state and applies the defaults, in that order (so with no stored language the
// catalogue stays empty); the default style sheet and connection list are in the home's Config/.
void Charger_Reglages(Context& ctx, Reglages_Utilisateur& r, const std::filesystem::path& file_path,
                      const std::filesystem::path& home);
// Writes the ten values back in one atomic write; a failing write is reported in a box.
void Sauver_Reglages(Context& ctx, const Reglages_Utilisateur& r, const std::filesystem::path& file_path);

// Derives Facteur_Unite and Format_Nombre from UniteTravail ("MM", "IN"; anything else is "MM").
void apply_working_unit(Reglages_Utilisateur& r);

// Whether the regional decimal separator differs from a point. Numbers here never depend on the
// locale, so this is always false on this platform.
bool Verifier_Separateur_Decimal();

// The registry primitives, kept over the settings file: the path parts name the section
// ("\\" collapses, '/' becomes '\'); a missing or empty value yields the default.
std::string Lire_Registre(const std::filesystem::path& file, std::string_view path, std::string_view name,
                          std::string_view defaut);
bool Ecrire_Registre(const std::filesystem::path& file, std::string_view path, std::string_view name,
                     std::string_view value);

}  // namespace kestrel
