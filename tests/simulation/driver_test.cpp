// The simulation driver on a small 3-axis mill written in a temporary folder: the fixed order of a
// line (tool calls, M codes, jumps, sub-programs, moves), the events a run records, the run loop
// (caret, breakpoints, stop switches) and the analysis a program load makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/report_xml.h"
#include "support/recording_ui.h"
#include "support/stl_fixtures.h"
#include "support/temp_dir.h"
#include "support/tool_library.h"
#include "toollib/ecriture_xml.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::cube;
using testing::stl_ascii;

// A mill with a moving table: X -300..300, Y -200..200, Z -500..0, three tool places (a 10 mm end
// mill set at 120 in place 1, a 6 mm one set at 80 in place 2, place 3 empty). The N table is
// built when a program is loaded.
constexpr const char* kMachine = R"([Machine]
Nom=Essai pilote
Element=4
NB_Axe=3
Element_Fixe =2
Element_Piloté =4
Element_Principaux=4
Niveau_Decomposition=1
NB_Outil=3
AnalyseFichier=1
Increment_Simulation_Mini=1
Increment_Simulation_Maxi=50
Increment_Simulation=10
Position_Origine=G52 X0 Y0 Z0

[Element0]
Nom=Table
Fichier=table.stl
Type_axe=0
Vecteur_Z=1

[Element1]
Nom=X
Fichier=chariot.stl
Type_axe=2
Origine_Z=-40
Vecteur_X=1
Mini_axe=-300
Maxi_axe=300

[Element2]
Nom=Y
Fichier=bati.stl
Type_axe=2
Origine_Z=-200
Vecteur_Y=1
Mini_axe=-200
Maxi_axe=200

[Element3]
Nom=Z
Fichier=tete.stl
Type_axe=2
Origine_Z=650
Vecteur_Z=1
Mini_axe=-500
Maxi_axe=0

[Element4]
Nom=Broche
Fichier=broche.stl
Type_axe=0
Origine_Z=-80
Vecteur_Z=1
)";

// A tool-change macro in the rack's manner: put the mounted tool back (TD) unless the spindle is
// empty, then take the new one unless it is 0; #7 and #8 show what TCHANGE and TCUR hold then.
constexpr const char* kMacro =
    "( CHANGEMENT D'OUTIL )\n"
    "N10 G79 N30 [TCUR=0]\n"
    "TD\n"
    "N30 G79 N50 [TCHANGE=0]\n"
    "$#7=TCHANGE\n"
    "M6\n"
    "N50 $#8=TCUR\n";

class DriverTest : public ::testing::Test {
protected:
    DriverTest() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.home = folder / "home";
        fs::create_directories(app.home);
        fs::create_directories(machine);
        fs::create_directories(program_file.parent_path());
        mesh("table.stl", {-200, -100, -10}, {200, 100, 0});
        mesh("chariot.stl", {-150, -80, -30}, {150, 80, 0});
        mesh("bati.stl", {-300, -300, -100}, {300, 300, 0});
        mesh("tete.stl", {-50, -50, 0}, {50, 50, 200});
        mesh("broche.stl", {-20, -20, 0}, {20, 20, 60});
        library();
        write_text_file_cp1252(machine / "essai.dat", kMachine);
    }

    void mesh(const std::string& name, Vecteur3D lo, Vecteur3D hi) {
        write_file_atomic(machine / name, stl_ascii(cube(lo, hi), "m"));
    }

    // The two end mills in places 1 (set at 120) and 2 (set at 80); place 3 empty.
    void library() { testing::write_tool_library(machine, testing::end_mill_library({{1, 120}, {2, 80}, {}})); }

    void load_machine() {
        const MachineLoadReport b = Charger_Machine(app, 1, machine, machine / "essai.dat", {});
        ASSERT_TRUE(b.definition_exists);
        ASSERT_TRUE(app.machine_loaded);
    }

    // Writes the program (lines joined by CR LF) beside the machine, loads the machine and the
    // program.
    void program(const std::vector<std::string>& lines) {
        load_machine();
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        write_text_file_cp1252(program_file, text);
        ASSERT_TRUE(Load_ISO(app, program_file));
    }

    std::vector<std::string> event_texts() const {
        std::vector<std::string> r;
        for (const Evenement& e : app.program_state.Evenements) r.push_back(e.Texte);
        return r;
    }

    bool log_contains(const std::string& morceau) const {
        const auto& l = app.message_log.lines();
        return std::any_of(l.begin(), l.end(),
                           [&](const LogLine& x) { return x.text.find(morceau) != std::string::npos; });
    }

    // The log, for failure messages.
    std::string log() const {
        std::string t;
        for (const LogLine& l : app.message_log.lines()) t += l.text + "\n";
        return t;
    }

    const Position_Programme& position() const { return app.program_state.position; }
    double hash(int n) const { return app.variables.hash[static_cast<std::size_t>(n)]; }
    double l(int n) const { return app.variables.L[static_cast<std::size_t>(n)]; }

    testing::RecordingUi ui;
    AppState app;
    testing::TempDir folder;
    fs::path machine = folder / "machine";
    fs::path program_file = folder / "programmes" / "essai.nc";
};

