// Coherence between steps passes over the pairs that cannot have come into contact since their last
// test, and the continuous mode relies on the same kind of bounds to test a whole step at once.
// Neither may miss a contact: random walks of the axes on the demo machines, with their workpiece
// and a 3D probe, are tested step by step with coherence and from scratch, and every step's
// verdict, pair, touching solid and leaves agree; random moves tested as one swept step meet every
// contact that fine steps along them meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "base/catalogue.h"
#include "collision/controle_collision.h"
#include "collision/piece.h"
#include "collision/swept_test.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "support/recording_ui.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

struct Walk {
    const char* machine;
    const char* workpiece;
    int probe;  // the tool number of a 3D probe to mount, 0 for none
};
void PrintTo(const Walk& w, std::ostream* os) { *os << w.machine; }

void load(AppState& app, const Walk& w) {
    app.catalogue = Charger_Catalogue(kLanguageFrench);
    app.home = KESTREL_SAMPLES_DIR;
    const fs::path folder = fs::path(KESTREL_SAMPLES_DIR) / "Machine_def" / w.machine;
    MachineLoadOptions options;
    options.write_version = false;
    Charger_Machine(app, 0, folder, folder / (std::string(w.machine) + ".dat"), options);
    ASSERT_TRUE(app.machine_loaded);
    ASSERT_TRUE(Load_Piece(app.workpiece_environment(), app.workpiece,
                           fs::path(KESTREL_SAMPLES_DIR) / "Pieces" / w.workpiece,
                           app.program_state.Origine_Programme));
    if (w.probe > 0) {
        // The probe hangs its set length below the spindle nose, as after a tool change.
        ASSERT_TRUE(
            mount_3d_tool_element(app, app.mesh_statistics, app.machine, app.tool_library, app.collision, w.probe));
        app.machine.Outil_Courant = static_cast<std::int16_t>(w.probe);
        app.machine.Longueur_Outil_Courant = app.tool_library.Tsets[static_cast<std::size_t>(w.probe)].SettingLen;
    }
    app.collision.Test_Collision_Actif = true;
}

class StepCoherence : public ::testing::TestWithParam<Walk> {};

TEST_P(StepCoherence, EveryStepGetsTheVerdictOfATestFromScratch) {
    testing::RecordingUi ui_on, ui_off;
    AppState on{ui_on}, off{ui_off};
    load(on, GetParam());
    load(off, GetParam());
    off.collision.coherence = false;

    Definition_Machine& m = on.machine;
    const int n = axis_count(m);
    Valeurs_Axes values = current_axis_values(m);
    Valeurs_Axes targets = values;
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double steps[] = {0.01, 0.2, 1.0, 5.0, 40.0};

    int contacts = 0;
    double length = 1.0;
    for (int step = 0; step < 40000; ++step) {
        // Each axis heads for a target anywhere in its travel, by steps of a length drawn now and then.
        if (step % 50 == 0) length = steps[random() % std::size(steps)];
        for (int a = 1; a <= n; ++a) {
            const Element_Machine& e = m.Elements[static_cast<std::size_t>(a)];
            double& v = values[a];
            double& t = targets[a];
            const double low = std::max<double>(e.Mini_axe, -720.0), high = std::min<double>(e.Maxi_axe, 720.0);
            if (std::abs(t - v) < 1e-9 || unit(random) < 0.002) {
                // X and Y mostly stay above the workpiece (axis value 0 is over the table's centre on
                // the demo machines) and the head mostly near upright, so that Z meets the workpiece.
                const bool z = axis_letter(e) == 'Z';
                const double around = e.Type_axe == kAxisLinear ? 150.0 : 20.0;
                t = !z && unit(random) < 0.7 ? std::clamp(around * (2.0 * unit(random) - 1.0), low, high)
                                             : low + unit(random) * (high - low);
            }
            v += std::clamp(t - v, -length, length);
        }
        Placer_Elements(on.machine, values, on.kinematics);
        Placer_Elements(off.machine, values, off.kinematics);
        Effacer_Collision(on, on.collision);
        Effacer_Collision(off, off.collision);
        const bool a = Tester_Collisions(on, on.machine, on.kinematics, on.collision);
        const bool b = Tester_Collisions(off, off.machine, off.kinematics, off.collision);
        ASSERT_EQ(a, b) << "step " << step;
        ASSERT_EQ(on.collision.contact, off.collision.contact) << "step " << step;
        if (!a) continue;
        ++contacts;
        ASSERT_EQ(on.collision.Element_Touche, off.collision.Element_Touche) << "step " << step;
        ASSERT_EQ(on.collision.Outil_Touche, off.collision.Outil_Touche) << "step " << step;
        ASSERT_EQ(on.collision.Boite_Piece_Touchee, off.collision.Boite_Piece_Touchee) << "step " << step;
        ASSERT_EQ(on.collision.Boite_Element_Touchee, off.collision.Boite_Element_Touchee) << "step " << step;
    }
    // The walk met solids, and coherence did pass tests over.
    EXPECT_GT(contacts, 0);
    EXPECT_GT(on.collision.pairs_passed_over, 0u);
    EXPECT_EQ(off.collision.pairs_passed_over, 0u);
    std::printf("%s: %d contacts, %llu pair tests made, %llu passed over\n", GetParam().machine, contacts,
                static_cast<unsigned long long>(on.collision.pairs_tested),
                static_cast<unsigned long long>(on.collision.pairs_passed_over));
}

