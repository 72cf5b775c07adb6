// Profile detection on small drawings: chaining, the outer contour, the offset search, small
// fillets, the existing profile drawn back, and the whole automatic detection on half-sections.

#include <gtest/gtest.h>

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "drafting/dxf_reader.h"
#include "drafting/profile_detection.h"
#include "support/recording_ui.h"

namespace kestrel::drafting {
namespace {

Line line(double x1, double y1, double x2, double y2, const std::string& layer = "1") {
    Line l;
    l.attributes.layer = layer;
    l.start = make_point(x1, y1, l.attributes);
    l.end = make_point(x2, y2, l.attributes);
    return l;
}

Arc arc(double x, double y, double r, double from, double to, const std::string& layer = "1") {
    Arc a;
    a.attributes.layer = layer;
    a.centre = make_point(x, y);
    a.radius = static_cast<float>(r);
    a.start_angle = static_cast<float>(from);
    a.end_angle = static_cast<float>(to);
    return a;
}

Text text(const std::string& value, const std::string& layer) {
    Text t;
    t.text = value;
    t.attributes.layer = layer;
    return t;
}

struct Expected {
    double x;
    double y;
    const char* kind;
};

void expect_profile(const std::vector<Point_Profil>& p, const std::vector<Expected>& expected, double tol = 1e-4) {
    ASSERT_EQ(p.size(), expected.size() + 1) << "entry 0 unused, then the points";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        EXPECT_NEAR(p[i + 1].X, expected[i].x, tol);
        EXPECT_NEAR(p[i + 1].Y, expected[i].y, tol);
        EXPECT_EQ(p[i + 1].Genre, expected[i].kind);
    }
}

std::size_t blue_lines(const Dessin& d) {
    std::size_t n = 0;
    for (const auto& l : d.lines) n += l.attributes.colour == kBlue && l.attributes.width == 2;
    return n;
}

TEST(ProfileChaining, OneLineEitherWayGivesFourPointsAndTwoSegmentsToTheAxis) {
    for (const bool downwards : {false, true}) {
        SCOPED_TRACE(downwards ? "drawn top to bottom" : "drawn bottom to top");
        Context ctx;
        Dessin d;
        d.lines.push_back(downwards ? line(10, 50, 10, 0) : line(10, 0, 10, 50));
        const auto p = CmdOrder(ctx, d, 0.55);
        expect_profile(p, {{0, 0, "C"}, {10, 0, "C"}, {10, 50, "C"}, {0, 50, "C"}});
        EXPECT_EQ(blue_lines(d), 2u);
        EXPECT_EQ(d.lines[0].attributes.colour, kGreen);
        EXPECT_EQ(d.lines[0].attributes.selection_mark, 0);
    }
}

TEST(ProfileChaining, OneArcGivesItsCentreBetweenItsEnds) {
    Context ctx;
    Dessin d;
    // A quarter from (10, 0) up to (0, 10)... seen as radius 10 about (0, 0): lower end (10, 0).
    d.arcs.push_back(arc(0, 0, 10, 0, 90));
    const auto p = CmdOrder(ctx, d, 0.55);
    expect_profile(p, {{0, 0, "C"}, {10, 0, "C"}, {0, 0, "M"}, {0, 10, "C"}, {0, 10, "C"}});
}

TEST(ProfileChaining, GapsBelowOneTenthAreJoinedAndWiderOnesBridged) {
    struct Case {
        double gap;
        std::size_t points;
        std::size_t blue;
    };
    for (const Case c : {Case{0.05, 5, 2}, Case{0.2, 6, 3}}) {
        SCOPED_TRACE(c.gap);
        Context ctx;
        Dessin d;
        d.lines.push_back(line(10, 0, 10, 20));
        d.lines.push_back(line(10, 20 + c.gap, 8, 30));
        const auto p = CmdOrder(ctx, d, 0.55);
        ASSERT_EQ(p.size(), c.points + 1);
        EXPECT_EQ(blue_lines(d), c.blue);
        EXPECT_NEAR(p.back().Y, 30, 1e-5);
    }
    Context ctx;
    Dessin empty;
    EXPECT_TRUE(chain_profile(empty, {}).empty());
}

TEST(ProfileCleaning, OuterContourKeepsTheLineFurthestFromTheAxis) {
    // Whichever comes first in the list, the line at X = 5 goes.
    for (const bool inner_first : {true, false}) {
        Context ctx;
        Dessin d;
        d.lines.push_back(inner_first ? line(5, 0, 5, 40) : line(10, 0, 10, 40));
        d.lines.push_back(inner_first ? line(10, 0, 10, 40) : line(5, 0, 5, 40));
        keep_outer_contour(ctx, d, 0.55);
        ASSERT_EQ(d.lines.size(), 1u);
        EXPECT_EQ(d.lines[0].start.X, 10);
    }
    // Two elements within 0.1 of each other in X both stay.
    Context ctx;
    Dessin close;
    close.lines.push_back(line(10, 0, 10, 40));
    close.lines.push_back(line(9.95, 0, 9.95, 40));
    keep_outer_contour(ctx, close, 0.55);
    EXPECT_EQ(close.lines.size(), 2u);
}

TEST(ProfileCleaning, OffsetSearchReadsTheTextsValues) {
    std::vector<Dessin> drawings(2);
    drawings[0].texts = {text("12,5", "DIM"), text("R", "DIM"), text("-4", "DIM")};
    drawings[1].texts = {text("30", "DIM")};
    OffsetSearch s = RechercheValeur(drawings);
    EXPECT_EQ(s.values, (std::vector<double>{12.5, 30}));
    EXPECT_EQ(s.offset, 30);
    // A text on layer "2" that exceeds every value met before it is the proposal.
    drawings[0].texts.push_back(text("20", "2"));
    EXPECT_EQ(RechercheValeur(drawings).offset, 20);
    drawings[0].texts.insert(drawings[0].texts.begin(), text("25", "DIM"));
    EXPECT_EQ(RechercheValeur(drawings).offset, 30);
    EXPECT_FALSE(RechercheValeur({}).offset);
}

TEST(ProfileCleaning, SmallFilletsGiveWayToTheirCorner) {
    // A shoulder: a vertical line up to (10, 19), a fillet of radius 1 centred at (9, 19), a
    // horizontal line from (9, 20) leftwards.
    const auto shoulder = [] {
        Dessin d;
        d.lines.push_back(line(10, 0, 10, 19));
        d.lines.push_back(line(0, 20, 9, 20));
        d.arcs.push_back(arc(9, 19, 1, 0, 90));
        return d;
    };
    Dessin keep = shoulder();
    EXPECT_EQ(remove_small_fillets(keep, 0), 0u);  // the editor's minimum radius: nothing removed
    EXPECT_EQ(keep.arcs.size(), 1u);
    Dessin removed = shoulder();
    EXPECT_EQ(remove_small_fillets(removed, 2), 1u);
    EXPECT_TRUE(removed.arcs.empty());
    EXPECT_NEAR(removed.lines[0].end.Y, 20, 1e-5);
    EXPECT_NEAR(removed.lines[1].end.X, 10, 1e-5);
}

// Closing the editor: a profile is built once (from a drawing whose first point has Y = 12) and
// handed over -- the holder's measured from that point, the cutter's as built; a later closing
// hands over the same profile without building, and an empty drawing builds nothing.
TEST(ProfileHandOver, ClosingBuildsOnceAndHandsOver) {
    Context ctx;
    ProfileBuildState state;
    Holder holder;
    Cutter cutter;
    Dessin empty;
    close_profile_editor(ctx, empty, 0.55, state, &holder, &cutter);
    EXPECT_FALSE(state.Profil_Construit);
    EXPECT_EQ(holder.Profil.size(), 1u);

    Dessin d;
    d.lines = {line(0, 12, 5, 12), line(5, 12, 5, 40)};
    close_profile_editor(ctx, d, 0.55, state, &holder, &cutter);
    ASSERT_TRUE(state.Profil_Construit);
    expect_profile(holder.Profil, {{0, 0, "C"}, {5, 0, "C"}, {5, 28, "C"}, {0, 28, "C"}});
    expect_profile(cutter.Profil, {{0, 12, "C"}, {5, 12, "C"}, {5, 40, "C"}, {0, 40, "C"}});

    Dessin other;
    other.lines = {line(9, 0, 9, 10)};
    Holder later;
    close_profile_editor(ctx, other, 0.55, state, &later, nullptr);
    EXPECT_EQ(other.lines.size(), 1u) << "nothing built on a later closing";
    expect_profile(later.Profil, {{0, 0, "C"}, {5, 0, "C"}, {5, 28, "C"}, {0, 28, "C"}});
}

// "Simplifier contour": with a minimum radius the fillet gives way to its corner, the shoulder's
// horizontal edge goes, and the profile steps across it.
TEST(ProfileCleaning, SimplifiedContour) {
    Context ctx;
    Dessin d;
    d.lines = {line(10, 0, 10, 19), line(6, 20, 9, 20), line(6, 20, 6, 30)};
    d.arcs.push_back(arc(9, 19, 1, 0, 90));
    expect_profile(CmdOrderSimple(ctx, d, 0.55, 2),
                   {{0, 0, "C"}, {10, 0, "C"}, {10, 20, "C"}, {6, 20, "C"}, {6, 30, "C"}, {0, 30, "C"}});
}

TEST(ExistingProfile, ArcsAroundTheirCentreAndLinesBetweenPoints) {
    // Up the side, a quarter fillet of radius 2 about (8, 30) from (10, 30) to (8, 32), then to the axis.
    std::vector<Point_Profil> p(1);
    for (const auto& q :
         std::vector<Point_Profil>{{0, 0, "C"}, {10, 0, "C"}, {10, 30, "C"}, {8, 30, "M"}, {8, 32, "C"}, {0, 32, "C"}})
        p.push_back(q);
    Dessin d;
    Afficher_Contour_Existant(d, {&p, nullptr});
    ASSERT_EQ(d.arcs.size(), 1u);
    EXPECT_NEAR(d.arcs[0].radius, 2, 1e-6);
    EXPECT_NEAR(d.arcs[0].start_angle, 0, 1e-5);
    EXPECT_NEAR(d.arcs[0].end_angle, 90, 1e-5);
    // (0,0)-(10,0), (10,0)-(10,30), (8,32)-(0,32): no line from the arc's centre.
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[2].start.X, 8);
    EXPECT_EQ(d.lines[2].attributes.layer, kExistingProfileLayer);

