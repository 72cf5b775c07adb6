#include <gtest/gtest.h>

#include <new>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "collision/controle_collision.h"
#include "geometry/angle_constants.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/deplacement.h"
#include "support/collision_fixtures.h"
#include "support/recording_ui.h"
#include "support/test_machines.h"

namespace kestrel {
namespace {

using testing::cuboid;
using testing::solid_element;

// A gantry: X, Y, Z carry the spindle over a fixed table, each with ±100 mm of travel; no tool
// mounted, so the driven point is the spindle nose, at the axis values.
class MoveTest : public ::testing::Test {
protected:
    MoveTest() : app(ui) {
        // The messages are compared in French, whatever the machine's language.
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.machine = testing::gantry_3_axes(100.0f);
        Definition_Machine& m = app.machine;
        Placer_Elements(m, app.kinematics);
        app.axis_panel = describe_axis_panel(app, m, 1.0);
        app.program_state.simulation_step = 1.0;
        app.user_settings.ToleranceCalcul = 0.05f;
        app.machine_settings.CodeIso.Type_G02G03 = 2;  // I J K relative to the start
        app.block_reader.modal.motion_code = 1;
    }

    // A linear move from where the machine stands; the target is updated as the move leaves it.
    int linear(Position_Programme& target, int mode = kTravelChecked, bool collisions = false, std::int16_t step = 1) {
        Position_Auxiliaire aux = app.program_state.auxiliary;
        return Deplacement_Lineaire(app, target, aux, true, collisions, step, true, {}, mode);
    }
    int move_to(double x, double y, double z) {
        Position_Programme p{x, y, z};
        return linear(p);
    }
    int arc(int code, Position_Programme target, Vecteur3D ijk, double r = 0.0) {
        const Position_Programme depart = app.program_state.position;
        const ArcGeometry c = Preparer_Cercle(app, code, target, depart, ijk, r);
        EXPECT_TRUE(c.valid);
        return Execute_Deplacement_Circulaire(app, true, false, target, depart, app.program_state.auxiliary, c, code);
    }
    Vecteur3D axis_values() const {
        const auto& e = app.machine.Elements;
        return {e[1].Valeur, e[2].Valeur, e[3].Valeur};
    }
    std::vector<Vecteur3D> path_points() const {
        std::vector<Vecteur3D> r;
        for (const Point_Parcours& p : app.program_state.Parcours_Outil) r.push_back(p.Point);
        return r;
    }
    void clear() {
        app.program_state.Parcours_Outil.clear();
        app.message_log.clear();
        ui.redraws = 0;
    }
    // A workpiece slab whose top is at `top` and a 2 × 2 × 10 mm spindle solid standing on the
    // driven point, tested against each other.
    void workpiece_and_spindle(double top) {
        Definition_Machine& m = app.machine;
        Element_Machine broche = solid_element(app, cuboid({-1, -1, 0}, {1, 1, 10}), 2, "Broche");
        broche.Type_axe = kAxisFixedAsRead;
        broche.Vecteur = {0, 0, 1};
        m.Elements[4] = broche;
        m.Table_Collision.reset_size(m.Element);
        m.Table_Collision.set_cell(4, m.Element + 1, kPairWorkpiece);
        workpiece = solid_element(app, cuboid({-20, -20, -10}, {20, 20, top}), 2, "piece");
        Preparer_Piece_Collision(app.collision, workpiece, true);
        forget_placements(app.collision);
        Placer_Elements(m, app.kinematics);
    }

