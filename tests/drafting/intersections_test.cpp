// Crossings of lines, arcs and the drawn curves: the intersection snap and the corner of "Limiter".

#include "drafting/intersections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drafting_fixtures.h"

namespace kestrel::drafting {
namespace {

using test::arc;
using test::has_point;
using test::line;
using test::near;

TEST(SegmentCrossing, CrossesTouchesAndMisses) {
    struct Case {
        const char* name;
        Vec2 a1, a2, b1, b2;
        std::optional<Vec2> expected;
    } cases[] = {
        {"cross", {0, 0}, {10, 10}, {0, 10}, {10, 0}, Vec2{5, 5}},
        {"end on the other", {0, 0}, {5, 0}, {5, -3}, {5, 3}, Vec2{5, 0}},
        {"shared end", {0, 0}, {5, 0}, {5, 0}, {5, 7}, Vec2{5, 0}},
        {"would cross if extended", {0, 0}, {4, 0}, {5, -3}, {5, 3}, std::nullopt},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, std::nullopt},
        {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, std::nullopt},
        {"zero length", {3, 3}, {3, 3}, {0, 0}, {10, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool swapped : {false, true}) {
            const auto got =
                swapped ? segment_crossing(c.b1, c.b2, c.a1, c.a2) : segment_crossing(c.a1, c.a2, c.b1, c.b2);
            ASSERT_EQ(got.has_value(), c.expected.has_value());
            if (got) {
                EXPECT_TRUE(near(*got, *c.expected));
            }
        }
    }
}

TEST(LineLineCrossing, ExtendsTheLinesButNotParallelOnes) {
    const auto c = line_line_crossing({0, 0}, {4, 0}, {5, -3}, {5, -1});
    ASSERT_TRUE(c);
    EXPECT_TRUE(near(*c, {5, 0}));
    EXPECT_FALSE(line_line_crossing({0, 0}, {4, 0}, {0, 2}, {-4, 2}));
}

TEST(SegmentArcCrossing, KeepsOnlyPointsWithinTheSweep) {
    // A horizontal line through the centre of a circle of radius 5 meets it at x = ±5; the upper
    // half-arc (0..180) keeps both ends, the arc from 90 to 180 only (-5, 0), the arc 200..340 none.
    const Vec2 a{-10, 0}, b{10, 0};
    EXPECT_EQ(segment_arc_crossings(a, b, arc(0, 0, 5, 0, 360)).size(), 2u);
    EXPECT_EQ(segment_arc_crossings(a, b, arc(0, 0, 5, 0, 180)).size(), 2u);
    const auto quarter = segment_arc_crossings(a, b, arc(0, 0, 5, 90, 180));
    ASSERT_EQ(quarter.size(), 1u);
    EXPECT_TRUE(near(quarter[0], {-5, 0}));
    EXPECT_TRUE(segment_arc_crossings(a, b, arc(0, 0, 5, 200, 340)).empty());
    // A tangent counts once; a segment that stops short of the circle meets nothing.
    const auto tangent = segment_arc_crossings({-10, 5}, {10, 5}, arc(0, 0, 5, 0, 360));
    ASSERT_EQ(tangent.size(), 1u);
    EXPECT_TRUE(near(tangent[0], {0, 5}));
    EXPECT_TRUE(segment_arc_crossings({-10, 0}, {-6, 0}, arc(0, 0, 5, 0, 360)).empty());
    // An arc whose range wraps past 360 (300 to 60) holds the point at 0 degrees.
    EXPECT_TRUE(has_point(segment_arc_crossings({0, 0}, {10, 0}, arc(0, 0, 5, 300, 60)), {5, 0}));
}

TEST(ArcArcCrossing, TwoOneOrNone) {
    // Circles of radius 5 centred 6 apart cross at x = 3, y = ±4.
    const auto two = arc_arc_crossings(arc(0, 0, 5, 0, 360), arc(6, 0, 5, 0, 360));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(has_point(two, {3, 4}));
    EXPECT_TRUE(has_point(two, {3, -4}));
    // Only the upper halves: one crossing, the same in both orders.
    for (bool swapped : {false, true}) {
        const Arc p = arc(0, 0, 5, 0, 180), q = arc(6, 0, 5, 0, 180);
        const auto one = swapped ? arc_arc_crossings(q, p) : arc_arc_crossings(p, q);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_TRUE(near(one[0], {3, 4}));
    }
    EXPECT_TRUE(arc_arc_crossings(arc(0, 0, 5, 0, 360), arc(20, 0, 5, 0, 360)).empty());   // apart
    EXPECT_TRUE(arc_arc_crossings(arc(0, 0, 5, 0, 360), arc(1, 0, 1, 0, 360)).empty());    // one inside
    EXPECT_TRUE(arc_arc_crossings(arc(0, 0, 5, 0, 90), arc(0, 0, 5, 45, 180)).empty());    // same circle
    EXPECT_EQ(arc_arc_crossings(arc(0, 0, 5, 0, 360), arc(10, 0, 5, 0, 360)).size(), 1u);  // touching
}

TEST(DrawingCrossings, PairsOfEntitiesOfEveryDrawnKind) {
    Dessin d;
    d.lines.push_back(line(0, 0, 10, 10));
    d.lines.push_back(line(0, 10, 10, 0));   // crosses the first at (5, 5)
    d.arcs.push_back(arc(5, 5, 2, 0, 360));  // crosses both lines twice
    PolyLine p;
    for (auto [x, y] : {std::pair{-1.0, 8.0}, {11.0, 8.0}}) p.vertices.push_back(make_point(x, y));
    d.polylines.push_back(p);  // y = 8 crosses both lines
    const auto c = drawing_crossings(d);
    EXPECT_TRUE(has_point(c, {5, 5}));
    EXPECT_TRUE(has_point(c, {8, 8}));
    EXPECT_TRUE(has_point(c, {2, 8}));
    const double r = 2 / std::sqrt(2.0);
    EXPECT_TRUE(has_point(c, {5 + r, 5 + r}));
    EXPECT_TRUE(has_point(c, {5 - r, 5 + r}));
    EXPECT_EQ(c.size(), 1u + 4u + 2u);
}

TEST(DrawingCrossings, StopsAtTheLimitOnAHatchedDrawing) {
    // 200 × 200 crossing lines: 40 000 crossings, more than the search keeps.
    Dessin d;
    for (int i = 0; i < 200; ++i) {
        d.lines.push_back(line(i, -1, i, 201));
        d.lines.push_back(line(-1, i, 201, i));
    }
    EXPECT_EQ(drawing_crossings(d).size(), kMaxCrossings);
}

}  // namespace
}  // namespace kestrel::drafting
