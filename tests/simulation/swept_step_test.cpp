// The continuous mode on a turning head: an arm 100 mm long hangs below the pivot of a B axis and
// swings towards a plate half a millimetre thick. Steps of 30° land on either side of the plate;
// the swept step meets it where the arm's corner first reaches the plate's face.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/catalogue.h"
#include "collision/controle_collision.h"
#include "collision/swept_test.h"
#include "geometry/angle_constants.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "support/collision_fixtures.h"
#include "support/recording_ui.h"
#include "support/test_machines.h"

namespace kestrel {
namespace {

using testing::cuboid;
using testing::solid_element;

class SweptStepTest : public ::testing::Test {
protected:
    SweptStepTest() : app(ui) {
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.machine = testing::machine_from_rows({{"Table", kAxisFixedAsRead},
                                                  {"X", kAxisLinear, {}, {1, 0, 0}},
                                                  {"Y", kAxisLinear, {}, {0, 1, 0}},
                                                  {"Z", kAxisLinear, {}, {0, 0, 1}},
                                                  {"B", kAxisRotary, {}, {0, 1, 0}},
                                                  {"Bras", kAxisFixedAsRead}},
                                                 0, 5, 4);
        Definition_Machine& m = app.machine;
        // A positive B turns the arm's tip towards -X, where the plate stands across its way.
        m.Elements[0] = solid_element(app, cuboid({-30.5, -10, -100}, {-30, 10, -60}), 2, "Plaque");
        m.Elements[5] = solid_element(app, cuboid({-1, -1, -100}, {1, 1, 0}), 2, "Bras");
        m.Table_Collision.reset_size(m.Element);
        m.Table_Collision.set_cell(5, 0, kPairFacets);
        forget_placements(app.collision);
    }

    Valeurs_Axes at_b(double degrees) const {
        Valeurs_Axes v = current_axis_values(app.machine);
        v[4] = degrees;
        return v;
    }

    bool contact_at(double degrees) {
        Placer_Elements(app.machine, at_b(degrees), app.kinematics);
        return Tester_Collisions(app, app.machine, app.kinematics, app.collision);
    }

    testing::RecordingUi ui;
    AppState app;
};

TEST_F(SweptStepTest, ATurningArmMeetsThePlateItsStepsJumpOver) {
    for (const double b : {0.0, 30.0, 60.0}) EXPECT_FALSE(contact_at(b)) << b;

    // The corner of the arm's tip, (-1, -100) in its own frame, reaches the plate's face X -30 when
    // cos B + 100 sin B = 30.
    double first = 0.0;
    for (int i = 0; i < 60; ++i) first = std::asin((30.0 - std::cos(first)) / 100.0);
    const double first_degrees = first * degrees_per_radian();

    ASSERT_FALSE(contact_at(0.0));
    const SweptStep r = test_swept_step(app, app.machine, app.kinematics, app.collision, at_b(60.0));
    ASSERT_TRUE(r.collision);
    EXPECT_GE(60.0 * r.at, first_degrees - 1e-6);
    // A hundredth of a millimetre at the tip, 100 mm from the pivot, is well below 0.01°.
    EXPECT_LE(60.0 * r.at, first_degrees + 0.01);
    // The machine stays where the contact was found, and the pair is the arm and the plate.
    EXPECT_NEAR(app.machine.Elements[4].Valeur, 60.0 * r.at, 1e-4);
    EXPECT_EQ(app.collision.contact.first.kind, SolidKind::Element);
    EXPECT_EQ(app.collision.contact.first.number, 5);
    EXPECT_EQ(app.collision.contact.second.number, 0);

    // Turning back from past the plate (60°), the arm's other side meets the plate's top corner
    // (-30.5, -60), at about 27.8°, where -30.5 cos B + 60 sin B = 1.
    ASSERT_FALSE(contact_at(60.0));
    const SweptStep back = test_swept_step(app, app.machine, app.kinematics, app.collision, at_b(0.0));
    ASSERT_TRUE(back.collision);
    const double b = 60.0 * (1.0 - back.at) * radians_per_degree();
    EXPECT_NEAR(-30.5 * std::cos(b) + 60.0 * std::sin(b), 1.0, 0.02);
}

// The bound on a point's path: linear changes add up; a turn counts its radians times the lever arm,
// grown by what the turn itself may add; half a radian or more cannot be bounded at once.
TEST_F(SweptStepTest, MotionBoundFromTheAxisChanges) {
    Placer_Elements(app.machine, at_b(0.0), app.kinematics);
    const double reach = rotary_reach(app.machine, app.kinematics);
    // The arm's root box reaches 100 mm below the pivot, the plate's farther.
    EXPECT_GE(reach, 100.0);
    EXPECT_LE(reach, 120.0);

    const Valeurs_Axes zero = at_b(0.0);
    Valeurs_Axes xy = zero;
    xy[1] = 3.0;
    xy[2] = -4.0;
    EXPECT_DOUBLE_EQ(motion_bound(app.machine, zero, xy, reach), 7.0);
    const double turn = 10.0 * radians_per_degree();
    EXPECT_DOUBLE_EQ(motion_bound(app.machine, zero, at_b(10.0), reach), turn * reach / (1.0 - 2.0 * turn));
    // The arc the tip really travels is shorter than the bound.
    EXPECT_GT(motion_bound(app.machine, zero, at_b(10.0), reach), turn * 100.0);
    EXPECT_EQ(motion_bound(app.machine, zero, at_b(30.0), reach), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace kestrel