// The continuous mode misses no contact between two placements. Random straight moves of the axes,
// each tested as one swept step and as fine steps of a tenth (mm or degree): wherever a fine step
// meets a solid, the swept step has met one no later along the move (to within its resolution).
class SweptSteps : public ::testing::TestWithParam<Walk> {};

TEST_P(SweptSteps, MeetEveryContactTheFineStepsMeet) {
    testing::RecordingUi ui_swept, ui_fine;
    AppState swept{ui_swept}, fine{ui_fine};
    load(swept, GetParam());
    load(fine, GetParam());
    swept.collision.continuous = true;

    Definition_Machine& m = fine.machine;
    const int n = axis_count(m);
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double lengths[] = {2.0, 30.0, 300.0};
    int met = 0, clear_moves = 0;
    for (int move = 0; move < 300; ++move) {
        // A start above the workpiece, mostly, and a target some way off.
        Valeurs_Axes from = current_axis_values(m), to = from;
        const double length = lengths[random() % std::size(lengths)];
        for (int a = 1; a <= n; ++a) {
            const Element_Machine& e = m.Elements[static_cast<std::size_t>(a)];
            const double low = std::max<double>(e.Mini_axe, -720.0), high = std::min<double>(e.Maxi_axe, 720.0);
            const double around = e.Type_axe == kAxisLinear ? 150.0 : 20.0;
            from[a] = axis_letter(e) == 'Z' ? low + unit(random) * (high - low)
                                            : std::clamp(around * (2.0 * unit(random) - 1.0), low, high);
            // Z anywhere in its travel, so that many moves reach down to the workpiece.
            to[a] = axis_letter(e) == 'Z' ? low + unit(random) * (high - low)
                                          : std::clamp(from[a] + length * (2.0 * unit(random) - 1.0), low, high);
        }
        Placer_Elements(fine.machine, from, fine.kinematics);
        Effacer_Collision(fine, fine.collision);
        if (Tester_Collisions(fine, fine.machine, fine.kinematics, fine.collision)) continue;

        double span = 0.0;
        for (int a = 1; a <= n; ++a) span = std::max(span, std::abs(to[a] - from[a]));
        const int steps = std::max(1, static_cast<int>(std::ceil(span / 0.1)));
        double first = 2.0;
        for (int k = 1; k <= steps && first > 1.0; ++k) {
            const double t = static_cast<double>(k) / steps;
            Valeurs_Axes v = from;
            for (int a = 1; a <= n; ++a) v[a] = from[a] + t * (to[a] - from[a]);
            Placer_Elements(fine.machine, v, fine.kinematics);
            if (Tester_Collisions(fine, fine.machine, fine.kinematics, fine.collision)) first = t;
        }

        Placer_Elements(swept.machine, from, swept.kinematics);
        Effacer_Collision(swept, swept.collision);
        const SweptStep r = test_swept_step(swept, swept.machine, swept.kinematics, swept.collision, to);
        if (first <= 1.0) {
            ++met;
            ASSERT_TRUE(r.collision) << "move " << move << ": the fine steps meet a solid at " << first;
            // The swept step's contact is the first to within its resolution.
            ASSERT_LE(r.at, first + kSweepResolution / span + 1e-12) << "move " << move;
        } else if (!r.collision) {
            ++clear_moves;
        }
    }
    EXPECT_GT(met, 0);
    EXPECT_GT(clear_moves, 0);
    std::printf("%s: %d moves meet a solid, %d clear; %llu placements tested between the ends\n", GetParam().machine,
                met, clear_moves, static_cast<unsigned long long>(swept.collision.sweep_tests));
}

// Portique_5X's head seldom reaches its table: its turns are tested on a fixture of their own
// (swept_step_test.cpp).
INSTANTIATE_TEST_SUITE_P(Demo, SweptSteps,
                         ::testing::Values(Walk{"Centre_3X", "Bloc_Poche_120x100x40.stl", 10},
                                           Walk{"Montant_Mandrin", "Piece_Tournee_D80.stl", 0}),
                         [](const auto& info) { return std::string(info.param.machine); });

INSTANTIATE_TEST_SUITE_P(Demo, StepCoherence,
                         ::testing::Values(Walk{"Centre_3X", "Bloc_Poche_120x100x40.stl", 10},
                                           Walk{"Portique_5X", "Bloc_100x80x40.stl", 10},
                                           Walk{"Montant_Mandrin", "Piece_Tournee_D80.stl", 0}),
                         [](const auto& info) { return std::string(info.param.machine); });

}  // namespace
}  // namespace kestrel
