// The drawing model's geometry: spline tessellation, boxes, the mirror, and insert expansion with
// its refusals.

#include <gtest/gtest.h>

#include <cmath>

#include "drafting/dessin.h"

namespace kestrel::drafting {
namespace {

Spline spline_of(std::initializer_list<std::pair<double, double>> pts, bool fit) {
    Spline s;
    for (const auto& [x, y] : pts) s.points.push_back(make_point(x, y));
    s.fit_count = fit ? static_cast<std::int16_t>(s.points.size()) : 0;
    s.control_count = fit ? 0 : static_cast<std::int16_t>(s.points.size());
    return s;
}

Line line(double x1, double y1, double x2, double y2) {
    Line l;
    l.start = make_point(x1, y1);
    l.end = make_point(x2, y2);
    return l;
}

Arc arc(double x, double y, double r, double from, double to) {
    Arc a;
    a.centre = make_point(x, y);
    a.radius = static_cast<float>(r);
    a.start_angle = static_cast<float>(from);
    a.end_angle = static_cast<float>(to);
    return a;
}

TEST(SplineTessellation, PointCountsFollowTheHighestIndex) {
    // h = 0 and 1: the first point alone; h = 2: N = 19; h = 19: N = 376; h = 20: N = 50.
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 1}, {2, 1}, {3, 20}, {20, 377}, {21, 51}};
    for (const auto& [points, expected] : cases) {
        Spline s;
        for (std::size_t i = 0; i < points; ++i) s.points.push_back(make_point(static_cast<double>(i), 0));
        for (const bool fit : {false, true}) {
            s.fit_count = fit ? 1 : 0;
            SCOPED_TRACE(std::to_string(points) + (fit ? " fit" : " control"));
            const auto t = Tessellation_Spline(s);
            ASSERT_EQ(t.size(), expected);
            EXPECT_EQ(t.front().X, 0);
            EXPECT_EQ(t.back().X, points <= 2 ? 0.0f : static_cast<float>(points - 1));
        }
    }
    EXPECT_TRUE(Tessellation_Spline(Spline{}).empty());
}

// Control points (0,0), (1,2), (2,0): B(t) = (2t, 4t(1 - t)), at t = i / 19.
TEST(SplineTessellation, ControlPointsGiveOneBezierCurve) {
    const auto t = Tessellation_Spline(spline_of({{0, 0}, {1, 2}, {2, 0}}, false));
    ASSERT_EQ(t.size(), 20u);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double u = static_cast<double>(i) / 19.0;
        EXPECT_NEAR(t[i].X, 2 * u, 1e-5) << i;
        EXPECT_NEAR(t[i].Y, 4 * u * (1 - u), 1e-5) << i;
    }
}

// Fit points on a straight line at even spacing: the natural cubic is that line, run evenly.
// Fit points (0,0), (1,1), (2,0): the curve is symmetric about x = 1 and peaks above the middle.
TEST(SplineTessellation, FitPointsGiveANaturalCubicThroughThem) {
    const auto straight = Tessellation_Spline(spline_of({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, true));
    ASSERT_EQ(straight.size(), 25u);
    for (std::size_t i = 0; i < straight.size(); ++i) {
        EXPECT_NEAR(straight[i].X, 3.0 * static_cast<double>(i) / 24.0, 1e-5) << i;
        EXPECT_NEAR(straight[i].Y, straight[i].X, 1e-5) << i;
    }
    const auto arch = Tessellation_Spline(spline_of({{0, 0}, {1, 1}, {2, 0}}, true));
    ASSERT_EQ(arch.size(), 20u);
    for (std::size_t i = 0; i < arch.size(); ++i) {
        EXPECT_NEAR(arch[i].X + arch[19 - i].X, 2, 1e-5) << i;
        EXPECT_NEAR(arch[i].Y, arch[19 - i].Y, 1e-5) << i;
        EXPECT_LE(arch[i].Y, 1.1);
    }
}

// Many control points: the weights neither overflow nor underflow, and the curve stays inside
// the points' hull.
TEST(SplineTessellation, ManyControlPointsStayFiniteAndInsideTheirHull) {
    Spline s;
    for (int i = 0; i < 2000; ++i) s.points.push_back(make_point(i, (i % 2) * 10.0));
    const auto t = Tessellation_Spline(s);
    ASSERT_EQ(t.size(), 2u * 1999 + 11);
    for (const auto& p : t) {
        ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
        EXPECT_GE(p.Y, -1e-3);
        EXPECT_LE(p.Y, 10 + 1e-3);
    }
    EXPECT_NEAR(t[t.size() / 2].Y, 5, 0.01);
}

TEST(DrawingBoxes, ArcsCountByTheirRealExtentAndSelectionsAreWidened) {
    Dessin d;
    d.arcs.push_back(arc(0, 0, 10, 45, 135));  // the top quadrant point (0, 10) is its highest
    const auto box = drawing_extents(d);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->max.y, 10, 1e-6);
    EXPECT_NEAR(box->min.y, 7.0710678, 1e-5);
    EXPECT_NEAR(box->min.x, -7.0710678, 1e-5);

    // Selected entities only, widened by a twentieth each side; coordinates past 32000 count.
    std::vector<Dessin> drawings(1);
    drawings[0].lines.push_back(line(40000, 100, 40200, 300));
    drawings[0].lines.back().attributes.selection_mark = kSelected;
    drawings[0].lines.push_back(line(-5, -5, 0, 0));
    const auto sel = selection_extents(drawings);
    ASSERT_TRUE(sel);
    EXPECT_FLOAT_EQ(sel->start.X, 39990);
    EXPECT_FLOAT_EQ(sel->start.Y, 90);
    EXPECT_FLOAT_EQ(sel->end.X, 40210);
    EXPECT_FLOAT_EQ(sel->end.Y, 310);
    drawings[0].lines[0].attributes.selection_mark = 0;
    EXPECT_FALSE(selection_extents(drawings));
}

