/*
 * Tests ProgramText, which holds the lines of a program with a caret, per-line formatting and
 * breakpoints, the source encoding and line ending, an undo history, and revision counters. Each
 * test builds its text from raw bytes through charge, or from a file in a TempDir, and checks only
 * the line strings through texts, or the formatting fields directly. The last group drives
 * renumber through an AppState whose UI can raise the stop request on a chosen event-loop turn.
 * That group checks how renumber uses yield, the log, the colours and the undo history.
 */
#include "simulation/program_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/error.h"
#include "base/file_io.h"
#include "session/app_state.h"
#include "simulation/renumbering.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

// Keeps only the line strings, so comparisons ignore colour, bold, underline and breakpoints.
std::vector<std::string> texts(const ProgramText& t) {
    std::vector<std::string> r;
    for (const auto& l : t.lines()) r.push_back(l.text);
    return r;
}

// Builds a text straight from bytes, with no file. Encoding and line ending are detected the same
// way as for a loaded file.
ProgramText charge(std::string_view bytes) {
    ProgramText t;
    t.load_bytes(bytes);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

TEST(ProgramText, LoadCutsLinesAtEveryKindOfLineEnd) {
    // finale is the expected has_final_line_break(). first is the expected line_ending(): the kind
    // of the first break found, or CrLf when there is none. For example, "A\r\r\nB" gives a lone
    // CR ending "A", then CR LF ending an empty line, so there are three lines and the first break
    // is Cr. A trailing break adds no extra empty line, but "\r\n" alone still gives one empty
    // line, and "" gives none.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        bool finale;
        LineEnding first;
    };
    const std::vector<Case> cases = {
        {"mixed", "N10 G0\r\nN20 G1\nN30 G2\rN40", {"N10 G0", "N20 G1", "N30 G2", "N40"}, false, LineEnding::CrLf},
        {"lf first, final break", "A\nB\r\n", {"A", "B"}, true, LineEnding::Lf},
        {"lone cr then cr lf", "A\r\r\nB", {"A", "", "B"}, false, LineEnding::Cr},
        {"blank lines kept", "A\n\nB\n", {"A", "", "B"}, true, LineEnding::Lf},
        {"only a break", "\r\n", {""}, true, LineEnding::CrLf},
        {"two breaks", "\n\n", {"", ""}, true, LineEnding::Lf},
        {"no break", "G0X0", {"G0X0"}, false, LineEnding::CrLf},
        {"empty", "", {}, false, LineEnding::CrLf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramText t = charge(c.bytes);
        EXPECT_EQ(texts(t), c.lines);
        EXPECT_EQ(t.has_final_line_break(), c.finale);
        EXPECT_EQ(t.line_ending(), c.first);
        EXPECT_EQ(t.caret(), 0u);
    }

    // The text comes back with the line break asked for.
    const ProgramText t = charge("A\nB\rC\r\n");
    // text() with no argument joins with CR LF even though this text's first break is LF. bytes(),
    // tested below, keeps the file's own ending instead.
    EXPECT_EQ(t.text(), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(t.text(LineEnding::Lf), "A\nB\nC\n");
}

// What closing or replacing the text would lose: every change of its lines, none of loading,
// emptying, saving or colouring it.
TEST(ProgramText, EditedFollowsTheChangesSinceTheLastLoadOrSave) {
    // edited() tracks only line content. Colour and breakpoints leave it false, and saving or
    // clear_all resets it, even right after an edit.
    ProgramText t;
    t.load_bytes("N10 G0\r\nN20 G1\r\n");
    EXPECT_FALSE(t.edited());
    t.set_line_colour(0, 255);
    t.set_breakpoint(1, true);
    EXPECT_FALSE(t.edited());
    for (const auto& change : std::vector<std::function<void(ProgramText&)>>{
             [](ProgramText& x) { x.replace_line(0, "N10 G2"); },
             [](ProgramText& x) { x.insert_lines(1, "N15"); },
             [](ProgramText& x) { x.erase_lines(0, 1); },
             [](ProgramText& x) { x.replace_text("N5"); },
         }) {
        // Reloading before each change makes sure that change alone sets edited().
        t.load_bytes("N10 G0\r\nN20 G1\r\n");
        change(t);
        EXPECT_TRUE(t.edited());
    }
    testing::TempDir dir;
    t.save(dir / "p.nc");
    EXPECT_FALSE(t.edited());
    t.replace_line(0, "N1");
    t.clear_all();
    EXPECT_FALSE(t.edited());
}

TEST(ProgramText, UnchangedTextSavesTheBytesItWasReadFrom) {
    // encodage is the expected detected encoding. first_line is the first line after decoding to
    // UTF-8. For each case, bytes() and a saved copy must match the input byte for byte, including
    // a byte-order mark, lone CRs, a missing final break, and a Windows-1252 byte with no assigned
    // character. Pure ASCII is reported as Unknown.
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encodage;
        std::string first_line;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"windows-1252",
         "N10 (PI\xC8"
         "CE \xE9)\r\nN20 G1 X10\r\n",
         TextEncoding::Cp1252,
         "N10 (PI\xC3\x88"
         "CE \xC3\xA9)"},
        {"windows-1252, undefined byte 0x81 and euro", "(\x81\x80)\r\nG0", TextEncoding::Cp1252,
         "(\xC2\x81\xE2\x82\xAC)"},
        {"utf-8", "N10 (\xC3\xA9)\nN20\n", TextEncoding::Utf8, "N10 (\xC3\xA9)"},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBFN10\r\nN20", TextEncoding::Utf8Bom, "N10"},
        {"ascii, lone cr", "N10\rN20\r", TextEncoding::Unknown, "N10"},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "prog.nc";
        write_file_atomic(path, c.bytes);
        ProgramText t;
        t.load_file(path);
        EXPECT_EQ(t.encoding(), c.encodage);
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.line(0).text, c.first_line);
        EXPECT_EQ(t.bytes(), c.bytes);
        t.save(dir / "copie.nc");
        EXPECT_EQ(read_file(dir / "copie.nc"), c.bytes);
    }
}

