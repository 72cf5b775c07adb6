// The collision test runs after every step of every move: once its buffers are laid out, it
// allocates nothing. The global operator new is replaced here to count, which is why this file
// lives in a program of its own.

#include <gtest/gtest.h>

#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

#include "collision/controle_collision.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "support/collision_fixtures.h"

namespace kestrel {
namespace {

using testing::solid_element;
using testing::translation;

TEST(CollisionWithoutAllocation, StepsAfterTheFirstAllocateNothing) {
#if !KESTREL_ALLOCATION_COUNTER
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    AppState app;
    CollisionState engine_state;
    // Three elements (a table, a column, a head), a workpiece and a 3D tool.
    app.machine =
        testing::machine_elements({solid_element(app, testing::cuboid({-100, -100, -20}, {100, 100, 0}), 2, "table"),
                                   solid_element(app, testing::cylinder({0, 0, 0}, 2, 20, 200, 24), 2, "colonne"),
                                   solid_element(app, testing::sphere({0, 0, 0}, 30, 24, 12), 2, "tete")});
    app.machine.Niveau_Decomposition = 2;
    app.machine.Table_Collision.set_cell(0, 1, kPairFacets);
    app.machine.Table_Collision.set_cell(0, 2, kPairHierarchy);
    app.machine.Table_Collision.set_cell(1, 2, kPairFacets);
    app.machine.Table_Collision.set_cell(2, 3, kPairWorkpiece);
    Element_Machine workpiece = solid_element(app, testing::sphere({0, 0, 40}, 40, 48, 24), 2, "piece");
    Preparer_Piece_Collision(engine_state, workpiece, true);
    prepare_3d_tool_element(app, app.mesh_statistics, app.machine, engine_state,
                            testing::cylinder({0, 0, 0}, 2, 5, 60, 16));

    const auto put_in_place = [&](int n) {
        // The head and the tool go down through the workpiece; the column stays clear of it.
        const double z = 200 - 2.0 * n;
        app.machine.Elements[1].Placement = translation({150, 0, -10});
        app.machine.Elements[2].Placement = translation({0, 60, z + 60});
        app.kinematics.tool_placement = testing::placement({1, 0, 0}, n, {0, 0, z});
    };
    // The first test lays the buffers out.
    put_in_place(0);
    Tester_Collisions(app, app.machine, app.kinematics, engine_state);

    testing::g_allocations = 0;
    testing::g_counting_allocations = true;
    ::operator delete(::operator new(16));
    testing::g_counting_allocations = false;
    ASSERT_EQ(testing::g_allocations, 1) << "the counter sees allocations";

    int collisions = 0;
    testing::g_allocations = 0;
    testing::g_counting_allocations = true;
    for (int n = 0; n < 100; ++n) {
        Effacer_Collision(app, engine_state);
        put_in_place(n);
        collisions += Tester_Collisions(app, app.machine, app.kinematics, engine_state);
        (void)Confirmer_Contact(app, app.machine, app.kinematics, engine_state);
    }
    testing::g_counting_allocations = false;
    EXPECT_EQ(testing::g_allocations, 0);
    // Both outcomes were walked.
    EXPECT_GT(collisions, 0);
    EXPECT_LT(collisions, 100);
}

}  // namespace
}  // namespace kestrel