// --- One run, one report ----------------------------------------------------------------------------

// A run from the start forgets the previous run: the second of two runs gives the report, the
// report tree and the movement time the first gave.
TEST_F(DriverTest, TwoRunsFromTheStartGiveTheSameReport) {
    program({"N10 T1 M6", "N20 G0 X10 Y10 Z50", "N30 G1 X50 F1000", "N40 G2 X70 Y30 I0 J20", "N50 T2 M6",
             "N60 G0 X0 Y0", "N70 M30"});
    app.program_state.report.date = "2026-01-02";
    const auto report = [&](const std::string& name) {
        EXPECT_EQ(Ecrire_Rapport_XML(app, folder / name), kReportWritten);
        return read_file(folder / name);
    };
    ASSERT_TRUE(run_from_start(app).completed()) << log();
    const std::string first = report("R1.xml");
    const float time = app.program_state.report.Temps_Deplacement;
    const std::size_t events = app.program_state.Evenements.size();
    const std::size_t tools = app.program_state.Liste_Outils_Utilises.size();
    const std::size_t path = app.program_state.Parcours_Outil.size();
    ASSERT_EQ(tools, 2u);
    ASSERT_TRUE(run_from_start(app).completed()) << log();
    EXPECT_EQ(app.program_state.report.Temps_Deplacement, time);
    EXPECT_EQ(app.program_state.Evenements.size(), events);
    EXPECT_EQ(app.program_state.Liste_Outils_Utilises.size(), tools);
    EXPECT_EQ(app.program_state.Parcours_Outil.size(), path);
    // The picture names differ only by the report's own name.
    std::string second = report("R2.xml");
    for (std::size_t at = second.find("R2_"); at != std::string::npos; at = second.find("R2_", at))
        second.replace(at, 3, "R1_");
    EXPECT_EQ(second, first);
}

// --- Tool calls -----------------------------------------------------------------------------------

TEST_F(DriverTest, RunFromTheCaretStartsInTheFrameTheLinesAboveSet) {
    // With the origin 300 below machine zero, Z400 lies within the Z travel (-500..0, the head
    // 330 below the programmed point); in the machine's own frame it is past the top.
    program({"N10 G59 X0 Y0 Z-300", "N20 $#1=5", "N30 G0 Z400", "N40 G0 X10"});
    app.program_state.StopErreur = true;
    app.variables.hash[1] = 0.0;  // the load's analysis made the assignment
    app.program_text.set_caret(2);
    const RunReport b = Executer_Programme(app);
    EXPECT_TRUE(b.completed()) << log();
    EXPECT_TRUE(app.program_state.Evenements.empty()) << log();
    EXPECT_DOUBLE_EQ(app.program_state.Origine_Programme.origin.Z, -300.0);
    EXPECT_EQ(b.lines_run, 2);
    // The lines above were only read: no assignment, no log line of theirs.
    EXPECT_EQ(hash(1), 0.0);
    EXPECT_FALSE(log_contains("Affectation")) << log();

    // A continued run keeps the state it has: nothing above its caret is applied again.
    set_program_frame(app.program_state.Origine_Programme, {0, 0, 0}, 0);
    app.program_text.set_caret(2);
    const RunReport c = continue_run(app);
    EXPECT_EQ(c.end, RunEnd::Limit) << log();
}

TEST_F(DriverTest, ToolWordWithoutM6OnlyChangesTheTool) {
    program({"G0 X0 Y0 Z100", "T1 G0 X10"});
    const RunReport b = run_from_start(app);
    EXPECT_TRUE(b.completed());
    EXPECT_EQ(app.machine.Outil_Courant, 1);
    // The move of the line is not made; Z takes the tool's set length.
    EXPECT_DOUBLE_EQ(position().X, 0.0);
    EXPECT_DOUBLE_EQ(position().Z, 100.0 - 120.0);
    ASSERT_EQ(app.program_state.Liste_Outils_Utilises.size(), 1u);
    const ToolCall& o = app.program_state.Liste_Outils_Utilises[0];
    EXPECT_EQ(o.Texte, "T1 - (Fraise 10)");
    EXPECT_EQ(o.Outil, 1);
    EXPECT_EQ(o.line_number, 2);
    EXPECT_TRUE(app.program_state.Evenements.empty());
    EXPECT_TRUE(log_contains("Chargement outil N°1 Réglage outil=120"));
}

