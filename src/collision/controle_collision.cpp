#include "collision/controle_collision.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "base/context.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "collision/collision_sat.h"
#include "mesh/decomposition.h"
#include "mesh/export_stl.h"
#include "machine/kinematics.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {
namespace {

inline double dot3(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline bool fini(const Vecteur3D& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// The number of the cutter kinds whose shape is a mesh.
constexpr int kType3DCutter = 15;
constexpr int kTypeTouchProbe = 16;

// The index of the last element the test reaches.
int dernier_element(const Definition_Machine& m) {
    const int n = std::min<int>(m.Element, static_cast<int>(m.Elements.size()) - 1);
    return std::min(n, kMaxElement);
}

// A hierarchy the walk can use: a root with children (a mesh without facets has none and never
// collides) and the spare slot after it.
bool hierarchie_utilisable(const Boites& b) { return b.size() >= 2 && b[0].NbFils > 0 && !b[0].Fils.empty(); }

// The children of a box that lie inside the array: Fils[0 .. min(NbFils, size)).
int nombre_fils(const Boite_Decomposition& b) {
    return std::max(0, std::min<int>(b.NbFils, static_cast<int>(b.Fils.size())));
}

// ---- placing ------------------------------------------------------------------------------------

// Whether a stored box lies within its parent (stored boxes have unit X, Y, Z axes), within
// rounding.
bool boite_dans(const Boite_Decomposition& parent, const Boite_Decomposition& enfant) {
    const double ecart[3] = {enfant.Centre.X - parent.Centre.X, enfant.Centre.Y - parent.Centre.Y,
                             enfant.Centre.Z - parent.Centre.Z};
    const double marge = 1e-12 * (collision::max_abs_coordinate(parent.Centre) +
                                  std::max({parent.DemiTailles[0], parent.DemiTailles[1], parent.DemiTailles[2]}));
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(ecart[k]) + enfant.DemiTailles[k] <= parent.DemiTailles[k] + marge)) return false;
    return true;
}

// Whether every child box of the hierarchy lies within its parent (before placing).
bool hierarchie_emboitee(const Boites& b) {
    for (std::size_t p = 0; p < b.size(); ++p) {
        const int n = nombre_fils(b[p]);
        for (int k = 0; k < n; ++k) {
            const std::int32_t e = b[p].Fils[static_cast<std::size_t>(k)];
            if (e < 0 || static_cast<std::size_t>(e) >= b.size()) continue;
            if (!boite_dans(b[p], b[static_cast<std::size_t>(e)])) return false;
        }
    }
    return true;
}

// Lays out where each leaf's placed facets go: after a layout, or when a hierarchy was rebuilt in
// place with other facet counts. Forgets every placed facet.
void disposer_facettes(CollisionSolid& s, const Boites& b, CollisionState& etat) {
    s.facet_marks.assign(b.size(), 0);
    s.facet_starts.assign(b.size() + 1, 0);
    std::size_t total = 0, plus_grand = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s.facet_starts[i] = total;
        total += b[i].Facettes.size();
        plus_grand = std::max(plus_grand, b[i].Facettes.size());
    }
    s.facet_starts[b.size()] = total;
    s.Facettes_Placees.resize(total);
    if (etat.kept_facets.capacity() < plus_grand) etat.kept_facets.reserve(plus_grand);
}

// Lays out the buffers of a solid for its hierarchy: only when the hierarchy changed size or
// place (the one allocation of the walk).
void disposer(CollisionSolid& s, const Boites& b, CollisionState& etat) {
    if (s.source == &b && s.source_size == b.size() && s.facet_starts.size() == b.size() + 1) return;
    s.source = &b;
    s.source_size = b.size();
    s.placed_boxes.assign(b.size(), {});
    s.box_marks.assign(b.size(), 0);
    s.nested = hierarchie_emboitee(b);
    disposer_facettes(s, b, etat);
    s.generation = 1;
}

// A new placement for the solid: every box and leaf is placed again on first use.
void nouvelle_generation(CollisionSolid& s, const Matrice4x4& placement) {
    if (++s.generation == 0) {
        std::fill(s.box_marks.begin(), s.box_marks.end(), 0u);
        std::fill(s.facet_marks.begin(), s.facet_marks.end(), 0u);
        s.generation = 1;
    }
    s.placement = collision_placement(placement);
}

// The solid of an element (or the tool) ready for this test: laid out, and placed once per test.
CollisionSolid& solide_pour_test(CollisionState& etat, CollisionSolid& s, const Boites& b,
                                   const Matrice4x4& placement) {
    disposer(s, b, etat);
    if (s.call_number != etat.call_count) {
        s.call_number = etat.call_count;
        nouvelle_generation(s, placement);
    }
    return s;
}

Facette placer_facette(const CollisionPlacement& p, const Facette& f) {
    return {transform_point(p.rotation, p.translation, f.P1), transform_point(p.rotation, p.translation, f.P2),
            transform_point(p.rotation, p.translation, f.P3)};
}

// A placed box as the facet filters use it: the projections of its centre on its axes, and its
// half extents with the rounding allowance.
struct Boite_Filtre {
    const Vecteur3D* axes;
    double centre[3];
    double rayon[3];
    double plus_grand_centre;  // the largest coordinate of the centre
    double plus_grand_demi;    // the largest half extent
};

Boite_Filtre boite_filtre(const Vecteur3D& centre, const Vecteur3D* axes, const double* demi, double tol) {
    Boite_Filtre b;
    b.axes = axes;
    for (int k = 0; k < 3; ++k) {
        b.centre[k] = dot3(centre, axes[k]);
        b.rayon[k] = demi[k] + tol;
    }
    b.plus_grand_centre = collision::max_abs_coordinate(centre);
    b.plus_grand_demi = std::max({demi[0], demi[1], demi[2]});
    return b;
}

// Whether a facet can reach a placed box: its projections on the box's three axes meet the box's
// (with a rounding allowance as wide as the box test's). Only a filter: the facet test decides.
inline bool facette_atteint_boite(const Facette& f, const Boite_Filtre& x) {
    for (int k = 0; k < 3; ++k) {
        const double c = x.centre[k];
        const double a = dot3(f.P1, x.axes[k]) - c, b = dot3(f.P2, x.axes[k]) - c, d = dot3(f.P3, x.axes[k]) - c;
        const double r = x.rayon[k];
        if (std::min({a, b, d}) > r || std::max({a, b, d}) < -r) return false;
    }
    return true;
}

