// The manual commands on the demo machines (read only): axis entry, undo, RTCP entry of a rotary
// axis, origins with Mode_G59, commands without a machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "collision/piece.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "simulation/driver.h"
#include "simulation/manual_commands.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Fixture shared by the tests below. The constructor sets the French catalogue so that message
// fragments such as " < limite " and " Attention Axe 3" match whatever language the loaded machine
// declares.
class ManualCommandsTest : public ::testing::Test {
protected:
    // The messages are compared in French, whatever the machine's language.
    ManualCommandsTest() { app.catalogue = Charger_Catalogue(kLanguageFrench); }

    // Loads the sample machine from KESTREL_SAMPLES_DIR/Machine_def/<name>/<name>.dat with
    // write_version turned off. The ASSERT_TRUE only leaves this helper, not the calling test, so
    // a failed load still lets the test go on. Clearing the log afterwards means each test's log
    // checks only see messages from its own commands.
    void load(const std::string& machine) {
        const fs::path folder = fs::path(KESTREL_SAMPLES_DIR) / "Machine_def" / machine;
        MachineLoadOptions options;
        options.write_version = false;
        app.home = KESTREL_SAMPLES_DIR;
        Charger_Machine(app, 0, folder, folder / (machine + ".dat"), options);
        ASSERT_TRUE(app.machine_loaded);
        app.message_log.clear();
    }

    // Reads Valeur from the machine element at that index. The index is the same element number
    // that set_axis_value and axis_number use.
    double value(int axis) const { return app.machine.Elements[static_cast<std::size_t>(axis)].Valeur; }

    // True if any log line contains the fragment anywhere in its text. The line's kind is not
    // checked here.
    bool log_contains(const std::string& morceau) const {
        const auto& l = app.message_log.lines();
        return std::any_of(l.begin(), l.end(),
                           [&](const LogLine& x) { return x.text.find(morceau) != std::string::npos; });
    }

    // ui is declared before app and members are built in declaration order, so app{ui} receives an
    // already constructed RecordingUi.
    testing::RecordingUi ui;
    AppState app{ui};
};

// After X=100 then Y=-50, the first undo_move restores only the last entry (Y back to 0, X stays
// 100). A second undo_move swaps back, so it acts as a redo and brings Y to -50 again.
TEST_F(ManualCommandsTest, UndoThenRedoComesBackWhereTheMachineWas) {
    load("Centre_3X");
    ASSERT_TRUE(set_axis_value(app, 1, 100.0));
    ASSERT_TRUE(set_axis_value(app, 2, -50.0));
    EXPECT_NEAR(value(1), 100.0, 1e-4);
    EXPECT_NEAR(value(2), -50.0, 1e-4);

    // Undo: back to before the last entry (Y as it was, X kept).
    ASSERT_TRUE(undo_move(app));
    EXPECT_NEAR(value(1), 100.0, 1e-4);
    EXPECT_NEAR(value(2), 0.0, 1e-4);
    // Redo: where the machine was before the undo.
    ASSERT_TRUE(undo_move(app));
    EXPECT_NEAR(value(1), 100.0, 1e-4);
    EXPECT_NEAR(value(2), -50.0, 1e-4);
    // The programmed position follows the driven point.
    const Vecteur3D q = machine_to_program(app.program_state.Origine_Programme, app.kinematics.Point_Pilote);
    EXPECT_NEAR(app.program_state.position.X, q.X, 1e-9);
    EXPECT_NEAR(app.program_state.position.Y, q.Y, 1e-9);
}

// An entry 25 below the first axis's slider minimum is still accepted (the call returns true). The
// value is clamped to the minimum and a " < limite " line is logged.
TEST_F(ManualCommandsTest, AValueBelowTheSliderIsBroughtToItsMinimumAndLogged) {
    load("Centre_3X");
    const AxisDescription& x = app.axis_panel.Axes.front();
    ASSERT_EQ(x.Element, 1);
    ASSERT_TRUE(set_axis_value(app, 1, x.slider.min - 25.0));
    EXPECT_NEAR(value(1), x.slider.min, 1e-4);
    EXPECT_TRUE(log_contains(" < limite "));
}

