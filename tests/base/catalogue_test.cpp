#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/catalogue.h"
#include "session/app_state.h"
#include "support/recording_ui.h"

namespace kestrel {
namespace {

// The interface language decides the fall-back table; tests pin it.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (const char* old = std::getenv(v)) saved_[v] = old;
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(v);
        for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
    }
    std::map<std::string, std::string> saved_;
};

// A session whose catalogue is that of `language`.
struct Session : AppState {
    explicit Session(int language) {
        user_settings.MYLangId = language;
        catalogue = Charger_Catalogue(language);
    }
};

TEST_F(CatalogueTest, EachLanguageHasItsTableBehindALeadingEmptyPair) {
    struct Case {
        int language;
        const char* entry0;
        const char* entry1;
    };
    // Every language has the texts of the French table, which holds at least the 837 of the
    // original catalogue.
    const std::size_t count = Charger_Catalogue(1036).entries.size() - 1;
    EXPECT_GE(count, 837u);
    for (const Case c :
         {Case{1036, "1036", "Français"}, Case{1033, "1033", "English (USA)"}, Case{1093, "1093", "Debug (1093)"}}) {
        SCOPED_TRACE(c.language);
        const Catalogue_Textes cat = Charger_Catalogue(c.language);
        ASSERT_EQ(cat.entries.size(), count + 1);
        EXPECT_EQ(cat.entries[0], (std::pair<int, std::string>{0, ""}));
        EXPECT_EQ(catalogue_text(cat, c.language, 0), c.entry0);
        EXPECT_EQ(catalogue_text(cat, c.language, 1), c.entry1);
        EXPECT_EQ(catalogue_text(cat, c.language, 2), c.language == 1093 ? "2" : "Kestrel");
        for (std::size_t i = 2; i < cat.entries.size(); ++i) EXPECT_LT(cat.entries[i - 1].first, cat.entries[i].first);
    }
}

TEST_F(CatalogueTest, FrenchTextsAreKeptExactly) {
    const Session app(1036);
    EXPECT_EQ(MyLoadResString(app, 1504), "Chaine trouvé ");
    EXPECT_EQ(MyLoadResString(app, 1504) + "3", "Chaine trouvé 3");
    EXPECT_EQ(MyLoadResString(app, 1610), " Attention Axe ");
    EXPECT_EQ(MyLoadResString(app, 6071), "Vous devez donner un nom pour le fichier DAT\"");
    EXPECT_EQ(MyLoadResString(app, 1409), "Kestrel.log");
    EXPECT_EQ(MyLoadResString(app, 2001), "Vous devez charger une machine !!!!!");
    EXPECT_EQ(MyLoadResString(app, 1403),
              "Fichier CN (*.nc)|*.nc|Fichier ISO (*.iso)|*.iso|Fichier Num (*.num)|*.num|Fichier Siemens "
              "(*.mpf)|*.mpf|Tous (*.*)|*.*");
    // A number the loaded table lacks is empty, never the neutral text.
    EXPECT_EQ(MyLoadResString(app, 1019), "");
    EXPECT_EQ(MyLoadResString(app, 65535), "");
}

TEST_F(CatalogueTest, EnglishAndDebugTables) {
    const Session en(1033);
    EXPECT_EQ(MyLoadResString(en, 1001), "&File");
    EXPECT_EQ(MyLoadResString(en, 1009), "Open ISO File");
    EXPECT_EQ(MyLoadResString(en, 1210), "Simulate ISO Code");
    EXPECT_EQ(MyLoadResString(en, 2001), "First you must load a machine !!!!");

    const Session dbg(1093);
    EXPECT_EQ(MyLoadResString(dbg, 1001), "1001");
    EXPECT_EQ(MyLoadResString(dbg, 1002), "1002");
    EXPECT_EQ(MyLoadResString(dbg, 1000), "---- Menu (1000) ----");
    EXPECT_EQ(MyLoadResString(dbg, 1619), "1619");  // starts with a dash but is no range header
}

