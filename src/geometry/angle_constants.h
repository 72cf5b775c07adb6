#pragma once
// Angle constants, computed from the arc-tangent of 1 rather than typed, so that every angle
// conversion in the program agrees to the last bit.

#include <cmath>

namespace kestrel {

inline double PI() {
    static const double pi = 4.0 * std::atan(1.0);
    return pi;
}
inline double degrees_per_radian() {
    static const double v = 180.0 / PI();
    return v;
}
inline double radians_per_degree() {
    static const double v = PI() / 180.0;
    return v;
}

}  // namespace kestrel