    // A fillet going the other way round (clockwise from previous to next) swaps its angles.
    std::vector<Point_Profil> cw(1);
    for (const auto& q : std::vector<Point_Profil>{{0, 0, "C"}, {10, 2, "C"}, {8, 2, "M"}, {8, 0, "C"}})
        cw.push_back(q);
    Dessin d2;
    Afficher_Contour_Existant(d2, {&cw});
    ASSERT_EQ(d2.arcs.size(), 1u);
    EXPECT_NEAR(d2.arcs[0].start_angle, -90, 1e-5);
    EXPECT_NEAR(d2.arcs[0].end_angle, 0, 1e-5);
}

// A half-section drawn lying along X (the tool axis), above it: the automatic detection turns it
// upright with the editor's quarter turn clockwise. Built upright here, then turned back.
Dessin lying(Dessin upright) {
    rotate_drawing(upright, 90);
    return upright;
}

// A cylinder of radius 10 and height 40 with a 2 x 2 chamfer on top, a bore of radius 3, the axis
// drawn on another layer, the bottom and top edges, a dimension text and a point.
Dessin chamfered_cylinder() {
    Dessin d;
    d.lines = {line(0, 0, 10, 0),  line(10, 0, 10, 38), line(10, 38, 8, 40),
               line(8, 40, 0, 40), line(3, 0, 3, 40),   line(0, -5, 0, 45, "AXE")};
    d.texts.push_back(text("40", "1"));
    d.points.push_back(make_point(20, 20));
    return d;
}

