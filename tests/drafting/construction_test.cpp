// Drawing entities with the mouse: points taken by dragging or clicking, the right button, the
// chain, the arc through three points, splines, ellipses and dimensions.

#include "drafting/construction.h"

#include <gtest/gtest.h>

#include "drafting_fixtures.h"

namespace kestrel::drafting {
namespace {

using test::near;

// A click: press and release at one place.
std::optional<Dessin> click(Construction& c, Vec2 p) {
    c.press(p);
    return c.release(p);
}

TEST(Construction, ALineByDraggingOrByTwoClicksWithTheNewEntityAttributes) {
    Construction drag;
    drag.start(DrawCommand::Line);
    drag.press({0, 0});
    drag.move({2, 1});
    EXPECT_EQ(drag.preview().lines.size(), 1u);  // the rubber band
    auto made = drag.release({3, 4});
    ASSERT_TRUE(made);
    ASSERT_EQ(made->lines.size(), 1u);
    EXPECT_TRUE(near(xy(made->lines[0].end), {3, 4}));
    const Attributs_Element& a = made->lines[0].attributes;
    EXPECT_EQ(a.layer, "0");
    EXPECT_EQ(a.colour, kBlue);
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.font, "Arial");
    EXPECT_FALSE(drag.under_way());

    Construction clicks;
    clicks.start(DrawCommand::Line);
    EXPECT_FALSE(click(clicks, {1, 1}));
    EXPECT_TRUE(clicks.under_way());
    made = click(clicks, {4, 5});
    ASSERT_TRUE(made);
    EXPECT_TRUE(near(xy(made->lines[0].start), {1, 1}));
    // Without the chain the next line waits for a new first point.
    EXPECT_FALSE(clicks.under_way());
}

TEST(Construction, TheChainStartsTheNextLineAtTheLastEnd) {
    Construction c;
    c.start(DrawCommand::Line);
    c.set_chain(true);
    click(c, {0, 0});
    click(c, {5, 0});
    auto second = click(c, {5, 5});
    ASSERT_TRUE(second);
    EXPECT_TRUE(near(xy(second->lines[0].start), {5, 0}));
}

TEST(Construction, APolylineEndsOnTheRightButtonWithoutItsRubberBand) {
    Construction c;
    c.start(DrawCommand::PolyLine);
    for (Vec2 p : {Vec2{0, 0}, {5, 0}, {5, 5}}) EXPECT_FALSE(click(c, p));
    EXPECT_EQ(c.points().size(), 3u);  // snap points for the rest of it
    c.move({9, 9});
    auto made = c.release({9, 9}, true);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->polylines.size(), 1u);
    EXPECT_EQ(made->polylines[0].vertices.size(), 3u);
    EXPECT_EQ(c.command(), DrawCommand::None);
    // One vertex is not a polyline: nothing is made.
    c.start(DrawCommand::PolyLine);
    click(c, {0, 0});
    EXPECT_FALSE(c.release({3, 3}, true));
}

TEST(Construction, CircleAndFourPointArc) {
    Construction c;
    c.start(DrawCommand::Circle);
    click(c, {1, 1});
    auto circle = click(c, {4, 5});
    ASSERT_TRUE(circle);
    ASSERT_EQ(circle->arcs.size(), 1u);
    EXPECT_FLOAT_EQ(circle->arcs[0].radius, 5.0f);
    EXPECT_FLOAT_EQ(circle->arcs[0].start_angle, 0.0f);
    EXPECT_FLOAT_EQ(circle->arcs[0].end_angle, 360.0f);

    // Centre, radius point, then the angles of the last two points seen from the centre.
    c.start(DrawCommand::Arc);
    click(c, {0, 0});
    click(c, {2, 0});
    EXPECT_FALSE(click(c, {0, 7}));  // start at 90 degrees
    c.move({-3, 0});
    EXPECT_FALSE(c.preview().arcs.empty());
    auto a = click(c, {-3, 0});  // end at 180 degrees
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->arcs[0].radius, 2.0f);
    EXPECT_FLOAT_EQ(a->arcs[0].start_angle, 90.0f);
    EXPECT_FLOAT_EQ(a->arcs[0].end_angle, 180.0f);
}

