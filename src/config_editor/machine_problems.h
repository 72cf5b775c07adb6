#pragma once
// The configuration editor's problems list: what keeps the machine being edited from loading or
// simulating as its builder means it -- the structure check of check-machine, meshes that are
// missing or give no facet, and collision pairs that touch where the machine stands -- each with
// the section of the machine guide (docs/machines.md) that explains it. Worked out again after
// every edit.

#include <string>
#include <vector>

#include "machine/machine_check.h"

namespace kestrel {

struct SimulationState;

struct MachineProblem {
    Severity severity = Severity::Problem;
    std::string text;
    std::string guide_section;  // a heading of docs/machines.md
};

std::vector<MachineProblem> machine_problems(SimulationState& app);

}  // namespace kestrel
