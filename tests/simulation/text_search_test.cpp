/*
 * Tests the text search: find_in_line over one line with case folding, whole-word matching, a
 * start column and UTF-8 text, then find_text across the lines of a ProgramText, and
 * Cherche_Le_Texte, which also colours the found line and moves the caret. Columns and lengths are
 * byte offsets: in "(Pièce ÉBAUCHE)" the match starts at 1 and runs 15 bytes, because each
 * accented letter takes two.
 */
#include "simulation/text_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "simulation/program_text.h"

namespace kestrel {
namespace {

TEST(TextSearch, MatchesInOneLine) {
    struct Case {
        const char* name;
        std::string line;
        std::string pattern;
        std::size_t from;
        bool whole_word;
        std::optional<std::size_t> column;  // none: not found
        std::size_t len;
    };
    // In "Gé1 é" the first é sits between word characters, so the whole-word search passes it and
    // finds the é at byte 5. A start of 1 in "éé" falls inside the first two-byte letter, so the
    // match found is the second one, at 2.
    const Case cases[] = {
        {"first character", "G1 X5", "G1", 0, false, 0, 2},
        {"case folded", "n10 g01 x5", "G01", 0, false, 4, 3},
        {"inside a longer word without whole word", "G10 X5", "G1", 0, false, 0, 2},
        {"whole word skips G10 for the later G1", "G10 G1 X5", "G1", 0, true, 4, 2},
        {"whole word: only inside words", "G10 XG1 G1_", "G1", 0, true, std::nullopt, 0},
        {"whole word: a point ends the word", "G1.5", "G1", 0, true, 0, 2},
        {"whole word at the end of the line", "X5 G1", "g1", 0, true, 3, 2},
        {"start after the only match", "G1 X5", "G1", 1, false, std::nullopt, 0},
        {"start on the match", "X5 G1", "G1", 3, false, 3, 2},
        {"empty search text", "G1 X5", "", 0, false, std::nullopt, 0},
        {"start past the line", "G1", "G1", 5, false, std::nullopt, 0},
        {"search text longer than the line", "G1", "G1 X5", 0, false, std::nullopt, 0},
        {"accented letters fold", "(Pièce ÉBAUCHE)", "pIÈCE ébauche", 0, false, 1, 15},
        {"an accented letter is a word character", "Gé1 é", "é", 0, true, 5, 2},
        {"start inside a UTF-8 sequence moves on", "éé", "é", 1, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = find_in_line(c.line, c.pattern, c.from, c.whole_word);
        // An ASSERT returns from the test, so a wrong found/not-found result ends the loop here
        // rather than letting an empty result be dereferenced below.
        ASSERT_EQ(r.has_value(), c.column.has_value());
        if (!r) continue;
        EXPECT_EQ(r->column, *c.column);
        EXPECT_EQ(r->length, c.len);
    }
}

TEST(TextSearch, InvalidBytesMatchOnlyThemselves) {
    // "C" is appended separately because a hex escape takes every hex digit that follows, so
    // written inline it would join the escape before it. The bytes are A, E9, space, B, FF, C,
    // which puts FF at column 4.
    const std::string line = std::string("A\xE9 B\xFF") + "C";
    EXPECT_EQ(find_in_line(line,
                           "\xFF"
                           "c",
                           0, false),
              (TextMatch{0, 4, 2}));
    EXPECT_FALSE(find_in_line(line, "\xC3\xA9", 0, false).has_value());  // é is not the raw byte E9
}

TEST(TextSearch, SearchesFromAPlaceToTheEndOfTheText) {
    ProgramText t;
    t.replace_text("G1 X1\nG0 Z5\nG1 X2\n");
    // find_text takes the pattern, then a line and a column to start from. TextMatch holds the
    // line, the column and the length.
    EXPECT_EQ(find_text(t, "g1", 0, 0, false), (TextMatch{0, 0, 2}));
    // From the middle of the first line the next match is on the third line.
    EXPECT_EQ(find_text(t, "g1", 0, 1, false), (TextMatch{2, 0, 2}));
    // Searching from after the last G1, or from a line past the three lines, finds nothing.
    EXPECT_FALSE(find_text(t, "g1", 2, 1, false).has_value());
    EXPECT_FALSE(find_text(t, "g1", 7, 0, false).has_value());
    // A search text never spans lines.
    EXPECT_FALSE(find_text(t, "X1\nG0", 0, 0, false).has_value());
    ProgramText empty;
    EXPECT_FALSE(find_text(empty, "G1", 0, 0, false).has_value());
}

TEST(TextSearch, ChercheLeTexteColoursTheLineAndPlacesTheCaret) {
    ProgramText t;
    t.replace_text("N10 G0 X0\nN20 G1 X10\nN30 G1 X20");
    t.set_caret(2);
    const auto r = Cherche_Le_Texte(t, "n20 g1 x10");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (TextMatch{1, 0, 10}));
    EXPECT_EQ(t.line(1).colour, 255);
    EXPECT_EQ(t.line(0).colour, kColourBlack);
    EXPECT_EQ(t.caret(), 1u);

    // Whole word: "G1 X1" is not found inside "G1 X10"; nothing changes.
    const auto revision = t.revision();
    EXPECT_FALSE(Cherche_Le_Texte(t, "G1 X1").has_value());
    // A failed search leaves the revision unchanged, so the text was not edited.
    EXPECT_EQ(t.revision(), revision);
    EXPECT_EQ(t.caret(), 1u);
}

}  // namespace
}  // namespace kestrel
