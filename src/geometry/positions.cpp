#include "geometry/positions.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

CouleurRVB unpack_colour(std::int64_t n) {
    // int() of the divisions is the floor, as in the packed-colour arithmetic of the files.
    const double b = std::floor(static_cast<double>(n) / 65536.0);
    const double g = std::floor((static_cast<double>(n) - 65536.0 * b) / 256.0);
    const double r = static_cast<double>(n) - 65536.0 * b - 256.0 * g;
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0)};
}

std::int64_t pack_colour(const CouleurRVB& c) {
    auto channel = [](float f) { return static_cast<std::int64_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return channel(c.R) + 256 * channel(c.G) + 65536 * channel(c.B);
}

}  // namespace kestrel