TEST_F(DriverTest, M6AloneChangesToTheLastToolWord) {
    program({"G0 X0 Y0 Z100", "T2", "G0 X20", "M6"});
    const LineResult t2 = Executer_Ligne(app, "T2", 1, false);
    EXPECT_EQ(t2.code, kCodeToolChange);
    EXPECT_EQ(app.machine.Outil_Courant, 2);
    const LineResult m6 = Executer_Ligne(app, "M6", 3, false);
    EXPECT_EQ(m6.code, kCodeToolChange);
    ASSERT_EQ(app.program_state.Liste_Outils_Utilises.size(), 2u);
    EXPECT_EQ(app.program_state.Liste_Outils_Utilises[1].Outil, 2);
    EXPECT_EQ(app.program_state.Liste_Outils_Utilises[1].Ligne, "M6");
    EXPECT_EQ(app.program_state.Liste_Outils_Utilises[1].line_number, 4);
    EXPECT_TRUE(log_contains("Outil Identique !!!!!"));
}

TEST_F(DriverTest, ToolChangeFailuresLogAndGiveColourZero) {
    program({"G0 X0 Y0 Z100"});
    // Place 3 is empty; place 9 is beyond the machine's three.
    const LineResult empty = Executer_Ligne(app, "T3", 0, false);
    EXPECT_EQ(empty.colour, 0);
    EXPECT_EQ(empty.code, kCodeNone);
    EXPECT_TRUE(log_contains("Pas d'outil dans le magasin !!!!!"));
    EXPECT_TRUE(app.program_state.Evenements.empty());
    // A tool change by M06 the machine cannot make is an error event of the run.
    const LineResult loin = Executer_Ligne(app, "T9 M6", 0, false);
    EXPECT_EQ(loin.colour, 0);
    EXPECT_EQ(loin.code, kCodeToolError);
    EXPECT_TRUE(log_contains("Outil inexistant sur Machine courante"));
    EXPECT_TRUE(log_contains("Arrêt simulation sur erreur chargement outil"));
    ASSERT_EQ(app.program_state.Evenements.size(), 1u);
    EXPECT_EQ(app.program_state.Evenements[0].code, kCodeToolError);
    EXPECT_EQ(app.program_state.Evenements[0].Texte, "Arrêt simulation sur erreur chargement outil");
    EXPECT_EQ(app.machine.Outil_Courant, 0);
    ASSERT_EQ(app.program_state.Liste_Outils_Utilises.size(), 2u);
    EXPECT_EQ(app.program_state.Liste_Outils_Utilises[1].Texte, "T9- ( Outil Inexistant dans liste )");
}

TEST_F(DriverTest, ToolChangeRunsTheMacroWithItsJumpsAndTdUnmounts) {
    write_text_file_cp1252(machine / "M06.TXT", kMacro);
    program({"G0 X0 Y0 Z100", "T1 M6", "T2 M6"});
    const RunReport b = run_from_start(app);
    EXPECT_TRUE(b.completed());
    EXPECT_EQ(app.machine.Outil_Courant, 2);
    // Empty spindle: the first G79 jumps over TD. Second change: TD unmounts T1 first, and TCHANGE
    // still names the requested tool after it.
    EXPECT_TRUE(log_contains("Contition G79 Vraie, Saut à la ligne :30"));
    EXPECT_TRUE(log_contains("Contition G79 Fausse"));
    EXPECT_EQ(event_texts(), (std::vector<std::string>{"Affectation Variable #7=1", "Affectation Variable #8=1",
                                                       "Affectation Variable #7=2", "Affectation Variable #8=2"}));
    EXPECT_EQ(app.program_state.last_tool, 1);
    // T1 mounted (−120), T1 put back (+120), T2 mounted (−80).
    EXPECT_DOUBLE_EQ(position().Z, 100.0 - 80.0);
    EXPECT_FALSE(app.program_state.in_tool_macro);
    ASSERT_EQ(app.program_state.Liste_Outils_Utilises.size(), 2u);
    EXPECT_EQ(app.program_state.Liste_Outils_Utilises[0].line_number, 2);
}

// --- Assignments and M codes ------------------------------------------------------------------------

TEST_F(DriverTest, AssignmentsRecordEventsWithTheirLine) {
    program({"G0 X0 Y0 Z100", "$#1=5", "$L2=1+2"});
    EXPECT_TRUE(run_from_start(app).completed());
    ASSERT_EQ(app.program_state.Evenements.size(), 2u);
    const Evenement& e = app.program_state.Evenements[0];
    EXPECT_EQ(e.Type, kEventAssignment);
    EXPECT_EQ(e.code, kCodeAssignment);
    EXPECT_EQ(e.Texte, "Affectation Variable #1=5");
    EXPECT_EQ(e.Ligne, "$#1=5");
    EXPECT_EQ(e.editor_position, 1);
    EXPECT_DOUBLE_EQ(e.position.Z, 100.0);
    EXPECT_EQ(app.program_state.Evenements[1].Texte, "Affectation Variable L2=3");
    EXPECT_EQ(app.program_state.Evenements[1].editor_position, 2);
}