// Whether a group of facets (a box around them) lies wholly beyond a placed box on one of the
// box's axes, by more than rounding: then none of its facets reaches the box (facette_atteint_boite
// with the same allowance would say so for each of them).
inline bool groupe_hors_boite(const FacetGroup& g, const Boite_Filtre& x) {
    const double marge = 1e-9 * (collision::max_abs_coordinate(g.Centre) + collision::max_abs_coordinate(g.half_extent) +
                                 x.plus_grand_centre + x.plus_grand_demi);
    for (int k = 0; k < 3; ++k) {
        const Vecteur3D& axe = x.axes[k];
        const double s = dot3(g.Centre, axe) - x.centre[k];
        const double rayon = g.half_extent.X * std::fabs(axe.X) + g.half_extent.Y * std::fabs(axe.Y) + g.half_extent.Z * std::fabs(axe.Z);
        const double r = x.rayon[k] + marge;
        if (s - rayon > r || s + rayon < -r) return true;
    }
    return false;
}

// Whether every child of box p lies within it, for a side whose boxes all lie within their
// parents (`emboitee`) or none is known to: true as well when p has no child inside the array.
bool fils_dans_boite(const Boites& b, const Boite_Decomposition& p, bool emboitee) {
    if (emboitee) return true;
    const int n = nombre_fils(p);
    for (int k = 0; k < n; ++k) {
        const std::int32_t e = p.Fils[static_cast<std::size_t>(k)];
        if (e >= 0 && static_cast<std::size_t>(e) < b.size()) return false;
    }
    return true;
}

// A placed box as the walk sees it, whichever side it comes from.
struct Vue_Boite {
    const Vecteur3D* centre;
    const Vecteur3D* axes;
    const double* demi;
};

// The facets of a placed leaf.
struct Vue_Facettes {
    const Facette* debut = nullptr;
    std::size_t nombre = 0;
};

// The groups of a workpiece leaf's facets: group m holds facets kFacetsPerGroup·m onwards,
// super-group s groups kGroupsPerSuperGroup·s onwards.
struct Vue_Groupes {
    const FacetGroup* groupes = nullptr;
    std::size_t nb_groupes = 0;
    const FacetGroup* super_groupes = nullptr;
    std::size_t nb_super_groupes = 0;
};

// The workpiece side: its collision copy, placed in place once (Boite_Placee, Facettes_Placees).
class Cote_Piece {
public:
    // The plain walk reads the copy's own boxes, the other the packed ones.
    explicit Cote_Piece(CollisionState& etat)
        : etat_(etat), boites_(etat.Piece_Collision.Boites), noeuds_(etat.nodes_ready && !etat.simple_descent) {}

    const Boites& source() const { return boites_; }
    const CollisionPlacement& placement() const { return etat_.workpiece_placement; }

    // The children of box i (the packed boxes when they are ready, the copy's otherwise).
    int nb_fils(std::int32_t i) const {
        if (noeuds_) return etat_.workpiece_nodes[static_cast<std::size_t>(i)].child_count;
        return nombre_fils(boites_[static_cast<std::size_t>(i)]);
    }
    std::int32_t fils(std::int32_t i, int x) const {
        if (noeuds_) return etat_.workpiece_nodes[static_cast<std::size_t>(i)].first_child + x;
        return boites_[static_cast<std::size_t>(i)].Fils[static_cast<std::size_t>(x)];
    }
    bool feuille(std::int32_t i) const {
        if (noeuds_) return etat_.workpiece_nodes[static_cast<std::size_t>(i)].leaf;
        return boites_[static_cast<std::size_t>(i)].NbFils == 0;
    }
    bool avec_facettes(std::int32_t i) const {
        if (noeuds_) return etat_.workpiece_nodes[static_cast<std::size_t>(i)].has_facets;
        return !boites_[static_cast<std::size_t>(i)].Facettes.empty();
    }
    // Whether every child of box i lies within it (packed children are all inside the array).
    bool fils_dans(std::int32_t i) const {
        if (noeuds_) return etat_.workpiece_nested || etat_.workpiece_nodes[static_cast<std::size_t>(i)].child_count == 0;
        return fils_dans_boite(boites_, boites_[static_cast<std::size_t>(i)], etat_.workpiece_nested);
    }

    bool groupes(std::int32_t i, Vue_Groupes& g) const {
        const auto k = static_cast<std::size_t>(i);
        if (!etat_.groups_ready || k + 1 >= etat_.workpiece_first_group.size()) return false;
        const auto g0 = static_cast<std::size_t>(etat_.workpiece_first_group[k]);
        const auto s0 = static_cast<std::size_t>(etat_.workpiece_first_super_group[k]);
        g.groupes = etat_.workpiece_groups.data() + g0;
        g.nb_groupes = static_cast<std::size_t>(etat_.workpiece_first_group[k + 1]) - g0;
        g.super_groupes = etat_.workpiece_super_groups.data() + s0;
        g.nb_super_groupes = static_cast<std::size_t>(etat_.workpiece_first_super_group[k + 1]) - s0;
        return true;
    }

    Vue_Boite boite(std::int32_t i) {
        if (noeuds_) {
            const WorkpieceNode& n = etat_.workpiece_nodes[static_cast<std::size_t>(i)];
            return {&n.Centre, etat_.workpiece_placement.Axes, n.half_extent};
        }
        Boite_Decomposition& b = boites_[static_cast<std::size_t>(i)];
        if (!b.Boite_Placee) {
            const WorldBox w = place_box(etat_.workpiece_placement, b);
            b.Centre = w.Centre;
            for (int k = 0; k < 3; ++k) {
                b.Axes[k] = w.Axes[k];
                b.DemiTailles[k] = w.DemiTailles[k];
            }
            b.Boite_Placee = true;
        }
        return {&b.Centre, b.Axes, b.DemiTailles};
    }

    Vue_Facettes facettes(std::int32_t i) {
        Boite_Decomposition& b = boites_[static_cast<std::size_t>(i)];
        if (!b.Facettes_Placees) {
            for (Facette& f : b.Facettes) f = placer_facette(etat_.workpiece_placement, f);
            b.Facettes_Placees = true;
        }
        return {b.Facettes.data(), b.Facettes.size()};
    }

private:
    CollisionState& etat_;
    Boites& boites_;
    bool noeuds_;
};