// A text built after clear_all has no source encoding. It is written as Windows-1252 with CR LF
// while every character fits, and it gets no final break since none was inserted.
TEST(ProgramText, SaveEncodingKeepsEveryCharacter) {
    // A new text is Windows-1252 when it fits, with CR LF.
    ProgramText t;
    t.clear_all();
    t.insert_lines(0, "N10 (\xC3\xA9)\nN20");
    EXPECT_EQ(t.save_encoding(), TextEncoding::Cp1252);
    EXPECT_EQ(t.bytes(), "N10 (\xE9)\r\nN20");

    // ... and UTF-8 when it holds an arrow, which Windows-1252 lacks.
    t.replace_line(1, "(\xE2\x86\x92)");
    EXPECT_EQ(t.save_encoding(), TextEncoding::Utf8);
    EXPECT_EQ(t.bytes(), "N10 (\xC3\xA9)\r\n(\xE2\x86\x92)");

    // A Windows-1252 file given a Greek omega is written as UTF-8 rather than with a "?".
    testing::TempDir dir;
    // Saving a Windows-1252 text that now holds a character outside that set writes the whole file
    // as UTF-8, and encoding() then reports Utf8.
    ProgramText w = charge("(\xE9)\r\nG0\r\n");
    w.replace_line(1, "(\xCE\xA9)");
    w.save(dir / "w.nc");
    EXPECT_EQ(read_file(dir / "w.nc"), "(\xC3\xA9)\r\n(\xCE\xA9)\r\n");
    EXPECT_EQ(w.encoding(), TextEncoding::Utf8);

    // A plain ASCII file given an "é" stays in the dialect's Windows-1252; a file with mixed line
    // ends is written with the first one.
    ProgramText a = charge("G0\nG1\r\nG2");
    a.replace_line(0, "(\xC3\xA9)");
    EXPECT_EQ(a.bytes(), "(\xE9)\nG1\nG2");

    // A UTF-8 file stays UTF-8 even when every character would fit Windows-1252.
    ProgramText u = charge("(\xC3\xA9)\n");
    EXPECT_EQ(u.bytes(), "(\xC3\xA9)\n");
}

// A failed load throws FileError without touching the lines or the revision. A save into a missing
// folder also throws, instead of returning false.
TEST(ProgramText, FileErrorsLeaveTheTextAsItWas) {
    testing::TempDir dir;
    ProgramText t = charge("N10\r\nN20\r\n");
    const auto before = t.revision();
    EXPECT_THROW(t.load_file(dir / "absent.nc"), FileError);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"N10", "N20"}));
    EXPECT_EQ(t.revision(), before);
    EXPECT_THROW(t.save(dir / "no_such_folder" / "p.nc"), FileError);
}

