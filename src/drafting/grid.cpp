/*
 * Computes the range of grid indices k for one axis whose nodes origin + k × step fall in [lo,
 * hi], or none for tiny, invalid or overlong spans.
 */
#include "drafting/grid.h"

#include <cmath>

namespace kestrel::drafting {

std::optional<GridSpan> grid_span(double origin, double step, double lo, double hi, double pixels_per_unit) {
    if (!(step > 0) || !(step * pixels_per_unit >= 2.0) || !(hi >= lo)) return std::nullopt;
    // ceil and floor keep only nodes inside the bounds: origin 0, step 10, lo 5, hi 32 gives first
    // 1 and last 3.
    const double first = std::ceil((lo - origin) / step), last = std::floor((hi - origin) / step);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first + 1 > kMaxGridNodes) return std::nullopt;
    return GridSpan{static_cast<long long>(first), static_cast<long long>(last)};
}

}  // namespace kestrel::drafting
