/*
 * Tests of the L-constants file. write_l_constants turns the L variables into CRLF text with a
 * "[Constante]" section and one "ValeurConstante=n<TAB>value" line per variable that is nonzero
 * and has number text. parse_l_constants and read_l_constants load such text into both the L array
 * and the name table. l_constants_path picks the program folder's L.CFG when that file exists, and
 * the machine folder otherwise. Each step calls l_constants_path again before a read or write,
 * because its answer depends on which files exist at that moment.
 */
#include "nc/l_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_io.h"
#include "nc/variables.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, with no line-end translation, so a test can plant exactly
// the file the reader must cope with.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Gives NaN when the name "Ln" is missing from the table, so an EXPECT_EQ against any value fails
// instead of matching 0.
double named_l_value(const AppState& app, int n) {
    const Vars* item = app.variables.Table_Noms.Item("L" + std::to_string(n));
    return item ? item->Valeur : std::nan("");
}

class LConstants : public ::testing::Test {
protected:
    // program_file stays empty, so every path lookup falls to the machine folder until a test sets
    // a program.
    LConstants() {
        fs::create_directories(machine);
        fs::create_directories(programmes);
        app.machine_dir = machine;
    }
    testing::TempDir dir;
    fs::path machine = dir / "Machine_def";
    fs::path programmes = dir / "programmes";
    testing::RecordingUi ui;
    // AppState is built from ui, so it is declared after ui; members are initialised in
    // declaration order.
    AppState app{ui};
};

TEST_F(LConstants, WritesOnlyTheNonZeroVariablesAsWindowsText) {
    assign_l(app.variables, 7, 1.5);
    ASSERT_TRUE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
    // Only L7 is nonzero, so there is one line, with the value printed to six decimals: 1.5
    // becomes "1.500000".
    EXPECT_EQ(read_file(machine / "L.CFG"), "\r\n[Constante]\r\nValeurConstante=7\t1.500000\r\n");

    // L0 is never written; L1124 is; the file is replaced whole.
    assign_l(app.variables, 0, 9);
    assign_l(app.variables, 7, 0);
    assign_l(app.variables, 2, -2.25);
    // At six decimals this prints as 1234567.000000, and the fraction is lost.
    assign_l(app.variables, 1124, 1234567.0000004);
    ASSERT_TRUE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
    EXPECT_EQ(read_file(machine / "L.CFG"),
              "\r\n[Constante]\r\nValeurConstante=2\t-2.250000\r\nValeurConstante=1124\t1234567.000000\r\n");
}

TEST_F(LConstants, LeavesOutValuesThatHaveNoNumberText) {
    // NaN and infinity have no number text, so the lines for L3 and L4 are dropped and only L5 is
    // written.
    assign_l(app.variables, 3, std::nan(""));
    assign_l(app.variables, 4, HUGE_VAL);
    assign_l(app.variables, 5, 0.25);
    ASSERT_TRUE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
    EXPECT_EQ(read_file(machine / "L.CFG"), "\r\n[Constante]\r\nValeurConstante=5\t0.250000\r\n");
}