// ---------------------------------------------------------------------------------------------
// Caret, edits, formatting

TEST(ProgramText, CaretWalksTheLinesAndStopsAtTheEnd) {
    // line_at_caret returns the caret's line index, or nothing once the caret is past the last
    // line. At the end the caret equals line_count (3), and advancing there has no effect.
    // set_caret past the end is taken as the end, and an empty text starts at the end.
    ProgramText t = charge("A\r\nB\r\nC\r\n");
    std::vector<std::size_t> vues;
    while (auto l = t.line_at_caret()) {
        vues.push_back(*l);
        t.advance_caret();
    }
    EXPECT_EQ(vues, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(t.caret_at_end());
    EXPECT_EQ(t.caret(), 3u);
    t.advance_caret();
    EXPECT_EQ(t.caret(), 3u);

    t.caret_to_start();
    EXPECT_EQ(t.line_at_caret(), 0u);
    t.set_caret(99);
    EXPECT_TRUE(t.caret_at_end());

    // An empty text: the caret is at the end from the start.
    ProgramText empty;
    EXPECT_TRUE(empty.caret_at_end());
    EXPECT_FALSE(empty.line_at_caret());
}

// The caret follows its line through edits. Inserting two lines at 1 moves it from 2 to 4, still
// on "C". An index equal to line_count appends, and "" inserts one empty line.
TEST(ProgramText, EditsKeepTheCaretOnItsLine) {
    ProgramText t = charge("A\nB\nC\nD\n");
    t.set_caret(2);  // before C
    t.insert_lines(1, "X\nY");
    EXPECT_EQ(texts(t), (std::vector<std::string>{"A", "X", "Y", "B", "C", "D"}));
    EXPECT_EQ(t.line_at_caret(), 4u);
    t.insert_lines(6, "");  // appends one empty line
    EXPECT_EQ(t.line_count(), 7u);
    EXPECT_EQ(t.line(6).text, "");

    // Removing lines before the caret pulls it back; removing its own line leaves it where the
    // lines stood; a count past the end removes to the end.
    t.erase_lines(0, 2);
    EXPECT_EQ(t.line(*t.line_at_caret()).text, "C");
    t.erase_lines(1, 2);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"Y", "D", ""}));
    EXPECT_EQ(t.caret(), 1u);
    t.erase_lines(1, 100);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"Y"}));
    EXPECT_TRUE(t.caret_at_end());

    // Line indexes at or past line_count throw std::out_of_range. For insert_lines the limit is
    // index > line_count, since equal appends.
    EXPECT_THROW(t.line(1), std::out_of_range);
    EXPECT_THROW(t.replace_line(1, "Z"), std::out_of_range);
    EXPECT_THROW(t.insert_lines(2, "Z"), std::out_of_range);
    EXPECT_THROW(t.toggle_breakpoint(5), std::out_of_range);
}

// Replacing a line with text holding a break splits it. The first resulting line keeps the
// breakpoint and underline, the added line is plain black, and the caret moves from 2 to 3 so it
// stays on "N30". The final break from the load is kept.
TEST(ProgramText, ReplacingALineKeepsItsFormattingAndSplitsAtLineBreaks) {
    ProgramText t = charge("N10\r\nN20\r\nN30\r\n");
    t.toggle_breakpoint(1);
    t.set_line_underline(1, true);
    t.set_caret(2);
    t.replace_line(1, "N21\r\nN22");
    EXPECT_EQ(texts(t), (std::vector<std::string>{"N10", "N21", "N22", "N30"}));
    EXPECT_TRUE(t.line(1).Point_Arret);
    EXPECT_TRUE(t.line(1).underlined);
    EXPECT_FALSE(t.line(2).Point_Arret);
    EXPECT_EQ(t.line(2).colour, kColourBlack);
    EXPECT_EQ(t.line(*t.line_at_caret()).text, "N30");
    EXPECT_EQ(t.text(), "N10\r\nN21\r\nN22\r\nN30\r\n");
}