// An element's or the tool's side: its hierarchy stays as stored; placed boxes and facets go to
// the solid's buffers, stamped with the generation that placed them.
class Cote_Solide {
public:
    Cote_Solide(CollisionState& etat, CollisionSolid& s) : etat_(etat), s_(s), boites_(*s.source) {}

    const Boites& source() const { return boites_; }
    const CollisionPlacement& placement() const { return s_.placement; }
    bool groupes(std::int32_t, Vue_Groupes&) const { return false; }

    int nb_fils(std::int32_t i) const { return nombre_fils(boites_[static_cast<std::size_t>(i)]); }
    std::int32_t fils(std::int32_t i, int x) const {
        return boites_[static_cast<std::size_t>(i)].Fils[static_cast<std::size_t>(x)];
    }
    bool feuille(std::int32_t i) const { return boites_[static_cast<std::size_t>(i)].NbFils == 0; }
    bool avec_facettes(std::int32_t i) const { return !boites_[static_cast<std::size_t>(i)].Facettes.empty(); }
    bool fils_dans(std::int32_t i) const {
        return fils_dans_boite(boites_, boites_[static_cast<std::size_t>(i)], s_.nested);
    }

    Vue_Boite boite(std::int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        WorldBox& w = s_.placed_boxes[k];
        if (s_.box_marks[k] != s_.generation) {
            // As place_box, less the axes: every box has the placement's.
            const Boite_Decomposition& b = boites_[k];
            const CollisionPlacement& p = s_.placement;
            w.Centre = transform_point(p.rotation, p.translation, b.Centre);
            for (int j = 0; j < 3; ++j)
                w.DemiTailles[j] = b.DemiTailles[0] * p.spread[0][j] + b.DemiTailles[1] * p.spread[1][j] +
                                   b.DemiTailles[2] * p.spread[2][j];
            s_.box_marks[k] = s_.generation;
        }
        return {&w.Centre, s_.placement.Axes, w.DemiTailles};
    }

    Vue_Facettes facettes(std::int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        const std::vector<Facette>& source = boites_[k].Facettes;
        // A hierarchy rebuilt in place with other facet counts: lay the facets out again (the
        // placed boxes stay where they are).
        if (s_.facet_starts[k + 1] - s_.facet_starts[k] != source.size()) disposer_facettes(s_, boites_, etat_);
        Facette* places = s_.Facettes_Placees.data() + s_.facet_starts[k];
        if (s_.facet_marks[k] != s_.generation) {
            for (std::size_t n = 0; n < source.size(); ++n) places[n] = placer_facette(s_.placement, source[n]);
            s_.facet_marks[k] = s_.generation;
        }
        return {places, source.size()};
    }

private:
    CollisionState& etat_;
    CollisionSolid& s_;
    const Boites& boites_;
};

bool chevauchent(const Vue_Boite& a, const Vue_Boite& b) {
    return placed_boxes_overlap(*a.centre, a.axes, a.demi, *b.centre, b.axes, b.demi);
}

// ---- the walk -----------------------------------------------------------------------------------

// The descent of two hierarchies (Descendre_Piece with the workpiece outside, Descendre_Elements
// with two elements): every overlapping pair of boxes of the two ranges is split into its
// children until one side is a leaf. Two leaves holding facets are a contact when the boxes
// suffice (just below the roots in modes 2 and 4) or when a facet of one meets a facet of the
// other. A leaf facing an inner box (hierarchies of different depths) is passed over.
template <class Exterieur, class Interieur>
class Descente {
public:
    Descente(CollisionState& etat, Exterieur& a, Interieur& b, bool enregistrer)
        : etat_(etat), a_(a), b_(b), enregistrer_(enregistrer) {
        // Every placed box of a solid has the placement's axes: the cosines between the two
        // solids' axes serve every pair of boxes.
        axes_communs_ = !etat_.simple_descent && !a_.placement().degenerate && !b_.placement().degenerate;
        if (axes_communs_) collision::relate_axes(a_.placement().Axes, b_.placement().Axes, axes_);
    }

    // The children of box ia against the children of box ib, in the order of the children of ia
    // (outer) and of ib (inner). A child of ia that a face axis sets clear of box ib by more than
    // rounding meets none of ib's children (they lie within ib), and likewise the other way: such
    // children are passed over before the pairs are tested.
    bool descendre(std::int32_t ia, std::int32_t ib, bool boites_suffisent) {
        if (etat_.Collision_Trouvee) return true;
        const int na = a_.nb_fils(ia), nb = b_.nb_fils(ib);
        std::uint64_t garder_a = ~std::uint64_t{0}, garder_b = ~std::uint64_t{0};
        if (axes_communs_ && na <= 64 && nb <= 64) {
            const Vue_Boite boite_a = a_.boite(ia), boite_b = b_.boite(ib);
            int restants = na;
            if (b_.fils_dans(ib)) {
                restants = 0;
                garder_a = 0;
                for (int x = 0; x < na; ++x) {
                    const std::int32_t i = a_.fils(ia, x);
                    if (!dans(a_.source(), i) || separees(a_.boite(i), boite_b)) continue;
                    garder_a |= std::uint64_t{1} << x;
                    ++restants;
                }
                if (restants == 0) return false;
            }
            if (restants >= 2 && a_.fils_dans(ia)) {
                garder_b = 0;
                for (int y = 0; y < nb; ++y) {
                    const std::int32_t j = b_.fils(ib, y);
                    if (!dans(b_.source(), j) || separees(boite_a, b_.boite(j))) continue;
                    garder_b |= std::uint64_t{1} << y;
                }
                if (garder_b == 0) return false;
            }
        }
        for (int x = 0; x < na; ++x) {
            if (x < 64 && !((garder_a >> x) & 1u)) continue;
            const std::int32_t i = a_.fils(ia, x);
            if (!dans(a_.source(), i)) continue;
            const Vue_Boite bi = a_.boite(i);
            for (int y = 0; y < nb; ++y) {
                if (y < 64 && !((garder_b >> y) & 1u)) continue;
                const std::int32_t j = b_.fils(ib, y);
                if (!dans(b_.source(), j)) continue;
                if (!chevauchent_(bi, b_.boite(j))) continue;
                if (a_.feuille(i) || b_.feuille(j)) {
                    if (!a_.avec_facettes(i) || !b_.avec_facettes(j)) continue;
                    if (boites_suffisent || tester_facettes(i, j)) {
                        if (enregistrer_) {
                            etat_.Boite_Piece_Touchee = i;
                            etat_.Boite_Element_Touchee = j;
                        }
                        etat_.Collision_Trouvee = true;
                        return true;
                    }
                    continue;
                }
                if (descendre(i, j, false)) return true;
            }
        }
        return false;
    }