TEST_F(DriverTest, M20WithoutConstantsFileIsAFileErrorEvent) {
    program({"M20", "$#1=1"});
    const LineResult r = Executer_Ligne(app, "M20", 0, false);
    EXPECT_EQ(r.code, kCodeFileError);
    EXPECT_EQ(r.colour, 0);
    ASSERT_EQ(app.program_state.Evenements.size(), 1u);
    EXPECT_EQ(app.program_state.Evenements[0].Type, kEventFileError);
    EXPECT_EQ(app.program_state.Evenements[0].Texte, "FICHIER INEXISTANT sur M20");
    // The stop switch reacts to it.
    app.program_state.StopErreur = true;
    const RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::Error);
    EXPECT_EQ(hash(1), 0.0);
}

TEST_F(DriverTest, M02RunsItsFileAndEndsTheRun) {
    write_text_file_cp1252(machine / "M02.txt", "$#9=42\r\n");
    program({"G0 X0 Y0 Z100", "G0 X10", "M02", "G0 X20"});
    const RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::ProgramEnd);
    EXPECT_TRUE(b.completed());
    EXPECT_EQ(b.lines_run, 3);
    EXPECT_DOUBLE_EQ(position().X, 10.0);
    EXPECT_EQ(hash(9), 42.0);
    EXPECT_EQ(event_texts(), std::vector<std::string>{"Affectation Variable #9=42"});
    EXPECT_EQ(app.program_text.caret(), 3u);
}

TEST_F(DriverTest, M00RecordsAStopAndTheLineGoesOn) {
    program({"G0 X0 Y0 Z100", "M0 G0 X30"});
    EXPECT_TRUE(run_from_start(app).completed());
    ASSERT_EQ(ui.waits.size(), 1u);
    EXPECT_EQ(ui.waits[0], "M0 G0 X30");
    ASSERT_EQ(app.program_state.Evenements.size(), 1u);
    EXPECT_EQ(app.program_state.Evenements[0].Type, kEventStop);
    EXPECT_EQ(app.program_state.Evenements[0].Texte, "Arrêt programmé");
    EXPECT_DOUBLE_EQ(position().X, 30.0);
}

// --- Travel limits -----------------------------------------------------------------------------------

TEST_F(DriverTest, LimitWithoutStopSwitchLogsRecordsAndGoesOnFromWhereItWas) {
    program({"G0 X0 Y0 Z100", "G0 X400", "G1 Y10 F1000"});
    const RunReport b = run_from_start(app);
    EXPECT_TRUE(b.completed());
    EXPECT_EQ(b.lines_run, 3);
    ASSERT_EQ(app.program_state.Evenements.size(), 1u);
    const Evenement& e = app.program_state.Evenements[0];
    EXPECT_EQ(e.Type, kMoveLimit);
    EXPECT_EQ(e.code, kCodeLimit);
    EXPECT_EQ(e.Texte, "Dépassement Limite sur G0");
    EXPECT_EQ(e.editor_position, 1);
    EXPECT_DOUBLE_EQ(e.position.X, 0.0);
    EXPECT_DOUBLE_EQ(e.target.X, 400.0);
    EXPECT_TRUE(log_contains("Erreur sur  : G0 X400"));
    EXPECT_EQ(app.program_text.line(1).colour, 255);
    // The next line starts from the unchanged position.
    EXPECT_DOUBLE_EQ(position().X, 0.0);
    EXPECT_DOUBLE_EQ(position().Y, 10.0);
}

TEST_F(DriverTest, LimitWithStopSwitchStopsAfterTheLine) {
    program({"G0 X0 Y0 Z100", "G0 X400", "G0 Y10"});
    app.program_state.StopErreur = true;
    const RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::Limit);
    EXPECT_FALSE(b.completed());
    EXPECT_EQ(b.lines_run, 2);
    EXPECT_EQ(app.program_text.caret(), 2u);
    EXPECT_DOUBLE_EQ(position().Y, 0.0);
}

// --- The run loop ---------------------------------------------------------------------------------------

TEST_F(DriverTest, RunFromTheEndStartsAgainAtTheFirstLine) {
    program({"$L1=L1+1", "$L2=L2+1"});
    EXPECT_TRUE(Executer_Programme(app).completed());
    ASSERT_TRUE(app.program_text.caret_at_end());
    // (The load's analysis already ran the assignments once.)
    const double l1 = l(1), l2 = l(2);
    const RunReport b = Executer_Programme(app);
    EXPECT_TRUE(b.completed());
    EXPECT_EQ(b.lines_run, 2);
    EXPECT_EQ(l(1), l1 + 1);
    EXPECT_EQ(l(2), l2 + 1);
}