// revision() rises on every content or formatting change, including colour, clear_formatting and
// clear_all, unlike edited(). Caret moves never change it.
TEST(ProgramText, RevisionRisesOnEveryChangeButNotOnCaretMoves) {
    ProgramText t;
    auto r = t.revision();
    auto change = [&](const char* quoi) {
        SCOPED_TRACE(quoi);
        EXPECT_GT(t.revision(), r);
        r = t.revision();
    };
    t.load_bytes("A\nB\n");
    change("load");
    t.replace_text("C\nD");
    change("replace text");
    t.replace_line(0, "E");
    change("replace line");
    t.insert_lines(0, "F");
    change("insert");
    t.erase_lines(0, 1);
    change("remove");
    t.set_line_colour(0, 255);
    change("colour");
    t.set_line_bold(0, true);
    change("bold");
    t.set_line_underline(0, true);
    change("underline");
    t.toggle_breakpoint(0);
    change("breakpoint");
    t.clear_formatting();
    change("reset");
    t.clear_all();
    change("new");

    t.load_bytes("A\nB\n");
    r = t.revision();
    t.advance_caret();
    t.set_caret(2);
    t.caret_to_start();
    EXPECT_EQ(t.revision(), r);
}

// Turning a breakpoint on also sets kBreakpointColour and bold on that line.
TEST(ProgramText, BreakpointsToggleAndSurviveAFormattingReset) {
    ProgramText t = charge("N10 G0\r\nN20 G1\r\nN30 G1\r\n");
    t.toggle_breakpoint(1);
    EXPECT_TRUE(t.line(1).Point_Arret);
    EXPECT_EQ(t.line(1).colour, kBreakpointColour);
    EXPECT_TRUE(t.line(1).bold);

    // A run colours lines and underlines; the reset before a run from the beginning makes every
    // line black and plain, and shows the breakpoint again.
    t.set_line_colour(0, 16711680);
    t.set_line_underline(0, true);
    t.set_line_bold(2, true);
    t.set_line_colour(1, 65280);
    t.set_line_underline(1, true);
    // clear_formatting makes every line black, not bold and not underlined. It then reapplies
    // breakpoint colour and bold to breakpoint lines, but not their underline.
    t.clear_formatting();
    for (std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.line(i).colour, kColourBlack);
        EXPECT_FALSE(t.line(i).bold);
        EXPECT_FALSE(t.line(i).underlined);
        EXPECT_FALSE(t.line(i).Point_Arret);
    }
    EXPECT_TRUE(t.line(1).Point_Arret);
    EXPECT_EQ(t.line(1).colour, kBreakpointColour);
    EXPECT_TRUE(t.line(1).bold);
    EXPECT_FALSE(t.line(1).underlined);

    // Toggled off: black and not bold.
    t.toggle_breakpoint(1);
    EXPECT_FALSE(t.line(1).Point_Arret);
    EXPECT_EQ(t.line(1).colour, kColourBlack);
    EXPECT_FALSE(t.line(1).bold);

    // Loading another program clears the breakpoints.
    t.toggle_breakpoint(2);
    t.load_bytes("N10\r\nN20\r\nN30\r\n");
    for (const auto& l : t.lines()) EXPECT_FALSE(l.Point_Arret);
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

