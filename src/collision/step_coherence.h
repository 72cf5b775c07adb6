#pragma once
// Coherence between the steps of a run. Between two steps nothing moves more than a fraction of a
// millimetre, while the solids of most tested pairs stay centimetres apart: testing those pairs
// again from scratch at every step is wasted work.
//
// After a test that finds a pair clear, the pair keeps a lower bound on the gap between its two
// solids (from the separating face axes of the boxes the walk stops at) and the two placements it
// was tested at. At a later step, every point of a solid has moved from where it was tested by
// at most |ΔR·c + ΔT| + ‖ΔR‖·r (c and r: the centre and half diagonal of the solid's root box in
// its own frame; ‖·‖ the Frobenius norm, which bounds the spectral one). While the two motions
// together stay below the bound, less a margin for the single-precision rotations and the test's
// own tolerances, the pair cannot touch and its test is passed over: every step gets the verdict a
// test from scratch would give.

#include <cstddef>
#include <cstdint>

#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "mesh/maillage.h"

namespace kestrel {

// A solid's placement as the collision test applies it to its boxes and facets: the rotation in
// single precision, and whether it is a rotation to within that precision (its columns unit and
// orthogonal to 1e-6).
struct PlacementSnapshot {
    Matrice3x3_Simple rotation;
    Vecteur3D translation;
    bool rigid = false;
};

// The snapshot of a placement matrix (upper-left 3 × 3 block, entries 12, 13, 14), rounded as the
// collision test rounds it.
PlacementSnapshot placement_snapshot(const Matrice4x4& placement);

// What a tested pair remembers of its last test that found it clear.
struct PairMemory {
    bool valid = false;
    double clearance = 0.0;  // lower bound on the gap between the two solids at that test
    double margin = 0.0;     // rounding allowance taken off the bound
    PlacementSnapshot first, second;
    const Boites* first_source = nullptr;
    const Boites* second_source = nullptr;
    std::size_t first_size = 0, second_size = 0;
    std::int16_t mode = 0;
    std::uint64_t revision = 0;
    // Exact tests left before the bound is worked out again after it came out zero (solids whose
    // boxes overlap without touching gain nothing from it, and working it out costs a walk).
    int rest = 0;
};

// The farthest any point of `root` (a box in the solid's own frame) moves from placement `before`
// to placement `now`: the motion of its centre and the change of rotation times its half diagonal.
// Between two rotations the change's spectral norm is its Frobenius norm over √2 (R1 − R0 is R0
// times a turn less the identity, whose two non-zero singular values are equal); for placements
// that are not rotations the Frobenius norm itself is taken. Not finite when a placement is not.
double solid_motion(const PlacementSnapshot& before, const PlacementSnapshot& now, const Boite_Decomposition& root);

// The allowance for rounding between a bound worked out at one placement and motions measured from
// it: a millionth of the largest coordinate the two placed roots reach.
double coherence_margin(const Vecteur3D& centre_a, const double* half_a, const Vecteur3D& centre_b,
                        const double* half_b);

}  // namespace kestrel
