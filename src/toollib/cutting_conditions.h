#pragma once
// Spindle speed and feeds derived from a set of cutting data and its cutter.

#include <cstdint>

#include "toollib/bibliotheque_outils.h"

namespace kestrel {

// Speed = 1000·Vc / (π·Diameter) rpm, Feed1 = Fz·Speed·EdgeNr mm/min, Feed2..4 = Feed1 times
// Pc_F2..4, each taken to the nearest integer with halves going to the even neighbour. A cutter
// without a usable diameter (0, or a result that is not a finite number) gives Speed 0 and thus
// zero feeds; results past the 32-bit range stop at its ends.
void Calculer_Conditions_Coupe(const Cutter& c, Param& p);

// Applies Calculer_Conditions_Coupe to every Param of every assembly (with the assembly's cutter,
// or a cutter without diameter when the assembly has none) and of every cutter.
void compute_library_cutting_conditions(Bibliotheque_Outils& lib);

// The nearest 32-bit integer, halves to even; NaN gives 0, values past the range its ends.
std::int32_t nearest_int32(double v);

}  // namespace kestrel