// Every language has the same numbers, and the English texts keep the blanks and the mask fields
// that values and file patterns are joined to.
TEST_F(CatalogueTest, TranslationsKeepNumbersBlanksAndMasks) {
    const Catalogue_Textes fr = Charger_Catalogue(1036);
    const Catalogue_Textes en = Charger_Catalogue(1033);
    const Catalogue_Textes dbg = Charger_Catalogue(1093);
    ASSERT_EQ(fr.entries.size(), en.entries.size());
    ASSERT_EQ(fr.entries.size(), dbg.entries.size());
    const auto count = [](const std::string& s, char c) { return std::count(s.begin(), s.end(), c); };
    for (std::size_t i = 1; i < fr.entries.size(); ++i) {
        const auto& [n, f] = fr.entries[i];
        const std::string& e = en.entries[i].second;
        SCOPED_TRACE(n);
        ASSERT_EQ(en.entries[i].first, n);
        ASSERT_EQ(dbg.entries[i].first, n);
        EXPECT_FALSE(e.empty());
        EXPECT_EQ(f.front() == ' ', e.front() == ' ');
        EXPECT_EQ(f.back() == ' ', e.back() == ' ');
        EXPECT_EQ(count(f, '|'), count(e, '|'));
        // Patterns keep their marks: a translation takes the same values.
        const auto marques = [](const std::string& s) {
            std::size_t n = 0;
            for (auto p = s.find("{}"); p != std::string::npos; p = s.find("{}", p + 2)) ++n;
            return n;
        };
        EXPECT_EQ(marques(f), marques(e));
    }
}

// Texts used as patterns put each value at its mark; a pattern whose marks do not fit the values
// still shows every value.
TEST_F(CatalogueTest, PatternsTakeTheirValuesInOrder) {
    struct CaseRow {
        const char* motif;
        std::vector<std::string> values;
        const char* expected;
    };
    const CaseRow cas[] = {
        {"axe {} : la lettre {} pilote déjà l'axe {}", {"2", "X", "1"}, "axe 2 : la lettre X pilote déjà l'axe 1"},
        {"{}{}", {"a", "b"}, "ab"},
        {"sans marque", {}, "sans marque"},
        {"une {} marque", {"1", "2"}, "une {} marque 1 2"},
        {"deux {} {}", {"1"}, "deux {} {} 1"},
        {"{ isolée } et {}", {"x"}, "{ isolée } et x"},
    };
    for (const CaseRow& c : cas) EXPECT_EQ(format_catalogue_values(c.motif, c.values), c.expected) << c.motif;
    const Session app(1036);
    EXPECT_EQ(Format_Catalogue(app, 1690), "Fichier Inexistant :");
}

TEST_F(CatalogueTest, EmptyCatalogueFallsBackToTheInterfaceOrNeutralTable) {
    // No language stored and no interface language: the neutral (French) table answers.
    AppState app;
    app.user_settings.MYLangId = 0;
    app.catalogue = Charger_Catalogue(0);
    EXPECT_EQ(app.catalogue.entries.size(), 1u);
    EXPECT_EQ(MyLoadResString(app, 1013), "Quitter");
    EXPECT_EQ(MyLoadResString(app, 1), "Neutral");

    // An English desktop: language 0 loads the English table.
    ::setenv("LANG", "en_GB.UTF-8", 1);
    EXPECT_EQ(catalogue_text(Charger_Catalogue(0), 1033, 1013), "Exit");
    app.catalogue = Charger_Catalogue(kLanguageGerman);  // no German table: fall-back for every number
    app.user_settings.MYLangId = kLanguageGerman;
    EXPECT_EQ(MyLoadResString(app, 1013), "Exit");
}

TEST_F(CatalogueTest, LanguageBoxMapping) {
    testing::RecordingUi ui;
    AppState app(ui);
    app.user_settings.MYLangId = 1036;
    app.catalogue = Charger_Catalogue(1036);

    select_language(app, app.user_settings, "English US");
    EXPECT_EQ(app.user_settings.MYLangId, 1033);
    EXPECT_EQ(MyLoadResString(app, 1013), "Exit");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, 100));

    // German has no table: an empty catalogue, language 1031.
    select_language(app, app.user_settings, "German");
    EXPECT_EQ(app.user_settings.MYLangId, 1031);
    EXPECT_EQ(app.catalogue.entries.size(), 1u);

    // A text not in the mapping only shows message 100.
    app.catalogue = Charger_Catalogue(1036);
    app.user_settings.MYLangId = 1036;
    select_language(app, app.user_settings, "Klingon");
    EXPECT_EQ(app.user_settings.MYLangId, 1036);
    EXPECT_EQ(app.catalogue.entries.size(), Charger_Catalogue(1036).entries.size());
    EXPECT_GT(app.catalogue.entries.size(), 1u);
    EXPECT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes.back().text, "Vous devez relancer le programme pour avoir les bons réglages");

    EXPECT_EQ(language_from_text("Français"), 1036);
    EXPECT_EQ(language_from_text("Debug Menu"), 1093);
    EXPECT_EQ(language_from_text("français"), std::nullopt);
}

}  // namespace
}  // namespace kestrel
