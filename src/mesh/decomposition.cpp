#include "mesh/decomposition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/message_log.h"
#include "mesh/huge_vectors.h"

namespace kestrel {
namespace {

// Inline here: these run millions of times per decomposition.
inline double dot3(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline Vecteur3D cross3(const Vecteur3D& a, const Vecteur3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// The thirteen candidate separating axes of a facet against boxes of given axes u0..u2 and half
// extents e0..e2, with the facet's interval and the box's radius on each. Boxes that share axes
// and half extents -- the eight octants of one box -- differ only by their centre, so a split
// computes this once per facet for all of them. The three box axes come first: they settle most
// octants (a facet lies wholly inside one, or apart from it), and the ten others are computed
// only when an octant needs them.
//
//   axes 0..2   the box axes: facet interval [min Pk·ui, max Pk·ui], radius ei
//   axis 3      the facet normal N = E0 × E1: the facet's interval [min Pk·N, max Pk·N]. For a true
//               triangle the three values differ only by rounding. A sliver (three nearly
//               collinear vertices, common in CAD meshes) has a normal made of rounding noise
//               pointing anywhere; the single value N·P1 would then wrongly separate boxes the
//               sliver crosses and drop it from the hierarchy. The interval keeps the test sound.
//   axes 4..12  Ej × ui for the edges E0 = P2 − P1, E1 = P3 − P1, E2 = E1 − E0 (outer) and the
//               box axes (inner): radius Σk ek |a·uk|
//
// An axis separates when the box interval [C·a − r, C·a + r] lies wholly on one side of the facet
// interval; touching intervals do not separate. Touching must survive rounding: a mesh's flat top
// lies exactly on its root box's face, and the octants' faces, computed as centre ± half size,
// may land an ulp inside it, which would drop every top facet from the hierarchy. So each axis
// allows kTolerance of the magnitudes involved (|a|₁ × (largest facet coordinate + largest centre
// coordinate + largest half extent)): 1e-9 mm at a metre from the origin. A zero axis gives
// [0, 0] against [0, 0] and never separates; a facet or box with a non-finite coordinate
// overlaps nothing.
class AxesSeparation {
public:
    // What the three box axes alone say of a box.
    enum class BoxRelation { Separee, Chevauche, Contains };

    // Takes the facet's intervals on the box axes; the ten other axes wait for `completer`.
    AxesSeparation(const Facette& f, const Vecteur3D (&u)[3], const double (&e)[3]) : f_(f), u_(u), e_(e) {
        grandeur_ = 0;
        for (const Vecteur3D* p : {&f.P1, &f.P2, &f.P3})
            grandeur_ = std::max({grandeur_, std::fabs(p->X), std::fabs(p->Y), std::fabs(p->Z)});
        grandeur_ += std::max({std::fabs(e[0]), std::fabs(e[1]), std::fabs(e[2])});
        // A NaN coordinate would otherwise be passed over by max: make it show.
        for (const Vecteur3D* p : {&f.P1, &f.P2, &f.P3}) grandeur_ += 0 * (p->X + p->Y + p->Z);

        for (int i = 0; i < 3; ++i) {
            const double p1 = dot3(f.P1, u[i]), p2 = dot3(f.P2, u[i]), p3 = dot3(f.P3, u[i]);
            add(i, u[i], std::min({p1, p2, p3}), std::max({p1, p2, p3}), e[i]);
        }
    }

    // The tolerance of the box centred at `centre`, per unit of |a|₁; not finite when a coordinate
    // of the facet or the box is not.
    double echelle(const Vecteur3D& centre) const {
        return kTolerance * (grandeur_ + std::max({std::fabs(centre.X), std::fabs(centre.Y), std::fabs(centre.Z)}) +
                             0 * (centre.X + centre.Y + centre.Z));
    }

    // The box axes: separated, overlapping, or the facet lying inside the box on all three -- then
    // it is inside the box (whose axes are orthonormal) and overlaps it without further test.
    BoxRelation on_box_axes(const Vecteur3D& centre, double echelle) const {
        bool contains = true;
        for (int i = 0; i < 3; ++i) {
            const double c = dot3(centre, axis_[i]);
            const double r = radius_[i] + echelle * norme1_[i];
            if (!(c + r >= minimum_[i] && c - r <= maximum_[i])) return BoxRelation::Separee;
            contains = contains && minimum_[i] >= c - radius_[i] && maximum_[i] <= c + radius_[i];
        }
        return contains ? BoxRelation::Contains : BoxRelation::Chevauche;
    }

    // The facet normal and the nine edge × axis products, once.
    void completer() {
        if (complet_) return;
        complet_ = true;
        const Vecteur3D e0 = f_.P2 - f_.P1;
        const Vecteur3D e1 = f_.P3 - f_.P1;
        const Vecteur3D normal_vector = cross3(e0, e1);
        const double d1 = dot3(normal_vector, f_.P1), d2 = dot3(normal_vector, f_.P2), d3 = dot3(normal_vector, f_.P3);
        add(3, normal_vector, std::min({d1, d2, d3}), std::max({d1, d2, d3}), radius(normal_vector));
        const Vecteur3D aretes[3] = {e0, e1, e1 - e0};
        int n = 4;
        for (const Vecteur3D& arete : aretes) {
            for (int i = 0; i < 3; ++i) {
                const Vecteur3D a = cross3(arete, u_[i]);
                const double p1 = dot3(f_.P1, a), p2 = dot3(f_.P2, a), p3 = dot3(f_.P3, a);
                add(n++, a, std::min({p1, p2, p3}), std::max({p1, p2, p3}), radius(a));
            }
        }
    }

    // The octants (of the box the axes belong to) whose intervals on the three box axes overlap the
    // facet's, each widened by `marge` of the magnitudes: a coarser test that never misses.
    std::uint8_t octants_englobants(const std::array<Vecteur3D, 8>& centres, double marge) const {
        std::uint8_t bits = 0;
        for (int o = 0; o < 8; ++o) {
            const double jeu =
                marge *
                (grandeur_ + std::max({std::fabs(centres[o].X), std::fabs(centres[o].Y), std::fabs(centres[o].Z)}));
            bool dedans = true;
            for (int i = 0; i < 3 && dedans; ++i) {
                const double c = dot3(centres[o], axis_[i]);
                const double r = radius_[i] + jeu * norme1_[i];
                dedans = c + r >= minimum_[i] && c - r <= maximum_[i];
            }
            if (dedans) bits |= static_cast<std::uint8_t>(1u << o);
        }
        return bits;
    }

    // The ten other axes (after `completer`).
    bool on_other_axes(const Vecteur3D& centre, double echelle) const {
        for (int i = 3; i < kAxes; ++i) {
            const double c = dot3(centre, axis_[i]);
            const double r = radius_[i] + echelle * norme1_[i];
            if (!(c + r >= minimum_[i] && c - r <= maximum_[i])) return false;
        }
        return true;
    }

    // The whole test: whether the box with these axes and half extents centred at `centre`
    // overlaps the facet.
    bool chevauche(const Vecteur3D& centre) {
        const double s = echelle(centre);
        if (!std::isfinite(s) || on_box_axes(centre, s) == BoxRelation::Separee) return false;
        completer();
        return on_other_axes(centre, s);
    }

private:
    static constexpr int kAxes = 13;
    static constexpr double kTolerance = 1e-12;

    double radius(const Vecteur3D& a) const {
        return e_[0] * std::fabs(dot3(a, u_[0])) + e_[1] * std::fabs(dot3(a, u_[1])) +
               e_[2] * std::fabs(dot3(a, u_[2]));
    }
    void add(int n, const Vecteur3D& a, double minimum, double maximum, double r) {
        axis_[n] = a;
        norme1_[n] = std::fabs(a.X) + std::fabs(a.Y) + std::fabs(a.Z);
        minimum_[n] = minimum;
        maximum_[n] = maximum;
        radius_[n] = r;
    }

    const Facette& f_;
    const Vecteur3D (&u_)[3];
    const double (&e_)[3];
    bool complet_ = false;
    double grandeur_;  // largest facet coordinate + largest half extent, in absolute value
    Vecteur3D axis_[kAxes];
    double norme1_[kAxes];
    double minimum_[kAxes];
    double maximum_[kAxes];
    double radius_[kAxes];
};

// Vertices the mesh really holds: its count, bounded by the array (which has the origin last).
std::size_t sommets_presents(const Maillage& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(m.NbVertex, 0));
    return m.Vertex.empty() ? 0 : std::min(n, m.Vertex.size() - 1);
}

}  // namespace

bool Intersection_Facette_Boite(const Facette& f, const Boite_Decomposition& b) {
    return AxesSeparation(f, b.Axes, b.DemiTailles).chevauche(b.Centre);
}

Boite_Decomposition Boite_Englobante(Context& ctx, const Maillage& m) {
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1600) + std::to_string(m.NbVertex) + MyLoadResString(ctx, 1601),
                   LogKind::Normal);