TEST(DrawingTransforms, MirrorAboutYAndRotation) {
    Arc a = arc(3, 1, 2, 0, 90);
    Miroir_Y(a);
    EXPECT_EQ(a.centre.X, -3);
    EXPECT_EQ(a.start_angle, 90);
    EXPECT_EQ(a.end_angle, 180);
    Line l = line(1, 2, -3, 4);
    Miroir_Y(l);
    EXPECT_EQ(l.start.X, -1);
    EXPECT_EQ(l.end.X, 3);

    // The drawing's mirror: points, lines and arcs only, and they end selected.
    Dessin m;
    m.points.push_back(make_point(2, 1));
    m.arcs.push_back(arc(3, 1, 2, 10, 20));
    m.texts.push_back(Text{make_point(4, 4), 1, 0, "T", 1, {}});
    mirror_drawing(m);
    EXPECT_EQ(m.points[0].X, -2);
    EXPECT_EQ(m.arcs[0].start_angle, 160);
    EXPECT_EQ(m.arcs[0].attributes.selection_mark, kSelected);
    EXPECT_EQ(m.texts[0].insertion.X, 4);

    // A quarter turn clockwise: (x, y) -> (y, -x); arcs turn with their angles.
    Dessin d;
    d.lines.push_back(line(0, 10, 5, 10));
    d.arcs.push_back(arc(0, 10, 1, 0, 90));
    rotate_drawing(d, -90);
    EXPECT_NEAR(d.lines[0].start.X, 10, 1e-5);
    EXPECT_NEAR(d.lines[0].start.Y, 0, 1e-5);
    EXPECT_NEAR(d.lines[0].end.Y, -5, 1e-5);
    EXPECT_NEAR(d.arcs[0].start_angle, -90, 1e-5);
    EXPECT_NEAR(d.arcs[0].end_angle, 0, 1e-5);
    move_drawing(d, 0, 2.5);
    EXPECT_NEAR(d.lines[0].start.Y, 2.5, 1e-5);
}

std::vector<Dessin> with_block(Dessin block) {
    std::vector<Dessin> drawings(2);
    drawings[1] = std::move(block);
    return drawings;
}

Insert insert_of(const std::string& name, double x, double y, double sx, double sy, double rot) {
    Insert i;
    i.block = name;
    i.insertion = make_point(x, y);
    i.scale_x = static_cast<float>(sx);
    i.scale_y = static_cast<float>(sy);
    i.rotation = static_cast<float>(rot);
    return i;
}