    testing::RecordingUi ui;
    AppState app;
    Element_Machine workpiece;
};

double radius_of(const Vecteur3D& p, const Vecteur3D& c) { return std::hypot(p.X - c.X, p.Y - c.Y); }

// ---- step count ---------------------------------------------------------------------------------

TEST_F(MoveTest, StepCountFromTheLargestAxisChange) {
    struct CaseRow {
        const char* name;
        Vecteur3D target;
        double step;
        int expected;
    };
    const CaseRow cas[] = {
        {"0.1 mm with a step of 25 still takes two steps", {0.1, 0, 0}, 25.0, 2},
        {"no move at all takes two steps", {0, 0, 0}, 1.0, 2},
        {"the largest axis decides", {3, -40, 7}, 1.0, 40},
        {"halves go to the even count (2.5)", {2.5, 0, 0}, 1.0, 2},
        {"halves go to the even count (3.5)", {3.5, 0, 0}, 1.0, 4},
        {"a step of 0 counts as 1", {0, 0, 12}, 0.0, 12},
        {"a negative step counts as 1", {0, 0, 12}, -5.0, 12},
        {"the count is a 16-bit number", {90, 0, 0}, 1e-4, kMaxSteps},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Valeurs_Axes v;
        v[1] = c.target.X;
        v[2] = c.target.Y;
        v[3] = c.target.Z;
        EXPECT_EQ(step_count(app, v, c.step), c.expected);
    }
}

TEST_F(MoveTest, ShortMoveMakesTwoStepsAndReportsTheCount) {
    app.program_state.simulation_step = 25.0;
    Position_Programme p{0.1, 0, 0};
    std::int16_t step = 1;
    Position_Auxiliaire aux;
    EXPECT_EQ(Deplacement_Lineaire(app, p, aux, true, false, step, true, {}, kTravelChecked), kMoveDone);
    EXPECT_EQ(step, 2);
    // Two steps with the exact path, then the end point.
    const std::vector<Vecteur3D> points = path_points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[0].X, 0.05, 1e-12);
    EXPECT_NEAR(points[1].X, 0.1, 1e-7);
    EXPECT_EQ(ui.redraws, 3);  // each step, and the end
    EXPECT_EQ(ui.yields, 1);   // once per move

    // A count given by the caller is used as it is.
    step = 5;
    p = {0.6, 0, 0};
    app.program_state.Parcours_Outil.clear();
    EXPECT_EQ(Deplacement_Lineaire(app, p, aux, false, false, step, true, {}, kTravelChecked), kMoveDone);
    EXPECT_EQ(step, 5);
    EXPECT_EQ(app.program_state.Parcours_Outil.size(), 6u);
    EXPECT_NEAR(app.program_state.Parcours_Outil[0].Point.X, 0.2, 1e-12);
}

// ---- linear moves -------------------------------------------------------------------------------

TEST_F(MoveTest, LinearMoveReachesTheTargetAndShowsIt) {
    app.block_reader.Facteur_Unite = 25.4;  // the axis fields show inches
    EXPECT_EQ(move_to(30, -20, 5), kMoveDone);
    EXPECT_EQ(app.program_state.position, (Position_Programme{30, -20, 5}));
    const Vecteur3D v = axis_values();
    EXPECT_FLOAT_EQ(v.X, 30.0f);
    EXPECT_FLOAT_EQ(v.Y, -20.0f);
    EXPECT_FLOAT_EQ(v.Z, 5.0f);
    EXPECT_NEAR(app.kinematics.Point_Pilote.X, 30.0, 1e-6);
    ASSERT_EQ(app.axis_panel.Axes.size(), 3u);
    EXPECT_NEAR(app.axis_panel.Axes[0].slider.value, 30.0 / 25.4, 1e-6);
    EXPECT_NEAR(app.axis_panel.Axes[1].slider.value, -20.0 / 25.4, 1e-6);
    // The steps lie on the segment.
    for (const Vecteur3D& p : path_points()) {
        EXPECT_NEAR(p.Y, -20.0 / 30.0 * p.X, 1e-6);
        EXPECT_NEAR(p.Z, 5.0 / 30.0 * p.X, 1e-6);
    }
}

TEST_F(MoveTest, TargetBeyondTheLimitIsRefusedWithThreeLines) {
    move_to(10, 10, 10);
    clear();
    const float temps = app.program_state.report.Temps_Deplacement;

    // X 1 mm beyond its maximum, and Y too: only the first axis is reported.
    Position_Programme p{101, 150, 0};
    EXPECT_EQ(linear(p), kMoveLimit);
    EXPECT_EQ(app.program_state.position, (Position_Programme{10, 10, 10}));
    EXPECT_EQ(p, (Position_Programme{101, 150, 0}));
    const Vecteur3D v = axis_values();
    EXPECT_FLOAT_EQ(v.X, 10.0f);
    EXPECT_FLOAT_EQ(v.Z, 10.0f);
    const auto& lines = app.message_log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, MyLoadResString(app, 1610) + " 1" + MyLoadResString(app, 1611));
    EXPECT_EQ(lines[0].type, LogKind::Error);
    EXPECT_EQ(lines[1].text, MyLoadResString(app, 1612) + " X" + MyLoadResString(app, 1613) + " -100" +
                                 MyLoadResString(app, 1614) + " 100");
    EXPECT_EQ(lines[1].type, LogKind::Normal);
    EXPECT_EQ(lines[2].text, MyLoadResString(app, 1615) + " " + format_mask(101.0, "# ###.###"));
    EXPECT_EQ(lines[2].type, LogKind::Normal);
    // Nothing moved, no time; the end point is still recorded.
    EXPECT_EQ(app.program_state.report.Temps_Deplacement, temps);
    ASSERT_EQ(app.program_state.Parcours_Outil.size(), 1u);
    EXPECT_NEAR(app.program_state.Parcours_Outil[0].Point.X, 10.0, 1e-6);

