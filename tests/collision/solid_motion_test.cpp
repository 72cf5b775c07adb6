// The motion bound coherence between steps relies on: never below the true motion of a point of
// the solid, and not far above it for plain moves and turns.

#include <gtest/gtest.h>

#include <cmath>

#include "collision/step_coherence.h"
#include "geometry/matrices.h"

namespace kestrel {
namespace {

Boite_Decomposition root(const Vecteur3D& centre, double hx, double hy, double hz) {
    Boite_Decomposition b;
    b.Centre = centre;
    b.DemiTailles[0] = hx;
    b.DemiTailles[1] = hy;
    b.DemiTailles[2] = hz;
    return b;
}

double largest_corner_motion(const Matrice4x4& before, const Matrice4x4& now, const Boite_Decomposition& b) {
    double largest = 0.0;
    for (int c = 0; c < 8; ++c) {
        const Vecteur3D p{b.Centre.X + ((c & 1) ? 1 : -1) * b.DemiTailles[0],
                          b.Centre.Y + ((c & 2) ? 1 : -1) * b.DemiTailles[1],
                          b.Centre.Z + ((c & 4) ? 1 : -1) * b.DemiTailles[2]};
        const Vecteur3D d = apply(now, p) - apply(before, p);
        largest = std::max(largest, std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z));
    }
    return largest;
}

TEST(SolidMotion, BoundsEveryCornerAndStaysCloseForMovesAndTurns) {
    const Boite_Decomposition b = root({100, -40, 250}, 200, 140, 260);
    struct CaseRow {
        const char* name;
        Matrice4x4 now;
        double slack;  // how far above the true motion the bound may be, as a factor
    };
    const Matrice4x4 start = translation_matrix({10, 20, 30});
    const CaseRow cases[] = {
        {"still", start, 1.0},
        {"a move", translation_matrix({10.3, 19.6, 30.1}), 1.0001},
        {"a tenth of a degree about Z", multiply(start, rotation_matrix(0.1, {0, 0, 1})), 1.6},
        {"two degrees about a slant axis", multiply(start, rotation_matrix(2.0, {1, 1, 0.3})), 1.6},
        {"a move and a turn", multiply(translation_matrix({11, 20, 29}), rotation_matrix(1.0, {1, 0, 0})), 1.6},
    };
    for (const CaseRow& c : cases) {
        SCOPED_TRACE(c.name);
        const double bound = solid_motion(placement_snapshot(start), placement_snapshot(c.now), b);
        const double truth = largest_corner_motion(start, c.now, b);
        EXPECT_GE(bound, truth - 1e-9);
        EXPECT_LE(bound, c.slack * truth + 1e-2);
    }
}

// A placement that is not a rotation (a scale) takes the Frobenius norm, which still bounds it.
TEST(SolidMotion, ScaledPlacementsAreStillBounded) {
    const Boite_Decomposition b = root({0, 0, 0}, 100, 100, 100);
    Matrice4x4 scaled = Matrice4x4::identity();
    for (int i : {0, 5, 10}) scaled.m[static_cast<std::size_t>(i)] = 1.01;
    EXPECT_FALSE(placement_snapshot(scaled).rigid);
    EXPECT_TRUE(placement_snapshot(Matrice4x4::identity()).rigid);
    const double bound = solid_motion(placement_snapshot(Matrice4x4::identity()), placement_snapshot(scaled), b);
    EXPECT_GE(bound, largest_corner_motion(Matrice4x4::identity(), scaled, b) - 1e-9);
}

}  // namespace
}  // namespace kestrel