    // Tester_Facettes: every facet of leaf i (outside) against every facet of leaf j (inside).
    // Only facets that reach the other leaf's box can meet there; the others are left out, on the
    // workpiece's side a group at a time when the group's box is clear of the other leaf's box.
    bool tester_facettes(std::int32_t i, std::int32_t j) {
        const Vue_Facettes fi = a_.facettes(i);
        const Vue_Facettes fj = b_.facettes(j);
        const Vue_Boite bi = a_.boite(i), bj = b_.boite(j);
        const double tol = kBoxTolerance * (grandeur(bi) + grandeur(bj));

        const Boite_Filtre filtre_i = boite_filtre(*bi.centre, bi.axes, bi.demi, tol);
        const Boite_Filtre filtre_j = boite_filtre(*bj.centre, bj.axes, bj.demi, tol);

        // The facets of j that reach box i, worked out when a facet of i first reaches box j.
        std::vector<std::int32_t>& retenues = etat_.kept_facets;
        bool retenues_faites = false;
        const auto rencontre = [&](const Facette& f) {
            if (!facette_atteint_boite(f, filtre_j)) return false;
            if (!retenues_faites) {
                retenues_faites = true;
                retenues.clear();
                for (std::size_t n = 0; n < fj.nombre; ++n)
                    if (facette_atteint_boite(fj.debut[n], filtre_i)) retenues.push_back(static_cast<std::int32_t>(n));
            }
            for (const std::int32_t r : retenues)
                if (Intersection_Facettes(f, fj.debut[static_cast<std::size_t>(r)])) return true;
            return false;
        };

        Vue_Groupes g;
        if (!etat_.simple_descent && a_.groupes(i, g) && g.nb_groupes == (fi.nombre + kFacetsPerGroup - 1) / kFacetsPerGroup) {
            for (std::size_t sg = 0; sg < g.nb_super_groupes; ++sg) {
                if (groupe_hors_boite(g.super_groupes[sg], filtre_j)) continue;
                const std::size_t g_fin = std::min(g.nb_groupes, (sg + 1) * kGroupsPerSuperGroup);
                for (std::size_t m = sg * kGroupsPerSuperGroup; m < g_fin; ++m) {
                    if (g.nb_groupes > 1 && groupe_hors_boite(g.groupes[m], filtre_j)) continue;
                    const std::size_t f_fin = std::min(fi.nombre, (m + 1) * kFacetsPerGroup);
                    for (std::size_t n = m * kFacetsPerGroup; n < f_fin; ++n)
                        if (rencontre(fi.debut[n])) return true;
                }
            }
            return false;
        }
        for (std::size_t n = 0; n < fi.nombre; ++n)
            if (rencontre(fi.debut[n])) return true;
        return false;
    }

private:
    static bool dans(const Boites& b, std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < b.size(); }
    static double grandeur(const Vue_Boite& b) {
        return std::max({std::fabs(b.centre->X), std::fabs(b.centre->Y), std::fabs(b.centre->Z)}) +
               std::max({b.demi[0], b.demi[1], b.demi[2]});
    }

    // The box test (Intersection_Boites) of a box of a (first) and one of b, with the cosines
    // worked out once when the two solids' axes allow it.
    bool chevauchent_(const Vue_Boite& x, const Vue_Boite& y) const {
        if (!axes_communs_) return chevauchent(x, y);
        const double tol = kBoxTolerance * collision::boxes_magnitude(*x.centre, x.demi, *y.centre, y.demi);
        if (!std::isfinite(tol)) return false;
        return collision::boxes_overlap(axes_, *x.centre, x.demi, *y.centre, y.demi, tol);
    }

    // Whether a face axis sets box x of a and box y of b apart by far more than the box test's
    // allowance, so that no box within x meets a box within y (nor x one within y).
    bool separees(const Vue_Boite& x, const Vue_Boite& y) const {
        const double marge = 1e-8 * collision::boxes_magnitude(*x.centre, x.demi, *y.centre, y.demi);
        if (!std::isfinite(marge)) return false;
        return collision::faces_separate(axes_, *x.centre, x.demi, *y.centre, y.demi, marge);
    }

    CollisionState& etat_;
    Exterieur& a_;
    Interieur& b_;
    bool enregistrer_;
    bool axes_communs_ = false;
    collision::RelativeAxes axes_;
};

// A prepared workpiece that can be tested.
bool piece_testable(const CollisionState& etat) {
    return etat.workpiece_prepared && !etat.workpiece_placement.degenerate && hierarchie_utilisable(etat.Piece_Collision.Boites);
}

// A solid against the workpiece: the roots, then the descent with the workpiece outside. Records
// the leaves of the contact.
bool contre_piece(CollisionState& etat, CollisionSolid& s, bool boites_suffisent) {
    Cote_Piece piece(etat);
    Cote_Solide autre(etat, s);
    if (!chevauchent(piece.boite(0), autre.boite(0))) return false;
    etat.Collision_Trouvee = false;
    Descente<Cote_Piece, Cote_Solide> d(etat, piece, autre, true);
    return d.descendre(0, 0, boites_suffisent);
}

// One buffer per element the test reaches; sized before any is handed out (a resize moves them).
void dimensionner_elements(CollisionState& etat, const Definition_Machine& m) {
    const std::size_t n = static_cast<std::size_t>(dernier_element(m) + 1);
    if (etat.placed_elements.size() < n) etat.placed_elements.resize(n);
}

