// The kinematic chain runs at every interpolation step of every move: one Placer_Elements and
// one Calculer_Axes per step. Measured on a fork-head 5-axis machine of eight elements (X, Y, Z
// on the tool side, C and A in the head, the spindle and a probe arm hung on the head).

#include <benchmark/benchmark.h>

#include "machine/kinematics.h"
#include "support/test_machines.h"

namespace {

using namespace kestrel;

Definition_Machine fork_head() {
    Definition_Machine m = testing::machine_from_rows({{"Table", kAxisFixedAsRead, {0, 0, 0}, {0, 0, 1}},
                                                       {"X", kAxisLinear, {0, 0, 0}, {1, 0, 0}},
                                                       {"Y", kAxisLinear, {0, 0, 0}, {0, 1, 0}},
                                                       {"Z", kAxisLinear, {0, 0, 700}, {0, 0, 1}},
                                                       {"C", kAxisRotary, {0, 0, -50}, {0, 0, 1}, -1000, 1000, 7},
                                                       {"A", kAxisRotary, {0, 20, -150}, {1, 0, 0}},
                                                       {"Broche", kAxisFixedAsRead, {0, -20, -180}, {0, 0, 1}},
                                                       {"Bras palpeur", kAxisLinked, {120, 0, -60}, {0, 0, 1}}},
                                                      0, 6, 5);
    m.Outil_Courant = 1;
    m.Longueur_Outil_Courant = 80.0f;
    return m;
}

void BM_PlaceElements(benchmark::State& state) {
    Definition_Machine m = fork_head();
    KinematicsState engine_state;
    int n = 0;
    for (auto _ : state) {
        // A new position each step, as a move gives.
        m.Elements[1].Valeur = static_cast<float>(n % 100);
        m.Elements[4].Valeur = static_cast<float>(n % 360);
        m.Elements[5].Valeur = static_cast<float>(n % 90);
        ++n;
        Placer_Elements(m, engine_state);
        benchmark::DoNotOptimize(engine_state.Point_Pilote);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaceElements);

void BM_ComputeAxesRtcp(benchmark::State& state) {
    Definition_Machine m = fork_head();
    KinematicsState engine_state;
    engine_state.RTCP = true;
    Repere_Programme repere;
    set_program_frame(repere, {12.5, -7.0, 30.0}, 17.0);
    int n = 0;
    for (auto _ : state) {
        const Position_Programme target{
            n % 100 * 1.5, -20.0, 10.0, static_cast<float>(n % 90), 0.0f, static_cast<float>(n % 360)};
        ++n;
        benchmark::DoNotOptimize(Calculer_Axes(m, engine_state, repere, target, {}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeAxesRtcp);

// One interpolation step as motion makes it: solve the target, then place the machine there.
void BM_InterpolationStep(benchmark::State& state) {
    Definition_Machine m = fork_head();
    KinematicsState engine_state;
    engine_state.RTCP = true;
    Repere_Programme repere;
    int n = 0;
    for (auto _ : state) {
        const Position_Programme target{
            n % 100 * 1.5, -20.0, 10.0, static_cast<float>(n % 90), 0.0f, static_cast<float>(n % 360)};
        ++n;
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, repere, target, {});
        Placer_Elements(m, v, engine_state);
        benchmark::DoNotOptimize(engine_state.Point_Pilote);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpolationStep);

}  // namespace
