#pragma once
// Bounds around the facets below each box of a hierarchy, with which the collision walk passes
// over pairs of boxes that no pair of their facets can meet in.
//
// A box of the decomposition is an octant: it holds the parts of its facets that lie inside it,
// but the facet test compares whole facets, which may reach well beyond the octant. So these
// bounds hold whole facets, every facet of every leaf below the box:
//
//   hull   the axis-aligned box around them, in the hierarchy's own frame. Wider than the
//          octant where facets are long, narrower where the octant is mostly empty.
//   slab   the region between two parallel planes around them, across their mean normal. On a
//          smooth surface, such as a workpiece's, it is thin where the octant is a cube: the
//          surface's curvature over the box, not the box's size.
//
// When one box's slab and the other's hull are apart, no facet below one meets a facet below the
// other, so the walk can leave the pair without changing where it finds a contact.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/collision_sat.h"
#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "mesh/maillage.h"

namespace kestrel {

// Every point of the facets lies within [low, high] along the unit normal. A slab that would cut
// little (as thick as its box, or not finite) is not `useful` and is never tested.
struct FacetSlab {
    Vecteur3D normal;
    double low = 0.0;
    double high = 0.0;
    double reach = 0.0;  // the largest distance of a point of the facets from the origin
    bool useful = false;
};

// An axis-aligned box (centre and half extents) around facets; `empty` when there are none.
struct FacetHull {
    Vecteur3D centre;
    double half[3] = {0.0, 0.0, 0.0};
    bool empty = true;
};

// The slab of each box of `boxes` around the facets of the leaves below it (the box's own for a
// leaf), in the frame the facets are stored in. A box is below its Parent when the parent comes
// first in the array, as the decomposition lays them out; other links are not followed.
void facet_slabs(const Boites& boxes, std::vector<FacetSlab>& slabs);

// The slab of facets placed by the rotation `r` (column i the image of axis i, in single
// precision) and the translation `t`, as the collision test places a solid's facets: the normal
// turned with them (to within the rotation's rounding, which the bounds allow for).
inline FacetSlab place_slab(const FacetSlab& s, const Matrice3x3_Simple& r, const Vecteur3D& t) {
    // With R the rotation as stored, a placed point is R·p + t, and (R·n)·(R·p + t) = n·p + (R·n)·t
    // up to n·(RᵀR − I)·p: RᵀR differs from the identity by the single-precision rounding of R's
    // entries (a few 1e-7), so 1e-6 of the points' distance from the origin covers it.
    constexpr double kRotationRounding = 1e-6;
    FacetSlab placed = s;
    placed.normal = transform_point(r, {}, s.normal);
    const double shift = collision::dot_product(placed.normal, t);
    const double slack = kRotationRounding * s.reach;
    placed.low = s.low + shift - slack;
    placed.high = s.high + shift + slack;
    placed.useful = s.useful && std::isfinite(placed.low) && std::isfinite(placed.high);
    return placed;
}

// The hull of each box of `boxes` around the facets of the leaves below it, likewise.
void facet_hulls(const Boites& boxes, std::vector<FacetHull>& hulls);

// Whether a placed box (centre, three unit axes, half extents) lies beyond the slab by more than
// `allowance` relative to the magnitudes involved. A non-finite box is never beyond.
inline bool box_beyond_slab(const FacetSlab& s, const Vecteur3D& centre, const Vecteur3D* axes, const double* half,
                            double allowance) {
    using collision::dot_product;
    const double c = dot_product(s.normal, centre);
    const double r = half[0] * std::fabs(dot_product(s.normal, axes[0])) +
                     half[1] * std::fabs(dot_product(s.normal, axes[1])) +
                     half[2] * std::fabs(dot_product(s.normal, axes[2]));
    const double jeu = allowance * (collision::max_abs_coordinate(centre) + std::max({half[0], half[1], half[2]}) +
                                    std::max(std::fabs(s.low), std::fabs(s.high)));
    return c - r > s.high + jeu || c + r < s.low - jeu;
}

// Whether a facet lies wholly beyond the slab, likewise.
inline bool facet_beyond_slab(const FacetSlab& s, const Facette& f, double allowance) {
    using collision::dot_product, collision::max_abs_coordinate;
    const double a = dot_product(s.normal, f.P1), b = dot_product(s.normal, f.P2), c = dot_product(s.normal, f.P3);
    const double jeu =
        allowance * (std::max({max_abs_coordinate(f.P1), max_abs_coordinate(f.P2), max_abs_coordinate(f.P3)}) +
                     std::max(std::fabs(s.low), std::fabs(s.high)));
    return std::min({a, b, c}) > s.high + jeu || std::max({a, b, c}) < s.low - jeu;
}

}  // namespace kestrel