TEST_F(DriverTest, ContinuedRunPassesTheBreakpointItResumesOnAndStopsAtTheNext) {
    program({"$#1=1", "$#2=2", "$#3=3", "$#4=4", "$#5=5"});
    app.program_text.set_breakpoint(2, true);
    app.program_text.set_breakpoint(4, true);

    RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::Breakpoint);
    EXPECT_EQ(app.program_text.caret(), 2u);
    EXPECT_EQ(hash(3), 0.0);
    EXPECT_TRUE(log_contains("Interruption Débogage"));

    b = continue_run(app);
    EXPECT_EQ(b.end, RunEnd::Breakpoint);
    EXPECT_EQ(b.lines_run, 2);
    EXPECT_EQ(hash(3), 3.0);
    EXPECT_EQ(hash(4), 4.0);
    EXPECT_EQ(hash(5), 0.0);
    EXPECT_EQ(app.program_text.caret(), 4u);

    b = continue_run(app);
    EXPECT_EQ(b.end, RunEnd::EndOfText);
    EXPECT_EQ(hash(5), 5.0);
    // A plain run from the caret does stop on the breakpoint it stands on.
    app.program_text.set_caret(2);
    EXPECT_EQ(Executer_Programme(app).end, RunEnd::Breakpoint);
}

TEST_F(DriverTest, StepExecutesTheCaretLineAndMovesTheCaret) {
    program({"$#1=1", "$#2=2"});
    const LineResult r = Executer_Ligne_Suivante(app);
    EXPECT_EQ(r.code, kCodeAssignment);
    EXPECT_EQ(app.program_text.caret(), 1u);
    EXPECT_TRUE(app.program_state.Mode_Pas_A_Pas);
    ASSERT_EQ(app.program_state.Evenements.size(), 1u);
    EXPECT_EQ(app.program_state.Evenements[0].editor_position, 0);
}

TEST_F(DriverTest, WithoutAMachineNothingRuns) {
    write_text_file_cp1252(folder / "p.nc", "$#1=1\r\n");
    app.program_text.load_file(folder / "p.nc");
    EXPECT_EQ(Executer_Programme(app).end, RunEnd::NoMachine);
    EXPECT_EQ(continue_run(app).end, RunEnd::NoMachine);
    EXPECT_TRUE(log_contains("Vous devez charger une machine !!!!!"));
    EXPECT_EQ(hash(1), 0.0);
}

// --- G79 -------------------------------------------------------------------------------------------------

struct JumpCase {
    const char* name;
    const char* jump_line;
    bool saute;  // N20 skipped and a jump event recorded
};

class DriverJumpTest : public DriverTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(DriverJumpTest, JumpsOnlyOnATrueConditionToAKnownLine) {
    const JumpCase& c = GetParam();
    program({std::string("N10 ") + c.jump_line, "N20 $#1=1", "N40 $#2=2"});
    EXPECT_TRUE(run_from_start(app).completed());
    EXPECT_EQ(hash(1), c.saute ? 0.0 : 1.0);
    EXPECT_EQ(hash(2), 2.0);
    const auto& ev = app.program_state.Evenements;
    const bool evenement_saut = std::any_of(ev.begin(), ev.end(), [](const Evenement& e) {
        return e.Type == kEventJump && e.Texte == "Saut à la ligne 40";
    });
    EXPECT_EQ(evenement_saut, c.saute);
}

INSTANTIATE_TEST_SUITE_P(CaseRow, DriverJumpTest,
                         ::testing::Values(JumpCase{"Fausse", "G79 N40 [1>2]", false},
                                           JumpCase{"VraieSansLigne", "G79 N99 [1<2]", false},
                                           JumpCase{"Vraie", "G79 N40 [2>1]", true},
                                           JumpCase{"SansCondition", "G79 N40", true}),
                         [](const ::testing::TestParamInfo<JumpCase>& i) { return std::string(i.param.name); });

TEST_F(DriverTest, JumpMovesTheCaretToTheTargetLine) {
    program({"N10 G79 N40", "N20 $#1=1", "N40 $#2=2"});
    Executer_Ligne_Suivante(app);
    EXPECT_EQ(app.program_text.caret(), 2u);
    ASSERT_EQ(app.program_state.Evenements.size(), 1u);
    EXPECT_EQ(app.program_state.Evenements[0].Type, kEventJump);
    EXPECT_EQ(app.program_state.Evenements[0].Ligne, "N10 G79 N40");
}