TEST_F(ManualCommandsTest, ATargetOutsideTheTravelIsRefusedAndNothingMoves) {
    load("Centre_3X");
    // Clearing both arrays leaves axis 3 as the only target, so a refusal can only come from Z's
    // travel check. With the check on, the move fails, logs a warning and Z stays at 0. Passing
    // true skips the check and Z reaches 50.
    app.program_state.previous_axis_values = {};
    app.program_state.target_axis_values = {};
    app.program_state.target_axis_values[3] = 50.0;  // Z travels -580 .. 0
    EXPECT_FALSE(Execute_mouvement(app, false));
    EXPECT_TRUE(log_contains(" Attention Axe 3"));
    EXPECT_NEAR(value(3), 0.0, 1e-9);
    // Skipping the test moves it.
    EXPECT_TRUE(Execute_mouvement(app, true));
    EXPECT_NEAR(value(3), 50.0, 1e-4);
}

// G52 with zeros puts the program origin at machine zero, so the go_to coordinates are taken from
// there. The go_to keeps the current Z minus 200 and sets all three rotary values to 0.
TEST_F(ManualCommandsTest, WithRtcpANewAngleKeepsTheDrivenPointInPlace) {
    load("Portique_5X");
    // From machine zero (the demo's start line only sets the program origin), somewhere inside the
    // travel, head vertical, 200 mm below.
    ASSERT_NE(Executer_Ligne(app, "G52 X0 Y0 Z0", -1, false).code, kCodeLimit);
    ASSERT_TRUE(go_to(app, {100.0, 50.0, app.program_state.position.Z - 200.0, 0.0, 0.0, 0.0}));
    const Vecteur3D before = app.kinematics.Point_Pilote;
    // The test only uses an axis number after checking that it is positive.
    const int y = axis_number(app.machine, 'Y'), z = axis_number(app.machine, 'Z');
    const double y_avant = value(y), z_avant = value(z);
    // With RTCP on, turning A by 20 degrees must keep the driven point within 1e-3 in each
    // coordinate. To do that, Y and Z must move by more than 1 mm in total.
    app.kinematics.RTCP = true;
    const int a = axis_number(app.machine, 'A');
    ASSERT_GT(a, 0);
    ASSERT_TRUE(set_axis_value(app, a, 20.0));
    EXPECT_NEAR(value(a), 20.0, 1e-4);
    const Vecteur3D after = app.kinematics.Point_Pilote;
    EXPECT_NEAR(after.X, before.X, 1e-3);
    EXPECT_NEAR(after.Y, before.Y, 1e-3);
    EXPECT_NEAR(after.Z, before.Z, 1e-3);
    // The linear axes made up for the tilt.
    EXPECT_GT(std::abs(value(y) - y_avant) + std::abs(value(z) - z_avant), 1.0);
}

// The loaded machine starts in Mode_G59. Setting the program origin then copies X, Y and Z to the
// workpiece origin, and copies the fourth argument (15) to the workpiece Valeur.
TEST_F(ManualCommandsTest, WithModeG59TheProgramOriginMovesTheWorkpiece) {
    load("Centre_3X");
    ASSERT_TRUE(app.program_state.Mode_G59);
    set_program_origin(app, 10.0, -20.0, 40.0, 15.0);
    EXPECT_DOUBLE_EQ(app.program_state.Origine_Programme.origin.Z, 40.0);
    EXPECT_DOUBLE_EQ(app.workpiece.Origine_Piece.X, 10.0);
    EXPECT_DOUBLE_EQ(app.workpiece.Origine_Piece.Y, -20.0);
    EXPECT_DOUBLE_EQ(app.workpiece.Origine_Piece.Z, 40.0);
    EXPECT_FLOAT_EQ(app.workpiece.Valeur, 15.0f);

    // And the reverse; without G59 they part.
    set_workpiece_origin(app, 1.0, 2.0, 3.0, 0.0);
    EXPECT_DOUBLE_EQ(app.program_state.Origine_Programme.origin.X, 1.0);
    toggle_g59_mode(app);
    set_program_origin(app, 5.0, 5.0, 5.0, 0.0);
    EXPECT_DOUBLE_EQ(app.workpiece.Origine_Piece.X, 1.0);
}

