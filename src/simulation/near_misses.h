#pragma once
// The clearance check's findings as a run reports them: a near miss per block and pair that came
// closer than the setting (log line, record), and each tested pair's least distance over the run.

#include <cstddef>
#include <string_view>
#include <vector>

#include "simulation/program_state.h"

namespace kestrel {

struct SimulationState;

// The largest clearance setting (mm) the options dialog and the project file take: a larger one is
// a slip of the finger rather than a distance between machine parts.
inline constexpr double kMaxClearanceSetting = 10'000.0;

// When a run starts: a new run forgets the figures of the last (`continued` false); either way the
// run's findings are from then on reported against the setting in force, or against the larger
// setting when a run was stopped and continued with another.
void start_clearance_check(SimulationState& app, bool continued);

// After a block: every pair the block brought closer than the clearance setting becomes a near
// miss (logged and recorded, up to the record limit) and the block's figures start again.
// `indice` is the block's line in the program text. Nothing without a setting above 0.
void record_near_misses(SimulationState& app, std::string_view line, std::size_t indice);

// A tested pair and its least distance over the run, as far as the clearance check measured it.
struct PairClearance {
    CollisionPair pair;
    double least = 0.0;
};

// The pairs the clearance check measured during the run (those that came within its search limit),
// in the collision table's order.
std::vector<PairClearance> run_clearances(const SimulationState& app);

}  // namespace kestrel