    // Vertices 0 .. NbVertex: the origin entry takes part.
    double minimum[3] = {9e20, 9e20, 9e20};
    double maximum[3] = {-9e20, -9e20, -9e20};
    const std::size_t end = std::min(sommets_presents(m) + 1, m.Vertex.size());
    for (std::size_t i = 0; i < end; ++i) {
        const double c[3] = {m.Vertex[i].X, m.Vertex[i].Y, m.Vertex[i].Z};
        for (int k = 0; k < 3; ++k) {
            // A coordinate that is not finite or lies out of bounds would make every box huge or
            // infinite and overflow the tests; it is left out, and its facet is not taken.
            if (!(std::fabs(c[k]) <= kMaxMeshCoordinate)) continue;
            minimum[k] = std::min(minimum[k], c[k]);
            maximum[k] = std::max(maximum[k], c[k]);
        }
    }

    Boite_Decomposition b;
    b.Centre = {(minimum[0] + maximum[0]) / 2, (minimum[1] + maximum[1]) / 2, (minimum[2] + maximum[2]) / 2};
    for (int k = 0; k < 3; ++k) b.DemiTailles[k] = std::fabs(maximum[k] - minimum[k]) / 2;
    return b;
}

void Subdiviser_Boite(Context& ctx, MeshStats& stats, Boite_Decomposition box, Boites& boxes, std::int32_t indice) {
    if (boxes.empty()) boxes.emplace_back();
    const auto spare = static_cast<std::int32_t>(boxes.size() - 1);

    // The eight octants, X sign fastest, then Y, then Z: half the parent's half extents, centres a
    // quarter of the parent's size away from its centre along each axis.
    const double* h = box.DemiTailles;
    const double half[3] = {h[0] / 2, h[1] / 2, h[2] / 2};
    std::array<Vecteur3D, 8> centres;
    for (int o = 0; o < 8; ++o) {
        const double sx = (o & 1) ? 1.0 : -1.0;
        const double sy = (o & 2) ? 1.0 : -1.0;
        const double sz = (o & 4) ? 1.0 : -1.0;
        centres[o] =
            box.Centre + (sx * h[0] / 2) * box.Axes[0] + (sy * h[1] / 2) * box.Axes[1] + (sz * h[2] / 2) * box.Axes[2];
    }

    // Which octants each facet overlaps (one bit each), then every octant's facets in the parent's
    // order, each list sized exactly.
    std::vector<std::uint8_t> octants(box.Facettes.size());
    std::array<std::size_t, 8> comptes{};
    for (std::size_t i = 0; i < box.Facettes.size(); ++i) {
        AxesSeparation axes(box.Facettes[i], box.Axes, half);
        std::uint8_t bits = 0;
        for (int o = 0; o < 8; ++o) {
            const double echelle = axes.echelle(centres[o]);
            if (!std::isfinite(echelle)) continue;
            const auto b = axes.on_box_axes(centres[o], echelle);
            if (b == AxesSeparation::BoxRelation::Separee) continue;
            if (b == AxesSeparation::BoxRelation::Chevauche) {
                axes.completer();
                if (!axes.on_other_axes(centres[o], echelle)) continue;
            }
            bits |= static_cast<std::uint8_t>(1u << o);
        }
        // The facet is in the box, so it meets an octant: if rounding made the exact test say
        // otherwise, the octants its bounding box reaches take it (all of them at worst).
        const Facette& f = box.Facettes[i];
        if (bits == 0 && facet_within_bounds(f.P1, f.P2, f.P3)) {
            bits = axes.octants_englobants(centres, 1e-9);
            if (bits == 0) bits = 0xFF;
        }
        for (int o = 0; o < 8; ++o)
            if (bits & (1u << o)) ++comptes[o];
        octants[i] = bits;
    }

    // Each octant holding a facet becomes a child in the spare slot, and a new spare slot follows.
    std::int32_t largest = 0;
    std::int32_t gardes = 0;
    for (int o = 0; o < 8; ++o) {
        if (comptes[o] == 0) continue;
        Boite_Decomposition child;
        child.Parent = indice;
        std::copy(std::begin(box.Axes), std::end(box.Axes), child.Axes);
        std::copy(std::begin(half), std::end(half), child.DemiTailles);
        child.Centre = centres[o];
        reserve_huge(child.Facettes, comptes[o]);
        for (std::size_t i = 0; i < box.Facettes.size(); ++i)
            if (octants[i] & (1u << o)) child.Facettes.push_back(box.Facettes[i]);
        child.NbFacettes = static_cast<std::int32_t>(child.Facettes.size());
        largest = std::max(largest, child.NbFacettes);

        const std::int32_t slot = spare + gardes++;
        boxes[static_cast<std::size_t>(slot)] = std::move(child);
        boxes.emplace_back();
        box.Fils.push_back(slot);
        ++box.NbFils;
    }

    // Only leaves keep facets.
    box.NbFacettes = 0;
    std::vector<Facette>().swap(box.Facettes);

    if (largest > stats.Triangles_Maxi) {
        stats.Triangles_Maxi = largest;
        Ecrire_Journal(ctx,
                       MyLoadResString(ctx, 1521) + std::to_string(stats.Triangles_Maxi) + MyLoadResString(ctx, 1522),
                       LogKind::Plain);
    }

    boxes[static_cast<std::size_t>(indice)] = std::move(box);
}

