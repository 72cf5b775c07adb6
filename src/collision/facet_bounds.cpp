#include "collision/facet_bounds.h"

#include <limits>

namespace kestrel {
namespace {

using collision::dot_product;

// The box above box k that the walk reaches it through, or −1: only a parent laid out before its
// child is followed, so that the climb always ends.
std::int32_t parent_of(const Boites& boxes, std::size_t k) {
    const std::int32_t p = boxes[k].Parent;
    return p >= 0 && static_cast<std::size_t>(p) < k ? p : -1;
}

// Calls `visit(k)` for box `leaf` and every box above it.
template <class Visit>
void for_leaf_and_above(const Boites& boxes, std::size_t leaf, Visit visit) {
    for (std::int32_t k = static_cast<std::int32_t>(leaf); k >= 0; k = parent_of(boxes, static_cast<std::size_t>(k)))
        visit(static_cast<std::size_t>(k));
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A slab cuts little when it is at least this share of its box's extent across it.
constexpr double kUsefulShare = 0.5;

}  // namespace

void facet_slabs(const Boites& boxes, std::vector<FacetSlab>& slabs) {
    const std::size_t n = boxes.size();
    slabs.assign(n, {});

    // The mean normal of each box's facets: the sum of their normals weighted by area.
    for (std::size_t i = 0; i < n; ++i) {
        if (boxes[i].Facettes.empty()) continue;
        Vecteur3D s;
        for (const Facette& f : boxes[i].Facettes) s = s + cross(f.P2 - f.P1, f.P3 - f.P1);
        for_leaf_and_above(boxes, i, [&](std::size_t k) { slabs[k].normal = slabs[k].normal + s; });
    }
    for (std::size_t k = 0; k < n; ++k) {
        const Vecteur3D sum = slabs[k].normal;
        const double length = std::sqrt(dot_product(sum, sum));
        if (!(length > 0.0) || !std::isfinite(length)) continue;
        slabs[k].normal = (1.0 / length) * sum;
        slabs[k].low = kInfinity;
        slabs[k].high = -kInfinity;
        slabs[k].useful = true;
    }

    // Their extent along it.
    for (std::size_t i = 0; i < n; ++i) {
        if (boxes[i].Facettes.empty()) continue;
        double reach = 0.0;
        for (const Facette& f : boxes[i].Facettes)
            for (const Vecteur3D* p : {&f.P1, &f.P2, &f.P3}) reach = std::max(reach, dot_product(*p, *p));
        reach = std::sqrt(reach);
        for_leaf_and_above(boxes, i, [&](std::size_t k) {
            FacetSlab& s = slabs[k];
            if (!s.useful) return;
            double low = s.low, high = s.high;
            for (const Facette& f : boxes[i].Facettes) {
                const double a = dot_product(s.normal, f.P1), b = dot_product(s.normal, f.P2),
                             c = dot_product(s.normal, f.P3);
                low = std::min({low, a, b, c});
                high = std::max({high, a, b, c});
            }
            s.low = low;
            s.high = high;
            s.reach = std::max(s.reach, reach);
        });
    }

    // Kept only where they are thinner than the box across them: elsewhere the box test says as
    // much, and the slab test would only cost time.
    for (std::size_t k = 0; k < n; ++k) {
        FacetSlab& s = slabs[k];
        if (!s.useful) continue;
        const Boite_Decomposition& b = boxes[k];
        const double across =
            2.0 * (b.DemiTailles[0] * std::fabs(s.normal.X) + b.DemiTailles[1] * std::fabs(s.normal.Y) +
                   b.DemiTailles[2] * std::fabs(s.normal.Z));
        s.useful = std::isfinite(s.low) && std::isfinite(s.high) && std::isfinite(across) &&
                   s.high - s.low < kUsefulShare * across;
    }
}

void facet_hulls(const Boites& boxes, std::vector<FacetHull>& hulls) {
    const std::size_t n = boxes.size();
    hulls.assign(n, {});
    // Each hull's lower corner is kept in its centre, its upper corner in its half extents, until
    // every facet is in.
    const auto low = [&](std::size_t k) -> Vecteur3D& { return hulls[k].centre; };
    const auto high = [&](std::size_t k) -> double* { return hulls[k].half; };
    for (std::size_t i = 0; i < n; ++i) {
        if (boxes[i].Facettes.empty()) continue;
        Vecteur3D lo{kInfinity, kInfinity, kInfinity}, hi{-kInfinity, -kInfinity, -kInfinity};
        for (const Facette& f : boxes[i].Facettes)
            for (const Vecteur3D* p : {&f.P1, &f.P2, &f.P3}) {
                lo = {std::min(lo.X, p->X), std::min(lo.Y, p->Y), std::min(lo.Z, p->Z)};
                hi = {std::max(hi.X, p->X), std::max(hi.Y, p->Y), std::max(hi.Z, p->Z)};
            }
        for_leaf_and_above(boxes, i, [&](std::size_t k) {
            Vecteur3D& l = low(k);
            double* h = high(k);
            if (hulls[k].empty) {
                l = lo;
                h[0] = hi.X;
                h[1] = hi.Y;
                h[2] = hi.Z;
                hulls[k].empty = false;
                return;
            }
            l = {std::min(l.X, lo.X), std::min(l.Y, lo.Y), std::min(l.Z, lo.Z)};
            h[0] = std::max(h[0], hi.X);
            h[1] = std::max(h[1], hi.Y);
            h[2] = std::max(h[2], hi.Z);
        });
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (hulls[k].empty) continue;
        const Vecteur3D l = low(k);
        const Vecteur3D h{high(k)[0], high(k)[1], high(k)[2]};
        hulls[k].centre = 0.5 * (l + h);
        hulls[k].half[0] = (h.X - l.X) / 2;
        hulls[k].half[1] = (h.Y - l.Y) / 2;
        hulls[k].half[2] = (h.Z - l.Z) / 2;
    }
}

}  // namespace kestrel
