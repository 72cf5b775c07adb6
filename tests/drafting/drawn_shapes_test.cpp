// Ellipses drawn from their centre and axes, and the aligned dimension, checked against points
// worked out by hand.

#include "drafting/drawn_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drafting_fixtures.h"

namespace kestrel::drafting {
namespace {

using test::near;

struct EllipseCase {
    const char* name;
    Vec2 centre, axis_end, other_point;
    double other;      // the other semi-axis the third point gives
    Vec2 start, end;   // points seen from the centre in the directions of the ends (open ellipse)
    Vec2 first, last;  // where the drawn open ellipse starts and ends
};

// Whether p lies on the ellipse of the given axes (first axis along centre -> axis_end).
double ellipse_residual(const EllipseAxes& e, Vec2 p) {
    const double a = distance(e.centre, e.axis_end);
    const Vec2 u{(e.axis_end.x - e.centre.x) / a, (e.axis_end.y - e.centre.y) / a}, v{-u.y, u.x};
    const Vec2 d{p.x - e.centre.x, p.y - e.centre.y};
    const double x = (d.x * u.x + d.y * u.y) / a, y = (d.x * v.x + d.y * v.y) / e.other;
    return std::abs(x * x + y * y - 1);
}

TEST(EllipseFromAxes, DrawsThroughTheAxisEndsWhicheverAxisIsLonger) {
    const EllipseCase cases[] = {
        // Major axis along X, a = 10, b = 4: a quarter from (0, b) to (-a, 0).
        {"major first", {0, 0}, {10, 0}, {3, 4}, 4, {0, 50}, {-20, 0}, {0, 4}, {-10, 0}},
        // The other axis is longer (6 against 2): it becomes the major axis, the ends stay put.
        {"major second", {0, 0}, {2, 0}, {5, -6}, 6, {0, 100}, {-1, 0}, {0, 6}, {-2, 0}},
        // Turned a quarter and moved: the first axis points up from (1, 1), the other is 3 long.
        {"turned", {1, 1}, {1, 6}, {4, 2}, 3, {-2, 1}, {1, 0}, {-2, 1}, {1, -4}},
        // A circle: the foci meet at the centre.
        {"circle", {0, 0}, {5, 0}, {0, 5}, 5, {0, 5}, {0, -5}, {0, 5}, {0, -5}},
    };
    for (const EllipseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EllipseAxes axes = ellipse_axes(c.centre, c.axis_end, c.other_point);
        EXPECT_NEAR(axes.other, c.other, 1e-9);

        const auto closed = ellipse_from_axes(axes);
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->segments, 32);
        EXPECT_EQ(closed->attributes.layer, "0");
        const std::vector<Vec2> ring = ellipse_points(*closed);
        ASSERT_EQ(ring.size(), 33u);
        EXPECT_TRUE(near(ring.front(), c.axis_end, 1e-4));
        EXPECT_TRUE(near(ring.back(), c.axis_end, 1e-4));
        for (const Vec2 p : ring) EXPECT_LT(ellipse_residual(axes, p), 1e-5);

        const auto open =
            ellipse_from_axes(axes, ellipse_parameter_deg(axes, c.start), ellipse_parameter_deg(axes, c.end));
        ASSERT_TRUE(open);
        const std::vector<Vec2> arc = ellipse_points(*open);
        EXPECT_TRUE(near(arc.front(), c.first, 1e-4));
        EXPECT_TRUE(near(arc.back(), c.last, 1e-4));
        for (const Vec2 p : arc) EXPECT_LT(ellipse_residual(axes, p), 1e-5);
    }
}

TEST(EllipseFromAxes, NoEllipseWithoutTwoAxes) {
    EXPECT_FALSE(ellipse_from_axes(ellipse_axes({1, 1}, {1, 1}, {3, 3})));  // no first axis
    EXPECT_FALSE(ellipse_from_axes(ellipse_axes({0, 0}, {4, 0}, {9, 0})));  // third point on it
    EXPECT_FALSE(ellipse_from_axes({{0, 0}, {4, 0}, std::nan("")}));
    EXPECT_EQ(ellipse_parameter_deg(ellipse_axes({0, 0}, {4, 0}, {0, 2}), {0, 0}), 0.0);
}

struct DimensionCase {
    const char* name;
    Vec2 a, b, at;
    Vec2 line_from, line_to;  // the dimension line, in either direction
    const char* text;
    double rotation;
};

TEST(DimensionBetween, ExtensionLinesDimensionLineAndCentredText) {
    const double h = 5;
    const DimensionCase cases[] = {
        {"horizontal, above", {0, 0}, {30, 0}, {15, 10}, {0, 10}, {30, 10}, "30", 0},
        // From right to left the text still reads left to right.
        {"horizontal, drawn backwards", {30, 0}, {0, 0}, {7, 10}, {30, 10}, {0, 10}, "30", 0},
        {"vertical, left", {0, 0}, {0, 12.5}, {-5, 3}, {-5, 0}, {-5, 12.5}, "12.5", 90},
        {"vertical, drawn downwards", {0, 12.5}, {0, 0}, {-5, 3}, {-5, 12.5}, {-5, 0}, "12.5", 90},
        {"slanted, on the line itself", {0, 0}, {3, 4}, {1, 1.3333333}, {0, 0}, {3, 4}, "5", 53.130102},
        {"thousandths", {0, 0}, {1.23456, 0}, {0, -2}, {0, -2}, {1.23456, -2}, "1.235", 0},
    };
    for (const DimensionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = dimension_between(c.a, c.b, c.at, h);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->lines.size(), 3u);
        ASSERT_EQ(d->texts.size(), 1u);
        // The extension lines start at the measured points and cross the dimension line's ends.
        const Line& ea = d->lines[0];
        const Line& eb = d->lines[1];
        const Line& dim = d->lines[2];
        EXPECT_TRUE(near(xy(ea.start), c.a, 1e-4));
        EXPECT_TRUE(near(xy(eb.start), c.b, 1e-4));
        EXPECT_TRUE(near(xy(dim.start), c.line_from, 1e-4));
        EXPECT_TRUE(near(xy(dim.end), c.line_to, 1e-4));
        EXPECT_NEAR(distance(xy(ea.end), xy(dim.start)), 0.2 * h, 1e-4);
        EXPECT_NEAR(distance(xy(eb.end), xy(dim.end)), 0.2 * h, 1e-4);

        const Text& t = d->texts[0];
        EXPECT_EQ(t.text, c.text);
        EXPECT_NEAR(t.rotation, c.rotation, 1e-4);
        EXPECT_FLOAT_EQ(t.height, 5.0f);
        // Centred: half its estimated width along the line and a quarter of its height above,
        // back from the insertion, is the middle of the dimension line.
        const double r = c.rotation * 3.14159265358979323846 / 180, w = 0.3 * h * std::string(c.text).size();
        const Vec2 back{t.insertion.X + w * std::cos(r) + 0.25 * h * std::sin(r),
                        t.insertion.Y + w * std::sin(r) - 0.25 * h * std::cos(r)};
        EXPECT_TRUE(near(back, {(c.line_from.x + c.line_to.x) / 2, (c.line_from.y + c.line_to.y) / 2}, 1e-4));

        for (const Line& l : d->lines) {
            EXPECT_EQ(l.attributes.layer, "2");
            EXPECT_EQ(l.attributes.colour, kBlue);
        }
        EXPECT_EQ(t.attributes.layer, "2");
        EXPECT_EQ(t.attributes.font, "Arial");
    }
    EXPECT_FALSE(dimension_between({2, 2}, {2, 2}, {5, 5}, h));
}

}  // namespace
}  // namespace kestrel::drafting