// The solid of element e for this test (e within dimensionner_elements' range).
CollisionSolid& solide_element(CollisionState& etat, Definition_Machine& m, int e) {
    const Element_Machine& el = m.Elements[static_cast<std::size_t>(e)];
    return solide_pour_test(etat, etat.placed_elements[static_cast<std::size_t>(e)], el.Boites, el.Placement);
}

bool element_testable(const Definition_Machine& m, int e) {
    return e >= 0 && e <= dernier_element(m) && hierarchie_utilisable(m.Elements[static_cast<std::size_t>(e)].Boites);
}

// Marks a solid red: an element index, or the workpiece for N + 1.
void marquer_rouge(CollisionState& etat, int solide, int piece) {
    if (solide == piece) {
        etat.workpiece_red = true;
    } else if (solide >= 0 && solide <= kMaxElement) {
        etat.element_red[static_cast<std::size_t>(solide)] = true;
    }
}

// The first collision since the last Effacer_Collision is recorded and its solids turn red.
void signaler(Context& ctx, CollisionState& etat, int premier, int second, int piece) {
    if (etat.Paire_Collision.found) return;
    etat.Paire_Collision = {1, static_cast<std::int16_t>(premier), static_cast<std::int16_t>(second)};
    marquer_rouge(etat, premier, piece);
    marquer_rouge(etat, second, piece);
    ctx.ui().redraw();
}

// Where the chuck test stands: the first jaw free, touching the workpiece, or untestable.
enum class Mors { Libre, Contact, Erreur };

struct Mandrin {
    int mandrin = -1;  // the chuck element
    int premier_mors = -1;
};

Mandrin trouver_mandrin(const Definition_Machine& m) {
    Mandrin r;
    const int dernier = dernier_element(m);
    for (int i = 0; i <= dernier; ++i) {
        if (m.Elements[static_cast<std::size_t>(i)].Type_axe != kAxisChuck) continue;
        r.mandrin = i;
        const int mors = m.Elements[static_cast<std::size_t>(i)].ElementAssocie;
        if (mors > 0 && mors <= dernier) r.premier_mors = mors;
        break;
    }
    return r;
}

// The first jaw against the workpiece at the current placements, facets at every depth.
Mors mors_contre_piece(CollisionState& etat, Definition_Machine& m, int mors) {
    if (!element_testable(m, mors)) return Mors::Erreur;
    if (!piece_testable(etat)) return Mors::Libre;
    ++etat.call_count;
    dimensionner_elements(etat, m);
    CollisionSolid& s = solide_element(etat, m, mors);
    return contre_piece(etat, s, false) ? Mors::Contact : Mors::Libre;
}

void boite_erreur_mors(Context& ctx) {
    MessageBoxRequest box;
    box.text = MyLoadResString(ctx, 2026) + "\n" + MyLoadResString(ctx, 2027);
    ctx.ui().message(box);
}

// ---- the workpiece's copy ----------------------------------------------------------------------

// The coordinate k of a facet's centre, for ordering (a non-finite one sorts last).
double cle_facette(const Facette& f, int k) {
    const Vecteur3D c = f.P1 + f.P2 + f.P3;
    const double v = k == 0 ? c.X : k == 1 ? c.Y : c.Z;
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
}

// Orders facets [debut, fin) so that each run of kFacetsPerGroup, and each run of
// kGroupsPerSuperGroup such runs, holds facets close together: halves along the widest spread
// of their centres, cut at a multiple of the run length.
void ordonner_facettes(std::vector<Facette>& f, std::size_t debut, std::size_t fin) {
    const std::size_t n = fin - debut;
    if (n <= kFacetsPerGroup) return;
    const std::size_t morceau =
        n > kFacetsPerGroup * kGroupsPerSuperGroup ? kFacetsPerGroup * kGroupsPerSuperGroup : kFacetsPerGroup;
    double mini[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity()};
    double maxi[3] = {-mini[0], -mini[1], -mini[2]};
    for (std::size_t i = debut; i < fin; ++i)
        for (int k = 0; k < 3; ++k) {
            const double v = cle_facette(f[i], k);
            if (!std::isfinite(v)) continue;
            mini[k] = std::min(mini[k], v);
            maxi[k] = std::max(maxi[k], v);
        }
    int axe = 0;
    for (int k = 1; k < 3; ++k)
        if (maxi[k] - mini[k] > maxi[axe] - mini[axe]) axe = k;
    const std::size_t gauche = (n / 2 + morceau - 1) / morceau * morceau;
    const auto milieu = f.begin() + static_cast<std::ptrdiff_t>(debut + gauche);
    std::nth_element(f.begin() + static_cast<std::ptrdiff_t>(debut), milieu, f.begin() + static_cast<std::ptrdiff_t>(fin),
                     [axe](const Facette& a, const Facette& b) { return cle_facette(a, axe) < cle_facette(b, axe); });
    ordonner_facettes(f, debut, debut + gauche);
    ordonner_facettes(f, debut + gauche, fin);
}

// The box around points (a non-finite coordinate makes it non-finite: it then culls nothing).
struct Etendue {
    double mini[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity()};
    double maxi[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity()};
    bool non_fini = false;
    void ajouter(const Vecteur3D& p) {
        const double c[3] = {p.X, p.Y, p.Z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k])) non_fini = true;
            mini[k] = std::min(mini[k], c[k]);
            maxi[k] = std::max(maxi[k], c[k]);
        }
    }
    void ajouter(const FacetGroup& g) {
        ajouter(g.Centre - g.half_extent);
        ajouter(g.Centre + g.half_extent);
    }
    FacetGroup groupe() const {
        if (non_fini) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            return {{nan, nan, nan}, {nan, nan, nan}};
        }
        return {{(mini[0] + maxi[0]) / 2, (mini[1] + maxi[1]) / 2, (mini[2] + maxi[2]) / 2},
                {(maxi[0] - mini[0]) / 2, (maxi[1] - mini[1]) / 2, (maxi[2] - mini[2]) / 2}};
    }
};