    // Without the test the move is made.
    clear();
    p = {101, 0, 0};
    EXPECT_EQ(linear(p, kTravelFree), kMoveDone);
    EXPECT_FLOAT_EQ(axis_values().X, 101.0f);
    EXPECT_TRUE(app.message_log.lines().empty());
}

TEST_F(MoveTest, ClampedMoveEndsOnTheLimit) {
    struct CaseRow {
        const char* name;
        Position_Programme target, expected;
    };
    const CaseRow cas[] = {
        {"above the maximum", {101, 5, 0}, {100, 5, 0}},
        {"below the minimum", {0, -101.5, 3}, {0, -100, 3}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        move_to(0, 0, 0);
        Position_Programme p = c.target;
        EXPECT_EQ(linear(p, kTravelClamped), kMoveLimit);
        EXPECT_EQ(p, c.expected);  // the programmed coordinate reduced by what lay beyond
        EXPECT_EQ(app.program_state.position, c.expected);
        const Vecteur3D v = axis_values();
        EXPECT_FLOAT_EQ(v.X, static_cast<float>(c.expected.X));
        EXPECT_FLOAT_EQ(v.Y, static_cast<float>(c.expected.Y));
    }
    // Within the limits the clamping mode is a plain move.
    Position_Programme p{50, 50, 50};
    EXPECT_EQ(linear(p, kTravelClamped), kMoveDone);
}

TEST_F(MoveTest, CollisionStopsTheLinearMoveAtTheCollidingStep) {
    workpiece_and_spindle(0.35);
    move_to(0, 0, 10);
    clear();

    // Steps of 1 mm down to -5: Z = 0 is the first step into the slab.
    Position_Programme p{0, 0, -5};
    EXPECT_EQ(linear(p, kTravelChecked, true), kMoveCollision);
    EXPECT_NEAR(app.program_state.position.Z, 0.0, 1e-9);
    EXPECT_NEAR(p.Z, 0.0, 1e-9);
    EXPECT_NEAR(axis_values().Z, 0.0, 1e-6);
    EXPECT_EQ(app.program_state.Voyant, kLampFailure);
    ASSERT_FALSE(app.message_log.lines().empty());
    // The line names the two solids that met (the workpiece without a file name).
    EXPECT_EQ(app.message_log.lines().back().text, MyLoadResString(app, 1616) + " : Elément 4 (Broche) / Pièce");
    EXPECT_EQ(app.message_log.lines().back().type, LogKind::Error);
    EXPECT_EQ(app.collision.Paire_Collision.found, 1);
    // Ten steps made, plus the end point.
    EXPECT_EQ(app.program_state.Parcours_Outil.size(), 11u);

    // The next move clears the collision; without the test the move goes through the slab.
    move_to(0, 0, 10);
    EXPECT_EQ(app.collision.Paire_Collision.found, 0);
    p = {0, 0, -5};
    EXPECT_EQ(linear(p, kTravelChecked, false), kMoveDone);
    EXPECT_NEAR(app.program_state.position.Z, -5.0, 1e-12);
}

// A collision test that cannot be made (here the window fails as the collided solids turn red) is
// never taken for a clear step: the failure reaches the caller, which stops the run on it.
class FailingRedrawUi : public testing::RecordingUi {
public:
    explicit FailingRedrawUi(const AppState& app) : app_(app) {}
    void redraw() override {
        if (app_.collision.Paire_Collision.found) throw std::bad_alloc();
    }

private:
    const AppState& app_;
};

TEST_F(MoveTest, ACollisionTestThatFailsIsNeverAClearStep) {
    workpiece_and_spindle(0.35);
    move_to(0, 0, 10);
    FailingRedrawUi echoue(app);
    app.set_ui(echoue);
    Position_Programme p{0, 0, -5};
    EXPECT_THROW(linear(p, kTravelChecked, true), std::bad_alloc);
    app.set_ui(ui);
}

TEST_F(MoveTest, RtcpLeavesTheDrivenPointAsThePosition) {
    app.kinematics.RTCP = true;
    set_program_frame(app.program_state.Origine_Programme, {10, 0, 0}, 90.0);
    Position_Programme p{5, 0, 0};
    EXPECT_EQ(linear(p), kMoveDone);
    const Vecteur3D machine = program_to_machine(app.program_state.Origine_Programme, {5, 0, 0});
    EXPECT_NEAR(distance(app.kinematics.Point_Pilote, machine), 0.0, 1e-6);
    EXPECT_NEAR(p.X, 5.0, 1e-6);
    EXPECT_NEAR(p.Y, 0.0, 1e-6);
    EXPECT_EQ(app.program_state.position, p);
}

// ---- movement time ------------------------------------------------------------------------------

TEST_F(MoveTest, MovementTimeFollowsTheFeed) {
    float& temps = app.program_state.report.Temps_Deplacement;
    // 30 mm at 600 mm/min: 3 s.
    app.block_reader.block.F = "600";
    move_to(30, 0, 0);
    EXPECT_NEAR(temps, 3.0, 1e-5);
    // Inches: F10 is 254 mm/min; 25.4 mm take 6 s.
    temps = 0;
    app.block_reader.Facteur_Unite = 25.4;
    app.block_reader.block.F = "10";
    move_to(30, 25.4, 0);
    EXPECT_NEAR(temps, 6.0, 1e-5);
    // A rapid, and a feed move without feed, go at the rapid rate.
    app.block_reader.Facteur_Unite = 1.0;
    for (const auto& [code, f] : {std::pair{0, "600"}, std::pair{1, "0"}, std::pair{1, ""}, std::pair{1, "abc"}}) {
        SCOPED_TRACE(std::to_string(code) + " F" + f);
        move_to(0, 0, 0);
        temps = 0;
        app.block_reader.modal.motion_code = static_cast<std::int16_t>(code);
        app.block_reader.block.F = f;
        move_to(0, 50, 0);
        EXPECT_NEAR(temps, 50.0 / kRapidFeed * 60.0, 1e-6);
    }
    // A move refused at the limits takes no time.
    temps = 0;
    app.block_reader.modal.motion_code = 1;
    app.block_reader.block.F = "600";
    move_to(0, 150, 0);
    EXPECT_EQ(temps, 0.0f);
    // A quarter circle of radius 10 at 600 mm/min: 5π mm in π/2 s.
    app.block_reader.modal.motion_code = 3;
    app.block_reader.block.F = "600";
    move_to(10, 0, 0);
    temps = 0;
    EXPECT_EQ(arc(3, {0, 10, 0}, {-10, 0, 0}), kMoveDone);
    EXPECT_NEAR(temps, PI() / 2.0, 1e-5);
}

// ---- arcs ---------------------------------------------------------------------------------------

// Radius 10, tolerance 0.05: 2·acos(0.995) = 11.46° gives 11° steps; radius 10000 gives 0.1°. Start
// and target the same: a full circle, clockwise for G2.
TEST_F(MoveTest, ArcStepFollowsToleranceAndRadius) {
    struct CaseRow {
        const char* name;
        double radius;
        double step_deg;
        std::size_t points;  // steps of the full circle, the target included
    };
    const CaseRow cas[] = {
        {"radius 10", 10.0, 11.0, 32},         // 11° .. 341°, then 360°
        {"radius 10000", 10000.0, 0.1, 3600},  // 0.1° .. 359.9°, then 360°
    };
    app.machine.Elements[1].Mini_axe = -30000;
    app.machine.Elements[1].Maxi_axe = 30000;
    app.machine.Elements[2].Mini_axe = -30000;
    app.machine.Elements[2].Maxi_axe = 30000;
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        move_to(c.radius, 0, 0);
        clear();
        const Position_Programme depart = app.program_state.position;
        EXPECT_EQ(arc(2, depart, {-c.radius, 0, 0}), kMoveDone);
        const std::vector<Vecteur3D> points = path_points();
        ASSERT_EQ(points.size(), c.points);
        // The first step, clockwise by the step angle.
        const double a = std::atan2(points[0].Y, points[0].X) * degrees_per_radian();
        EXPECT_NEAR(a, -c.step_deg, 1e-9);
        for (const Vecteur3D& p : points) EXPECT_NEAR(radius_of(p, {}), c.radius, 1e-9 * c.radius);
        EXPECT_NEAR(points.back().X, c.radius, 1e-9);
        EXPECT_NEAR(points.back().Y, 0.0, 1e-9);
        EXPECT_EQ(app.program_state.position, depart);
    }
}

