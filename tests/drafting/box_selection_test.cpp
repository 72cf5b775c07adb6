// Selecting with the mouse: what a rectangle touches, a pick, and how Ctrl and Ctrl+Shift meet the
// selection in place.

#include "drafting/box_selection.h"

#include <gtest/gtest.h>

#include "drafting_fixtures.h"

namespace kestrel::drafting {
namespace {

using test::arc;
using test::line;

// Three lines side by side, a circle and a polyline.
Dessin fixture() {
    Dessin d;
    d.lines.push_back(line(0, 0, 0, 10));    // 0: left
    d.lines.push_back(line(5, 0, 5, 10));    // 1: middle
    d.lines.push_back(line(10, 0, 10, 10));  // 2: right
    d.arcs.push_back(arc(30, 5, 2, 0, 360));
    PolyLine p;
    for (auto [x, y] : {std::pair{40.0, 0.0}, {50.0, 0.0}, {50.0, 10.0}}) p.vertices.push_back(make_point(x, y));
    d.polylines.push_back(p);
    return d;
}

Liste_Selection lines(std::initializer_list<std::size_t> indexes) {
    Liste_Selection r;
    for (std::size_t i : indexes) r.push_back({EntityKind::Line, i});
    return r;
}

TEST(BoxSelection, ARectangleSelectsWhatItTouches) {
    struct Case {
        const char* name;
        Box r;
        Liste_Selection expected;
    } cases[] = {
        {"crosses the middle line only", {{3, 4}, {7, 6}}, lines({1})},
        {"holds an end of the left line", {{-1, 9}, {1, 11}}, lines({0})},
        {"edge on the right line", {{10, 2}, {12, 3}}, lines({2})},
        {"between the lines", {{1, 1}, {4, 9}}, {}},
        {"around the whole circle", {{27, 2}, {33, 8}}, {{EntityKind::Arc, 0}}},
        {"inside the circle, off its curve", {{29.5, 4.5}, {30.5, 5.5}}, {}},
        {"across a polyline segment, no vertex inside", {{44, -1}, {46, 1}}, {{EntityKind::PolyLine, 0}}},
    };
    const Dessin d = fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entities_touching(d, c.r), c.expected);
    }
}

TEST(BoxSelection, PlainReplacesCtrlAddsCtrlShiftRemoves) {
    Dessin d = fixture();
    const double reach = 0.5;
    // Plain: the left and middle lines.
    EXPECT_EQ(select_with_rectangle(d, {-1, 4}, {6, 6}, reach, selection_mode(false, false)), 2u);
    EXPECT_EQ(selected_entities(d), lines({0, 1}));
    // Plain again replaces: only the right line.
    select_with_rectangle(d, {9, 4}, {11, 6}, reach, selection_mode(false, false));
    EXPECT_EQ(selected_entities(d), lines({2}));
    // Ctrl adds the left line, dragged from the other corner.
    select_with_rectangle(d, {1, 6}, {-1, 4}, reach, selection_mode(true, false));
    EXPECT_EQ(selected_entities(d), lines({0, 2}));
    // Ctrl+Shift takes the left and middle lines out: the middle one was not in, and stays out.
    select_with_rectangle(d, {-1, 4}, {6, 6}, reach, selection_mode(true, true));
    EXPECT_EQ(selected_entities(d), lines({2}));
    // Shift alone is a plain selection.
    EXPECT_EQ(selection_mode(false, true), SelectionMode::Replace);
}

TEST(BoxSelection, AClickPicksTheNearestEntityWithinReach) {
    Dessin d = fixture();
    // A click 0.3 right of the middle line picks it alone.
    EXPECT_EQ(select_with_rectangle(d, {5.3, 5}, {5.3, 5}, 0.5, SelectionMode::Replace), 1u);
    EXPECT_EQ(selected_entities(d), lines({1}));
    // On the circle's curve, not at its centre.
    select_with_rectangle(d, {32.2, 5}, {32.2, 5}, 0.5, SelectionMode::Replace);
    EXPECT_EQ(selected_entities(d), (Liste_Selection{{EntityKind::Arc, 0}}));
    EXPECT_EQ(select_with_rectangle(d, {30, 5}, {30, 5}, 0.5, SelectionMode::Add), 0u);
    // A plain click on nothing empties the selection.
    select_with_rectangle(d, {2.5, 5}, {2.5, 5}, 0.5, SelectionMode::Replace);
    EXPECT_TRUE(selected_entities(d).empty());
}

TEST(BoxSelection, SelectAllAndNone) {
    Dessin d = fixture();
    select_all(d);
    EXPECT_EQ(selected_entities(d).size(), d.entity_count());
    clear_selection(d);
    EXPECT_TRUE(selected_entities(d).empty());
}

}  // namespace
}  // namespace kestrel::drafting