std::int32_t Decomposer_Maillage(Context& ctx, MeshStats& stats, const Maillage& m, Boites& boxes,
                                 std::string_view name, int niveaux) {
    niveaux = std::min(niveaux, kMaxDecompositionLevel);
    // The root and the spare slot.
    boxes.clear();
    boxes.resize(2);

    // The root box holds every complete facet of the mesh within bounds.
    Boite_Decomposition racine = Boite_Englobante(ctx, m);
    racine.Parent = -1;
    const std::size_t nf = std::min(static_cast<std::size_t>(std::max(m.NbFacettes, 0)), sommets_presents(m) / 3);
    reserve_huge(racine.Facettes, nf);
    std::int32_t ecartees = 0;
    for (std::size_t k = 0; k < nf; ++k) {
        const Facette f{m.Vertex[3 * k], m.Vertex[3 * k + 1], m.Vertex[3 * k + 2]};
        if (facet_within_bounds(f.P1, f.P2, f.P3))
            racine.Facettes.push_back(f);
        else
            ++ecartees;
    }
    racine.NbFacettes = static_cast<std::int32_t>(racine.Facettes.size());
    if (ecartees > 0)
        Ecrire_Journal(ctx, std::to_string(ecartees) + MyLoadResString(ctx, 8000) + std::string(name),
                       LogKind::Warning);

    Subdiviser_Boite(ctx, stats, std::move(racine), boxes, 0);
    const auto spare = [&] { return std::to_string(boxes.size() - 1); };
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1517) + spare() + MyLoadResString(ctx, 1518) + std::string(name),
                   LogKind::Normal);

    // Each level splits the boxes the level above created.
    std::size_t first = 1;
    for (int k = 1; k <= niveaux; ++k) {
        const std::size_t last = boxes.size() - 1;
        for (std::size_t i = first; i < last; ++i)
            Subdiviser_Boite(ctx, stats, std::move(boxes[i]), boxes, static_cast<std::int32_t>(i));
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1519) + std::to_string(k) + "=" + spare(), LogKind::Normal);
        first = last;
    }

    Ecrire_Journal(ctx, MyLoadResString(ctx, 1520), LogKind::Information);
    return ecartees;
}

}  // namespace kestrel