TEST(InsertExpansion, ScaleThenTurnThenMoveAndTakeTheInsertsLayer) {
    Dessin block;
    block.name = "B";
    block.lines.push_back(line(1, 0, 2, 0));
    block.lines.back().attributes.colour = 42;
    block.arcs.push_back(arc(0, 0, 1, 0, 90));
    auto drawings = with_block(block);
    Insert i = insert_of("B", 10, 20, 2, 2, 90);
    i.attributes.layer = "PARTS";
    drawings[0].inserts.push_back(i);
    const ExpansionReport r = expand_inserts(drawings, 0);
    EXPECT_TRUE(r.missing.empty() && r.self_inserting.empty() && !r.too_deep && !r.too_many);
    const Dessin& d = drawings[0];
    EXPECT_TRUE(d.inserts.empty());
    ASSERT_EQ(d.lines.size(), 1u);
    // (1, 0) scaled by 2 is (2, 0), turned a quarter is (0, 2), moved is (10, 22).
    EXPECT_NEAR(d.lines[0].start.X, 10, 1e-5);
    EXPECT_NEAR(d.lines[0].start.Y, 22, 1e-5);
    EXPECT_NEAR(d.lines[0].end.Y, 24, 1e-5);
    EXPECT_EQ(d.lines[0].attributes.layer, "PARTS");
    EXPECT_EQ(d.lines[0].attributes.colour, 42u);
    ASSERT_EQ(d.arcs.size(), 1u);
    EXPECT_NEAR(d.arcs[0].radius, 2, 1e-6);
    EXPECT_NEAR(d.arcs[0].start_angle, 90, 1e-5);
    EXPECT_NEAR(d.arcs[0].end_angle, 180, 1e-5);

    // A scale of 0 is 1; a scale that differs in X and Y makes an ellipse of the arc.
    drawings = with_block(block);
    drawings[0].inserts.push_back(insert_of("B", 0, 0, 0, 0, 0));
    drawings[0].inserts.push_back(insert_of("B", 0, 0, 3, 1, 0));
    expand_inserts(drawings, 0);
    ASSERT_EQ(drawings[0].arcs.size(), 1u);
    EXPECT_EQ(drawings[0].arcs[0].radius, 1);
    ASSERT_EQ(drawings[0].ellipses.size(), 1u);
    const auto pts = ellipse_points(drawings[0].ellipses[0]);
    EXPECT_NEAR(pts.front().x, 3, 1e-4);  // parameter 0: the end of the major axis
    EXPECT_NEAR(pts.back().y, 1, 1e-4);   // parameter 90: the co-vertex
}

TEST(InsertExpansion, SelfInsertingDeepAndMissingBlocksAreRefusedAndBounded) {
    // A inserts itself; B inserts C which inserts B.
    std::vector<Dessin> drawings(4);
    drawings[1].name = "A";
    drawings[1].lines.push_back(line(0, 0, 1, 1));
    drawings[1].inserts.push_back(insert_of("A", 1, 1, 1, 1, 0));
    drawings[2].name = "B";
    drawings[2].inserts.push_back(insert_of("C", 0, 0, 1, 1, 0));
    drawings[3].name = "C";
    drawings[3].points.push_back(make_point(5, 5));
    drawings[3].inserts.push_back(insert_of("B", 0, 0, 1, 1, 0));
    drawings[0].inserts = {insert_of("A", 0, 0, 1, 1, 0), insert_of("B", 0, 0, 1, 1, 0),
                           insert_of("NONE", 0, 0, 1, 1, 0)};
    const ExpansionReport r = expand_inserts(drawings, 0);
    EXPECT_EQ(r.self_inserting, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.missing, (std::vector<std::string>{"NONE"}));
    EXPECT_EQ(drawings[0].lines.size(), 1u);
    EXPECT_EQ(drawings[0].points.size(), 1u);
    EXPECT_TRUE(drawings[0].inserts.empty());
    // Expanding a block in place is refused where it meets itself.
    EXPECT_EQ(expand_inserts(drawings, 1).self_inserting, (std::vector<std::string>{"A"}));

    // A chain of 30 blocks, each inserting the next: expanded down to the depth limit.
    std::vector<Dessin> chain(31);
    for (int k = 1; k <= 30; ++k) {
        chain[k].name = "L" + std::to_string(k);
        chain[k].points.push_back(make_point(k, 0));
        if (k < 30) chain[k].inserts.push_back(insert_of("L" + std::to_string(k + 1), 0, 0, 1, 1, 0));
    }
    chain[0].inserts.push_back(insert_of("L1", 0, 0, 1, 1, 0));
    const ExpansionReport deep = expand_inserts(chain, 0);
    EXPECT_TRUE(deep.too_deep);
    EXPECT_EQ(chain[0].points.size(), static_cast<std::size_t>(kMaxInsertDepth));

    // A block of 1000 lines inserted 1000 times in a block inserted 1000 times: a billion lines
    // asked for, stopped at the limit.
    std::vector<Dessin> bomb(3);
    bomb[1].name = "OUTER";
    bomb[2].name = "INNER";
    for (int k = 0; k < 1000; ++k) {
        bomb[1].inserts.push_back(insert_of("INNER", k, 0, 1, 1, 0));
        bomb[2].lines.push_back(line(0, k, 1, k));
        bomb[0].inserts.push_back(insert_of("OUTER", 0, k, 1, 1, 0));
    }
    const ExpansionReport big = expand_inserts(bomb, 0);
    EXPECT_TRUE(big.too_many);
    EXPECT_LE(bomb[0].entity_count(), kMaxExpandedEntities);
}

}  // namespace
}  // namespace kestrel::drafting
