#pragma once
// The variables of an NC program: the named values the evaluator reads (Table_Noms), the #
// variables #0..#100 and the L variables L0..L1124.

#include <array>

#include "nc/vars.h"

namespace kestrel {

inline constexpr int kHashVariableCount = 101;  // #0 .. #100
inline constexpr int kLVariableCount = 1125;    // L0 .. L1124

struct NcVariables {
    Vars Table_Noms;
    std::array<double, kHashVariableCount> hash{};
    std::array<double, kLVariableCount> L{};
};

// Fresh tables: "pi" and L0..L1124 at 0 in Table_Noms, every # and L variable at 0.
void init_variables(NcVariables& v);

// Sets every # and L variable back to 0 (and the Ln names with them), as a run from the start does.
void reset_variables(NcVariables& v);

// Ln receives the value and the evaluator name "Ln" follows it (added when missing). A number
// outside L0..L1124 changes nothing and gives false.
bool assign_l(NcVariables& v, int n, double value);
// #n receives the value. A number outside #0..#100 changes nothing and gives false.
bool assign_hash(NcVariables& v, int n, double value);

// The 32-bit value of a 64-bit one, as the L variables of the constants file and the G79 sequence
// evaluator keep them. Magnitudes beyond the 32-bit range become infinities and NaN stays NaN, so
// the conversion is defined for every input.
float to_single(double value);

}  // namespace kestrel