TEST(ArcThrough, RunsFromTheFirstPointThroughTheSecondToTheThird) {
    // Counter-clockwise: from (5, 0) over (0, 5) to (-5, 0), the upper half of radius 5.
    auto ccw = arc_through({5, 0}, {0, 5}, {-5, 0});
    ASSERT_TRUE(ccw);
    EXPECT_TRUE(near(xy(ccw->centre), {0, 0}));
    EXPECT_NEAR(ccw->radius, 5.0, 1e-5);
    EXPECT_NEAR(arc_sweep(*ccw), 180.0, 1e-4);
    EXPECT_TRUE(near(arc_start(*ccw), {5, 0}));
    // Through the lower point: the lower half.
    auto low = arc_through({-5, 0}, {0, -5}, {5, 0});
    ASSERT_TRUE(low);
    EXPECT_NEAR(arc_sweep(*low), 180.0, 1e-4);
    EXPECT_TRUE(near(point_at(xy(low->centre), low->radius, low->start_angle + 90), {0, -5}));
    // Clockwise points: the same upper half as the counter-clockwise ones, stored counter-clockwise.
    auto cw = arc_through({-5, 0}, {0, 5}, {5, 0});
    ASSERT_TRUE(cw);
    EXPECT_TRUE(near(arc_start(*cw), {5, 0}));
    EXPECT_TRUE(near(arc_end(*cw), {-5, 0}));
    // A short arc over 3/4 of a turn is not its complement.
    auto big = arc_through({5, 0}, {-5, 0}, {0, -5});
    ASSERT_TRUE(big);
    EXPECT_NEAR(arc_sweep(*big), 270.0, 1e-4);
    EXPECT_FALSE(arc_through({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(arc_through({0, 0}, {0, 0}, {2, 2}));
}

TEST(Construction, ThreeCollinearPointsWaitForABetterThird) {
    Construction c;
    c.start(DrawCommand::Arc3);
    click(c, {0, 0});
    click(c, {1, 1});
    EXPECT_FALSE(click(c, {2, 2}));
    EXPECT_EQ(c.points().size(), 2u);
    auto made = click(c, {2, 0});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->arcs.size(), 1u);
}

TEST(Construction, ASplineThroughTheClickedPointsEndsOnTheRightButton) {
    Construction c;
    c.start(DrawCommand::Spline);
    const std::vector<Vec2> pts{{0, 0}, {5, 5}, {10, 0}, {15, 5}};
    for (Vec2 p : pts) EXPECT_FALSE(click(c, p));
    EXPECT_EQ(c.points().size(), 4u);
    c.move({30, 30});
    EXPECT_EQ(c.preview().splines.size(), 1u);
    auto made = c.release({30, 30}, true);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->splines.size(), 1u);
    const Spline& s = made->splines[0];
    // Fit points, so it is drawn through them, without the rubber-band point.
    ASSERT_EQ(s.points.size(), 4u);
    EXPECT_EQ(s.fit_count, 4);
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(near(xy(s.points[i]), pts[i]));
    const std::vector<Point> drawn = Tessellation_Spline(s);
    EXPECT_TRUE(near(xy(drawn.front()), pts.front()));
    EXPECT_TRUE(near(xy(drawn.back()), pts.back()));
    EXPECT_EQ(s.attributes.layer, "0");
    EXPECT_EQ(c.command(), DrawCommand::None);

    // Two points would be drawn as one: nothing is made.
    c.start(DrawCommand::Spline);
    click(c, {0, 0});
    click(c, {5, 0});
    EXPECT_FALSE(c.release({9, 9}, true));
}

TEST(Construction, ClosedAndOpenEllipses) {
    Construction c;
    c.start(DrawCommand::Ellipse);
    click(c, {0, 0});
    click(c, {10, 0});
    auto closed = click(c, {2, 4});
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->ellipses.size(), 1u);
    EXPECT_TRUE(near(ellipse_points(closed->ellipses[0]).front(), {10, 0}));
    EXPECT_TRUE(near(xy(closed->ellipses[0].co_vertex), {0, 4}));

    // Centre, axis, other axis, then the ends seen from the centre: a quarter from (0, 4).
    c.start(DrawCommand::OpenEllipse);
    click(c, {0, 0});
    click(c, {10, 0});
    EXPECT_FALSE(click(c, {2, 4}));
    c.move({0, 9});
    EXPECT_EQ(c.preview().ellipses.size(), 1u);  // the whole ellipse while its ends are chosen
    EXPECT_FALSE(click(c, {0, 9}));
    auto open = click(c, {-30, 0});
    ASSERT_TRUE(open);
    const std::vector<Vec2> drawn = ellipse_points(open->ellipses[0]);
    EXPECT_TRUE(near(drawn.front(), {0, 4}));
    EXPECT_TRUE(near(drawn.back(), {-10, 0}));

    // A third point on the first axis gives no ellipse: it is dropped and the ellipse waits.
    c.start(DrawCommand::Ellipse);
    click(c, {0, 0});
    click(c, {10, 0});
    EXPECT_FALSE(click(c, {5, 0}));
    EXPECT_EQ(c.points().size(), 2u);
}