TEST_F(DriverTest, LoopOnAnLVariableTurnsUntilItsConditionFails) {
    program({"N10 G0 X0 Y0 Z100", "N20 $L1=0", "N30 $L1=L1+1", "N40 G91 G0 X10", "N50 G90", "N60 G79 N30 [L1<4]",
             "N70 $#1=L1"});
    EXPECT_TRUE(run_from_start(app).completed());
    EXPECT_DOUBLE_EQ(position().X, 40.0);
    EXPECT_EQ(hash(1), 4.0);
    const auto& ev = app.program_state.Evenements;
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](const Evenement& e) { return e.Type == kEventJump; }), 3);
}

// --- G77 -------------------------------------------------------------------------------------------------

TEST_F(DriverTest, G77RangeRepeatsItsLinesAndMarksTheirEvents) {
    program({"N10 G0 X0 Y0 Z100", "N20 $L1=0", "N30 G79 N70", "N40 $L1=L1+1", "N50 G91 G0 X5", "N60 G90",
             "N70 G77 N40 N60 S3", "N80 $#1=L1"});
    EXPECT_TRUE(run_from_start(app).completed());
    EXPECT_DOUBLE_EQ(position().X, 15.0);
    EXPECT_EQ(hash(1), 3.0);
    std::vector<std::string> in_g77;
    for (const Evenement& e : app.program_state.Evenements) {
        if (!e.in_g77) continue;
        in_g77.push_back(e.Texte + " @" + std::to_string(e.repetition));
        EXPECT_EQ(e.g77_line, "N70 G77 N40 N60 S3");
    }
    EXPECT_EQ(in_g77, (std::vector<std::string>{"Affectation Variable L1=1 @1", "Affectation Variable L1=2 @2",
                                                "Affectation Variable L1=3 @3"}));
    EXPECT_FALSE(app.program_state.in_g77);
    // The G77 window: shown once, each executed line appended, hidden at the end.
    EXPECT_EQ(ui.sub_program_windows, (std::vector<bool>{true, false}));
    ASSERT_EQ(ui.sub_program_lines.size(), 9u);
    EXPECT_EQ(ui.sub_program_lines.front(), "N40 $L1=L1+1");
    EXPECT_EQ(ui.sub_program_lines.back(), "N60 G90");
}

TEST_F(DriverTest, G77FileRunsTheNumberedFileBesideTheProgram) {
    write_text_file_cp1252(program_file.parent_path() / "9001", "$#3=7\r\nG0 Y25\r\n");
    program({"G0 X0 Y0 Z100", "G77 H9001"});
    EXPECT_TRUE(run_from_start(app).completed());
    EXPECT_EQ(hash(3), 7.0) << log();
    EXPECT_DOUBLE_EQ(position().Y, 25.0) << log();
}

// A sub-program that calls itself is refused at the nesting limit with one error event, and the
// run stops there instead of going on calling (or overflowing the stack).
TEST_F(DriverTest, SelfCallingSubProgramFileStopsTheRunAtTheNestingLimit) {
    write_text_file_cp1252(program_file.parent_path() / "9002", "$L1=L1+1\r\nG77 H9002\r\nG77 H9002\r\n");
    program({"G77 H9002", "$#2=1"});
    const RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::Stopped);
    EXPECT_EQ(l(1), static_cast<double>(kMaxSubProgramDepth)) << log();
    EXPECT_EQ(hash(2), 0.0);
    const auto& ev = app.program_state.Evenements;
    ASSERT_EQ(std::count_if(ev.begin(), ev.end(), [](const Evenement& e) { return e.code == kCodeMoveError; }), 1);
    EXPECT_NE(ev.back().Texte.find("G77 H9002 : appel refusé"), std::string::npos);
    EXPECT_EQ(app.program_state.file_depth, 0);
    EXPECT_FALSE(app.program_state.in_g77);
}

TEST_F(DriverTest, RangeHoldingItsOwnG77LineStopsTheRunAtTheNestingLimit) {
    program({"N10 $L1=L1+1", "N20 G77 N10 N20 S3", "N30 $#2=1"});
    const RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::Stopped);
    // The main run and each of the nested ranges ran N10 once before the refused call.
    EXPECT_EQ(l(1), static_cast<double>(kMaxSubProgramDepth + 1)) << log();
    EXPECT_EQ(hash(2), 0.0);
    const auto& ev = app.program_state.Evenements;
    ASSERT_EQ(std::count_if(ev.begin(), ev.end(), [](const Evenement& e) { return e.code == kCodeMoveError; }), 1);
    EXPECT_TRUE(ev.back().in_g77);
    EXPECT_EQ(app.program_state.file_depth, 0);
    EXPECT_FALSE(app.program_state.in_g77);
}

TEST_F(DriverTest, G77RangeOverAWideRangeRunsOnlyItsLines) {
    program({"N1 G77 N10 N999999999 S2", "N10 $L1=L1+1", "N20 $L2=L2+1"});
    EXPECT_TRUE(run_from_start(app).completed());
    // Twice in the range, then once more as the run reaches them.
    EXPECT_EQ(l(1), 3.0);
    EXPECT_EQ(l(2), 3.0);
    EXPECT_LT(ui.yields, 1000);
}