TEST(AutomaticDetection, ChamferedHalfSection) {
    Context ctx;
    Dessin d = lying(chamfered_cylinder());
    const auto p = CmdFull_Click(ctx, d, ProfileSettings{});
    expect_profile(p, {{0, 0, "C"}, {10, 0, "C"}, {10, 38, "C"}, {8, 40, "C"}, {0, 40, "C"}});
}

TEST(AutomaticDetection, FilletsAboveTheToleranceStayArcsAndSmallerOnesAreBridged) {
    // A shaft of radius 10 to Y = 30, a shoulder filleted with radius r down to radius 6 up to 50.
    const auto shaft = [](double r) {
        Dessin d;
        d.lines = {line(10, 0, 10, 30 - r), line(10 - r, 30, 6, 30), line(6, 30, 6, 50)};
        d.arcs.push_back(arc(10 - r, 30 - r, r, 0, 90));
        return d;
    };
    Context ctx;
    Dessin big = lying(shaft(2));
    expect_profile(CmdFull_Click(ctx, big, ProfileSettings{}),
                   {{0, 0, "C"},
                    {10, 0, "C"},
                    {10, 28, "C"},
                    {8, 28, "M"},
                    {8, 30, "C"},
                    {6, 30, "C"},  // the shoulder's horizontal edge went with the horizontals
                    {6, 50, "C"},
                    {0, 50, "C"}});
    // Radius 0.3 is below the tolerance: the fillet goes with the small elements, and the profile
    // bridges the corner it leaves.
    Dessin small = lying(shaft(0.3));
    expect_profile(CmdFull_Click(ctx, small, ProfileSettings{}),
                   {{0, 0, "C"}, {10, 0, "C"}, {10, 29.7, "C"}, {6, 30, "C"}, {6, 50, "C"}, {0, 50, "C"}});
}