TEST(Construction, ADimensionAtTheTextHeightSet) {
    Construction c;
    c.set_text_height(2.5);
    c.start(DrawCommand::Dimension);
    click(c, {0, 0});
    click(c, {20, 0});
    auto made = click(c, {10, 6});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->lines.size(), 3u);
    ASSERT_EQ(made->texts.size(), 1u);
    EXPECT_EQ(made->texts[0].text, "20");
    EXPECT_FLOAT_EQ(made->texts[0].height, 2.5f);
}

TEST(Construction, TheRightButtonGivesTheLastPointOfAnEntityOnePointShort) {
    struct Case {
        const char* name;
        DrawCommand command;
        std::vector<Vec2> clicks;
        Vec2 released;
        std::size_t arcs, ellipses, lines;
    };
    const Case cases[] = {
        {"three-point arc", DrawCommand::Arc3, {{5, 0}, {0, 5}}, {-5, 0}, 1, 0, 0},
        {"arc with its start", DrawCommand::Arc, {{0, 0}, {2, 0}, {0, 7}}, {-3, 0}, 1, 0, 0},
        {"ellipse", DrawCommand::Ellipse, {{0, 0}, {10, 0}}, {0, 3}, 0, 1, 0},
        {"dimension", DrawCommand::Dimension, {{0, 0}, {10, 0}}, {5, 3}, 0, 0, 3},
        // Two points short: nothing that could be drawn, dropped.
        {"arc without its start", DrawCommand::Arc, {{0, 0}, {2, 0}}, {0, 7}, 0, 0, 0},
        {"three-point arc on a line", DrawCommand::Arc3, {{0, 0}, {1, 1}}, {2, 2}, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Construction c;
        c.start(k.command);
        for (Vec2 p : k.clicks) EXPECT_FALSE(click(c, p));
        const auto made = c.release(k.released, true);
        EXPECT_EQ(c.command(), DrawCommand::None);
        const std::size_t expected = k.arcs + k.ellipses + k.lines;
        ASSERT_EQ(made.has_value(), expected > 0);
        if (!made) continue;
        EXPECT_EQ(made->arcs.size(), k.arcs);
        EXPECT_EQ(made->ellipses.size(), k.ellipses);
        EXPECT_EQ(made->lines.size(), k.lines);
    }
    // The three-point arc ends on the release point.
    Construction c;
    c.start(DrawCommand::Arc3);
    click(c, {5, 0});
    click(c, {0, 5});
    const auto arc = c.release({-5, 0}, true);
    ASSERT_TRUE(arc);
    EXPECT_TRUE(near(arc_end(arc->arcs[0]), {-5, 0}));
}

}  // namespace
}  // namespace kestrel::drafting