// A G79 in a G77 H file sets a jump target the file does not follow; the next G77 range must not
// take it up.
TEST_F(DriverTest, JumpInASubProgramFileDoesNotLeakIntoTheNextRange) {
    write_text_file_cp1252(program_file.parent_path() / "9003", "G79 N70\r\n");
    program({"N10 G77 H9003", "N20 G77 N50 N70 S1", "N30 G79 N80", "N50 $L1=L1+1", "N60 $L2=L2+1", "N70 $L3=L3+1",
             "N80 $#4=1"});
    EXPECT_TRUE(run_from_start(app).completed());
    EXPECT_EQ(l(1), 1.0);
    EXPECT_EQ(l(2), 1.0);
    EXPECT_EQ(l(3), 1.0);
    EXPECT_EQ(hash(4), 1.0);
    EXPECT_EQ(app.program_state.jump_target, 0);
}

// A sub-program that is not there is an error event, not a line that ran clean; the stop switch
// stops the run on it.
TEST_F(DriverTest, MissingSubProgramFileIsAnErrorEvent) {
    program({"G77 H9555", "$#2=1"});
    EXPECT_TRUE(run_from_start(app).completed());
    EXPECT_TRUE(log_contains("Fichier Inexistant :"));
    EXPECT_EQ(hash(2), 1.0);
    ASSERT_GE(app.program_state.Evenements.size(), 1u);
    const Evenement& e = app.program_state.Evenements[0];
    EXPECT_EQ(e.code, kCodeFileError);
    EXPECT_EQ(e.Type, kEventFileError);
    EXPECT_EQ(e.Ligne, "G77 H9555");
    EXPECT_EQ(e.editor_position, 0);
    EXPECT_NE(e.Texte.find("Fichier Inexistant :"), std::string::npos);

    app.program_state.StopErreur = true;
    app.variables.hash[2] = 0;
    EXPECT_EQ(run_from_start(app).end, RunEnd::Error);
    EXPECT_EQ(hash(2), 0.0);
}

// A run of any length keeps a bounded record: the events past the limit are counted, logged once
// and summed up at the end, and the tool calls likewise.
TEST_F(DriverTest, RecordsOfARunStayBoundedAndCountWhatTheyLeaveOut) {
    program({"N10 G0 X0 Y0 Z100", "N20 T1", "N30 G79 N20"});
    // The limits in force by default are what a session starts with.
    EXPECT_EQ(app.program_state.record_limits.events, kMaxRunEvents);
    EXPECT_EQ(app.program_state.record_limits.tool_calls, kMaxToolCalls);
    EXPECT_EQ(app.program_state.record_limits.path_points, kMaxPathPoints);
    app.program_state.record_limits = {200, 300, 100000};
    app.program_state.max_lines = 2001;
    const RunReport b = run_from_start(app);
    EXPECT_EQ(b.end, RunEnd::Stopped);  // the line limit
    const ProgramState& p = app.program_state;
    EXPECT_EQ(p.Evenements.size(), 200u);
    EXPECT_EQ(p.Liste_Outils_Utilises.size(), 300u);
    // One jump event and one tool call every two of the lines after the first.
    const std::int64_t boucles = (app.program_state.max_lines - 1) / 2;
    EXPECT_EQ(p.events_dropped, boucles - 200);
    EXPECT_EQ(p.tool_calls_dropped, boucles - 300);
    const auto count = [&](const std::string& morceau) {
        return std::count_if(app.message_log.lines().begin(), app.message_log.lines().end(),
                             [&](const LogLine& l) { return l.text.find(morceau) != std::string::npos; });
    };
    EXPECT_EQ(count(MyLoadResString(app, 8002)), 1);
    EXPECT_EQ(count(MyLoadResString(app, 8003)), 1);
    EXPECT_EQ(count(std::to_string(p.events_dropped) + MyLoadResString(app, 8005)), 1);
    EXPECT_EQ(count(std::to_string(p.tool_calls_dropped) + MyLoadResString(app, 8006)), 1);

    // A new run starts the counts again.
    app.program_state.max_lines = 7;
    run_from_start(app);
    EXPECT_EQ(p.events_dropped, 0);
    EXPECT_EQ(p.tool_calls_dropped, 0);
    EXPECT_EQ(p.Evenements.size(), 3u);
}