// A run without redraws (the command line, the benchmarks) records the arc as a windowed one does,
// and nothing when the path display is off.
TEST_F(MoveTest, ArcPointsAreRecordedWithoutRedrawsUnderThePathSwitch) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        move_to(10, 0, 0);
        clear();
        app.program_state.Voir_Parcours = shown;
        const Position_Programme depart = app.program_state.position;
        const ArcGeometry c = Preparer_Cercle(app, 3, {0, 10, 0}, depart, {-10, 0, 0}, 0.0);
        ASSERT_TRUE(c.valid);
        EXPECT_EQ(Execute_Deplacement_Circulaire(app, false, false, {0, 10, 0}, depart, {}, c, 3), kMoveDone);
        const std::vector<Vecteur3D> points = path_points();
        if (!shown) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        ASSERT_GT(points.size(), 5u);
        for (const Vecteur3D& p : points) EXPECT_NEAR(radius_of(p, {}), 10.0, 1e-9);
        EXPECT_NEAR(points.back().Y, 10.0, 1e-9);
    }
    app.program_state.Voir_Parcours = true;
}

TEST_F(MoveTest, ArcsEndOnTheTargetAndStayOnTheCircle) {
    // From (10, 0) to (0, 10) about the origin: G3 takes the quarter, G2 the three quarters.
    struct CaseRow {
        const char* name;
        int code;
        double balayage_deg;
    };
    for (const CaseRow& c : {CaseRow{"G3", 3, 90.0}, CaseRow{"G2", 2, 270.0}}) {
        SCOPED_TRACE(c.name);
        move_to(10, 0, 0);
        clear();
        EXPECT_EQ(arc(c.code, {0, 10, 0}, {-10, 0, 0}), kMoveDone);
        const std::vector<Vecteur3D> points = path_points();
        ASSERT_FALSE(points.empty());
        // Every step on the circle, turning the right way by 11° (the last one by less than two steps).
        double before = 0.0, total = 0.0;
        for (const Vecteur3D& p : points) {
            EXPECT_NEAR(radius_of(p, {}), 10.0, 1e-9);
            double a = std::atan2(p.Y, p.X) * degrees_per_radian();
            double d = (c.code == 3 ? a - before : before - a);
            if (d < 0) d += 360.0;
            EXPECT_GT(d, 0.0);
            EXPECT_LT(d, 22.0);
            total += d;
            before = a;
        }
        EXPECT_NEAR(total, c.balayage_deg, 1e-9);
        EXPECT_NEAR(points.back().X, 0.0, 1e-9);
        EXPECT_NEAR(points.back().Y, 10.0, 1e-9);
        EXPECT_EQ(app.program_state.position, (Position_Programme{0, 10, 0}));
        const Vecteur3D v = axis_values();
        EXPECT_FLOAT_EQ(v.X, 0.0f);
        EXPECT_FLOAT_EQ(v.Y, 10.0f);
    }
}

