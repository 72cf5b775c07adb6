#pragma once
// A session for the clearance check's reports: the 3-axis gantry written in code (X, Y, Z carry a
// spindle over a fixed table) with a stop block on the table beside a workpiece at the origin, and
// a short pass of program lines through the driver that brings the spindle 1.5 mm over the block
// twice, with the clearance check at 2 mm.
//
//   element 0 "Butee"   the stop block, X 40..50, Y -5..5, up to Z 5
//   element 4 "Broche"  the spindle, 2 × 2 × 10 mm above the driven point
//   workpiece "Bloc.stl" a 40 × 40 slab whose top is Z 0
//
// The collision table tests the spindle against the block and against the workpiece.

#include <cstddef>
#include <string>

#include "collision/controle_collision.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/driver.h"
#include "simulation/near_misses.h"
#include "support/collision_fixtures.h"
#include "support/test_machines.h"

namespace kestrel::testing {

// The machine, the workpiece's collision copy and the collision test on; the step 1 mm.
inline void spindle_over_stop_block(AppState& app) {
    app.machine = gantry_3_axes(100.0f);
    Definition_Machine& m = app.machine;
    m.Elements[0] = solid_element(app, cuboid({40, -5, -20}, {50, 5, 5}), 2, "Butee");
    Element_Machine broche = solid_element(app, cuboid({-1, -1, 0}, {1, 1, 10}), 2, "Broche");
    broche.Vecteur = {0, 0, 1};
    m.Elements[4] = broche;
    m.Table_Collision.reset_size(m.Element);
    m.Table_Collision.set_cell(4, 0, kPairFacets);
    m.Table_Collision.set_cell(4, m.Element + 1, kPairWorkpiece);
    const Element_Machine workpiece = solid_element(app, cuboid({-20, -20, -10}, {20, 20, 0}), 2, "piece");
    app.workpiece.Fichier = "Bloc.stl";
    Preparer_Piece_Collision(app.collision, workpiece, true);
    forget_placements(app.collision);
    Placer_Elements(m, app.kinematics);
    app.program_state.simulation_step = 1.0;
    app.collision.Test_Collision_Actif = true;
}

// The lines of the pass, program line k + 1 each: down to 1.5 mm over the block, across it to
// the workpiece (still 1.5 mm over it as it leaves), then up.
inline constexpr const char* kClearancePass[] = {"G1 Z6.5 F1000", "G1 X0", "G1 Z9"};

// Runs the pass as the run loop does, each block's near misses recorded after it: from above the
// block (reached without the collision test), with the clearance check at `setting` mm.
inline void run_clearance_pass(AppState& app, double setting = 2.0) {
    app.collision.Test_Collision_Actif = false;
    Executer_Ligne(app, "G0 X45 Y0 Z20", 0, false);
    app.collision.Test_Collision_Actif = true;
    app.collision.clearance_setting = setting;
    start_clearance_check(app, false);
    for (std::size_t k = 0; k < std::size(kClearancePass); ++k) {
        Executer_Ligne(app, kClearancePass[k], 0, false);
        record_near_misses(app, kClearancePass[k], k);
    }
}

}  // namespace kestrel::testing
