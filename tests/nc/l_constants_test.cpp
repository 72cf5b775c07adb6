#include "nc/l_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "session/app_state.h"
#include "base/file_io.h"
#include "nc/variables.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

void ecrire_octets(const fs::path& chemin, const std::string& octets) {
    std::ofstream out(chemin, std::ios::binary);
    out << octets;
}

double nom_l(const AppState& app, int n) {
    const Vars* item = app.variables.Table_Noms.Item("L" + std::to_string(n));
    return item ? item->Valeur : std::nan("");
}

class ConstantesL : public ::testing::Test {
protected:
    ConstantesL() {
        fs::create_directories(machine);
        fs::create_directories(programmes);
        app.repertoire_machine = machine;
    }
    testing::TempDir dir;
    fs::path machine = dir / "Machine_def";
    fs::path programmes = dir / "programmes";
    testing::RecordingUi ui;
    AppState app{ui};
};

TEST_F(ConstantesL, WritesOnlyTheNonZeroVariablesAsWindowsText) {
    Affecter_L(app.variables, 7, 1.5);
    ASSERT_TRUE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
    EXPECT_EQ(read_file(machine / "L.CFG"), "\r\n[Constante]\r\nValeurConstante=7\t1.500000\r\n");

    // L0 is never written; L1124 is; the file is replaced whole.
    Affecter_L(app.variables, 0, 9);
    Affecter_L(app.variables, 7, 0);
    Affecter_L(app.variables, 2, -2.25);
    Affecter_L(app.variables, 1124, 1234567.0000004);
    ASSERT_TRUE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
    EXPECT_EQ(read_file(machine / "L.CFG"),
              "\r\n[Constante]\r\nValeurConstante=2\t-2.250000\r\nValeurConstante=1124\t1234567.000000\r\n");
}

TEST_F(ConstantesL, LeavesOutValuesThatHaveNoNumberText) {
    Affecter_L(app.variables, 3, std::nan(""));
    Affecter_L(app.variables, 4, HUGE_VAL);
    Affecter_L(app.variables, 5, 0.25);
    ASSERT_TRUE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
    EXPECT_EQ(read_file(machine / "L.CFG"), "\r\n[Constante]\r\nValeurConstante=5\t0.250000\r\n");
}

TEST_F(ConstantesL, ReadsBackWhatItWrote) {
    Affecter_L(app.variables, 1, 12.5);
    Affecter_L(app.variables, 300, -0.125);
    Affecter_L(app.variables, 1124, 42);
    ASSERT_TRUE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));

    AppState autre{ui};
    autre.repertoire_machine = machine;
    EXPECT_EQ(Lire_Constantes_L(autre.variables, chemin_constantes_l(autre.fichier_programme, autre.repertoire_machine)), (machine / "L.CFG").string());
    for (const int n : {1, 300, 1124}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(autre.variables.L[n], app.variables.L[n]);
        EXPECT_EQ(nom_l(autre, n), app.variables.L[n]);  // the evaluator's name follows
    }
    EXPECT_EQ(autre.variables.L[2], 0.0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ConstantesL, ReadingTakesOnlyWellFormedLinesInRange) {
    const std::string texte =
        "\r\n[Constante]\r\n"
        "ValeurConstante=3\t0.1\r\n"          // kept at 32-bit precision
        "ValeurConstante=4\t-7.5\n"            // LF alone
        "  ValeurConstante= 5\t 2.5 mm\r\n"    // blanks and trailing text, as the number rule reads them
        "Autre=6\t1\r\n"
        "ValeurConstante=1125\t1\r\n"          // beyond L1124
        "ValeurConstante=-1\t1\r\n"
        "ValeurConstante=7.5\t1\r\n"           // not a whole number
        "ValeurConstante=99999999999999999999999\t1\r\n"
        "ValeurConstante=8 1\r\n"              // no tab
        "ValeurConstante=0\t3\r\n"             // L0 is a variable too
        "ValeurConstante=9\t1e40\r\n"          // too large for 32 bits
        "ValeurConstante=10\tabc";             // last line without a line end: reads 0
    Affecter_L(app.variables, 10, 5);
    EXPECT_EQ(Lire_Texte_Constantes_L(app.variables, texte), 6);

    EXPECT_EQ(app.variables.L[3], static_cast<double>(0.1f));
    EXPECT_EQ(nom_l(app, 3), static_cast<double>(0.1f));
    EXPECT_EQ(app.variables.L[4], -7.5);
    EXPECT_EQ(app.variables.L[5], 2.5);
    EXPECT_EQ(app.variables.L[0], 3.0);
    EXPECT_TRUE(std::isinf(app.variables.L[9]));
    EXPECT_EQ(app.variables.L[10], 0.0);
    for (const int n : {6, 7, 8, 1124}) EXPECT_EQ(app.variables.L[n], 0.0) << n;
    EXPECT_EQ(app.variables.Table_Noms.Item("L1125"), nullptr);
}

TEST_F(ConstantesL, LocationPrefersTheProgramFolder) {
    // No program file: the machine folder.
    EXPECT_EQ(chemin_constantes_l(app.fichier_programme, app.repertoire_machine), machine / "L.CFG");

    // A program whose folder has no L.CFG: still the machine folder.
    app.fichier_programme = programmes / "piece.nc";
    EXPECT_EQ(chemin_constantes_l(app.fichier_programme, app.repertoire_machine), machine / "L.CFG");

    // Once the program folder holds one, that one.
    ecrire_octets(programmes / "L.CFG", "ValeurConstante=2\t4\r\n");
    EXPECT_EQ(chemin_constantes_l(app.fichier_programme, app.repertoire_machine), programmes / "L.CFG");
    EXPECT_EQ(Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)), (programmes / "L.CFG").string());
    EXPECT_EQ(app.variables.L[2], 4.0);
    Affecter_L(app.variables, 2, 6);
    ASSERT_TRUE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
    EXPECT_EQ(read_file(programmes / "L.CFG"), "\r\n[Constante]\r\nValeurConstante=2\t6.000000\r\n");
    EXPECT_FALSE(fs::exists(machine / "L.CFG"));

    // Without a machine folder the program folder is used; with neither, no path at all.
    app.repertoire_machine.clear();
    fs::remove(programmes / "L.CFG");
    EXPECT_EQ(chemin_constantes_l(app.fichier_programme, app.repertoire_machine), programmes / "L.CFG");
    app.fichier_programme.clear();
    EXPECT_EQ(chemin_constantes_l(app.fichier_programme, app.repertoire_machine), fs::path());
    EXPECT_EQ(Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)), "");
    EXPECT_FALSE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
}

TEST_F(ConstantesL, UnreadableOrUnwritableFilesGiveTheNeutralResult) {
    // Missing file.
    EXPECT_EQ(Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)), "");

    // A folder where the file should be: neither read nor replaced.
    fs::create_directories(machine / "L.CFG");
    EXPECT_EQ(Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)), "");
    Affecter_L(app.variables, 1, 1);
    EXPECT_FALSE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
    fs::remove(machine / "L.CFG");

    // A file beyond the size cap is refused whole.
    std::string gros = "ValeurConstante=1\t5\r\n";
    gros.resize(kTailleConstantesLMaxi + 1, ' ');
    ecrire_octets(machine / "L.CFG", gros);
    Affecter_L(app.variables, 1, 0);
    EXPECT_EQ(Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)), "");
    EXPECT_EQ(app.variables.L[1], 0.0);

    // A machine folder that does not exist.
    app.repertoire_machine = dir / "absent";
    EXPECT_EQ(Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)), "");
    EXPECT_FALSE(Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine)));
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace kestrel
