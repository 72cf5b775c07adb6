#pragma once
// The variables of an NC program: the named values the evaluator reads (Table_Noms), the #
// variables #0..#100 and the L variables L0..L1124.

#include <array>

#include "nc/vars.h"

namespace kestrel {

inline constexpr int kNbVariablesDiese = 101;  // #0 .. #100
inline constexpr int kNbVariablesL = 1125;     // L0 .. L1124

struct Variables_NC {
    Vars Table_Noms;
    std::array<double, kNbVariablesDiese> Diese{};
    std::array<double, kNbVariablesL> L{};
};

// Fresh tables: "pi" and L0..L1124 at 0 in Table_Noms, every # and L variable at 0.
void Initialiser_Variables(Variables_NC& v);

// Sets every # and L variable back to 0 (and the Ln names with them), as a run from the start does.
void Remettre_A_Zero_Variables(Variables_NC& v);

}  // namespace kestrel
