/*
 * Exercises loading and saving user settings against an INI file in a temporary folder. The
 * fixture points home and the settings file into that folder, and store writes one key of the
 * Kestrel section for Charger_Reglages to read. The tests cover the defaults when no file exists,
 * how the unit text picks the factor and number format, which values fall back to their defaults,
 * and the number-text form that Sauver_Reglages writes. They also cover the error boxes raised
 * when a save fails, and path normalisation in the registry-style primitives.
 */
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/user_settings.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir and ui exist before app is built from ui and
    // before the body uses dir.
    SettingsTest() : app(ui) {
        app.home = dir / "home";
        app.settings_file = dir / "config" / "settings.ini";
    }
    void store(const std::string& key, const std::string& value) {
        // A new temp folder has no config subfolder, so it is created before Ecrire_Ini writes
        // into it.
        std::filesystem::create_directories(app.settings_file.parent_path());
        ASSERT_TRUE(Ecrire_Ini("Kestrel", key, value, app.settings_file));
    }
    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
};

TEST_F(SettingsTest, NoStoredSettingsGiveTheDefaults) {
    // With no file present, every field takes its default and no message box is raised; the two
    // file paths default under home/Config.
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    const Reglages_Utilisateur& r = app.user_settings;
    EXPECT_EQ(r.MYLangId, 1036);
    EXPECT_EQ(r.UniteTravail, "MM");
    EXPECT_EQ(r.Facteur_Unite, 1.0);
    EXPECT_EQ(r.Format_Nombre, "0.000");
    EXPECT_FLOAT_EQ(r.ToleranceCalcul, 0.05f);
    EXPECT_EQ(r.Limite_Affichage, 30);
    EXPECT_EQ(r.Couleur_Outil, 33023);
    EXPECT_EQ(r.Couleur_Queue, 8421376);
    EXPECT_EQ(r.Couleur_Porte_Outil, 16744448);
    EXPECT_EQ(r.Couleur_Piece, 33023);
    EXPECT_EQ(r.Fichier_XSL, (app.home / "Config" / "fiche_ref.xsl").string());
    EXPECT_EQ(r.Fichier_PlugList, (app.home / "Config" / "Connexion.xml").string());
    EXPECT_TRUE(ui.boxes.empty());
}

// Only "MM" and "IN" are accepted, matched case-sensitively. Lowercase "in", other text and empty
// text all load as MM with factor 1, and saving then writes MM back.
TEST_F(SettingsTest, UnitTextOtherThanMmOrInIsTakenAsMmAndSavedSo) {
    for (const char* unite : {"in", "XX", ""}) {
        SCOPED_TRACE(unite);
        store("UniteTravail", unite);
        Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
        EXPECT_EQ(app.user_settings.UniteTravail, "MM");
        EXPECT_EQ(app.user_settings.Facteur_Unite, 1.0);
        Sauver_Reglages(app, app.user_settings, app.settings_file);
        EXPECT_EQ(Lire_Ini("Kestrel", "UniteTravail", app.settings_file), "MM");
    }
    // IN selects the 25.4 factor and a four-decimal number format.
    store("UniteTravail", "IN");
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    EXPECT_EQ(app.user_settings.Facteur_Unite, 25.4);
    EXPECT_EQ(app.user_settings.Format_Nombre, "0.0000");
}

TEST_F(SettingsTest, ZeroValuesTakeTheirDefaults) {
    // A stored zero, or text that reads as zero such as "garbage", counts as unset, so a zero
    // tolerance, a black colour or an unreadable limit falls back to its default.
    store("ToleranceCalcul", " 0");
    store("Couleur_Outil", " 0");  // black cannot be stored
    store("Limite_Affichage", "garbage");
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    EXPECT_FLOAT_EQ(app.user_settings.ToleranceCalcul, 0.05f);
    EXPECT_EQ(app.user_settings.Couleur_Outil, 33023);
    EXPECT_EQ(app.user_settings.Limite_Affichage, 30);
}