TEST_F(MoveTest, ArcCentreFromTheRadiusBothSigns) {
    // From (0, 0) to (10, 0): h = 5, the centre √75 from the chord's middle.
    const double k = std::sqrt(75.0);
    struct CaseRow {
        const char* name;
        int code;
        double r;
        double centre_y;
        double normal_z;
        double y_min, y_max;  // over the start and the steps made (11° steps: within 0.05)
    };
    const CaseRow cas[] = {
        {"G3 R10: the short arc, below the chord", 3, 10.0, k, 1.0, k - 10.0, 0.0},
        {"G2 R10: the long arc about the same centre", 2, 10.0, k, -1.0, 0.0, k + 10.0},
        {"G3 R-10: the long arc, the other side", 3, -10.0, -k, 1.0, -k - 10.0, 0.0},
        {"G2 R-10: the short arc, above the chord", 2, -10.0, -k, -1.0, 0.0, 10.0 - k},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        move_to(0, 0, 0);
        clear();
        const ArcGeometry cercle = Preparer_Cercle(app, c.code, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, c.r);
        ASSERT_TRUE(cercle.valid);
        EXPECT_NEAR(cercle.Centre.X, 5.0, 1e-12);
        EXPECT_NEAR(cercle.Centre.Y, c.centre_y, 1e-12);
        EXPECT_NEAR(cercle.radius, 10.0, 1e-12);
        EXPECT_EQ(cercle.normal, (Vecteur3D{0, 0, c.normal_z}));
        EXPECT_EQ(Execute_Deplacement_Circulaire(app, true, false, {10, 0, 0}, {0, 0, 0}, {}, cercle, c.code),
                  kMoveDone);
        double y_min = 0.0, y_max = 0.0;
        for (const Vecteur3D& p : path_points()) {
            y_min = std::min(y_min, p.Y);
            y_max = std::max(y_max, p.Y);
        }
        EXPECT_NEAR(y_min, c.y_min, 0.1);
        EXPECT_NEAR(y_max, c.y_max, 0.1);
    }

    // A half circle programmed by its radius (R = h) has its centre on the chord.
    const ArcGeometry half = Preparer_Cercle(app, 3, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 5.0);
    ASSERT_TRUE(half.valid);
    EXPECT_NEAR(half.Centre.X, 5.0, 1e-12);
    EXPECT_NEAR(half.Centre.Y, 0.0, 1e-12);
    EXPECT_TRUE(ui.boxes.empty());

    // A radius shorter than half the chord: the box, and no circle.
    const ArcGeometry court = Preparer_Cercle(app, 3, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 4.9);
    EXPECT_FALSE(court.valid);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Erreur Distance Point > Rayon");
}

