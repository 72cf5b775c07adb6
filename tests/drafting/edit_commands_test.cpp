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

// Passes the entries to apply_selection with SelectionMode::Replace; the tests use it to mark only
// a chosen subset, where select_all would mark every entity.
void select(Dessin& d, Liste_Selection entries) { apply_selection(d, entries, SelectionMode::Replace); }

TEST(TrimToCorner, TrimsAndExtendsTwoLinesToTheirCorner) {
    // A horizontal line that overshoots x = 5 and a vertical one that stops short of y = 0.
    for (bool swapped : {false, true}) {
        // Labels any failure with the list order, so it shows which of the two orders broke.
        SCOPED_TRACE(swapped ? "vertical first" : "horizontal first");
        Dessin d;
        d.lines.push_back(line(0, 0, 8, 0));
        d.lines.push_back(line(5, 6, 5, 1));
        // Swapping checks that trim_to_corner does not depend on which line comes first; h and v
        // below are picked by the same flag, so each name still refers to the same geometric line.
        if (swapped) std::swap(d.lines[0], d.lines[1]);
        select_all(d);
        // The corner is where the two lines, taken as infinite, meet: (5, 0). The horizontal end
        // at x = 8 is cut back to 5, the vertical end at y = 1 is pushed down to 0, and both start
        // points stay put.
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
    // Each Case holds its Dessin by value and the loop copies it, so select_all and trim_to_corner
    // act on that copy only.
    Dessin parallel, three, with_arc, one;
    parallel.lines = {line(0, 0, 8, 0), line(0, 1, 8, 1)};
    // Both verticals cross the horizontal, so the refusal comes from there being three lines, not
    // from a missing crossing.
    three.lines = {line(0, 0, 8, 0), line(5, 6, 5, 1), line(7, 6, 7, 1)};
    with_arc.lines = {line(0, 0, 8, 0)};
    // The arc's ends (6, 0) and (2, 0) lie on the line, yet the pair is still refused because one
    // of them is an arc.
    with_arc.arcs = {arc(4, 0, 2, 0, 180)};
    one.lines = {line(0, 0, 8, 0)};
    for (Case c : {Case{"parallel", parallel}, Case{"three lines", three}, Case{"a line and an arc", with_arc},
                   Case{"one line", one}}) {
        SCOPED_TRACE(c.name);
        select_all(c.d);
        // Snapshot for the comparison below; only lines are compared, so the arc of the with_arc
        // case is not checked.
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
    // The return value counts the polylines made; the three selected lines are removed, which
    // leaves the unselected line alone at index 0.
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
    // The new polyline gets colour rgb(255, 0, 0) and is not left marked as selected.
    EXPECT_EQ(d.polylines[0].attributes.colour, rgb(255, 0, 0));
    EXPECT_NE(d.polylines[0].attributes.selection_mark, kSelected);
}

TEST(LinkSelectedLines, SeparateGroupsGiveSeparatePolylinesAndNothingSelectedGivesNone) {
    Dessin d;
    d.lines = {line(0, 0, 1, 0), line(1, 0, 1, 1), line(5, 5, 6, 5)};
    // With nothing selected, nothing is joined and all three lines stay.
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
    // An empty history refuses undo and leaves the drawing as it is.
    EXPECT_FALSE(h.undo(d));
    for (int i = 0; i < 3; ++i) {
        // Remembering before each change stores the state before it, so each undo steps back over
        // exactly one push.
        h.remember(d);
        d.lines.push_back(line(i, 0, i, 1));
    }
    ASSERT_TRUE(h.undo(d));
    EXPECT_EQ(d.lines.size(), 2u);
    ASSERT_TRUE(h.undo(d));
    ASSERT_TRUE(h.undo(d));
    EXPECT_TRUE(d.lines.empty());
    EXPECT_FALSE(h.undo(d));

    // Snapshots are taken with 0 to kDepth + 4 lines; only the newest kDepth, holding 5 to kDepth
    // + 4 lines, are kept, so undoing all of them stops at 5 lines.
    for (std::size_t i = 0; i < DrawingHistory::kDepth + 5; ++i) {
        h.remember(d);
        d.lines.push_back(line(0, 0, 1, 1));
    }
    std::size_t undone = 0;
    while (h.undo(d)) ++undone;
    EXPECT_EQ(undone, DrawingHistory::kDepth);
    EXPECT_EQ(d.lines.size(), 5u);
}

TEST(DrawingHistory, RedoesWhatWasUndoneUntilANewCommand) {
    DrawingHistory h;
    Dessin d;
    // Nothing has been undone yet, so there is nothing to redo.
    EXPECT_FALSE(h.redo(d));
    for (int i = 0; i < 3; ++i) {
        h.remember(d);
        d.lines.push_back(line(i, 0, i, 1));
    }
    ASSERT_TRUE(h.undo(d));
    ASSERT_TRUE(h.undo(d));
    EXPECT_EQ(d.lines.size(), 1u);
    // Redo walks forward again, one step at a time, and undo goes back over the redone step.
    ASSERT_TRUE(h.redo(d));
    EXPECT_EQ(d.lines.size(), 2u);
    ASSERT_TRUE(h.undo(d));
    EXPECT_EQ(d.lines.size(), 1u);
    ASSERT_TRUE(h.redo(d));
    ASSERT_TRUE(h.redo(d));
    EXPECT_EQ(d.lines.size(), 3u);
    // The third line comes back at index 2 with the start (2, 0) it was pushed with when i was 2.
    EXPECT_TRUE(near(xy(d.lines[2].start), {2, 0}));
    EXPECT_FALSE(h.redo(d));

    // A new command after an undo drops the step that could have been redone.
    ASSERT_TRUE(h.undo(d));
    // Remembering after an undo clears the redo side; the next undo goes back to the state stored
    // here: two lines and no arc.
    h.remember(d);
    d.arcs.push_back(arc(0, 0, 1, 0, 90));
    EXPECT_FALSE(h.can_redo());
    EXPECT_FALSE(h.redo(d));
    ASSERT_TRUE(h.undo(d));
    EXPECT_TRUE(d.arcs.empty());
    EXPECT_EQ(d.lines.size(), 2u);
}

TEST(SelectLayer, MarksTheEntitiesOfOneLayerInAnyCase) {
    Dessin d;
    d.lines = {line(0, 0, 1, 0), line(0, 1, 1, 1), line(0, 2, 1, 2)};
    d.lines[0].attributes.layer = "Contour";
    d.lines[1].attributes.layer = "CONTOUR";
    d.lines[2].attributes.layer = "0";
    d.arcs.push_back(arc(0, 0, 1, 0, 90));
    d.arcs[0].attributes.layer = "2";
    // Layer names match without regard to case, so "contour" marks both "Contour" and "CONTOUR";
    // the count is of entities newly marked.
    EXPECT_EQ(select_layer(d, "contour"), 2u);
    // selected_entities lists kind and index for each marked entity, in this order.
    EXPECT_EQ(selected_entities(d), (Liste_Selection{{EntityKind::Line, 0}, {EntityKind::Line, 1}}));
    // Already marked: nothing more.
    EXPECT_EQ(select_layer(d, "Contour"), 0u);
    EXPECT_EQ(select_layer(d, "absent"), 0u);
    // Every layer shown: everything.
    EXPECT_EQ(select_layer(d, ""), 2u);
    EXPECT_EQ(selected_entities(d).size(), 4u);
}

TEST(AppendEntities, KeepsEveryKind) {
    Dessin to, from;
    to.lines.push_back(line(0, 0, 1, 1));
    from.lines.push_back(line(2, 2, 3, 3));
    from.arcs.push_back(arc(0, 0, 1, 0, 90));
    // Default-constructed entities of the other kinds still count as entities and must be carried
    // over.
    from.ellipses.emplace_back();
    from.splines.emplace_back();
    from.texts.emplace_back();
    from.points.emplace_back();
    append_entities(to, from);
    // One line already in to plus six from from gives seven; the appended line comes after the
    // existing one, at index 1.
    EXPECT_EQ(to.entity_count(), 7u);
    EXPECT_TRUE(near(xy(to.lines[1].start), {2, 2}));
}

TEST(ReadCommandValue, TakesWholeNumbersWithinTheirBounds) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // A comma is read as the decimal separator, surrounding spaces are trimmed, and exponents and
    // a leading dot are accepted. Blank text, trailing or inner junk, nan, inf, values beyond the
    // bounds and 1e400, which overflows a double, all give nullopt.
    const Case cases[] = {
        {"90", 90.0},          {" -12,5 ", -12.5},        {"1e3", 1000.0},
        {".5", 0.5},           {"100000", 100000.0},      {"", std::nullopt},
        {"  ", std::nullopt},  {"abc", std::nullopt},     {"12abc", std::nullopt},
        {"1 2", std::nullopt}, {"nan", std::nullopt},     {"inf", std::nullopt},
        {"1e9", std::nullopt}, {"-100001", std::nullopt}, {"1e400", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_command_value(c.text, -kMaxMoveMm, kMaxMoveMm), c.value);
    }
    // Zero lies below the text height bounds and is refused like any other out-of-range value.
    EXPECT_EQ(read_command_value("0", kMinTextHeight, kMaxTextHeight), std::nullopt);
}

}  // namespace
}  // namespace kestrel::drafting