// No machine is loaded here. Each of the three commands fails and writes exactly one log line that
// mentions "machine". The kind of the third line is not checked.
TEST_F(ManualCommandsTest, CommandsThatNeedAMachineSaySo) {
    EXPECT_FALSE(go_to(app, {}));
    EXPECT_FALSE(undo_move(app));
    EXPECT_FALSE(Atteindre_Position(app));
    const auto& l = app.message_log.lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].type, LogKind::Warning);  // goto: warning
    EXPECT_EQ(l[1].type, LogKind::Normal);   // undo: plain
    for (const LogLine& x : l) EXPECT_NE(x.text.find("machine"), std::string::npos);
}

// "Outil_Machine_2" mounts tool 2, unload_tool sets the current tool to 0, and load_last_tool
// brings tool 2 back. A suffix that is not a number is refused. "Repere_1" is only tried when the
// machine has a frame; it moves the workpiece origin X to that frame's X.
TEST_F(ManualCommandsTest, TheReportTreeShortcutsChangeToolsAndFrames) {
    load("Centre_3X");
    EXPECT_TRUE(report_tree_command(app, "Outil_Machine_2"));
    EXPECT_EQ(app.machine.Outil_Courant, 2);
    EXPECT_TRUE(unload_tool(app));
    EXPECT_EQ(app.machine.Outil_Courant, 0);
    EXPECT_TRUE(load_last_tool(app));
    EXPECT_EQ(app.machine.Outil_Courant, 2);
    EXPECT_FALSE(report_tree_command(app, "Outil_Machine_x"));
    if (frame_count(app.machine) >= 1) {
        EXPECT_TRUE(report_tree_command(app, "Repere_1"));
        EXPECT_DOUBLE_EQ(app.workpiece.Origine_Piece.X, app.machine.Reperes[1].X);
    }
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// Program files: open by extension, save, new.
TEST(FileCommands, OpenDispatchesOnTheExtensionAndSaveWritesTheText) {
    // open_file chooses what to do from the extension, whatever its case: .nc gives a program,
    // .PRJ a project, .STL a workpiece. A missing file gives Failed. report.Fichier keeps only the
    // file name, not the folder.
    testing::RecordingUi ui;
    AppState app{ui};
    testing::TempDir folder;
    const fs::path program = folder / "essai.nc";
    write_text_file_cp1252(program, "N10 G0 X1\r\nN20 G1 Y2 F100\r\n");
    EXPECT_EQ(open_file(app, program), OpenResult::Program);
    EXPECT_EQ(app.program_text.line_count(), 2u);
    EXPECT_EQ(app.program_file, program);
    EXPECT_EQ(app.program_state.report.Fichier, "essai.nc");
    EXPECT_EQ(open_file(app, folder / "absent.nc"), OpenResult::Failed);
    write_file_atomic(folder / "projet.PRJ", "[Projet]\r\n");
    EXPECT_EQ(open_file(app, folder / "projet.PRJ"), OpenResult::Project);
    // A workpiece by its extension, whatever its case.
    write_file_atomic(folder / "piece.STL",
                      "solid p\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                      "vertex 0 1 0\nendloop\nendfacet\nendsolid p\n");
    EXPECT_EQ(open_file(app, folder / "piece.STL"), OpenResult::Workpiece);
    EXPECT_TRUE(app.workpiece.Piece_Chargee);

    // save_program writes the edited line with CR LF breaks, and the program path and report name
    // follow the new file. A missing folder makes it return false, whereas ProgramText::save
    // throws FileError in that case.
    app.program_text.replace_line(1, "N20 G1 Y3 F100");
    const fs::path copie = folder / "copie.nc";
    ASSERT_TRUE(save_program(app, copie));
    EXPECT_EQ(read_file(copie), "N10 G0 X1\r\nN20 G1 Y3 F100\r\n");
    EXPECT_EQ(app.program_file, copie);
    EXPECT_EQ(app.program_state.report.Fichier, "copie.nc");
    EXPECT_FALSE(save_program(app, folder / "pas_de_dossier" / "x.nc"));

    // new_program empties both the text and the remembered path.
    new_program(app);
    EXPECT_TRUE(app.program_text.empty());
    EXPECT_TRUE(app.program_file.empty());
}

}  // namespace
}  // namespace kestrel
