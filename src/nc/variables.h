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

// Ln receives the value and the evaluator name "Ln" follows it (added when missing). A number
// outside L0..L1124 changes nothing and gives false.
bool Affecter_L(Variables_NC& v, int n, double valeur);
// #n receives the value. A number outside #0..#100 changes nothing and gives false.
bool Affecter_Diese(Variables_NC& v, int n, double valeur);

// The 32-bit value of a 64-bit one, as the L variables of the constants file and the G79 sequence
// evaluator keep them. Magnitudes beyond the 32-bit range become infinities and NaN stays NaN, so
// the conversion is defined for every input.
float valeur_simple(double valeur);

}  // namespace kestrel