TEST_F(MoveTest, ArcCentreFromIjkAndThePlane) {
    const Position_Programme depart{10, 0, 2}, target{0, 10, 5};
    // Relative (Type_G02G03 2 and 3): start + (I, J, K).
    for (const std::int16_t type : {2, 3}) {
        app.machine_settings.CodeIso.Type_G02G03 = type;
        const ArcGeometry c = Preparer_Cercle(app, 3, target, depart, {-10, 0, 0}, 0.0);
        EXPECT_EQ(c.Centre, (Vecteur3D{0, 0, 2}));
        EXPECT_NEAR(c.radius, 10.0, 1e-12);
    }
    // Absolute (0 and 1): I J K, the coordinate along the plane axis from the target.
    for (const std::int16_t type : {0, 1}) {
        app.machine_settings.CodeIso.Type_G02G03 = type;
        const ArcGeometry c = Preparer_Cercle(app, 2, target, depart, {1, 2, 3}, 0.0);
        EXPECT_EQ(c.Centre, (Vecteur3D{1, 2, 5}));
        EXPECT_EQ(c.normal, (Vecteur3D{0, 0, -1}));
    }
    // The normal by plane code and direction; A B C of the arc record, the mean.
    struct Plan {
        std::int16_t code;
        Vecteur3D g3;
    };
    for (const Plan& p : {Plan{17, {0, 0, 1}}, Plan{-17, {0, 0, -1}}, Plan{18, {0, 1, 0}}, Plan{-18, {0, -1, 0}},
                          Plan{19, {1, 0, 0}}, Plan{-19, {-1, 0, 0}}}) {
        SCOPED_TRACE(p.code);
        app.block_reader.modal.plane = p.code;
        EXPECT_EQ(Preparer_Cercle(app, 3, target, depart, {1, 1, 1}, 0.0).normal, p.g3);
        EXPECT_EQ(Preparer_Cercle(app, 2, target, depart, {1, 1, 1}, 0.0).normal, -1.0 * p.g3);
    }
    const ArcGeometry c = Preparer_Cercle(app, 3, {0, 10, 0, 10, 20, 30}, {10, 0, 0, 0, 0, 90}, {-10, 0, 0}, 0.0);
    EXPECT_EQ(c.Arc.A, 5.0f);
    EXPECT_EQ(c.Arc.B, 10.0f);
    EXPECT_EQ(c.Arc.C, 60.0f);
}