TEST_F(LConstants, ReadsBackWhatItWrote) {
    assign_l(app.variables, 1, 12.5);
    assign_l(app.variables, 300, -0.125);
    assign_l(app.variables, 1124, 42);
    ASSERT_TRUE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));

    // A second state with the same machine folder reads the file back; read_l_constants returns
    // the path it read.
    AppState another{ui};
    another.machine_dir = machine;
    EXPECT_EQ(read_l_constants(another.variables, l_constants_path(another.program_file, another.machine_dir)),
              (machine / "L.CFG").string());
    for (const int n : {1, 300, 1124}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(another.variables.L[n], app.variables.L[n]);
        EXPECT_EQ(named_l_value(another, n), app.variables.L[n]);  // the evaluator's name follows
    }
    // L2 was not in the file and keeps its starting 0.
    EXPECT_EQ(another.variables.L[2], 0.0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(LConstants, ReadingTakesOnlyWellFormedLinesInRange) {
    const std::string text =
        "\r\n[Constante]\r\n"
        "ValeurConstante=3\t0.1\r\n"         // kept at 32-bit precision
        "ValeurConstante=4\t-7.5\n"          // LF alone
        "  ValeurConstante= 5\t 2.5 mm\r\n"  // blanks and trailing text, as the number rule reads them
        "Autre=6\t1\r\n"
        "ValeurConstante=1125\t1\r\n"  // beyond L1124
        "ValeurConstante=-1\t1\r\n"
        "ValeurConstante=7.5\t1\r\n"  // not a whole number
        "ValeurConstante=99999999999999999999999\t1\r\n"
        "ValeurConstante=8 1\r\n"      // no tab
        "ValeurConstante=0\t3\r\n"     // L0 is a variable too
        "ValeurConstante=9\t1e40\r\n"  // too large for 32 bits
        "ValeurConstante=10\tabc";     // last line without a line end: reads 0
    // L10 starts at 5, so the check below shows that the last line overwrote it with 0 rather than
    // skipping it.
    assign_l(app.variables, 10, 5);
    // The accepted lines are those for L3, L4, L5, L0, L9 and L10, six in all; every other line is
    // rejected.
    EXPECT_EQ(parse_l_constants(app.variables, text), 6);

    // The value passes through single precision, so L3 equals 0.1f widened, not the double 0.1.
    EXPECT_EQ(app.variables.L[3], static_cast<double>(0.1f));
    EXPECT_EQ(named_l_value(app, 3), static_cast<double>(0.1f));
    EXPECT_EQ(app.variables.L[4], -7.5);
    EXPECT_EQ(app.variables.L[5], 2.5);
    EXPECT_EQ(app.variables.L[0], 3.0);
    // 1e40 is beyond float range and is stored as infinity, not rejected.
    EXPECT_TRUE(std::isinf(app.variables.L[9]));
    EXPECT_EQ(app.variables.L[10], 0.0);
    for (const int n : {6, 7, 8, 1124}) EXPECT_EQ(app.variables.L[n], 0.0) << n;
    // An index beyond the range creates no name in the table.
    EXPECT_EQ(app.variables.Table_Noms.Item("L1125"), nullptr);
}

TEST_F(LConstants, LocationPrefersTheProgramFolder) {
    // No program file: the machine folder.
    EXPECT_EQ(l_constants_path(app.program_file, app.machine_dir), machine / "L.CFG");

    // A program whose folder has no L.CFG: still the machine folder.
    app.program_file = programmes / "piece.nc";
    EXPECT_EQ(l_constants_path(app.program_file, app.machine_dir), machine / "L.CFG");

    // Once the program folder holds one, that one.
    write_bytes(programmes / "L.CFG", "ValeurConstante=2\t4\r\n");
    EXPECT_EQ(l_constants_path(app.program_file, app.machine_dir), programmes / "L.CFG");
    EXPECT_EQ(read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)),
              (programmes / "L.CFG").string());
    EXPECT_EQ(app.variables.L[2], 4.0);
    assign_l(app.variables, 2, 6);
    ASSERT_TRUE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
    EXPECT_EQ(read_file(programmes / "L.CFG"), "\r\n[Constante]\r\nValeurConstante=2\t6.000000\r\n");
    // The write went to the program folder only; the machine folder received no file.
    EXPECT_FALSE(fs::exists(machine / "L.CFG"));

    // Without a machine folder the program folder is used; with neither, no path at all.
    app.machine_dir.clear();
    fs::remove(programmes / "L.CFG");
    EXPECT_EQ(l_constants_path(app.program_file, app.machine_dir), programmes / "L.CFG");
    app.program_file.clear();
    // With neither folder the path is empty, so the read returns "" and the write returns false.
    EXPECT_EQ(l_constants_path(app.program_file, app.machine_dir), fs::path());
    EXPECT_EQ(read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)), "");
    EXPECT_FALSE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
}

// Each failure gives "" from a read or false from a write, and shows no message box.
TEST_F(LConstants, UnreadableOrUnwritableFilesGiveTheNeutralResult) {
    // Missing file.
    EXPECT_EQ(read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)), "");

    // A folder where the file should be: neither read nor replaced.
    fs::create_directories(machine / "L.CFG");
    EXPECT_EQ(read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)), "");
    assign_l(app.variables, 1, 1);
    EXPECT_FALSE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
    fs::remove(machine / "L.CFG");

    // A file beyond the size cap is refused whole.
    std::string gros = "ValeurConstante=1\t5\r\n";
    // The file is padded with blanks to one byte over kMaxLConstantsFileBytes, so its valid first
    // line must not be applied and L1 stays 0.
    gros.resize(kMaxLConstantsFileBytes + 1, ' ');
    write_bytes(machine / "L.CFG", gros);
    assign_l(app.variables, 1, 0);
    EXPECT_EQ(read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)), "");
    EXPECT_EQ(app.variables.L[1], 0.0);

    // A machine folder that does not exist.
    app.machine_dir = dir / "absent";
    EXPECT_EQ(read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)), "");
    EXPECT_FALSE(write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir)));
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace kestrel