// The same shaft as one closed polyline with its corner as a bulge (read from a light polyline):
// the detection sees it only once the polylines are cut into lines.
TEST(AutomaticDetection, PolylinesCountOnceExploded) {
    Context ctx;
    std::vector<Dessin> drawings;
    std::vector<Calque> layers;
    // Upright (0,0) (10,0) (10,28) -bulge tan 22.5°- (8,30) (0,30), drawn lying: (x, y) at (-y, x).
    read_dxf_memory(ctx,
                    "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n1\n90\n5\n70\n1\n10\n0\n20\n0\n10\n0\n20\n10\n"
                    "10\n-28\n20\n10\n42\n0.414213562373095\n10\n-30\n20\n8\n10\n-30\n20\n0\n0\nENDSEC\n",
                    "shaft.dxf", drawings, layers, [](const std::string&) { return true; });
    ASSERT_EQ(drawings[0].polylines.size(), 2u);
    ASSERT_EQ(drawings[0].arcs.size(), 1u);
    Dessin as_read = drawings[0];
    EXPECT_EQ(CmdFull_Click(ctx, as_read, ProfileSettings{}).size(), 6u) << "the arc alone: five points";
    ProfileSettings exploded;
    exploded.explode_polylines = true;
    expect_profile(CmdFull_Click(ctx, drawings[0], exploded),
                   {{0, 0, "C"}, {10, 0, "C"}, {10, 28, "C"}, {8, 28, "M"}, {8, 30, "C"}, {0, 30, "C"}});
    EXPECT_TRUE(drawings[0].polylines.empty());
}

TEST(AutomaticDetection, WhatGivesNoProfileAndWhatIsRefused) {
    Context ctx;
    // Only edges across the axis, a text and a point on the kept layer: nothing is left to order.
    Dessin open;
    open.lines = {line(0, 0, 10, 0), line(0, 40, 10, 40)};
    open.texts.push_back(text("12", "1"));
    open.points.push_back(make_point(3, 3));
    open = lying(open);
    EXPECT_TRUE(CmdFull_Click(ctx, open, ProfileSettings{}).empty());
    // Entities on other layers go with the layer step, unless it is switched off.
    Dessin elsewhere = lying(chamfered_cylinder());
    for_each_attributes(elsewhere, [](Attributs_Element& a) { a.layer = "0"; });
    Dessin kept = elsewhere;
    EXPECT_TRUE(CmdFull_Click(ctx, elsewhere, ProfileSettings{}).empty());
    ProfileSettings all;
    all.filter_layers = false;
    EXPECT_EQ(CmdFull_Click(ctx, kept, all).size(), 6u);

    ProfileSettings zero;
    zero.tolerance = 0;
    Dessin d = lying(chamfered_cylinder());
    EXPECT_THROW(CmdFull_Click(ctx, d, zero), Error);
    ProfileSettings fine;
    fine.tolerance = 1e-5;
    d = lying(chamfered_cylinder());
    EXPECT_THROW(CmdFull_Click(ctx, d, fine), Error);

    // A stop request ends the sweep.
    testing::RecordingUi ui;
    Context stopped(ui);
    stopped.Demande_Arret = true;
    d = lying(chamfered_cylinder());
    EXPECT_THROW(CmdFull_Click(stopped, d, ProfileSettings{}), UserCancelled);
}

}  // namespace
}  // namespace kestrel::drafting
