// "Limiter" and "Créer Polyligne" on the selection, and the undo copies of the drawing.

#include "drafting/edit_commands.h"

#include <gtest/gtest.h>

#include "drafting/box_selection.h"
#include "drafting/drawing_history.h"
#include "drafting_fixtures.h"

namespace kestrel::drafting {
namespace {

using test::arc;
using test::line;
using test::near;

void select(Dessin& d, Liste_Selection entries) { apply_selection(d, entries, SelectionMode::Replace); }

TEST(TrimToCorner, TrimsAndExtendsTwoLinesToTheirCorner) {
    // A horizontal line that overshoots x = 5 and a vertical one that stops short of y = 0.
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "vertical first" : "horizontal first");
        Dessin d;
        d.lines.push_back(line(0, 0, 8, 0));
        d.lines.push_back(line(5, 6, 5, 1));
        if (swapped) std::swap(d.lines[0], d.lines[1]);
        select_all(d);
        ASSERT_TRUE(trim_to_corner(d));
        const Line& h = d.lines[swapped ? 1 : 0];
        const Line& v = d.lines[swapped ? 0 : 1];
        EXPECT_TRUE(near(xy(h.start), {0, 0}));
        EXPECT_TRUE(near(xy(h.end), {5, 0}));  // trimmed
        EXPECT_TRUE(near(xy(v.start), {5, 6}));
        EXPECT_TRUE(near(xy(v.end), {5, 0}));  // extended
    }
}

TEST(TrimToCorner, ChangesNothingUnlessTwoCrossingLinesAreSelected) {
    struct Case {
        const char* name;
        Dessin d;
    };
    Dessin parallel, three, with_arc, one;
    parallel.lines = {line(0, 0, 8, 0), line(0, 1, 8, 1)};
    three.lines = {line(0, 0, 8, 0), line(5, 6, 5, 1), line(7, 6, 7, 1)};
    with_arc.lines = {line(0, 0, 8, 0)};
    with_arc.arcs = {arc(4, 0, 2, 0, 180)};
    one.lines = {line(0, 0, 8, 0)};
    for (Case c : {Case{"parallel", parallel}, Case{"three lines", three}, Case{"a line and an arc", with_arc},
                   Case{"one line", one}}) {
        SCOPED_TRACE(c.name);
        select_all(c.d);
        const Dessin before = c.d;
        EXPECT_FALSE(trim_to_corner(c.d));
        for (std::size_t i = 0; i < before.lines.size(); ++i) {
            EXPECT_TRUE(near(xy(c.d.lines[i].start), xy(before.lines[i].start)));
            EXPECT_TRUE(near(xy(c.d.lines[i].end), xy(before.lines[i].end)));
        }
    }
    // Two crossing lines, but only one of them selected.
    Dessin d;
    d.lines = {line(0, 0, 8, 0), line(5, 6, 5, 1)};
    select(d, {{EntityKind::Line, 0}});
    EXPECT_FALSE(trim_to_corner(d));
}

TEST(LinkSelectedLines, JoinsAnOpenChainInOrderWhateverTheLinesDirections) {
    // An L drawn as three lines out of order, the middle one backwards, with a 0.05 gap; a fourth
    // line apart from them is not selected and stays.
    Dessin d;
    d.lines = {line(10, 10, 10, 20), line(10, 10.05, 10, 0), line(0, 0, 10, 0), line(50, 50, 60, 60)};
    select(d, {{EntityKind::Line, 0}, {EntityKind::Line, 1}, {EntityKind::Line, 2}});
    ASSERT_EQ(link_selected_lines(d), 1u);
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_TRUE(near(xy(d.lines[0].start), {50, 50}));
    ASSERT_EQ(d.polylines.size(), 1u);
    const auto& v = d.polylines[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // From a free end to the other: (10, 20) ... (0, 0) or the reverse.
    const bool forward = near(xy(v[0]), {10, 20});
    EXPECT_TRUE(near(xy(v[forward ? 0 : 3]), {10, 20}));
    EXPECT_TRUE(near(xy(v[forward ? 3 : 0]), {0, 0}));
    EXPECT_EQ(d.polylines[0].attributes.colour, rgb(255, 0, 0));
    EXPECT_NE(d.polylines[0].attributes.selection_mark, kSelected);
}

TEST(LinkSelectedLines, SeparateGroupsGiveSeparatePolylinesAndNothingSelectedGivesNone) {
    Dessin d;
    d.lines = {line(0, 0, 1, 0), line(1, 0, 1, 1), line(5, 5, 6, 5)};
    EXPECT_EQ(link_selected_lines(d), 0u);
    EXPECT_EQ(d.lines.size(), 3u);
    select_all(d);
    EXPECT_EQ(link_selected_lines(d), 2u);
    EXPECT_TRUE(d.lines.empty());
    EXPECT_EQ(d.polylines[0].vertices.size() + d.polylines[1].vertices.size(), 5u);
}

TEST(DrawingHistory, UndoesStepByStepAndForgetsTheOldest) {
    DrawingHistory h;
    Dessin d;
    EXPECT_FALSE(h.undo(d));
    for (int i = 0; i < 3; ++i) {
        h.remember(d);
        d.lines.push_back(line(i, 0, i, 1));
    }
    ASSERT_TRUE(h.undo(d));
    EXPECT_EQ(d.lines.size(), 2u);
    ASSERT_TRUE(h.undo(d));
    ASSERT_TRUE(h.undo(d));
    EXPECT_TRUE(d.lines.empty());
    EXPECT_FALSE(h.undo(d));

    for (std::size_t i = 0; i < DrawingHistory::kDepth + 5; ++i) {
        h.remember(d);
        d.lines.push_back(line(0, 0, 1, 1));
    }
    std::size_t undone = 0;
    while (h.undo(d)) ++undone;
    EXPECT_EQ(undone, DrawingHistory::kDepth);
    EXPECT_EQ(d.lines.size(), 5u);
}

}  // namespace
}  // namespace kestrel::drafting