// The path keeps at most its limit of points; the rest are counted and logged once.
TEST_F(DriverTest, ToolPathStopsGrowingAtItsLimit) {
    load_machine();
    app.program_state.clear_paths();  // the load's move to the start position recorded points
    app.program_state.record_limits.path_points = 1000;
    app.program_state.show_tip_path = true;
    for (std::size_t i = 0; i < 1005; ++i) record_path_point(app, {1, 0, 0});
    EXPECT_EQ(app.program_state.Parcours_Outil.size(), 1000u);
    EXPECT_EQ(app.program_state.Parcours_Bout_Outil.size(), 1000u);
    EXPECT_EQ(app.program_state.path_points_dropped, 5);
    EXPECT_TRUE(log_contains(MyLoadResString(app, 8004) + "1000"));
    app.program_state.clear_paths();
    EXPECT_EQ(app.program_state.path_points_dropped, 0);
}

// A run that runs out of memory stops with a message instead of ending the program.
class ManqueMemoireUi : public testing::RecordingUi {
public:
    void wait_for_user(WaitKind, const std::string&) override { throw std::bad_alloc(); }
};

TEST_F(DriverTest, OutOfMemoryStopsTheRunWithAMessage) {
    ManqueMemoireUi manque;
    AppState another(manque);
    another.catalogue = app.catalogue;
    another.user_settings = app.user_settings;
    ASSERT_TRUE(Charger_Machine(another, 1, machine, machine / "essai.dat", {}).definition_exists);
    write_text_file_cp1252(program_file, "G0 X0 Y0 Z100\r\nM00\r\nG0 X10\r\n");
    ASSERT_TRUE(Load_ISO(another, program_file));
    const RunReport b = run_from_start(another);
    EXPECT_EQ(b.end, RunEnd::InternalError);
    EXPECT_EQ(b.lines_run, 1);
    const auto& l = another.message_log.lines();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const LogLine& x) {
        return x.text == MyLoadResString(another, 8008) && x.type == LogKind::Error;
    }));
    // And an error event on the line, for the report and the exit code of a batch run.
    ASSERT_FALSE(another.program_state.Evenements.empty());
    const Evenement& e = another.program_state.Evenements.back();
    EXPECT_EQ(e.code, kInternalErrorCode);
    EXPECT_EQ(e.Ligne, "M00");
    EXPECT_EQ(e.editor_position, 1);
}

// --- Load and analysis -------------------------------------------------------------------------------

TEST_F(DriverTest, LoadAnalysesTheProgramAndEmptiesTheRunLists) {
    load_machine();
    app.program_state.Evenements.push_back({});
    app.program_state.Liste_Outils_Utilises.push_back({});
    write_text_file_cp1252(program_file, "%1\r\nN10 G0 X-20 Y5 Z50\r\nN20 T2\r\nG1 X35 Y-15 Z-3\r\nN40 M30\r\n");
    app.machine_settings.line_colours[COULEUR_NUM_PROG] = 0x808080;
    app.machine_settings.line_colours[COULEUR_G00] = 0x0000FF;
    app.machine_settings.line_colours[COULEUR_G01] = 0x00A000;
    ASSERT_TRUE(Load_ISO(app, program_file));
    const ProgramState& p = app.program_state;
    EXPECT_EQ(p.Table_Lignes_N.size(), 3u);
    ASSERT_EQ(p.Table_Lignes_N.count(20), 1u);
    EXPECT_EQ(p.Table_Lignes_N.at(20), "N20 T2");
    EXPECT_TRUE(p.Evenements.empty());
    EXPECT_TRUE(p.Liste_Outils_Utilises.empty());
    EXPECT_EQ(p.report.Fichier, "essai.nc");
    EXPECT_DOUBLE_EQ(p.report.min_corner.X, -20.0);
    EXPECT_DOUBLE_EQ(p.report.max_corner.X, 35.0);
    EXPECT_DOUBLE_EQ(p.report.min_corner.Y, -15.0);
    EXPECT_DOUBLE_EQ(p.report.max_corner.Z, 50.0);
    EXPECT_DOUBLE_EQ(p.report.min_corner.Z, -3.0);
    EXPECT_EQ(app.program_text.line_count(), 5u);
    // Each line shows the reader's colour before any run.
    EXPECT_EQ(app.program_text.line(0).colour, 0x808080);
    EXPECT_EQ(app.program_text.line(1).colour, 0x0000FF);
    EXPECT_EQ(app.program_text.line(3).colour, 0x00A000);
    // Loading changes no tool, the analysis's modal state does not stay behind.
    EXPECT_EQ(app.machine.Outil_Courant, 0);

    // The menu's analysis keeps the tools it met.
    ASSERT_TRUE(Analyser_Programme(app, program_file, false));
    ASSERT_EQ(p.Liste_Outils_Utilises.size(), 1u);
    EXPECT_EQ(p.Liste_Outils_Utilises[0].Texte, "T2 - (Fraise 6)");
    EXPECT_EQ(p.Liste_Outils_Utilises[0].line_number, 3);

    EXPECT_FALSE(Analyser_Programme(app, folder / "absent.nc", false));
    EXPECT_FALSE(Load_ISO(app, {}));
}

}  // namespace
}  // namespace kestrel
