// Snapping: the snap points a drawing offers, the grid rule, and which point wins under the cursor.

#include "drafting/snap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drafting/grid.h"
#include "drafting_fixtures.h"

namespace kestrel::drafting {
namespace {

using test::arc;
using test::has_point;
using test::line;
using test::near;

TEST(GridSnap, RoundsToTheNearerNode) {
    struct Case {
        const char* name;
        Vec2 at, origin, step, expected;
    } cases[] = {
        {"the worked example", {2.7, -3.2}, {0, 0}, {1, 1}, {3, -3}},
        {"step 2 rounds up", {5.2, 0.9}, {0, 0}, {2, 2}, {6, 0}},
        {"step 2, negative side", {-3.9, -2.9}, {0, 0}, {2, 2}, {-4, -2}},
        {"shifted origin", {12.4, 7.6}, {10.5, 5.5}, {1, 1}, {12.5, 7.5}},
        {"step read as a whole number", {4.1, 4.1}, {0, 0}, {2.4, 2.4}, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = snap_to_grid(c.at, c.origin, c.step);
        ASSERT_TRUE(got);
        EXPECT_TRUE(near(*got, c.expected)) << got->x << ", " << got->y;
    }
}

TEST(GridSnap, AStepThatRoundsToZeroOrAFarPositionLeavesThePositionAlone) {
    EXPECT_FALSE(snap_to_grid({2.7, 3.2}, {0, 0}, {0.4, 1}));
    EXPECT_FALSE(snap_to_grid({2.7, 3.2}, {0, 0}, {1, -0.2}));
    EXPECT_FALSE(snap_to_grid({1e300, 0}, {0, 0}, {1, 1}));
    EXPECT_FALSE(snap_to_grid({std::nan(""), 0}, {0, 0}, {1, 1}));
    SnapQuery q;
    q.grid = true;
    q.grid_step = {0, 0};
    EXPECT_TRUE(near(snap({2.7, 3.2}, q).point, {2.7, 3.2}));
}

TEST(SnapPoints, EndsAndMiddlesEditPointsAndCrossingsAsAsked) {
    Dessin d;
    d.lines.push_back(line(0, 0, 10, 0));
    d.lines.push_back(line(5, -5, 5, 5));
    d.arcs.push_back(arc(20, 0, 4, 0, 180));
    PolyLine p;
    for (auto [x, y] : {std::pair{30.0, 0.0}, {30.0, 6.0}, {36.0, 6.0}}) p.vertices.push_back(make_point(x, y));
    d.polylines.push_back(p);

    const auto ends = snap_points(d, {true, false, false});
    for (Vec2 v : {Vec2{0, 0}, {5, 0}, {10, 0}, {24, 0}, {20, 4}, {16, 0}, {30, 0}, {30, 6}, {36, 6}})
        EXPECT_TRUE(has_point(ends, v)) << v.x << ", " << v.y;
    EXPECT_FALSE(has_point(ends, {20, 0}));  // the arc's centre is an edit point, not an end
    EXPECT_TRUE(has_point(ends, {30, 6}));   // the polyline's middle: half of its 12 units

    const auto edit = snap_points(d, {false, true, false});
    EXPECT_TRUE(has_point(edit, {20, 0}));
    EXPECT_FALSE(has_point(edit, {20, 4}));  // no middles among edit points
    EXPECT_FALSE(has_point(edit, {5, 0}));   // the crossing is not an edit point either

    const auto crossings = snap_points(d, {false, false, true});
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_TRUE(near(crossings[0], {5, 0}));
    EXPECT_TRUE(snap_points(d, {false, false, false}).empty());
}

TEST(Snap, NearestPointWithinReachWinsOverTheGrid) {
    const std::vector<Vec2> points{{1.3, 0}, {5, 5}, {1.3, 0.4}};
    SnapQuery q;
    q.points = &points;
    q.reach = 0.5;
    q.grid = true;
    // Within reach of (1.3, 0): that point, not the grid node (1, 0).
    SnapResult r = snap({1.2, 0.1}, q);
    EXPECT_TRUE(r.on_point);
    EXPECT_TRUE(near(r.point, {1.3, 0}));
    // Out of reach of every point: the grid node.
    r = snap({3.2, 1.9}, q);
    EXPECT_FALSE(r.on_point);
    EXPECT_TRUE(near(r.point, {3, 2}));
    // Equally near two points: the later one in the list.
    r = snap({1.3, 0.2}, q);
    EXPECT_TRUE(near(r.point, {1.3, 0.4}));
    // The points of the entity being drawn take part too.
    q.extra = {{3.1, 1.8}};
    r = snap({3.2, 1.9}, q);
    EXPECT_TRUE(r.on_point);
    EXPECT_TRUE(near(r.point, {3.1, 1.8}));
}

TEST(GridSpan, NodesInViewOrNoneWhenTooDense) {
    const auto s = grid_span(0.5, 1, -2, 3, 10);  // nodes -1.5 .. 2.5
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, -2);
    EXPECT_EQ(s->last, 2);
    EXPECT_FALSE(grid_span(0, 1, 0, 10, 1.9));   // a step under 2 pixels
    EXPECT_FALSE(grid_span(0, 0, 0, 10, 100));   // no step
    EXPECT_FALSE(grid_span(0, 1, 0, 1e9, 100));  // far too many nodes
}

}  // namespace
}  // namespace kestrel::drafting