TEST_F(MoveTest, ThreePointArc) {
    // Through (1, 0), (0, 1), (-1, 0): the unit circle, counter-clockwise; the other way round, clockwise.
    ArcGeometry c = prepare_three_point_arc(app, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(c.valid);
    EXPECT_NEAR(length(c.Centre), 0.0, 1e-12);
    EXPECT_NEAR(c.radius, 1.0, 1e-12);
    EXPECT_NEAR(c.normal.Z, 1.0, 1e-12);
    c = prepare_three_point_arc(app, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(c.normal.Z, -1.0, 1e-12);
    // A circle off the axes, in a tilted plane: every point at the same distance from the centre.
    const Vecteur3D a{3, 1, 2}, b{5, 4, -1}, e{-2, 6, 4};
    c = prepare_three_point_arc(app, {e.X, e.Y, e.Z}, {a.X, a.Y, a.Z}, b);
    ASSERT_TRUE(c.valid);
    EXPECT_NEAR(distance(b, c.Centre), c.radius, 1e-9);
    EXPECT_NEAR(distance(e, c.Centre), c.radius, 1e-9);
    EXPECT_NEAR(dot(c.Centre - a, c.normal), 0.0, 1e-9);
    EXPECT_TRUE(ui.boxes.empty());

    // Aligned or identical points: the box, and no circle.
    struct CaseRow {
        const char* name;
        Vecteur3D depart, middle, target;
    };
    for (const CaseRow& d :
         {CaseRow{"aligned", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, CaseRow{"identical", {1, 2, 3}, {1, 2, 3}, {4, 5, 6}},
          CaseRow{"all the same", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}) {
        SCOPED_TRACE(d.name);
        ui.boxes.clear();
        c = prepare_three_point_arc(app, {d.target.X, d.target.Y, d.target.Z}, {d.depart.X, d.depart.Y, d.depart.Z},
                                    d.middle);
        EXPECT_FALSE(c.valid);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine CircleThreePt in Module Circle");
        EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, 2026));
    }

    // The move itself, in the tilted plane: on the circle, through the intermediate point's side.
    move_to(a.X, a.Y, a.Z);
    clear();
    c = prepare_three_point_arc(app, {e.X, e.Y, e.Z}, {a.X, a.Y, a.Z}, b);
    EXPECT_EQ(Execute_Deplacement_Circulaire(app, true, false, {e.X, e.Y, e.Z}, {a.X, a.Y, a.Z}, {}, c, 23), kMoveDone);
    double plus_pres_de_b = 1e9;
    for (const Vecteur3D& p : path_points()) {
        EXPECT_NEAR(distance(p, c.Centre), c.radius, 1e-9);
        plus_pres_de_b = std::min(plus_pres_de_b, distance(p, b));
    }
    EXPECT_LT(plus_pres_de_b, 0.35 * c.radius);  // steps under 36°: within half of that of b
    EXPECT_NEAR(distance(path_points().back(), e), 0.0, 1e-9);
}

TEST_F(MoveTest, ArcStopsAtTheLastStepWithinTheLimits) {
    // A circle of radius 10 about (95, 0) leaves the X travel (100) after 60°.
    move_to(85, 0, 0);
    clear();
    EXPECT_EQ(arc(3, {85, 0, 0}, {10, 0, 0}), kMoveLimit);
    // From (85, 0) counter-clockwise, the step at a° is (95 - 10 cos a, -10 sin a): 121° lies beyond
    // X 100, 110° is the last step made.
    const Position_Programme p = app.program_state.position;
    const double a = 110.0 * radians_per_degree();
    EXPECT_NEAR(p.X, 95.0 - 10.0 * std::cos(a), 1e-9);
    EXPECT_NEAR(p.Y, -10.0 * std::sin(a), 1e-9);
    const auto& lines = app.message_log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, MyLoadResString(app, 1610) + " 1" + MyLoadResString(app, 1611));
    EXPECT_FLOAT_EQ(axis_values().X, static_cast<float>(p.X));

    // With the travel test off (G152), the whole circle.
    app.program_state.Mode_Course = kTravelFree;
    EXPECT_EQ(arc(3, app.program_state.position, {95 - p.X, -p.Y, 0}), kMoveDone);
}

TEST_F(MoveTest, ArcThatCannotBeComputedShowsTheErrorBox) {
    move_to(0.01, 0, 0);
    clear();
    // Radius 0.01 with the tolerance 0.05 (above twice the radius), and a centre on the start.
    struct CaseRow {
        const char* name;
        Vecteur3D ijk;
    };
    for (const CaseRow& c :
         {CaseRow{"tolerance above twice the radius", {-0.01, 0, 0}}, CaseRow{"radius 0", {0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        const Position_Programme before = app.program_state.position;
        EXPECT_EQ(arc(3, {-0.01, 0, 0}, c.ijk), kMoveComputeError);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine Execute_Deplacement_Circulaire in Module Déplacement");
        EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
        EXPECT_EQ(ui.boxes[0].text.rfind(MyLoadResString(app, 2030) + " (", 0), 0u);
        EXPECT_EQ(app.program_state.position, before);
    }
}

TEST_F(MoveTest, CollisionStopsTheArc) {
    workpiece_and_spindle(0.35);
    // A vertical circle in the XZ plane (G18) about (0, 0, 10) dips into the slab at its bottom.
    app.block_reader.modal.plane = 18;
    move_to(10, 0, 10);
    clear();
    EXPECT_EQ(Execute_Deplacement_Circulaire(app, true, true, {10, 0, 10}, {10, 0, 10}, {},
                                             Preparer_Cercle(app, 3, {10, 0, 10}, {10, 0, 10}, {-10, 0, 0}, 0.0), 3),
              kMoveCollision);
    EXPECT_LE(app.program_state.position.Z, 0.35 + 1e-9);
    EXPECT_GT(app.program_state.position.Z, -1.0);
    EXPECT_EQ(app.program_state.Voyant, kLampFailure);
    // The line names the two solids that met (the workpiece without a file name).
    EXPECT_EQ(app.message_log.lines().back().text, MyLoadResString(app, 1616) + " : Elément 4 (Broche) / Pièce");
}

// ---- measuring move -----------------------------------------------------------------------------

TEST_F(MoveTest, MeasuringMoveStopsBeforeTheContact) {
    workpiece_and_spindle(0.35);
    struct CaseRow {
        const char* name;
        bool precis;
        double target_z;
        int result;
        double z;  // where it stops
    };
    const CaseRow cas[] = {
        // Steps of 1 mm from 10: Z = 0 touches, back to 1, then tenths: 0.3 touches, back to 0.4.
        {"precise", true, -5.0, kMoveContact, 0.4},
        {"coarse", false, -5.0, kMoveContact, 1.0},
        // Ten steps of 0.98: only the target touches; tenths of 0.098 from 1.18 stop at 0.396.
        {"contact only at the target", true, 0.2, kMoveContact, 1.18 - 8 * 0.098},
        {"no contact", true, 5.0, kMoveDone, 5.0},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        app.program_state.precise_probing = c.precis;
        move_to(0, 0, 10);
        clear();
        app.program_state.Voyant = kLampFailure;
        Position_Programme target{0, 0, c.target_z};
        Position_Auxiliaire aux;
        std::int16_t step = 1;
        EXPECT_EQ(Cycle_Palpage(app, target, aux, true, step, false), c.result);
        EXPECT_NEAR(app.program_state.position.Z, c.z, 1e-9);
        EXPECT_NEAR(target.Z, c.z, 1e-9);
        EXPECT_NEAR(axis_values().Z, c.z, 1e-6);
        EXPECT_EQ(app.program_state.Voyant, c.result == kMoveDone ? kLampSuccess : kLampNeutral);
        EXPECT_EQ(app.program_state.Parcours_Outil.size(), 1u);  // no exact path: the end point only
    }

    // A target beyond the travel: refused, nothing moved.
    move_to(0, 0, 10);
    clear();
    Position_Programme target{0, 0, -150};
    Position_Auxiliaire aux;
    std::int16_t step = 1;
    EXPECT_EQ(Cycle_Palpage(app, target, aux, true, step, true), kMoveLimit);
    EXPECT_EQ(app.program_state.position.Z, 10.0);
    EXPECT_EQ(app.message_log.lines().size(), 3u);
}

// ---- machine values -----------------------------------------------------------------------------

TEST_F(MoveTest, MoveInMachineValues) {
    set_program_frame(app.program_state.Origine_Programme, {10, 0, 0}, 0.0);
    app.block_reader.modal.machine_coordinates = true;
    Bloc_ISO block;
    block.position.X = 5;
    block.position.Z = -3;
    block.position.Y = 77;  // not in the block: ignored
    block.present.X = block.present.Z = true;
    std::int16_t step = 1;
    EXPECT_EQ(Deplacement_Machine(app, block, true, false, step, true), kMoveDone);
    EXPECT_EQ(step, 5);
    const Vecteur3D v = axis_values();
    EXPECT_FLOAT_EQ(v.X, 5.0f);
    EXPECT_FLOAT_EQ(v.Y, 0.0f);
    EXPECT_FLOAT_EQ(v.Z, -3.0f);
    // The programmed position is the chain end seen from the program origin.
    EXPECT_NEAR(app.program_state.position.X, -5.0, 1e-9);
    EXPECT_NEAR(app.program_state.position.Z, -3.0, 1e-9);
    EXPECT_FALSE(app.kinematics.machine_coordinates);
    EXPECT_FALSE(app.block_reader.modal.machine_coordinates);
    // Five steps on the way, then the end point, in the G52 colour.
    app.machine_settings.line_colours[COULEUR_G52] = 0x0000FF;
    EXPECT_EQ(app.program_state.Parcours_Outil.size(), 6u);
    EXPECT_NEAR(app.program_state.Parcours_Outil[0].Point.X, 1.0, 1e-6);
    EXPECT_EQ(path_colour(app, COULEUR_G52), (CouleurRVB{1, 0, 0}));
}

}  // namespace
}  // namespace kestrel
