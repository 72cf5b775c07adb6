/*
 * Converts placement matrices into the single-precision snapshots the collision test uses, and
 * bounds how far a solid's root box can move between two snapshots. The margin is a rounding
 * allowance taken off a kept clearance bound.
 */
#include "collision/step_coherence.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

PlacementSnapshot placement_snapshot(const Matrice4x4& placement) {
    PlacementSnapshot s;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.rotation(i, j) = static_cast<float>(placement.m[static_cast<std::size_t>(4 * i + j)]);
    s.translation = {placement.m[12], placement.m[13], placement.m[14]};
    // Dot product of rows a and b of the rounded rotation, summed in double.
    const auto column_dot = [&](int a, int b) {
        double d = 0.0;
        for (int j = 0; j < 3; ++j) d += static_cast<double>(s.rotation(a, j)) * static_cast<double>(s.rotation(b, j));
        return d;
    };
    s.rigid = true;
    // Each pair a ≤ b must match the identity to 1e-6; the first failure ends both loops with
    // rigid false.
    for (int a = 0; a < 3 && s.rigid; ++a)
        for (int b = a; b < 3 && s.rigid; ++b) s.rigid = std::fabs(column_dot(a, b) - (a == b ? 1.0 : 0.0)) < 1e-6;
    return s;
}

double solid_motion(const PlacementSnapshot& before, const PlacementSnapshot& now, const Boite_Decomposition& root) {
    const Vecteur3D moved = transform_point(now.rotation, now.translation, root.Centre) -
                            transform_point(before.rotation, before.translation, root.Centre);
    double change = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double d = static_cast<double>(now.rotation(i, j)) - static_cast<double>(before.rotation(i, j));
            change += d * d;
        }
    // Example: same rotation, centre moved by (3, 4, 0), both rigid, half diagonal 100: 5 + 1e-5 ×
    // 100 = 5.001.
    change = std::sqrt(change);
    // Two rotations to single precision: the spectral norm, with room for the rounding of both.
    if (before.rigid && now.rigid) change = change / std::sqrt(2.0) + 1e-5;
    const double radius =
        std::sqrt(root.DemiTailles[0] * root.DemiTailles[0] + root.DemiTailles[1] * root.DemiTailles[1] +
                  root.DemiTailles[2] * root.DemiTailles[2]);
    return std::sqrt(moved.X * moved.X + moved.Y * moved.Y + moved.Z * moved.Z) + change * radius;
}

double coherence_margin(const Vecteur3D& centre_a, const double* half_a, const Vecteur3D& centre_b,
                        const double* half_b) {
    const auto largest = [](const Vecteur3D& c, const double* h) {
        return std::max({std::fabs(c.X), std::fabs(c.Y), std::fabs(c.Z)}) + std::max({h[0], h[1], h[2]});
    };
    // Example: centre (200, -50, 10) with halves (30, 20, 40) gives 240; if larger, the margin is
    // 1e-6 × 241 = 2.41e-4.
    return 1e-6 * (std::max(largest(centre_a, half_a), largest(centre_b, half_b)) + 1.0);
}

}  // namespace kestrel
