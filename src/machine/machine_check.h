#pragma once
// Checking a machine's structure for the mistakes the machine modelling guide (docs/machines.md)
// warns about: a driven or fixed element outside the chain, side chains that loop, axes the NC
// words cannot reach, a fixed element that is not on the plain chain to the spindle, a rotary
// axis between the fixed element and a linear axis, elements nothing places, and a few smaller
// slips. The chain is taken from the kinematics itself (Placer_Elements), so the check sees the
// machine the way the simulation does.

#include <string>
#include <string_view>
#include <vector>

#include "machine/definition_machine.h"

namespace kestrel {

struct Context;

enum class Severity { Problem, Warning };

struct Finding {
    Severity severity = Severity::Problem;
    std::string text;
    int message = 0;  // the catalogue number of the text (0 for findings made elsewhere)
};

// The heading of the section of docs/machines.md that explains the finding of catalogue number
// `message`.
std::string_view guide_section(int message);

// How the kinematic walk builds the chain: for each element, whether it is placed, the element
// it is placed on (-1: the machine frame) and, for each pair, whether moving the first moves the
// second (the first is the second or carries it, directly or not).
struct MachineChain {
    std::vector<bool> placed;
    std::vector<int> carrier;
    std::vector<std::vector<bool>> carries;  // porte[r][j]: r is j or carries it
};

// Derived from Placer_Elements on a copy of the machine without meshes: an element is placed
// when the walk gives it a placement; r carries j when shifting r's origin moves j.
MachineChain analyse_chain(const Definition_Machine& machine);

// The mistakes found, problems first then warnings, each in the language of the catalogue in force
// like the other log lines.
std::vector<Finding> check_machine(const Context& ctx, const Definition_Machine& machine);

}  // namespace kestrel
