#include "geometry/rounding.h"

#include <cmath>

#include <fmt/format.h>

namespace kestrel {

float round_decimals(float x, int decimales) {
    const float p = std::pow(10.0f, static_cast<float>(decimales));
    return std::floor(x * p + 0.5f) / p;
}

double round_decimals(double x, int decimales) {
    const double p = std::pow(10.0, decimales);
    return std::floor(x * p + 0.5) / p;
}

double round_half_even(double x) { return std::nearbyint(x); }  // default mode: to nearest, ties to even

std::string duration_text(double secondes) {
    // Whole minutes, then the rounded rest. Rounding t/60 − 0.5 half to even would give
    // "2mn 60s" for 180 s; the floor gives the minutes that were meant.
    double minutes = std::floor(secondes / 60.0);
    double reste = round_half_even(secondes - 60.0 * minutes);
    if (reste >= 60.0) {
        minutes += 1.0;
        reste -= 60.0;
    }
    const auto mn = static_cast<long long>(minutes);
    const auto sec = static_cast<long long>(reste);
    if (mn != 0) return fmt::format("{}mn {}s", mn, sec);
    return fmt::format("{}s", sec);
}

}  // namespace kestrel