// Places the facets of every box of the workpiece's copy, orders each leaf's facets and puts a
// box around each group and super-group of them.
void grouper_facettes_piece(CollisionState& etat) {
    Boites& boites = etat.Piece_Collision.Boites;
    etat.workpiece_groups.clear();
    etat.workpiece_super_groups.clear();
    etat.workpiece_first_group.assign(boites.size() + 1, 0);
    etat.workpiece_first_super_group.assign(boites.size() + 1, 0);
    for (std::size_t i = 0; i < boites.size(); ++i) {
        etat.workpiece_first_group[i] = static_cast<std::int32_t>(etat.workpiece_groups.size());
        etat.workpiece_first_super_group[i] = static_cast<std::int32_t>(etat.workpiece_super_groups.size());
        Boite_Decomposition& b = boites[i];
        if (!b.Facettes_Placees) {
            for (Facette& f : b.Facettes) f = placer_facette(etat.workpiece_placement, f);
            b.Facettes_Placees = true;
        }
        ordonner_facettes(b.Facettes, 0, b.Facettes.size());
        const std::size_t premier = etat.workpiece_groups.size();
        for (std::size_t d = 0; d < b.Facettes.size(); d += kFacetsPerGroup) {
            Etendue e;
            for (std::size_t n = d; n < std::min(b.Facettes.size(), d + kFacetsPerGroup); ++n) {
                e.ajouter(b.Facettes[n].P1);
                e.ajouter(b.Facettes[n].P2);
                e.ajouter(b.Facettes[n].P3);
            }
            etat.workpiece_groups.push_back(e.groupe());
        }
        const std::size_t fin = etat.workpiece_groups.size();
        for (std::size_t d = premier; d < fin; d += kGroupsPerSuperGroup) {
            Etendue e;
            for (std::size_t m = d; m < std::min(fin, d + kGroupsPerSuperGroup); ++m) {
                if (!std::isfinite(etat.workpiece_groups[m].Centre.X)) e.non_fini = true;
                e.ajouter(etat.workpiece_groups[m]);
            }
            etat.workpiece_super_groups.push_back(e.groupe());
        }
    }
    etat.workpiece_first_group[boites.size()] = static_cast<std::int32_t>(etat.workpiece_groups.size());
    etat.workpiece_first_super_group[boites.size()] = static_cast<std::int32_t>(etat.workpiece_super_groups.size());
    etat.groups_ready = true;
}

// Places every box of the workpiece's copy into workpiece_nodes, when each box's children are
// consecutive and inside the array (as the decomposition lays them out).
void ranger_noeuds_piece(CollisionState& etat) {
    const Boites& boites = etat.Piece_Collision.Boites;
    etat.nodes_ready = false;
    std::vector<WorkpieceNode> noeuds(boites.size());
    for (std::size_t i = 0; i < boites.size(); ++i) {
        const Boite_Decomposition& b = boites[i];
        const int n = nombre_fils(b);
        const std::int32_t premier = n > 0 ? b.Fils[0] : 0;
        for (int k = 0; k < n; ++k) {
            const std::int32_t e = b.Fils[static_cast<std::size_t>(k)];
            if (e < 0 || static_cast<std::size_t>(e) >= boites.size() || e != premier + k) {
                std::vector<WorkpieceNode>().swap(etat.workpiece_nodes);
                return;
            }
        }
        WorkpieceNode& r = noeuds[i];
        const WorldBox w = place_box(etat.workpiece_placement, b);
        r.Centre = w.Centre;
        for (int k = 0; k < 3; ++k) r.half_extent[k] = w.DemiTailles[k];
        r.first_child = premier;
        r.child_count = n;
        r.leaf = b.NbFils == 0;
        r.has_facets = !b.Facettes.empty();
    }
    etat.workpiece_nodes.swap(noeuds);
    etat.nodes_ready = true;
}

}  // namespace

// ---- placements ---------------------------------------------------------------------------------

CollisionPlacement collision_placement(const Matrice4x4& P) {
    CollisionPlacement p;
    Vecteur3D colonnes[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) p.rotation(i, j) = static_cast<float>(P.m[static_cast<std::size_t>(4 * i + j)]);
        colonnes[i] = {p.rotation(i, 0), p.rotation(i, 1), p.rotation(i, 2)};
    }
    p.translation = {P.m[12], P.m[13], P.m[14]};

    // Orthonormal axes from the columns (Gram-Schmidt): the single-precision columns are
    // orthonormal only to about 1e-7, and the box test needs true ones.
    const auto unitaire = [](const Vecteur3D& v, Vecteur3D& u) {
        const double n = std::sqrt(dot3(v, v));
        if (!(n > 0.0) || !std::isfinite(n)) return false;
        u = (1.0 / n) * v;
        return true;
    };
    bool ok = fini(p.translation) && unitaire(colonnes[0], p.Axes[0]);
    if (ok) ok = unitaire(colonnes[1] - dot3(colonnes[1], p.Axes[0]) * p.Axes[0], p.Axes[1]);
    if (ok)
        ok = unitaire(colonnes[2] - dot3(colonnes[2], p.Axes[0]) * p.Axes[0] - dot3(colonnes[2], p.Axes[1]) * p.Axes[1],
                      p.Axes[2]);
    // A column of zero length, or columns that do not span space.
    for (int i = 0; ok && i < 3; ++i) ok = std::sqrt(dot3(colonnes[i], colonnes[i])) > 0.5;
    p.degenerate = !ok;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.spread[i][j] = ok ? std::fabs(dot3(colonnes[i], p.Axes[j])) : 0.0;
    return p;
}

WorldBox place_box(const CollisionPlacement& p, const Boite_Decomposition& b) {
    WorldBox w;
    w.degenerate = p.degenerate;
    w.Centre = transform_point(p.rotation, p.translation, b.Centre);
    // The placed box holds the image of the stored one: along axis j it reaches Σi h_i |col_i·a_j|.
    for (int j = 0; j < 3; ++j) {
        w.Axes[j] = p.Axes[j];
        w.DemiTailles[j] = b.DemiTailles[0] * p.spread[0][j] + b.DemiTailles[1] * p.spread[1][j] +
                           b.DemiTailles[2] * p.spread[2][j];
    }
    return w;
}

// ---- operations ---------------------------------------------------------------------------------

void forget_placements(CollisionState& etat) {
    for (CollisionSolid& s : etat.placed_elements) s.source = nullptr;
    etat.placed_tool.source = nullptr;
}