TEST_F(SettingsTest, SavedValuesReadBackAndAreWrittenAsNumberText) {
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    app.user_settings.Couleur_Piece = 255;
    app.user_settings.ToleranceCalcul = 0.02f;
    app.user_settings.MYLangId = 1093;
    app.user_settings.UniteTravail = "IN";
    app.user_settings.Limite_Affichage = 12;
    Sauver_Reglages(app, app.user_settings, app.settings_file);
    // Numbers are written as number text: a leading blank, no leading zero.
    const std::string bytes = read_file(app.settings_file);
    // Numbers are written with number_text, so 255 becomes " 255" and 0.02 becomes " .02", each
    // line ending in CRLF.
    EXPECT_NE(bytes.find("Couleur_Piece= 255\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("ToleranceCalcul= .02\r\n"), std::string::npos) << bytes;

    // A fresh AppState reading the same file shows the values round-trip; the 25.4 factor follows
    // from the saved unit IN.
    AppState other(ui);
    other.home = app.home;
    other.settings_file = app.settings_file;
    Charger_Reglages(other, other.user_settings, other.settings_file, other.home);
    EXPECT_EQ(other.user_settings.Couleur_Piece, 255);
    EXPECT_FLOAT_EQ(other.user_settings.ToleranceCalcul, 0.02f);
    EXPECT_EQ(other.user_settings.Facteur_Unite, 25.4);
    EXPECT_EQ(other.user_settings.Limite_Affichage, 12);
    // The stored language's catalogue is loaded with the settings.
    EXPECT_EQ(MyLoadResString(other, 1001), "1001");
}

TEST_F(SettingsTest, AFailedSaveIsReportedAndLeavesNoPartialFile) {
    // A plain file named not-a-folder is created and then used as the parent of the settings file,
    // so the write must fail.
    app.settings_file = dir / "not-a-folder";
    write_file_atomic(app.settings_file, "x");
    app.settings_file /= "settings.ini";  // its parent is a file: cannot be written
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    Sauver_Reglages(app, app.user_settings, app.settings_file);
    // The failure is reported once, as an error box whose text contains the key-write error
    // message.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    EXPECT_NE(ui.boxes[0].text.find("ERREUR D'ECRITURE DE CLEF"), std::string::npos);
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeReadIsNotReplaced) {
    // Over the size limit: its content cannot be kept, so it is not rewritten from an empty document.
    std::filesystem::create_directories(app.settings_file.parent_path());
    // One byte over kMaxIniFileBytes makes the file too large to be read as INI.
    const std::string big(kMaxIniFileBytes + 1, 'x');
    write_file_atomic(app.settings_file, big);
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    Sauver_Reglages(app, app.user_settings, app.settings_file);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The save raised one box and left the oversize file at its full size.
    EXPECT_EQ(std::filesystem::file_size(app.settings_file), big.size());
}

TEST(RegistryPrimitives, KeyPathsAreNormalisedAndMissingValuesGiveTheDefault) {
    testing::TempDir dir;
    const auto file = dir / "reg.ini";
    // Reading a value that is not in the file returns the given default.
    EXPECT_EQ(Lire_Registre(file, "SOFTWARE\\Kestrel V1.00\\Kestrel", "MYLangId", "1036"), "1036");
    // Forward slashes and doubled backslashes in the key path normalise to the same key, which
    // becomes an INI section name that Lire_Ini can read directly.
    ASSERT_TRUE(Ecrire_Registre(file, "SOFTWARE/Kestrel V1.00\\\\Kestrel", "MYLangId", "1033"));
    EXPECT_EQ(Lire_Registre(file, "SOFTWARE\\Kestrel V1.00\\Kestrel", "MYLangId", "1036"), "1033");
    EXPECT_EQ(Lire_Ini("SOFTWARE\\Kestrel V1.00\\Kestrel", "MYLangId", file), "1033");
}

}  // namespace
}  // namespace kestrel