TEST(ProgramText, UndoAndRedoGiveBackEveryKindOfChange) {
    // Each case starts from N1, N2, N3, applies one change, undoes it and redoes it. Undo must
    // raise text_revision and leave nothing further to undo. After the redo there is nothing left
    // to redo.
    struct Case {
        const char* name;
        std::function<void(ProgramText&)> change;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"replace", [](ProgramText& t) { t.replace_line(1, "G1 X9"); }, {"N1", "G1 X9", "N3"}},
        {"replace with a break", [](ProgramText& t) { t.replace_line(1, "A\nB"); }, {"N1", "A", "B", "N3"}},
        {"insert", [](ProgramText& t) { t.insert_lines(3, "N4\nN5"); }, {"N1", "N2", "N3", "N4", "N5"}},
        {"erase", [](ProgramText& t) { t.erase_lines(0, 2); }, {"N3"}},
        {"whole text", [](ProgramText& t) { t.replace_text("X"); }, {"X"}},
        {"a grouped edit",
         [](ProgramText& t) {
             // While step is alive, the three edits form a single undo step. M1,N2,N3 becomes
             // M1,N3 and then %,M1,N3, and one undo returns to N1,N2,N3.
             const ProgramTextEdit step(t);
             t.replace_line(0, "M1");
             t.erase_lines(1, 1);
             t.insert_lines(0, "%");
         },
         {"%", "M1", "N3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramText t = charge("N1\nN2\nN3\n");
        EXPECT_FALSE(t.can_undo());
        c.change(t);
        ASSERT_EQ(texts(t), c.after);
        ASSERT_TRUE(t.can_undo());
        const std::uint64_t revision = t.text_revision();
        ASSERT_TRUE(t.undo().has_value());
        EXPECT_EQ(texts(t), (std::vector<std::string>{"N1", "N2", "N3"}));
        EXPECT_GT(t.text_revision(), revision);
        EXPECT_FALSE(t.can_undo());
        ASSERT_TRUE(t.redo().has_value());
        EXPECT_EQ(texts(t), c.after);
        EXPECT_FALSE(t.redo().has_value());
    }
}

TEST(ProgramText, TypingOnOneLineIsOneStepAndANewChangeForgetsTheRedo) {
    ProgramText t = charge("G0 X0\nG1 X1\n");
    t.set_breakpoint(1, true);
    for (const char* typed : {"G1 X1 ", "G1 X1 Y", "G1 X1 Y2"}) t.replace_line(1, typed);
    t.replace_line(0, "G0 X5");
    EXPECT_EQ(t.undo(), std::optional<std::size_t>{0});
    EXPECT_EQ(t.undo(), std::optional<std::size_t>{1});
    EXPECT_EQ(texts(t), (std::vector<std::string>{"G0 X0", "G1 X1"}));
    // A line that comes back in place keeps its breakpoint; the caret goes to the line.
    EXPECT_TRUE(t.line(1).Point_Arret);
    EXPECT_EQ(t.caret(), 1u);
    EXPECT_FALSE(t.undo().has_value());

    t.redo();
    EXPECT_TRUE(t.can_redo());
    t.replace_line(0, "G0 Z9");
    EXPECT_FALSE(t.can_redo());
    EXPECT_FALSE(t.redo().has_value());
}

// Loading drops the whole undo history.
TEST(ProgramText, LoadingForgetsTheHistoryAndItStaysBounded) {
    ProgramText t = charge("A\n");
    t.replace_line(0, "B");
    t.load_bytes("C\n");
    EXPECT_FALSE(t.can_undo());

    // Steps on alternate lines do not merge: the oldest go past the limit, the newest stay.
    t.insert_lines(1, "D");
    for (std::size_t i = 0; i < ProgramText::kUndoStepLimit + 10; ++i) t.replace_line(i % 2, std::to_string(i));
    std::size_t steps = 0;
    while (t.undo()) ++steps;
    EXPECT_EQ(steps, ProgramText::kUndoStepLimit);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"8", "9"}));

    // A single step larger than the byte limit is still kept (it is the one the user may want).
    ProgramText g = charge("x\n");
    g.replace_text(std::string(ProgramText::kUndoByteLimit + 1, 'G'));
    EXPECT_TRUE(g.undo().has_value());
    EXPECT_EQ(texts(g), std::vector<std::string>{"x"});
}

TEST(ProgramText, FindLineMatchesWholeLinesFromTheTop) {
    const ProgramText t = charge("N1 G0 X5\r\nN1 G0\r\nN2 G1\r\nN1 G0\r\n\r\n");
    EXPECT_EQ(t.find_line("N1 G0"), 1u);  // not inside "N1 G0 X5"
    EXPECT_EQ(t.find_line("N1 G0", 2), 3u);
    EXPECT_EQ(t.find_line("N1 G0\r\n"), 1u);  // a line break on the searched text
    EXPECT_EQ(t.find_line("N2 G1"), 2u);
    EXPECT_FALSE(t.find_line("N2"));
    EXPECT_FALSE(t.find_line("N2 G1", 3));
    EXPECT_FALSE(t.find_line(""));  // not the blank line
    EXPECT_FALSE(t.find_line("N1 G0", 99));
}

// ---------------------------------------------------------------------------------------------
// Renumbering

// A window whose event loop presses Stop at its n-th turn (0: never).
class StopAtTurn : public testing::RecordingUi {
public:
    // yield() first calls the base yield, which updates yields, and then raises Demande_Arret when
    // the count equals the chosen turn. app must be set before the first yield.
    explicit StopAtTurn(int tour) : turn_(tour) {}
    void yield() override {
        RecordingUi::yield();
        if (yields == turn_) app->Demande_Arret = true;
    }
    AppState* app = nullptr;

private:
    int turn_;
};