void Preparer_Piece_Collision(CollisionState& etat, const Element_Machine& piece, bool piece_chargee) {
    etat.workpiece_prepared = false;
    etat.workpiece_nested = false;
    etat.groups_ready = false;
    etat.nodes_ready = false;
    // The copy: the boxes and the placement (the test never reads the mesh itself).
    Element_Machine& copie = etat.Piece_Collision;
    copie.Numero = piece.Numero;
    copie.Nom = piece.Nom;
    copie.Type_axe = piece.Type_axe;
    copie.Placement = piece.Placement;
    if (!piece_chargee) {
        Boites().swap(copie.Boites);
        return;
    }
    copie.Boites = piece.Boites;
    std::size_t plus_grand = 0;
    for (Boite_Decomposition& b : copie.Boites) {
        b.Boite_Placee = false;
        b.Facettes_Placees = false;
        plus_grand = std::max(plus_grand, b.Facettes.size());
    }
    if (etat.kept_facets.capacity() < plus_grand) etat.kept_facets.reserve(plus_grand);

    etat.workpiece_placement = collision_placement(piece.Placement);
    etat.Rotation_Piece = etat.workpiece_placement.rotation;
    etat.Translation_Piece = etat.workpiece_placement.translation;
    etat.workpiece_prepared = true;
    etat.workpiece_nested = hierarchie_emboitee(copie.Boites);
    if (!etat.workpiece_placement.degenerate) grouper_facettes_piece(etat);
    ranger_noeuds_piece(etat);
    if (!copie.Boites.empty()) Cote_Piece(etat).boite(0);
}

bool Tester_Collisions(Context& ctx, Definition_Machine& m, const KinematicsState& cinematique, CollisionState& etat,
                       bool avec_piece) {
    etat.Outil_Touche = false;
    ++etat.call_count;
    const int N = dernier_element(m);
    const int piece = N + 1;
    dimensionner_elements(etat, m);
    const bool avec_la_piece = avec_piece && piece_testable(etat);

    // The mounted 3D tool against the workpiece: a contact ends the test.
    if (avec_la_piece && m.tool_3d_active && hierarchie_utilisable(m.Element_Outil_3D.Boites)) {
        CollisionSolid& outil =
            solide_pour_test(etat, etat.placed_tool, m.Element_Outil_3D.Boites, cinematique.tool_placement);
        if (contre_piece(etat, outil, true)) {
            etat.Outil_Touche = true;
            etat.Element_Touche = kTool3DHit;
            if (!etat.Paire_Collision.found) {
                etat.Paire_Collision = {1, 0, static_cast<std::int16_t>(piece)};
                etat.workpiece_red = true;
                etat.tool_red = true;
                ctx.ui().redraw();
            }
            return true;
        }
    }

    // The collision table, row by row.
    for (int j = 0; j <= N; ++j) {
        for (int k = 0; k <= piece; ++k) {
            int mode = m.Table_Collision.cell(j, k);
            // The workpiece column always means the workpiece.
            if (k == piece && mode >= kPairRootBoxes && mode <= kPairFacets) mode = kPairWorkpiece;
            switch (mode) {
            case kPairWorkpiece: {
                if (!avec_la_piece || !element_testable(m, j)) break;
                CollisionSolid& s = solide_element(etat, m, j);
                if (contre_piece(etat, s, true)) {
                    etat.Element_Touche = j;
                    signaler(ctx, etat, j, piece, piece);
                    return true;
                }
                break;
            }
            case kPairRootBoxes:
            case kPairHierarchy:
            case kPairFacets: {
                if (j == k || !element_testable(m, j) || !element_testable(m, k)) break;
                CollisionSolid& sj = solide_element(etat, m, j);
                CollisionSolid& sk = solide_element(etat, m, k);
                Cote_Solide cj(etat, sj), ck(etat, sk);
                if (!chevauchent(ck.boite(0), cj.boite(0))) break;
                bool contact = mode == kPairRootBoxes;
                if (!contact) {
                    // Element k's hierarchy outside, element j's inside.
                    etat.Collision_Trouvee = false;
                    Descente<Cote_Solide, Cote_Solide> d(etat, ck, cj, false);
                    contact = d.descendre(0, 0, mode == kPairHierarchy);
                }
                if (contact) {
                    signaler(ctx, etat, j, k, piece);
                    return true;
                }
                break;
            }
            default:
                break;
            }
        }
    }
    return false;
}

bool Confirmer_Contact(Context& ctx, Definition_Machine& m, const KinematicsState& cinematique, CollisionState& etat) {
    if (!piece_testable(etat)) return false;
    const int piece = dernier_element(m) + 1;
    ++etat.call_count;
    dimensionner_elements(etat, m);
    CollisionSolid* s = nullptr;
    if (etat.Element_Touche == kTool3DHit) {
        if (!m.tool_3d_active || !hierarchie_utilisable(m.Element_Outil_3D.Boites)) return false;
        s = &solide_pour_test(etat, etat.placed_tool, m.Element_Outil_3D.Boites, cinematique.tool_placement);
    } else {
        if (!element_testable(m, etat.Element_Touche)) return false;
        s = &solide_element(etat, m, etat.Element_Touche);
    }

    // The two leaves of the last contact, if they still are leaves with facets.
    const Boites& bp = etat.Piece_Collision.Boites;
    const Boites& be = *s->source;
    const std::int32_t i = etat.Boite_Piece_Touchee, j = etat.Boite_Element_Touchee;
    const auto feuille = [](const Boites& b, std::int32_t n) {
        return n >= 0 && static_cast<std::size_t>(n) < b.size() && !b[static_cast<std::size_t>(n)].Facettes.empty();
    };
    if (!feuille(bp, i) || !feuille(be, j)) return false;

    Cote_Piece cp(etat);
    Cote_Solide ce(etat, *s);
    Descente<Cote_Piece, Cote_Solide> d(etat, cp, ce, false);
    if (!d.tester_facettes(i, j)) return false;
    const int touche = etat.Element_Touche == kTool3DHit ? 0 : etat.Element_Touche;
    if (!etat.Paire_Collision.found) {
        etat.Paire_Collision = {1, static_cast<std::int16_t>(piece), static_cast<std::int16_t>(touche)};
        etat.workpiece_red = true;
        if (etat.Element_Touche == kTool3DHit)
            etat.tool_red = true;
        else
            marquer_rouge(etat, touche, piece);
        ctx.ui().redraw();
    }
    return true;
}

