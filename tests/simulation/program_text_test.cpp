#include "simulation/program_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/error.h"
#include "base/file_io.h"
#include "simulation/renumbering.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

std::vector<std::string> textes(const Texte_Programme& t) {
    std::vector<std::string> r;
    for (const auto& l : t.lignes()) r.push_back(l.texte);
    return r;
}

Texte_Programme charge(std::string_view octets) {
    Texte_Programme t;
    t.charger_octets(octets);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

TEST(TexteProgramme, LoadCutsLinesAtEveryKindOfLineEnd) {
    struct Case {
        const char* name;
        std::string octets;
        std::vector<std::string> lignes;
        bool finale;
        FinDeLigne premiere;
    };
    const std::vector<Case> cases = {
        {"mixed", "N10 G0\r\nN20 G1\nN30 G2\rN40", {"N10 G0", "N20 G1", "N30 G2", "N40"}, false, FinDeLigne::CrLf},
        {"lf first, final break", "A\nB\r\n", {"A", "B"}, true, FinDeLigne::Lf},
        {"lone cr then cr lf", "A\r\r\nB", {"A", "", "B"}, false, FinDeLigne::Cr},
        {"blank lines kept", "A\n\nB\n", {"A", "", "B"}, true, FinDeLigne::Lf},
        {"only a break", "\r\n", {""}, true, FinDeLigne::CrLf},
        {"two breaks", "\n\n", {"", ""}, true, FinDeLigne::Lf},
        {"no break", "G0X0", {"G0X0"}, false, FinDeLigne::CrLf},
        {"empty", "", {}, false, FinDeLigne::CrLf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Texte_Programme t = charge(c.octets);
        EXPECT_EQ(textes(t), c.lignes);
        EXPECT_EQ(t.fin_de_ligne_finale(), c.finale);
        EXPECT_EQ(t.fin_de_ligne(), c.premiere);
        EXPECT_EQ(t.caret(), 0u);
    }

    // The text comes back with the line break asked for.
    const Texte_Programme t = charge("A\nB\rC\r\n");
    EXPECT_EQ(t.texte(), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(t.texte(FinDeLigne::Lf), "A\nB\nC\n");
}

TEST(TexteProgramme, UnchangedTextSavesTheBytesItWasReadFrom) {
    struct Case {
        const char* name;
        std::string octets;
        EncodageTexte encodage;
        std::string premiere_ligne;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"windows-1252", "N10 (PI\xC8" "CE \xE9)\r\nN20 G1 X10\r\n", EncodageTexte::Cp1252, "N10 (PI\xC3\x88" "CE \xC3\xA9)"},
        {"windows-1252, undefined byte 0x81 and euro", "(\x81\x80)\r\nG0", EncodageTexte::Cp1252, "(\xC2\x81\xE2\x82\xAC)"},
        {"utf-8", "N10 (\xC3\xA9)\nN20\n", EncodageTexte::Utf8, "N10 (\xC3\xA9)"},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBFN10\r\nN20", EncodageTexte::Utf8Bom, "N10"},
        {"ascii, lone cr", "N10\rN20\r", EncodageTexte::Indetermine, "N10"},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chemin = dir / "prog.nc";
        write_file_atomic(chemin, c.octets);
        Texte_Programme t;
        t.charger_fichier(chemin);
        EXPECT_EQ(t.encodage(), c.encodage);
        ASSERT_FALSE(t.vide());
        EXPECT_EQ(t.ligne(0).texte, c.premiere_ligne);
        EXPECT_EQ(t.octets(), c.octets);
        t.sauver(dir / "copie.nc");
        EXPECT_EQ(read_file(dir / "copie.nc"), c.octets);
    }
}

TEST(TexteProgramme, SaveEncodingKeepsEveryCharacter) {
    // A new text is Windows-1252 when it fits, with CR LF.
    Texte_Programme t;
    t.nouveau();
    t.inserer_lignes(0, "N10 (\xC3\xA9)\nN20");
    EXPECT_EQ(t.encodage_sauvegarde(), EncodageTexte::Cp1252);
    EXPECT_EQ(t.octets(), "N10 (\xE9)\r\nN20");

    // ... and UTF-8 when it holds an arrow, which Windows-1252 lacks.
    t.remplacer_ligne(1, "(\xE2\x86\x92)");
    EXPECT_EQ(t.encodage_sauvegarde(), EncodageTexte::Utf8);
    EXPECT_EQ(t.octets(), "N10 (\xC3\xA9)\r\n(\xE2\x86\x92)");

    // A Windows-1252 file given a Greek omega is written as UTF-8 rather than with a "?".
    testing::TempDir dir;
    Texte_Programme w = charge("(\xE9)\r\nG0\r\n");
    w.remplacer_ligne(1, "(\xCE\xA9)");
    w.sauver(dir / "w.nc");
    EXPECT_EQ(read_file(dir / "w.nc"), "(\xC3\xA9)\r\n(\xCE\xA9)\r\n");
    EXPECT_EQ(w.encodage(), EncodageTexte::Utf8);

    // A plain ASCII file given an "é" stays in the dialect's Windows-1252; a file with mixed line
    // ends is written with the first one.
    Texte_Programme a = charge("G0\nG1\r\nG2");
    a.remplacer_ligne(0, "(\xC3\xA9)");
    EXPECT_EQ(a.octets(), "(\xE9)\nG1\nG2");

    // A UTF-8 file stays UTF-8 even when every character would fit Windows-1252.
    Texte_Programme u = charge("(\xC3\xA9)\n");
    EXPECT_EQ(u.octets(), "(\xC3\xA9)\n");
}

TEST(TexteProgramme, FileErrorsLeaveTheTextAsItWas) {
    testing::TempDir dir;
    Texte_Programme t = charge("N10\r\nN20\r\n");
    const auto avant = t.revision();
    EXPECT_THROW(t.charger_fichier(dir / "absent.nc"), FileError);
    EXPECT_EQ(textes(t), (std::vector<std::string>{"N10", "N20"}));
    EXPECT_EQ(t.revision(), avant);
    EXPECT_THROW(t.sauver(dir / "no_such_folder" / "p.nc"), FileError);
}

// ---------------------------------------------------------------------------------------------
// Caret, edits, formatting

TEST(TexteProgramme, CaretWalksTheLinesAndStopsAtTheEnd) {
    Texte_Programme t = charge("A\r\nB\r\nC\r\n");
    std::vector<std::size_t> vues;
    while (auto l = t.ligne_au_caret()) {
        vues.push_back(*l);
        t.avancer_caret();
    }
    EXPECT_EQ(vues, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(t.caret_a_la_fin());
    EXPECT_EQ(t.caret(), 3u);
    t.avancer_caret();
    EXPECT_EQ(t.caret(), 3u);

    t.aller_au_debut();
    EXPECT_EQ(t.ligne_au_caret(), 0u);
    t.placer_caret(99);
    EXPECT_TRUE(t.caret_a_la_fin());

    // An empty text: the caret is at the end from the start.
    Texte_Programme vide;
    EXPECT_TRUE(vide.caret_a_la_fin());
    EXPECT_FALSE(vide.ligne_au_caret());
}

TEST(TexteProgramme, EditsKeepTheCaretOnItsLine) {
    Texte_Programme t = charge("A\nB\nC\nD\n");
    t.placer_caret(2);  // before C
    t.inserer_lignes(1, "X\nY");
    EXPECT_EQ(textes(t), (std::vector<std::string>{"A", "X", "Y", "B", "C", "D"}));
    EXPECT_EQ(t.ligne_au_caret(), 4u);
    t.inserer_lignes(6, "");  // appends one empty line
    EXPECT_EQ(t.nombre_lignes(), 7u);
    EXPECT_EQ(t.ligne(6).texte, "");

    // Removing lines before the caret pulls it back; removing its own line leaves it where the
    // lines stood; a count past the end removes to the end.
    t.supprimer_lignes(0, 2);
    EXPECT_EQ(t.ligne(*t.ligne_au_caret()).texte, "C");
    t.supprimer_lignes(1, 2);
    EXPECT_EQ(textes(t), (std::vector<std::string>{"Y", "D", ""}));
    EXPECT_EQ(t.caret(), 1u);
    t.supprimer_lignes(1, 100);
    EXPECT_EQ(textes(t), (std::vector<std::string>{"Y"}));
    EXPECT_TRUE(t.caret_a_la_fin());

    EXPECT_THROW(t.ligne(1), std::out_of_range);
    EXPECT_THROW(t.remplacer_ligne(1, "Z"), std::out_of_range);
    EXPECT_THROW(t.inserer_lignes(2, "Z"), std::out_of_range);
    EXPECT_THROW(t.basculer_point_arret(5), std::out_of_range);
}

TEST(TexteProgramme, ReplacingALineKeepsItsFormattingAndSplitsAtLineBreaks) {
    Texte_Programme t = charge("N10\r\nN20\r\nN30\r\n");
    t.basculer_point_arret(1);
    t.souligner_ligne(1, true);
    t.placer_caret(2);
    t.remplacer_ligne(1, "N21\r\nN22");
    EXPECT_EQ(textes(t), (std::vector<std::string>{"N10", "N21", "N22", "N30"}));
    EXPECT_TRUE(t.ligne(1).Point_Arret);
    EXPECT_TRUE(t.ligne(1).souligne);
    EXPECT_FALSE(t.ligne(2).Point_Arret);
    EXPECT_EQ(t.ligne(2).couleur, kCouleurNoir);
    EXPECT_EQ(t.ligne(*t.ligne_au_caret()).texte, "N30");
    EXPECT_EQ(t.texte(), "N10\r\nN21\r\nN22\r\nN30\r\n");
}

TEST(TexteProgramme, RevisionRisesOnEveryChangeButNotOnCaretMoves) {
    Texte_Programme t;
    auto r = t.revision();
    auto change = [&](const char* quoi) {
        SCOPED_TRACE(quoi);
        EXPECT_GT(t.revision(), r);
        r = t.revision();
    };
    t.charger_octets("A\nB\n");
    change("load");
    t.remplacer_texte("C\nD");
    change("replace text");
    t.remplacer_ligne(0, "E");
    change("replace line");
    t.inserer_lignes(0, "F");
    change("insert");
    t.supprimer_lignes(0, 1);
    change("remove");
    t.colorer_ligne(0, 255);
    change("colour");
    t.mettre_en_gras(0, true);
    change("bold");
    t.souligner_ligne(0, true);
    change("underline");
    t.basculer_point_arret(0);
    change("breakpoint");
    t.effacer_mise_en_forme();
    change("reset");
    t.nouveau();
    change("new");

    t.charger_octets("A\nB\n");
    r = t.revision();
    t.avancer_caret();
    t.placer_caret(2);
    t.aller_au_debut();
    EXPECT_EQ(t.revision(), r);
}

TEST(TexteProgramme, BreakpointsToggleAndSurviveAFormattingReset) {
    Texte_Programme t = charge("N10 G0\r\nN20 G1\r\nN30 G1\r\n");
    t.basculer_point_arret(1);
    EXPECT_TRUE(t.ligne(1).Point_Arret);
    EXPECT_EQ(t.ligne(1).couleur, kCouleurPointArret);
    EXPECT_TRUE(t.ligne(1).gras);

    // A run colours lines and underlines; the reset before a run from the beginning makes every
    // line black and plain, and shows the breakpoint again.
    t.colorer_ligne(0, 16711680);
    t.souligner_ligne(0, true);
    t.mettre_en_gras(2, true);
    t.colorer_ligne(1, 65280);
    t.souligner_ligne(1, true);
    t.effacer_mise_en_forme();
    for (std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.ligne(i).couleur, kCouleurNoir);
        EXPECT_FALSE(t.ligne(i).gras);
        EXPECT_FALSE(t.ligne(i).souligne);
        EXPECT_FALSE(t.ligne(i).Point_Arret);
    }
    EXPECT_TRUE(t.ligne(1).Point_Arret);
    EXPECT_EQ(t.ligne(1).couleur, kCouleurPointArret);
    EXPECT_TRUE(t.ligne(1).gras);
    EXPECT_FALSE(t.ligne(1).souligne);

    // Toggled off: black and not bold.
    t.basculer_point_arret(1);
    EXPECT_FALSE(t.ligne(1).Point_Arret);
    EXPECT_EQ(t.ligne(1).couleur, kCouleurNoir);
    EXPECT_FALSE(t.ligne(1).gras);

    // Loading another program clears the breakpoints.
    t.basculer_point_arret(2);
    t.charger_octets("N10\r\nN20\r\nN30\r\n");
    for (const auto& l : t.lignes()) EXPECT_FALSE(l.Point_Arret);
}

TEST(TexteProgramme, FindLineMatchesWholeLinesFromTheTop) {
    const Texte_Programme t = charge("N1 G0 X5\r\nN1 G0\r\nN2 G1\r\nN1 G0\r\n\r\n");
    EXPECT_EQ(t.chercher_ligne("N1 G0"), 1u);          // not inside "N1 G0 X5"
    EXPECT_EQ(t.chercher_ligne("N1 G0", 2), 3u);
    EXPECT_EQ(t.chercher_ligne("N1 G0\r\n"), 1u);      // a line break on the searched text
    EXPECT_EQ(t.chercher_ligne("N2 G1"), 2u);
    EXPECT_FALSE(t.chercher_ligne("N2"));
    EXPECT_FALSE(t.chercher_ligne("N2 G1", 3));
    EXPECT_FALSE(t.chercher_ligne(""));                // not the blank line
    EXPECT_FALSE(t.chercher_ligne("N1 G0", 99));
}

// ---------------------------------------------------------------------------------------------
// Renumbering

// A window whose event loop presses Stop at its n-th turn (0: never).
class StopAuTour : public testing::RecordingUi {
public:
    explicit StopAuTour(int tour) : tour_(tour) {}
    void yield() override {
        RecordingUi::yield();
        if (yields == tour_) app->Demande_Arret = true;
    }
    AppState* app = nullptr;

private:
    int tour_;
};

class Renumerotation : public ::testing::Test {
protected:
    void preparer(AppState& app, StopAuTour& ui) {
        ui.app = &app;
        app.reglages.MYLangId = kLangueFrancais;
        app.catalogue = Charger_Catalogue(kLangueFrancais);
    }
};

TEST_F(Renumerotation, EveryLineGetsTheNextTenAndItsOldNumberGoes) {
    StopAuTour ui(0);
    AppState app(ui);
    preparer(app, ui);

    Texte_Programme t = charge("N5 G1\r\n(TEXT)\r\nG0X0\r\n");
    t.basculer_point_arret(2);
    app.Demande_Arret = true;  // left over from an earlier run: no effect here
    EXPECT_TRUE(Renumeroter(app, t));
    EXPECT_EQ(textes(t), (std::vector<std::string>{"N10 G1", "N20(TEXT)", "N30G0X0"}));
    for (const auto& l : t.lignes()) EXPECT_EQ(l.couleur, kCouleurRenumerotation);
    EXPECT_TRUE(t.ligne(2).Point_Arret);
    EXPECT_TRUE(t.ligne(2).gras);
    EXPECT_EQ(ui.yields, 3);
    EXPECT_TRUE(app.journal.lignes().empty());
    EXPECT_EQ(t.octets(), "N10 G1\r\nN20(TEXT)\r\nN30G0X0\r\n");

    struct Case {
        const char* name;
        std::string ligne;
        std::string attendu;  // as line 1 (number 10)
    };
    for (const Case& c : std::vector<Case>{
             {"leading blanks and tabs", " \t N0100 X1", "N10 X1"},
             {"lower-case n word", "n7g1", "N10g1"},
             {"several digits, no blank", "N123456G0", "N10G0"},
             {"an N without digits is not a number", "N G1", "N10N G1"},
             {"N word alone leaves an empty line", "N5", ""},
             {"blank line stays empty", "   ", ""},
             {"trailing blanks kept", "G1 ", "N10G1 "},
             {"second N word kept", "N5 N6", "N10 N6"},
             {"accented comment", "N5 (\xC3\xA9)", "N10 (\xC3\xA9)"},
         }) {
        SCOPED_TRACE(c.name);
        Texte_Programme u = charge(c.ligne);
        EXPECT_TRUE(Renumeroter(app, u));
        EXPECT_EQ(textes(u), std::vector<std::string>{c.attendu});
    }

    // Empty lines use up their number.
    Texte_Programme v = charge("G0\n\nG1\n");
    EXPECT_TRUE(Renumeroter(app, v));
    EXPECT_EQ(textes(v), (std::vector<std::string>{"N10G0", "", "N30G1"}));
}

TEST_F(Renumerotation, StopRequestEndsItAfterTheCurrentLine) {
    StopAuTour ui(2);
    AppState app(ui);
    preparer(app, ui);

    Texte_Programme t = charge("N5 G1\r\n(TEXT)\r\nG0X0\r\nG1X1\r\n");
    EXPECT_FALSE(Renumeroter(app, t));
    EXPECT_EQ(textes(t), (std::vector<std::string>{"N10 G1", "N20(TEXT)", "G0X0", "G1X1"}));
    EXPECT_EQ(t.ligne(1).couleur, kCouleurRenumerotation);
    EXPECT_EQ(t.ligne(2).couleur, kCouleurNoir);
    EXPECT_EQ(ui.yields, 2);
    ASSERT_EQ(app.journal.lignes().size(), 1u);
    EXPECT_EQ(app.journal.lignes()[0].texte, "Interruption Utilisateur");
    EXPECT_EQ(app.journal.lignes()[0].type, 2);
    EXPECT_TRUE(app.Demande_Arret);
}

}  // namespace
}  // namespace kestrel