class Renumbering : public ::testing::Test {
protected:
    // Links the UI to the app and switches language and catalogue to French, so the "Interruption
    // Utilisateur" message can be compared exactly.
    void preparer(AppState& app, StopAtTurn& ui) {
        ui.app = &app;
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
    }
};

TEST_F(Renumbering, EveryLineGetsTheNextTenAndItsOldNumberGoes) {
    StopAtTurn ui(0);
    AppState app(ui);
    preparer(app, ui);

    // Line i gets N(10·(i+1)) in place of its leading blanks and first N word. If the line has no
    // N word, the number is glued on with no space, as in "N20(TEXT)". Every line takes
    // kRenumberColour, breakpoint lines stay bold, and there is one yield per line. The stop
    // request already set before the call does not cut the run short.
    ProgramText t = charge("N5 G1\r\n(TEXT)\r\nG0X0\r\n");
    t.toggle_breakpoint(2);
    app.Demande_Arret = true;  // left over from an earlier run: no effect here
    EXPECT_TRUE(renumber(app, t));
    EXPECT_EQ(texts(t), (std::vector<std::string>{"N10 G1", "N20(TEXT)", "N30G0X0"}));
    for (const auto& l : t.lines()) EXPECT_EQ(l.colour, kRenumberColour);
    EXPECT_TRUE(t.line(2).Point_Arret);
    EXPECT_TRUE(t.line(2).bold);
    EXPECT_EQ(ui.yields, 3);
    EXPECT_TRUE(app.message_log.lines().empty());
    EXPECT_EQ(t.bytes(), "N10 G1\r\nN20(TEXT)\r\nN30G0X0\r\n");

    struct Case {
        const char* name;
        std::string line;
        std::string expected;  // as line 1 (number 10)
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
        // Each case is a single line, so it gets N10. "N" without digits is not a number, so N10
        // is put in front of it. A line that is only an N word or only blanks becomes empty, and
        // only the first N word is replaced.
        SCOPED_TRACE(c.name);
        ProgramText u = charge(c.line);
        EXPECT_TRUE(renumber(app, u));
        EXPECT_EQ(texts(u), std::vector<std::string>{c.expected});
    }

    // Empty lines use up their number.
    ProgramText v = charge("G0\n\nG1\n");
    EXPECT_TRUE(renumber(app, v));
    EXPECT_EQ(texts(v), (std::vector<std::string>{"N10G0", "", "N30G1"}));
}

TEST_F(Renumbering, StopRequestEndsItAfterTheCurrentLine) {
    StopAtTurn ui(2);
    AppState app(ui);
    preparer(app, ui);

    ProgramText t = charge("N5 G1\r\n(TEXT)\r\nG0X0\r\nG1X1\r\n");
    EXPECT_FALSE(renumber(app, t));
    EXPECT_EQ(texts(t), (std::vector<std::string>{"N10 G1", "N20(TEXT)", "G0X0", "G1X1"}));
    EXPECT_EQ(t.line(1).colour, kRenumberColour);
    EXPECT_EQ(t.line(2).colour, kColourBlack);
    EXPECT_EQ(ui.yields, 2);
    ASSERT_EQ(app.message_log.lines().size(), 1u);
    EXPECT_EQ(app.message_log.lines()[0].text, "Interruption Utilisateur");
    EXPECT_EQ(app.message_log.lines()[0].type, LogKind::Warning);
    EXPECT_TRUE(app.Demande_Arret);
}

TEST_F(Renumbering, IsOneUndoStep) {
    StopAtTurn ui(0);
    AppState app(ui);
    preparer(app, ui);
    // The whole renumbering of app.program_text is one undo step. One undo restores the original
    // three lines and leaves nothing more to undo.
    app.program_text.load_bytes("N5 G0\nX1\nN7 Y2\n");
    ASSERT_TRUE(renumber(app, app.program_text));
    ASSERT_EQ(texts(app.program_text), (std::vector<std::string>{"N10 G0", "N20X1", "N30 Y2"}));
    app.program_text.undo();
    EXPECT_EQ(texts(app.program_text), (std::vector<std::string>{"N5 G0", "X1", "N7 Y2"}));
    EXPECT_FALSE(app.program_text.can_undo());
}

}  // namespace
}  // namespace kestrel
