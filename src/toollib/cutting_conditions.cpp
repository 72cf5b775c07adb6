/*
 * Derives a parameter set's spindle speed and four feeds from its cutter's diameter and edge
 * count. This runs over every parameter set of every tool assembly, then of every standalone
 * cutter.
 */
#include "toollib/cutting_conditions.h"

#include <cmath>
#include <limits>

#include "geometry/angle_constants.h"
#include "geometry/rounding.h"

namespace kestrel {

// Rounds half to even and saturates at the int32 limits. NaN gives 0.
std::int32_t nearest_int32(double v) {
    if (std::isnan(v)) return 0;
    const double r = round_half_even(v);
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

void Calculer_Conditions_Coupe(const Cutter& c, Param& p) {
    // A zero diameter would divide by zero: the speed cannot be derived and stays 0, and so do
    // the feeds that follow from it, instead of an infinity spreading through the library.
    const double tours = 1000.0 * p.Vc / (static_cast<double>(c.Diameter) * PI());
    p.Speed = std::isfinite(tours) ? nearest_int32(tours) : 0;
    // For example, Vc 100 and Diameter 10 give 1000·100/(10π) ≈ 3183.1, so Speed is 3183. With Fz
    // 0.05 and EdgeNr 4, Feed1 is 636.6 → 637. Pc_F2 0.5 then gives 318.5, which rounds to even as
    // 318.
    p.Feed1 = nearest_int32(p.Fz * p.Speed * c.EdgeNr);
    p.Feed2 = nearest_int32(p.Feed1 * p.Pc_F2);
    p.Feed3 = nearest_int32(p.Feed1 * p.Pc_F3);
    p.Feed4 = nearest_int32(p.Feed1 * p.Pc_F4);
}

void compute_library_cutting_conditions(Bibliotheque_Outils& lib) {
    const Cutter sans_fraise;
    for (std::size_t t = 1; t < lib.Tools.size(); ++t) {
        Tool& a = lib.Tools[t];
        // A tool whose cutter index is 0 or out of range is computed against an empty cutter. Its
        // zero diameter makes the speed non-finite, so speed and feeds all come out 0.
        const bool fraise_valide = a.Cutter > 0 && a.Cutter < static_cast<int>(lib.Cutters.size());
        const Cutter& c = fraise_valide ? lib.Cutters[a.Cutter] : sans_fraise;
        for (std::size_t k = 1; k < a.Params.size(); ++k) Calculer_Conditions_Coupe(c, a.Params[k]);
    }
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i) {
        Cutter& c = lib.Cutters[i];
        for (std::size_t k = 1; k < c.Params.size(); ++k) Calculer_Conditions_Coupe(c, c.Params[k]);
    }
}

}  // namespace kestrel