void Effacer_Collision(Context& ctx, CollisionState& etat) {
    const bool rouge = etat.workpiece_red || etat.tool_red ||
                       std::find(etat.element_red.begin(), etat.element_red.end(), true) != etat.element_red.end();
    if (!etat.Paire_Collision.found && !rouge) return;
    etat.Outil_Touche = false;
    etat.Paire_Collision.found = 0;
    etat.element_red.fill(false);
    etat.workpiece_red = false;
    etat.tool_red = false;
    ctx.ui().redraw();
}

bool run_collision_test_command(Context& ctx, Definition_Machine& m, const KinematicsState& cinematique,
                             CollisionState& etat) {
    const bool collision = Tester_Collisions(ctx, m, cinematique, etat, true);
    if (collision)
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1501), LogKind::Error);
    else
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1502), LogKind::Information);
    return collision;
}

bool save_collision_test_stl(Context& ctx, const std::filesystem::path& dossier) {
    Maillage m1, m2;
    const bool a = SauverSTL(ctx, (dossier / "M1.stl").string(), m1);
    const bool b = SauverSTL(ctx, (dossier / "M2.stl").string(), m2);
    return a && b;
}

void prepare_3d_tool_element(Context& ctx, MeshStats& stats, Definition_Machine& m, CollisionState& etat,
                               const Maillage& solide) {
    m.tool_3d_active = false;
    etat.placed_tool.source = nullptr;
    const int pilote = driven_element_index(m);
    if (pilote < 0) return;

    // A copy of the driven element as it is now, carrying the cutter's mesh and its hierarchy.
    const Element_Machine& broche = m.Elements[static_cast<std::size_t>(pilote)];
    Element_Machine outil;
    outil.Numero = broche.Numero;
    outil.Nom = broche.Nom;
    outil.Visible = broche.Visible;
    outil.TesteCollision = broche.TesteCollision;
    outil.Origine = broche.Origine;
    outil.Type_axe = broche.Type_axe;
    outil.Vecteur = broche.Vecteur;
    outil.Valeur = broche.Valeur;
    outil.Couleur = broche.Couleur;
    outil.Placement = broche.Placement;
    outil.Maillage = solide;
    Decomposer_Maillage(ctx, stats, outil.Maillage, outil.Boites, outil.Nom, m.Niveau_Decomposition);
    m.Element_Outil_3D = std::move(outil);
    m.tool_3d_active = true;
}

bool mount_3d_tool_element(Context& ctx, MeshStats& stats, Definition_Machine& m, const Bibliotheque_Outils& bib,
                             CollisionState& etat, int outil) {
    m.tool_3d_active = false;
    etat.placed_tool.source = nullptr;
    if (outil < 1 || outil >= static_cast<int>(bib.Tsets.size())) return false;
    const Tset& place = bib.Tsets[static_cast<std::size_t>(outil)];
    // A single cutter (not an assembly) whose shape is a mesh.
    if (place.NumTyp == 0 || place.TypeAssembly != 0) return false;
    if (place.Adresse < 1 || place.Adresse >= static_cast<std::int32_t>(bib.Cutters.size())) return false;
    const Cutter& c = bib.Cutters[static_cast<std::size_t>(place.Adresse)];
    if (c.Numero_Type != kType3DCutter && c.Numero_Type != kTypeTouchProbe) return false;
    prepare_3d_tool_element(ctx, stats, m, etat, c.Solide);
    return m.tool_3d_active;
}

bool Tester_Mors_Piece(Context& ctx, Definition_Machine& m, KinematicsState& cinematique, CollisionState& etat) {
    Placer_Elements(m, cinematique);
    const Mors r = mors_contre_piece(etat, m, trouver_mandrin(m).premier_mors);
    if (r == Mors::Erreur) {
        boite_erreur_mors(ctx);
        return false;
    }
    return r == Mors::Contact;
}

double Serrer_Mandrin(Context& ctx, Definition_Machine& m, KinematicsState& cinematique, CollisionState& etat,
                      int direction) {
    const Mandrin mandrin = trouver_mandrin(m);
    if (mandrin.premier_mors < 0) {
        MessageBoxRequest box;
        box.text = MyLoadResString(ctx, 2022);
        ctx.ui().message(box);
        return 0.0;
    }
    if (!etat.workpiece_prepared) return 0.0;

    const int dernier = dernier_element(m);
    const auto poser_mors = [&](double v) {
        for (int i = mandrin.premier_mors; i <= dernier; ++i) m.Elements[static_cast<std::size_t>(i)].Valeur = static_cast<float>(v);
    };
    const double course = std::isfinite(m.Elements[static_cast<std::size_t>(mandrin.mandrin)].Maxi_axe)
                              ? m.Elements[static_cast<std::size_t>(mandrin.mandrin)].Maxi_axe
                              : 0.0;

    // Closing runs from the largest opening down to 0, opening from 0 up.
    const double sens = direction == 0 ? -1.0 : 1.0;
    double debut = direction == 0 ? course : 0.0;
    double fin = direction == 0 ? 0.0 : course;
    double pas = sens;
    double resultat = 0.0;
    // A pass never tries more values than this (a hostile travel would otherwise run for ever).
    constexpr long kValeursMaxi = 1'000'000;

    for (int passe = 1; passe <= 5; ++passe) {
        if (passe > 1) pas /= passe;
        poser_mors(debut);
        bool contact = false;
        const double marge = 1e-9 * (std::fabs(debut) + std::fabs(fin) + 1.0);
        for (long n = 0; n < kValeursMaxi; ++n) {
            const double v = debut + static_cast<double>(n) * pas;
            if (sens > 0 ? v > fin + marge : v < fin - marge) break;
            poser_mors(v);
            Placer_Elements(m, cinematique);
            const Mors r = mors_contre_piece(etat, m, mandrin.premier_mors);
            if (r == Mors::Erreur) {
                boite_erreur_mors(ctx);
                return resultat;
            }
            if (r == Mors::Contact) {
                ctx.ui().redraw();
                resultat = v;
                contact = true;
                // The next pass runs across [v - step, v + step], from the side the jaws came from.
                debut = v - pas;
                fin = v + pas;
                break;
            }
            ctx.ui().yield();
            if (ctx.Demande_Arret) return resultat;
        }
        if (!contact) break;
    }
    return resultat;
}

}  // namespace kestrel
