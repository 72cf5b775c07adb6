#include "collision/controle_collision.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/message_log.h"
#include "collision/collision_sat.h"
#include "collision/facet_distance.h"
#include "collision/swept_test.h"
#include "machine/kinematics.h"
#include "mesh/decomposition.h"
#include "mesh/export_stl.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {
namespace {

inline double dot3(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline bool fini(const Vecteur3D& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// The number of the cutter kinds whose shape is a mesh.
constexpr int kType3DCutter = 15;
constexpr int kTypeTouchProbe = 16;

// The index of the last element the test reaches.
int last_element(const Definition_Machine& m) {
    const int n = std::min<int>(m.Element, static_cast<int>(m.Elements.size()) - 1);
    return std::min(n, kMaxElement);
}

// A hierarchy the walk can use: a root with children (a mesh without facets has none and never
// collides) and the spare slot after it.
bool hierarchy_usable(const Boites& b) { return b.size() >= 2 && b[0].NbFils > 0 && !b[0].Fils.empty(); }

// The children of a box that lie inside the array: Fils[0 .. min(NbFils, size)).
int children_count(const Boite_Decomposition& b) {
    return std::max(0, std::min<int>(b.NbFils, static_cast<int>(b.Fils.size())));
}

// ---- placing ------------------------------------------------------------------------------------

// Whether a stored box lies within its parent (stored boxes have unit X, Y, Z axes), within
// rounding.
bool box_inside(const Boite_Decomposition& parent, const Boite_Decomposition& enfant) {
    const double ecart[3] = {enfant.Centre.X - parent.Centre.X, enfant.Centre.Y - parent.Centre.Y,
                             enfant.Centre.Z - parent.Centre.Z};
    const double marge = 1e-12 * (collision::max_abs_coordinate(parent.Centre) +
                                  std::max({parent.DemiTailles[0], parent.DemiTailles[1], parent.DemiTailles[2]}));
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(ecart[k]) + enfant.DemiTailles[k] <= parent.DemiTailles[k] + marge)) return false;
    return true;
}

// Whether every child box of the hierarchy lies within its parent (before placing).
bool hierarchy_nested(const Boites& b) {
    for (std::size_t p = 0; p < b.size(); ++p) {
        const int n = children_count(b[p]);
        for (int k = 0; k < n; ++k) {
            const std::int32_t e = b[p].Fils[static_cast<std::size_t>(k)];
            if (e < 0 || static_cast<std::size_t>(e) >= b.size()) continue;
            if (!box_inside(b[p], b[static_cast<std::size_t>(e)])) return false;
        }
    }
    return true;
}

// Lays out where each leaf's placed facets go, and the bounds around them: after a layout, or when
// a hierarchy was rebuilt in place with other facet counts. Forgets every placed facet.
void lay_out_facets(CollisionSolid& s, const Boites& b, CollisionState& engine_state) {
    s.facet_marks.assign(b.size(), 0);
    s.facet_starts.assign(b.size() + 1, 0);
    std::size_t total = 0, largest = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s.facet_starts[i] = total;
        total += b[i].Facettes.size();
        largest = std::max(largest, b[i].Facettes.size());
    }
    s.facet_starts[b.size()] = total;
    s.Facettes_Placees.resize(total);
    if (engine_state.kept_facets.capacity() < largest) engine_state.kept_facets.reserve(largest);

    // The bounds around the facets below each box follow the facets.
    facet_hulls(b, s.hulls);
    s.placed_hulls.assign(b.size(), {});
    s.hull_marks.assign(b.size(), 0);
    facet_slabs(b, s.slabs);
}

// Lays out the buffers of a solid for its hierarchy: only when the hierarchy changed size or
// place (the one allocation of the walk).
void lay_out(CollisionSolid& s, const Boites& b, CollisionState& engine_state) {
    if (s.source == &b && s.source_size == b.size() && s.facet_starts.size() == b.size() + 1) return;
    s.source = &b;
    s.source_size = b.size();
    s.placed_boxes.assign(b.size(), {});
    s.box_marks.assign(b.size(), 0);
    s.nested = hierarchy_nested(b);
    lay_out_facets(s, b, engine_state);
    s.generation = 1;
}

// A new placement for the solid: every box and leaf is placed again on first use.
void new_generation(CollisionSolid& s, const Matrice4x4& placement) {
    if (++s.generation == 0) {
        std::fill(s.box_marks.begin(), s.box_marks.end(), 0u);
        std::fill(s.facet_marks.begin(), s.facet_marks.end(), 0u);
        std::fill(s.hull_marks.begin(), s.hull_marks.end(), 0u);
        s.generation = 1;
    }
    s.placement = collision_placement(placement);
}

// The solid of an element (or the tool) ready for this test: laid out, and placed once per test.
CollisionSolid& solid_for_test(CollisionState& engine_state, CollisionSolid& s, const Boites& b,
                               const Matrice4x4& placement) {
    lay_out(s, b, engine_state);
    if (s.call_number != engine_state.call_count) {
        s.call_number = engine_state.call_count;
        new_generation(s, placement);
    }
    return s;
}

Facette place_facet(const CollisionPlacement& p, const Facette& f) {
    return {transform_point(p.rotation, p.translation, f.P1), transform_point(p.rotation, p.translation, f.P2),
            transform_point(p.rotation, p.translation, f.P3)};
}

// A box of a solid's frame (centre, half extents along X, Y, Z) placed: centre R·c + T, and along
// placement axis j the half extent Σi h_i |column i · axis j|, so that it still holds the placed
// contents.
void place_extent(const CollisionPlacement& p, const Vecteur3D& centre, const double* half, Vecteur3D& placed_centre,
                  double* placed_half) {
    placed_centre = transform_point(p.rotation, p.translation, centre);
    for (int j = 0; j < 3; ++j)
        placed_half[j] = half[0] * p.spread[0][j] + half[1] * p.spread[1][j] + half[2] * p.spread[2][j];
}

// A placed box as the facet filters use it: the projections of its centre on its axes, and its
// half extents with the rounding allowance.
struct FilterBox {
    const Vecteur3D* axes;
    double centre[3];
    double radius[3];
    double largest_centre;  // the largest coordinate of the centre
    double largest_half;    // the largest half extent
};

FilterBox filter_box(const Vecteur3D& centre, const Vecteur3D* axes, const double* half, double tol) {
    FilterBox b;
    b.axes = axes;
    for (int k = 0; k < 3; ++k) {
        b.centre[k] = dot3(centre, axes[k]);
        b.radius[k] = half[k] + tol;
    }
    b.largest_centre = collision::max_abs_coordinate(centre);
    b.largest_half = std::max({half[0], half[1], half[2]});
    return b;
}

// Whether a facet can reach a placed box: its projections on the box's three axes meet the box's
// (with a rounding allowance as wide as the box test's). Only a filter: the facet test decides.
inline bool facet_reaches_box(const Facette& f, const FilterBox& x) {
    for (int k = 0; k < 3; ++k) {
        const double c = x.centre[k];
        const double a = dot3(f.P1, x.axes[k]) - c, b = dot3(f.P2, x.axes[k]) - c, d = dot3(f.P3, x.axes[k]) - c;
        const double r = x.radius[k];
        if (std::min({a, b, d}) > r || std::max({a, b, d}) < -r) return false;
    }
    return true;
}

// Whether a group of facets (a box around them) lies wholly beyond a placed box on one of the
// box's axes, by more than rounding: then none of its facets reaches the box (facette_atteint_boite
// with the same allowance would say so for each of them).
inline bool group_outside_box(const FacetGroup& g, const FilterBox& x) {
    const double marge = 1e-9 * (collision::max_abs_coordinate(g.Centre) +
                                 collision::max_abs_coordinate(g.half_extent) + x.largest_centre + x.largest_half);
    for (int k = 0; k < 3; ++k) {
        const Vecteur3D& axis = x.axes[k];
        const double s = dot3(g.Centre, axis) - x.centre[k];
        const double radius = g.half_extent.X * std::fabs(axis.X) + g.half_extent.Y * std::fabs(axis.Y) +
                              g.half_extent.Z * std::fabs(axis.Z);
        const double r = x.radius[k] + marge;
        if (s - radius > r || s + radius < -r) return true;
    }
    return false;
}

// Whether every child of box p lies within it, for a side whose boxes all lie within their
// parents (`emboitee`) or none is known to: true as well when p has no child inside the array.
bool children_inside_box(const Boites& b, const Boite_Decomposition& p, bool emboitee) {
    if (emboitee) return true;
    const int n = children_count(p);
    for (int k = 0; k < n; ++k) {
        const std::int32_t e = p.Fils[static_cast<std::size_t>(k)];
        if (e >= 0 && static_cast<std::size_t>(e) < b.size()) return false;
    }
    return true;
}

// A placed box as the walk sees it, whichever side it comes from.
struct BoxView {
    const Vecteur3D* centre;
    const Vecteur3D* axes;
    const double* half;
};

// The facets of a placed leaf.
struct FacetsView {
    const Facette* start = nullptr;
    std::size_t count = 0;
};

// The groups of a workpiece leaf's facets: group m holds facets kFacetsPerGroup·m onwards,
// super-group s groups kGroupsPerSuperGroup·s onwards.
struct GroupsView {
    const FacetGroup* groups = nullptr;
    std::size_t group_count = 0;
    const FacetGroup* super_groups = nullptr;
    std::size_t super_group_count = 0;
};

// The workpiece side: its collision copy, placed in place once (Boite_Placee, Facettes_Placees).
class WorkpieceSide {
public:
    // The plain walk reads the copy's own boxes, the other the packed ones.
    explicit WorkpieceSide(CollisionState& engine_state)
        : state_(engine_state),
          boxes_(engine_state.Piece_Collision.Boites),
          nodes_(engine_state.nodes_ready && !engine_state.simple_descent),
          slabs_(engine_state.slabs_ready && !engine_state.simple_descent &&
                 engine_state.workpiece_slabs.size() == engine_state.Piece_Collision.Boites.size()) {}

    const Boites& source() const { return boxes_; }
    const CollisionPlacement& placement() const { return state_.workpiece_placement; }

    // The children of box i (the packed boxes when they are ready, the copy's otherwise).
    int child_count(std::int32_t i) const {
        if (nodes_) return state_.workpiece_nodes[static_cast<std::size_t>(i)].child_count;
        return children_count(boxes_[static_cast<std::size_t>(i)]);
    }
    std::int32_t child(std::int32_t i, int x) const {
        if (nodes_) return state_.workpiece_nodes[static_cast<std::size_t>(i)].first_child + x;
        return boxes_[static_cast<std::size_t>(i)].Fils[static_cast<std::size_t>(x)];
    }
    bool feuille(std::int32_t i) const {
        if (nodes_) return state_.workpiece_nodes[static_cast<std::size_t>(i)].leaf;
        return boxes_[static_cast<std::size_t>(i)].NbFils == 0;
    }
    bool has_facets(std::int32_t i) const {
        if (nodes_) return state_.workpiece_nodes[static_cast<std::size_t>(i)].has_facets;
        return !boxes_[static_cast<std::size_t>(i)].Facettes.empty();
    }
    // Whether every child of box i lies within it (packed children are all inside the array).
    bool children_inside(std::int32_t i) const {
        if (nodes_)
            return state_.workpiece_nested || state_.workpiece_nodes[static_cast<std::size_t>(i)].child_count == 0;
        return children_inside_box(boxes_, boxes_[static_cast<std::size_t>(i)], state_.workpiece_nested);
    }

    // The slab around the facets below box i, when it may cut anything.
    bool slab(std::int32_t i, FacetSlab& slab) const {
        if (!slabs_) return false;
        slab = state_.workpiece_slabs[static_cast<std::size_t>(i)];
        return slab.useful;
    }

    bool groups(std::int32_t i, GroupsView& g) const {
        const auto k = static_cast<std::size_t>(i);
        if (!state_.groups_ready || k + 1 >= state_.workpiece_first_group.size()) return false;
        const auto g0 = static_cast<std::size_t>(state_.workpiece_first_group[k]);
        const auto s0 = static_cast<std::size_t>(state_.workpiece_first_super_group[k]);
        g.groups = state_.workpiece_groups.data() + g0;
        g.group_count = static_cast<std::size_t>(state_.workpiece_first_group[k + 1]) - g0;
        g.super_groups = state_.workpiece_super_groups.data() + s0;
        g.super_group_count = static_cast<std::size_t>(state_.workpiece_first_super_group[k + 1]) - s0;
        return true;
    }

    BoxView box(std::int32_t i) {
        if (nodes_) {
            const WorkpieceNode& n = state_.workpiece_nodes[static_cast<std::size_t>(i)];
            return {&n.Centre, state_.workpiece_placement.Axes, n.half_extent};
        }
        Boite_Decomposition& b = boxes_[static_cast<std::size_t>(i)];
        if (!b.Boite_Placee) {
            const WorldBox w = place_box(state_.workpiece_placement, b);
            b.Centre = w.Centre;
            for (int k = 0; k < 3; ++k) {
                b.Axes[k] = w.Axes[k];
                b.DemiTailles[k] = w.DemiTailles[k];
            }
            b.Boite_Placee = true;
        }
        return {&b.Centre, b.Axes, b.DemiTailles};
    }

    FacetsView facets(std::int32_t i) {
        Boite_Decomposition& b = boxes_[static_cast<std::size_t>(i)];
        if (!b.Facettes_Placees) {
            for (Facette& f : b.Facettes) f = place_facet(state_.workpiece_placement, f);
            b.Facettes_Placees = true;
        }
        return {b.Facettes.data(), b.Facettes.size()};
    }

private:
    CollisionState& state_;
    Boites& boxes_;
    bool nodes_;
    bool slabs_;
};

// An element's or the tool's side: its hierarchy stays as stored; placed boxes and facets go to
// the solid's buffers, stamped with the generation that placed them.
class SolidSide {
public:
    SolidSide(CollisionState& engine_state, CollisionSolid& s) : state_(engine_state), s_(s), boxes_(*s.source) {}

    const Boites& source() const { return boxes_; }
    const CollisionPlacement& placement() const { return s_.placement; }
    bool groups(std::int32_t, GroupsView&) const { return false; }

    // The placed slab around the facets below box i, when it may cut anything. Placed at each
    // use: a slab is a turn and a dot, and keeping them placed would double the solid's memory.
    bool slab(std::int32_t i, FacetSlab& slab) const {
        const auto k = static_cast<std::size_t>(i);
        if (k >= s_.slabs.size() || !s_.slabs[k].useful) return false;
        slab = place_slab(s_.slabs[k], s_.placement.rotation, s_.placement.translation);
        return slab.useful;
    }

    // The placed hull of the facets below box i; none for a box without facets below it.
    bool hull(std::int32_t i, BoxView& view) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= s_.hulls.size() || s_.hulls[k].empty) return false;
        FacetHull& w = s_.placed_hulls[k];
        if (s_.hull_marks[k] != s_.generation) {
            place_extent(s_.placement, s_.hulls[k].centre, s_.hulls[k].half, w.centre, w.half);
            s_.hull_marks[k] = s_.generation;
        }
        view = {&w.centre, s_.placement.Axes, w.half};
        return true;
    }

    int child_count(std::int32_t i) const { return children_count(boxes_[static_cast<std::size_t>(i)]); }
    std::int32_t child(std::int32_t i, int x) const {
        return boxes_[static_cast<std::size_t>(i)].Fils[static_cast<std::size_t>(x)];
    }
    bool feuille(std::int32_t i) const { return boxes_[static_cast<std::size_t>(i)].NbFils == 0; }
    bool has_facets(std::int32_t i) const { return !boxes_[static_cast<std::size_t>(i)].Facettes.empty(); }
    bool children_inside(std::int32_t i) const {
        return children_inside_box(boxes_, boxes_[static_cast<std::size_t>(i)], s_.nested);
    }

    BoxView box(std::int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        WorldBox& w = s_.placed_boxes[k];
        if (s_.box_marks[k] != s_.generation) {
            // As place_box, less the axes: every box has the placement's.
            place_extent(s_.placement, boxes_[k].Centre, boxes_[k].DemiTailles, w.Centre, w.DemiTailles);
            s_.box_marks[k] = s_.generation;
        }
        return {&w.Centre, s_.placement.Axes, w.DemiTailles};
    }

    FacetsView facets(std::int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        const std::vector<Facette>& source = boxes_[k].Facettes;
        // A hierarchy rebuilt in place with other facet counts: lay the facets out again (the
        // placed boxes stay where they are).
        if (s_.facet_starts[k + 1] - s_.facet_starts[k] != source.size()) lay_out_facets(s_, boxes_, state_);
        Facette* places = s_.Facettes_Placees.data() + s_.facet_starts[k];
        if (s_.facet_marks[k] != s_.generation) {
            for (std::size_t n = 0; n < source.size(); ++n) places[n] = place_facet(s_.placement, source[n]);
            s_.facet_marks[k] = s_.generation;
        }
        return {places, source.size()};
    }

private:
    CollisionState& state_;
    CollisionSolid& s_;
    const Boites& boxes_;
};

bool chevauchent(const BoxView& a, const BoxView& b) {
    return placed_boxes_overlap(*a.centre, a.axes, a.half, *b.centre, b.axes, b.half);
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
    Descente(CollisionState& engine_state, Exterieur& a, Interieur& b, bool enregistrer)
        : state_(engine_state), a_(a), b_(b), recording_(enregistrer) {
        // Every placed box of a solid has the placement's axes: the cosines between the two
        // solids' axes serve every pair of boxes.
        axes_communs_ = !state_.simple_descent && !a_.placement().degenerate && !b_.placement().degenerate;
        if (axes_communs_) collision::relate_axes(a_.placement().Axes, b_.placement().Axes, axes_);
    }

    // The children of box ia against the children of box ib, in the order of the children of ia
    // (outer) and of ib (inner). A child of ia that a face axis sets clear of box ib by more than
    // rounding meets none of ib's children (they lie within ib), and likewise the other way: such
    // children are passed over before the pairs are tested. So are a's children whose slab is
    // apart from ib's hull, and b's children whose hull is apart from ia's slab.
    bool descend(std::int32_t ia, std::int32_t ib, bool boites_suffisent) {
        if (state_.Collision_Trouvee) return true;
        const int na = a_.child_count(ia), nb = b_.child_count(ib);
        // The shortcuts are worked out as the loop reaches each child, so that a contact found
        // under the first children spares the tests of the others.
        const bool raccourcis = axes_communs_ && na <= 64 && nb <= 64;
        BoxView boite_a{}, boite_b{}, hull_b{};
        FacetSlab slab_a, slab_i;  // of box ia; of the child of a in hand
        bool inside_a = false, inside_b = false, by_hull_b = false, by_slab_a = false;
        if (raccourcis) {
            boite_a = a_.box(ia);
            boite_b = b_.box(ib);
            inside_a = a_.children_inside(ia);
            inside_b = b_.children_inside(ib);
            // Below the first level (where boxes may be the contact), the slabs of a's boxes and the
            // hulls of b's.
            by_hull_b = !boites_suffisent && b_.hull(ib, hull_b);
            by_slab_a = !boites_suffisent && a_.slab(ia, slab_a);
        }
        std::uint64_t garder_b = ~std::uint64_t{0};
        int gardes_a = 0;
        for (int x = 0; x < na; ++x) {
            const std::int32_t i = a_.child(ia, x);
            if (!within(a_.source(), i)) continue;
            if (raccourcis && inside_b && separees(a_.box(i), boite_b)) continue;
            const bool by_slab_i = axes_communs_ && a_.slab(i, slab_i);
            if (raccourcis) {
                if (by_hull_b && by_slab_i && beyond(slab_i, hull_b)) continue;
                // From the second child of a on, b's children that cannot meet anything within box
                // ia are passed over too (for a single child the pair tests say as much).
                if (++gardes_a == 2 && (inside_a || by_slab_a)) {
                    garder_b = 0;
                    for (int y = 0; y < nb; ++y) {
                        const std::int32_t j = b_.child(ib, y);
                        if (!within(b_.source(), j)) continue;
                        if (inside_a && separees(boite_a, b_.box(j))) continue;
                        BoxView hull_j;
                        if (by_slab_a && b_.hull(j, hull_j) && beyond(slab_a, hull_j)) continue;
                        garder_b |= std::uint64_t{1} << y;
                    }
                    if (garder_b == 0) return false;
                }
            }
            const BoxView bi = a_.box(i);
            for (int y = 0; y < nb; ++y) {
                if (y < 64 && !((garder_b >> y) & 1u)) continue;
                const std::int32_t j = b_.child(ib, y);
                if (!within(b_.source(), j)) continue;
                if (!chevauchent_(bi, b_.box(j))) continue;
                const bool leaves = a_.feuille(i) || b_.feuille(j);
                // No facet below i can meet one below j when i's slab and j's hull are apart.
                BoxView hull_j;
                if (by_slab_i && !(boites_suffisent && leaves) && b_.hull(j, hull_j) && beyond(slab_i, hull_j))
                    continue;
                if (leaves) {
                    if (!a_.has_facets(i) || !b_.has_facets(j)) continue;
                    if (boites_suffisent || test_facets(i, j)) {
                        if (recording_) {
                            state_.Boite_Piece_Touchee = i;
                            state_.Boite_Element_Touchee = j;
                        }
                        state_.Collision_Trouvee = true;
                        return true;
                    }
                    continue;
                }
                if (descend(i, j, false)) return true;
            }
        }
        return false;
    }

    // Tester_Facettes: every facet of leaf i (outside) against every facet of leaf j (inside).
    // Only facets that reach the other leaf's box can meet there; the others are left out, on the
    // workpiece's side a group at a time when the group's box is clear of the other leaf's box.
    bool test_facets(std::int32_t i, std::int32_t j) {
        const FacetsView fi = a_.facets(i);
        const FacetsView fj = b_.facets(j);
        const BoxView bi = a_.box(i), bj = b_.box(j);
        const double tol = kBoxTolerance * (grandeur(bi) + grandeur(bj));

        const FilterBox filtre_i = filter_box(*bi.centre, bi.axes, bi.half, tol);
        const FilterBox filtre_j = filter_box(*bj.centre, bj.axes, bj.half, tol);

        // The facets of j that reach box i, worked out when a facet of i first reaches box j; less
        // those beyond the slab around i's facets, which meet none of them.
        FacetSlab slab_i;
        const bool by_slab_i = axes_communs_ && a_.slab(i, slab_i);
        std::vector<std::int32_t>& retenues = state_.kept_facets;
        bool retenues_faites = false;
        const auto rencontre = [&](const Facette& f) {
            if (!facet_reaches_box(f, filtre_j)) return false;
            if (!retenues_faites) {
                retenues_faites = true;
                retenues.clear();
                for (std::size_t n = 0; n < fj.count; ++n)
                    if (facet_reaches_box(fj.start[n], filtre_i) &&
                        !(by_slab_i && facet_beyond_slab(slab_i, fj.start[n], kBoxTolerance)))
                        retenues.push_back(static_cast<std::int32_t>(n));
            }
            for (const std::int32_t r : retenues)
                if (Intersection_Facettes(f, fj.start[static_cast<std::size_t>(r)])) return true;
            return false;
        };

        GroupsView g;
        if (!state_.simple_descent && a_.groups(i, g) &&
            g.group_count == (fi.count + kFacetsPerGroup - 1) / kFacetsPerGroup) {
            for (std::size_t sg = 0; sg < g.super_group_count; ++sg) {
                if (group_outside_box(g.super_groups[sg], filtre_j)) continue;
                const std::size_t g_fin = std::min(g.group_count, (sg + 1) * kGroupsPerSuperGroup);
                for (std::size_t m = sg * kGroupsPerSuperGroup; m < g_fin; ++m) {
                    if (g.group_count > 1 && group_outside_box(g.groups[m], filtre_j)) continue;
                    const std::size_t f_fin = std::min(fi.count, (m + 1) * kFacetsPerGroup);
                    for (std::size_t n = m * kFacetsPerGroup; n < f_fin; ++n)
                        if (rencontre(fi.start[n])) return true;
                }
            }
            return false;
        }
        for (std::size_t n = 0; n < fi.count; ++n)
            if (rencontre(fi.start[n])) return true;
        return false;
    }

private:
    static bool within(const Boites& b, std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < b.size(); }

    // Whether no facet below a box of a can meet a facet below a box of b: a's slab there and b's
    // hull are apart. Whole facets, not their parts inside the boxes, so the walk finds every
    // contact where it found it before.
    static bool beyond(const FacetSlab& s, const BoxView& h) {
        return box_beyond_slab(s, *h.centre, h.axes, h.half, kBoxTolerance);
    }
    static double grandeur(const BoxView& b) {
        return std::max({std::fabs(b.centre->X), std::fabs(b.centre->Y), std::fabs(b.centre->Z)}) +
               std::max({b.half[0], b.half[1], b.half[2]});
    }

    // The box test (Intersection_Boites) of a box of a (first) and one of b, with the cosines
    // worked out once when the two solids' axes allow it.
    bool chevauchent_(const BoxView& x, const BoxView& y) const {
        if (!axes_communs_) return chevauchent(x, y);
        const double tol = kBoxTolerance * collision::boxes_magnitude(*x.centre, x.half, *y.centre, y.half);
        if (!std::isfinite(tol)) return false;
        return collision::boxes_overlap(axes_, *x.centre, x.half, *y.centre, y.half, tol);
    }

    // Whether a face axis sets box x of a and box y of b apart by far more than the box test's
    // allowance, so that no box within x meets a box within y (nor x one within y).
    bool separees(const BoxView& x, const BoxView& y) const {
        const double marge = 1e-8 * collision::boxes_magnitude(*x.centre, x.half, *y.centre, y.half);
        if (!std::isfinite(marge)) return false;
        return collision::faces_separate(axes_, *x.centre, x.half, *y.centre, y.half, marge);
    }

    CollisionState& state_;
    Exterieur& a_;
    Interieur& b_;
    bool recording_;
    bool axes_communs_ = false;
    collision::RelativeAxes axes_;
};

// ---- coherence between steps ---------------------------------------------------------------

// The separation of a facet from a placed box along one of the box's axes: a lower bound on their
// distance when positive.
double facet_gap_to_box(const Facette& t, const BoxView& box) {
    double gap = -1.0;
    for (int k = 0; k < 3; ++k) {
        const Vecteur3D& axe = box.axes[k];
        const double c = collision::dot_product(*box.centre, axe);
        const double p1 = collision::dot_product(t.P1, axe), p2 = collision::dot_product(t.P2, axe),
                     p3 = collision::dot_product(t.P3, axe);
        gap = std::max({gap, std::min({p1, p2, p3}) - (c + box.half[k]), (c - box.half[k]) - std::max({p1, p2, p3})});
    }
    return gap;
}

// A lower bound on the gap between two solids at their current placements: the least separation,
// along a face axis, of the pairs of boxes the walk stops at. The walk goes down the pairs of boxes
// that no face axis sets apart, as the collision walk does (children against children); two such
// boxes of which one is a leaf and both hold facets may touch, and the bound is then zero. A leaf
// facing an inner box, which the collision walk passes over, adds nothing.
template <class A, class B>
class ClearanceBound {
public:
    // Boxes closer than this are split further even when apart: the gap between two big boxes
    // side by side says little about the solids inside them.
    static constexpr double kRefineBelow = 50.0;

    // `boxes_at_first_level`: the collision walk takes two overlapping leaves just below the roots
    // as a contact (kPairHierarchy, the workpiece), so their bound is their boxes' gap.
    ClearanceBound(A& a, B& b, bool boxes_at_first_level) : a_(a), b_(b), boxes_at_first_level_(boxes_at_first_level) {
        usable_ = !a_.placement().degenerate && !b_.placement().degenerate;
        if (usable_) collision::relate_axes(a_.placement().Axes, b_.placement().Axes, axes_);
    }

    double of_roots() {
        if (!usable_) return 0.0;
        const double g = gap(a_.box(0), b_.box(0), std::numeric_limits<double>::infinity());
        if (std::isnan(g)) return 0.0;
        if (g > 0.0) return g;
        const double b = below(0, 0, std::numeric_limits<double>::infinity());
        return std::isfinite(b) ? b : 0.0;
    }

private:
    static bool within(const Boites& b, std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < b.size(); }

    // Past `enough`, a closer look changes nothing for the caller.
    double gap(const BoxView& x, const BoxView& y, double enough) const {
        return collision::boxes_gap(axes_, *x.centre, x.half, *y.centre, y.half, enough);
    }

    double below(std::int32_t ia, std::int32_t ib, double best) {
        const int na = a_.child_count(ia), nb = b_.child_count(ib);
        for (int x = 0; x < na; ++x) {
            const std::int32_t i = a_.child(ia, x);
            if (!within(a_.source(), i)) continue;
            const BoxView bi = a_.box(i);
            for (int y = 0; y < nb; ++y) {
                const std::int32_t j = b_.child(ib, y);
                if (!within(b_.source(), j)) continue;
                const double g = gap(bi, b_.box(j), std::min(best, kRefineBelow));
                if (std::isnan(g)) return 0.0;
                // A pair already farther apart than the best so far, or than is worth refining,
                // bounds by its own gap.
                if (g > 0.0 && (g >= best || g >= kRefineBelow)) {
                    best = std::min(best, g);
                    continue;
                }
                if (a_.feuille(i) || b_.feuille(j)) {
                    if (!a_.has_facets(i) || !b_.has_facets(j)) continue;
                    if (!a_.feuille(i) || !b_.feuille(j)) {
                        if (!(g > 0.0)) return 0.0;
                        best = std::min(best, g);
                        continue;
                    }
                    const double f =
                        boxes_at_first_level_ && ia == 0 && ib == 0 ? g : std::max(g, leaves_gap(i, bi, j, b_.box(j)));
                    if (!(f > 0.0)) return 0.0;
                    best = std::min(best, f);
                    continue;
                }
                best = below(i, j, best);
                if (best <= 0.0) return 0.0;
            }
        }
        return best;
    }

    // Two overlapping leaves: the facets of each against the other's box. Each facet's gap to the
    // box is its separation from it along one of the box's axes; the least over one leaf's facets
    // bounds the distance between the two facet sets, and either leaf's bound will do.
    double leaves_gap(std::int32_t i, const BoxView& bi, std::int32_t j, const BoxView& bj) {
        const double from_a = facets_gap(a_.facets(i), bj);
        if (from_a > 0.0) return from_a;
        return facets_gap(b_.facets(j), bi);
    }

    static double facets_gap(const FacetsView& f, const BoxView& box) {
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t n = 0; n < f.count; ++n) {
            const double gap = facet_gap_to_box(f.start[n], box);
            if (!(gap > 0.0)) return 0.0;
            least = std::min(least, gap);
        }
        return least;
    }

    A& a_;
    B& b_;
    bool boxes_at_first_level_ = false;
    bool usable_ = false;
    collision::RelativeAxes axes_;
};

// Whether the collision walk of a pair in `mode` may take two overlapping leaves just below the
// roots as a contact without testing their facets.
bool boxes_at_first_level(int mode) { return mode == kPairHierarchy || mode == kPairWorkpiece; }

// The least distance between two solids, searched below `cap`. Pairs of boxes whose gap is below
// the best distance found so far are split (the larger box first; a leaf against an inner box
// splits the inner one), nearest children first, so that a close distance is found early and
// prunes the rest. In a pair of leaves, every facet is measured against every facet of the other
// leaf, less those that the other leaf's box, the two facets' balls or their planes prove too far:
// the workpiece's groups and super-groups of facets are passed over whole when their box is.
//
// Below `exact_below` the search is exact. Above it, once a distance is found, what could be only
// clearance_tolerance() closer is passed over: a flat face under a flat spindle, at the same
// distance everywhere, would otherwise be measured facet by facet. The distance found is then
// within that tolerance of the least, and never below it.
//
// `floor()` is what the search proved: the least distance is at least that (the distance found
// when exact; the cap when nothing was found and nothing passed over below the cap).
template <class A, class B>
class LeastDistance {
public:
    using FacetBall = CollisionState::FacetBall;

    // The search reuses the state's buffers near_facets and reaching_facets.
    LeastDistance(A& a, B& b, double cap, double exact_below, CollisionState& engine_state)
        : a_(a),
          b_(b),
          best_(cap),
          cut_(cap),
          exact_below_(exact_below),
          floor_(std::numeric_limits<double>::infinity()),
          near_(engine_state.near_facets),
          reaching_(engine_state.reaching_facets) {
        usable_ = !a_.placement().degenerate && !b_.placement().degenerate;
        if (usable_) collision::relate_axes(a_.placement().Axes, b_.placement().Axes, axes_);
    }

    // True when a distance below the cap was found.
    bool run() {
        if (!usable_) return false;
        const BoxView ra = a_.box(0), rb = b_.box(0);
        const double g = gap(ra, rb);
        if (g < cut_)
            pair(0, ra, 0, rb, 0);
        else
            prune(g);
        return found_;
    }
    double distance() const { return best_; }
    double floor() const { return std::min(best_, floor_); }
    const Vecteur3D& point_a() const { return point_a_; }
    const Vecteur3D& point_b() const { return point_b_; }

private:
    static bool within(const Boites& b, std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < b.size(); }
    static double size(const BoxView& x) { return std::max({x.half[0], x.half[1], x.half[2]}); }

    double gap(const BoxView& x, const BoxView& y) const {
        return collision::boxes_gap(axes_, *x.centre, x.half, *y.centre, y.half, cut_);
    }
    // A lower bound that was not below the cut: past it nothing was searched.
    void prune(double bound) {
        if (bound < floor_) floor_ = bound;
    }
    // A closer distance: what is searched from now on.
    void found(double d, const Vecteur3D& pa, const Vecteur3D& pb) {
        best_ = d;
        point_a_ = pa;
        point_b_ = pb;
        found_ = true;
        cut_ = std::min(best_, std::max(exact_below_, best_ - clearance_tolerance(best_)));
    }

    // The children of one box against the other box, nearest first. A box has at most eight
    // children as the decomposition builds them; more are taken in their order.
    struct Child {
        double gap;
        std::int32_t index;
        BoxView box;
    };
    static constexpr int kSortedChildren = 8;

    template <class Split, class Visit>
    void children(Split& side, std::int32_t parent, const BoxView& other, bool split_first, Visit&& visit) {
        Child c[kSortedChildren];
        int n = 0;
        const int count = side.child_count(parent);
        for (int x = 0; x < count; ++x) {
            const std::int32_t k = side.child(parent, x);
            if (!within(side.source(), k)) continue;
            const BoxView bk = side.box(k);
            const double g = split_first ? gap(bk, other) : gap(other, bk);
            if (!(g < cut_)) {
                prune(g);
                continue;
            }
            if (n == kSortedChildren) {
                visit(k, bk);
                continue;
            }
            c[n++] = {g, k, bk};
        }
        for (int x = 1; x < n; ++x)  // insertion sort: at most eight
            for (int y = x; y > 0 && c[y].gap < c[y - 1].gap; --y) std::swap(c[y], c[y - 1]);
        for (int x = 0; x < n; ++x) {
            if (c[x].gap < cut_)
                visit(c[x].index, c[x].box);
            else
                prune(c[x].gap);
        }
    }

    // Boxes i and j, whose gap is below the best.
    void pair(std::int32_t i, const BoxView& bi, std::int32_t j, const BoxView& bj, int depth) {
        if (depth > 256) return;
        const bool fa = a_.feuille(i), fb = b_.feuille(j);
        if (fa && fb) {
            if (a_.has_facets(i) && b_.has_facets(j)) leaves(i, bi, j, bj);
            return;
        }
        if (!fa && (fb || size(bi) >= size(bj))) {
            children(a_, i, bj, true, [&](std::int32_t c, const BoxView& bc) { pair(c, bc, j, bj, depth + 1); });
        } else {
            children(b_, j, bi, false, [&](std::int32_t c, const BoxView& bc) { pair(i, bi, c, bc, depth + 1); });
        }
    }

    static FacetBall ball(const Facette& f) {
        const Vecteur3D c = (1.0 / 3.0) * (f.P1 + f.P2 + f.P3);
        const auto d2 = [&](const Vecteur3D& p) {
            const Vecteur3D v = p - c;
            return v.X * v.X + v.Y * v.Y + v.Z * v.Z;
        };
        const Vecteur3D u = f.P2 - f.P1, v = f.P3 - f.P1;
        Vecteur3D n{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z, u.X * v.Y - u.Y * v.X};
        const double l = std::sqrt(dot3(n, n));
        n = l > 0.0 && std::isfinite(l) ? (1.0 / l) * n : Vecteur3D{};
        const Vecteur3D low{std::min({f.P1.X, f.P2.X, f.P3.X}), std::min({f.P1.Y, f.P2.Y, f.P3.Y}),
                            std::min({f.P1.Z, f.P2.Z, f.P3.Z})};
        const Vecteur3D high{std::max({f.P1.X, f.P2.X, f.P3.X}), std::max({f.P1.Y, f.P2.Y, f.P3.Y}),
                             std::max({f.P1.Z, f.P2.Z, f.P3.Z})};
        return {&f, c, std::sqrt(std::max({d2(f.P1), d2(f.P2), d2(f.P3)})), n, dot3(n, c), low, high};
    }

    // The distance between two axis-aligned boxes (low and high corners): 0 when they meet.
    static double aabb_gap(const Vecteur3D& low_a, const Vecteur3D& high_a, const Vecteur3D& low_b,
                           const Vecteur3D& high_b) {
        const auto apart = [](double lo_a, double hi_a, double lo_b, double hi_b) {
            return std::max({0.0, lo_b - hi_a, lo_a - hi_b});
        };
        const double x = apart(low_a.X, high_a.X, low_b.X, high_b.X), y = apart(low_a.Y, high_a.Y, low_b.Y, high_b.Y),
                     z = apart(low_a.Z, high_a.Z, low_b.Z, high_b.Z);
        return std::sqrt(x * x + y * y + z * z);
    }

    // How far a facet lies from a plane (unit normal n, offset o): 0 when it crosses it. A lower
    // bound on its distance from any facet in that plane.
    static double facet_plane_gap(const Facette& t, const Vecteur3D& n, double o) {
        const double s1 = dot3(n, t.P1) - o, s2 = dot3(n, t.P2) - o, s3 = dot3(n, t.P3) - o;
        if (s1 > 0.0 && s2 > 0.0 && s3 > 0.0) return std::min({s1, s2, s3});
        if (s1 < 0.0 && s2 < 0.0 && s3 < 0.0) return -std::max({s1, s2, s3});
        return 0.0;
    }

    // The separation of a group of facets (an axis-aligned box) from a placed box along one of the
    // box's axes: a lower bound on their distance when positive.
    static double group_gap_to_box(const FacetGroup& g, const BoxView& box) {
        double out = -1.0;
        for (int k = 0; k < 3; ++k) {
            const Vecteur3D& axis = box.axes[k];
            const double s = std::fabs(dot3(g.Centre, axis) - dot3(*box.centre, axis));
            const double radius = g.half_extent.X * std::fabs(axis.X) + g.half_extent.Y * std::fabs(axis.Y) +
                                  g.half_extent.Z * std::fabs(axis.Z);
            out = std::max(out, s - radius - box.half[k]);
        }
        return out;
    }

    void leaves(std::int32_t i, const BoxView& bi, std::int32_t j, const BoxView& bj) {
        // The facets of leaf j that may come within the best of leaf i, gathered once.
        const FacetsView fj = b_.facets(j);
        near_.clear();
        for (std::size_t k = 0; k < fj.count; ++k) {
            const double g = facet_gap_to_box(fj.start[k], bi);
            if (g < cut_)
                near_.push_back(ball(fj.start[k]));
            else
                prune(g);
        }
        if (near_.empty()) return;
        const FacetsView fi = a_.facets(i);
        GroupsView groups;
        if (!a_.groups(i, groups)) {
            reaching_.clear();
            for (const FacetBall& t : near_) reaching_.push_back(&t);
            facets_against_reaching(fi.start, fi.count, bj);
            return;
        }
        // A workpiece leaf: its super-groups, then their groups, passed over whole when far from
        // leaf j's box; in a group, its facets against those of leaf j that come near its box.
        for (std::size_t s = 0; s < groups.super_group_count; ++s) {
            const double gs = group_gap_to_box(groups.super_groups[s], bj);
            if (!(gs < cut_)) {
                prune(gs);
                continue;
            }
            const std::size_t g_end = std::min(groups.group_count, (s + 1) * kGroupsPerSuperGroup);
            for (std::size_t g = s * kGroupsPerSuperGroup; g < g_end; ++g) {
                const FacetGroup& group = groups.groups[g];
                const double gg = group_gap_to_box(group, bj);
                if (!(gg < cut_)) {
                    prune(gg);
                    continue;
                }
                const std::size_t first = g * kFacetsPerGroup;
                if (first >= fi.count) break;
                const Vecteur3D low = group.Centre - group.half_extent, high = group.Centre + group.half_extent;
                reaching_.clear();
                for (const FacetBall& t : near_) {
                    const double gt = aabb_gap(low, high, t.low, t.high);
                    if (gt < cut_)
                        reaching_.push_back(&t);
                    else
                        prune(gt);
                }
                if (!reaching_.empty())
                    facets_against_reaching(fi.start + first, std::min(kFacetsPerGroup, fi.count - first), bj);
            }
        }
    }

    // Facets of leaf i against the gathered facets of leaf j (of box bj) that reach them.
    void facets_against_reaching(const Facette* facets, std::size_t count, const BoxView& bj) {
        Vecteur3D pa, pb;
        for (std::size_t n = 0; n < count; ++n) {
            const Facette& f = facets[n];
            const double gf = facet_gap_to_box(f, bj);
            if (!(gf < cut_)) {
                prune(gf);
                continue;
            }
            const FacetBall bf = ball(f);
            for (const FacetBall* t : reaching_) {
                const FacetBall& bt = *t;
                // The boxes around the two facets, the balls, then each facet's plane: the other's
                // distance from it bounds theirs. A long facet (a spindle's side) has a wide ball
                // and may have a plane that passes near, but its box still tells.
                const double gb = aabb_gap(bf.low, bf.high, bt.low, bt.high);
                if (!(gb < cut_)) {
                    prune(gb);
                    continue;
                }
                const Vecteur3D dc = bt.centre - bf.centre;
                const double reach = cut_ + bf.radius + bt.radius;
                const double d2 = dc.X * dc.X + dc.Y * dc.Y + dc.Z * dc.Z;
                if (!(d2 < reach * reach)) {
                    prune(std::sqrt(d2) - bf.radius - bt.radius);
                    continue;
                }
                const double from_t = facet_plane_gap(f, bt.normal, bt.offset);
                const double from_f = facet_plane_gap(*bt.facet, bf.normal, bf.offset);
                if (!(std::max(from_t, from_f) < cut_)) {
                    prune(std::max(from_t, from_f));
                    continue;
                }
                const double d = facet_distance(f, *bt.facet, pa, pb);
                if (d < best_)
                    found(d, pa, pb);
                else
                    prune(d);
            }
        }
    }

    A& a_;
    B& b_;
    double best_;
    double cut_;  // below which the search goes on: best_, less the tolerance above exact_below_
    double exact_below_;
    double floor_;
    std::vector<FacetBall>& near_;
    std::vector<const FacetBall*>& reaching_;
    bool usable_ = false;
    bool found_ = false;
    Vecteur3D point_a_, point_b_;
    collision::RelativeAxes axes_;
};

// Where the records of the pair of element j and column k sit in the per-pair vectors
// (pair_memory, nearness): row by row, the 3D tool's last (j < 0). `count` is their size.
std::size_t pair_slot(const Definition_Machine& m, int j, int k, std::size_t& count) {
    const auto columns = static_cast<std::size_t>(last_element(m) + 2);
    count = (columns - 1) * columns + 1;
    return j < 0 ? count - 1 : static_cast<std::size_t>(j) * columns + static_cast<std::size_t>(k);
}

// The record of a pair in one of the per-pair vectors, which grows to the machine's layout.
template <class T>
T& pair_record(std::vector<T>& records, const Definition_Machine& m, int j, int k) {
    std::size_t count = 0;
    const std::size_t slot = pair_slot(m, j, k, count);
    if (records.size() < count) records.resize(count);
    return records[slot];
}

PairMemory& pair_memory(CollisionState& engine_state, const Definition_Machine& m, int j, int k) {
    return pair_record(engine_state.pair_memory, m, j, k);
}

// What the collision table asks for element j against column k: the workpiece column always
// means the workpiece.
int tested_mode(const Definition_Machine& m, int j, int k) {
    const int mode = m.Table_Collision.cell(j, k);
    if (k == last_element(m) + 1 && mode >= kPairRootBoxes && mode <= kPairFacets) return kPairWorkpiece;
    return mode;
}

// One solid of a pair as coherence sees it: its hierarchy and its placement now. The workpiece
// stays put within a revision (moves false).
struct CoherentSolid {
    const Boites& boxes;
    PlacementSnapshot now;
    bool moves = true;
};

// How far the two solids moved, together, since the placements `first_then` and `second_then`.
double motion_since(const CoherentSolid& first, const PlacementSnapshot& first_then, const CoherentSolid& second,
                    const PlacementSnapshot& second_then) {
    double motion = 0.0;
    if (first.moves) motion += solid_motion(first_then, first.now, first.boxes[0]);
    if (second.moves) motion += solid_motion(second_then, second.now, second.boxes[0]);
    return motion;
}

// Whether the pair's memory speaks of these two solids now: coherence on, a memory of this revision,
// of the same hierarchies and mode.
bool memory_holds(const CollisionState& engine_state, const PairMemory& pm, std::int16_t mode,
                  const CoherentSolid& first, const CoherentSolid& second) {
    return engine_state.coherence && pm.valid && pm.revision == engine_state.coherence_revision && pm.mode == mode &&
           pm.first_source == &first.boxes && pm.first_size == first.boxes.size() &&
           pm.second_source == &second.boxes && pm.second_size == second.boxes.size();
}

// Whether the pair is still proven clear (and more than `farther_than` apart): its memory is of this
// revision, of the same hierarchies and mode, and the two solids moved less since than its
// clearance less the margin and `farther_than`.
bool still_clear(const CollisionState& engine_state, const PairMemory& pm, std::int16_t mode,
                 const CoherentSolid& first, const CoherentSolid& second, double farther_than = 0.0) {
    return memory_holds(engine_state, pm, mode, first, second) &&
           motion_since(first, pm.first, second, pm.second) + pm.margin + farther_than < pm.clearance;
}

void remember_bound(const CollisionState& engine_state, PairMemory& pm, std::int16_t mode, const CoherentSolid& first,
                    const CoherentSolid& second, double clearance, double margin);

// After a test that found the pair clear: its clearance bound and the placements it holds at. The
// first side is the row's solid (an element or the tool), the second its column's.
template <class A, class B>
void remember_clear(CollisionState& engine_state, PairMemory& pm, std::int16_t mode, A& a, B& b,
                    const CoherentSolid& first, const CoherentSolid& second) {
    if (!engine_state.coherence) return;
    if (pm.valid && pm.revision == engine_state.coherence_revision && pm.clearance <= 0.0 && pm.rest > 0) {
        --pm.rest;
        return;
    }
    const double clearance = ClearanceBound<A, B>(a, b, boxes_at_first_level(mode)).of_roots();
    const BoxView ra = a.box(0), rb = b.box(0);
    const double margin = coherence_margin(*ra.centre, ra.half, *rb.centre, rb.half);
    remember_bound(engine_state, pm, mode, first, second, clearance > margin ? clearance : 0.0, margin);
    pm.rest = clearance > margin ? 0 : 8;
}

// That the pair's gap at the current placements is at least `clearance` less `margin`.
void remember_bound(const CollisionState& engine_state, PairMemory& pm, std::int16_t mode, const CoherentSolid& first,
                    const CoherentSolid& second, double clearance, double margin) {
    pm.valid = true;
    pm.margin = margin;
    pm.clearance = clearance;
    pm.rest = 0;
    pm.mode = mode;
    pm.revision = engine_state.coherence_revision;
    pm.first = first.now;
    pm.second = second.now;
    pm.first_source = &first.boxes;
    pm.first_size = first.boxes.size();
    pm.second_source = &second.boxes;
    pm.second_size = second.boxes.size();
}

// A prepared workpiece that can be tested.
bool workpiece_testable(const CollisionState& engine_state) {
    return engine_state.workpiece_prepared && !engine_state.workpiece_placement.degenerate &&
           hierarchy_usable(engine_state.Piece_Collision.Boites);
}

// A solid against the workpiece: the roots, then the descent with the workpiece outside. Records
// the leaves of the contact.
bool against_workpiece(CollisionState& engine_state, CollisionSolid& s, bool boites_suffisent) {
    WorkpieceSide workpiece(engine_state);
    SolidSide another(engine_state, s);
    if (!chevauchent(workpiece.box(0), another.box(0))) return false;
    engine_state.Collision_Trouvee = false;
    Descente<WorkpieceSide, SolidSide> d(engine_state, workpiece, another, true);
    return d.descend(0, 0, boites_suffisent);
}

// The placement of a solid as coherence compares it, worked out once per test.
const PlacementSnapshot& snapshot_for_test(const CollisionState& engine_state, CollisionSolid& slot,
                                           const Matrice4x4& placement) {
    if (slot.snapshot_call != engine_state.call_count) {
        slot.snapshot = placement_snapshot(placement);
        slot.snapshot_call = engine_state.call_count;
    }
    return slot.snapshot;
}

// Element e as coherence sees it at this test.
CoherentSolid coherent_element(CollisionState& engine_state, const Definition_Machine& m, int e) {
    const Element_Machine& el = m.Elements[static_cast<std::size_t>(e)];
    return {el.Boites,
            snapshot_for_test(engine_state, engine_state.placed_elements[static_cast<std::size_t>(e)], el.Placement)};
}

// A solid (an element or the tool, of hierarchy `boxes` placed by `placement`) against the
// workpiece, passed over while coherence proves the pair clear.
bool coherent_against_workpiece(CollisionState& engine_state, CollisionSolid& slot, const Boites& boxes,
                                const Matrice4x4& placement, PairMemory& pm) {
    const CoherentSolid first{boxes, snapshot_for_test(engine_state, slot, placement)};
    const CoherentSolid second{engine_state.Piece_Collision.Boites, {}, false};
    if (still_clear(engine_state, pm, kPairWorkpiece, first, second)) {
        ++engine_state.pairs_passed_over;
        return false;
    }
    ++engine_state.pairs_tested;
    CollisionSolid& s = solid_for_test(engine_state, slot, boxes, placement);
    if (against_workpiece(engine_state, s, true)) return true;
    WorkpieceSide workpiece(engine_state);
    SolidSide solid(engine_state, s);
    remember_clear(engine_state, pm, kPairWorkpiece, solid, workpiece, first, second);
    return false;
}

// One buffer per element the test reaches; sized before any is handed out (a resize moves them).
void resize_elements(CollisionState& engine_state, const Definition_Machine& m) {
    const std::size_t n = static_cast<std::size_t>(last_element(m) + 1);
    if (engine_state.placed_elements.size() < n) engine_state.placed_elements.resize(n);
}

// The solid of element e for this test (e within dimensionner_elements' range).
CollisionSolid& element_solid(CollisionState& engine_state, Definition_Machine& m, int e) {
    const Element_Machine& el = m.Elements[static_cast<std::size_t>(e)];
    return solid_for_test(engine_state, engine_state.placed_elements[static_cast<std::size_t>(e)], el.Boites,
                          el.Placement);
}

bool element_testable(const Definition_Machine& m, int e) {
    return e >= 0 && e <= last_element(m) && hierarchy_usable(m.Elements[static_cast<std::size_t>(e)].Boites);
}

// Marks a solid red: an element index, or the workpiece for N + 1.
void marquer_rouge(CollisionState& engine_state, int solid, int workpiece) {
    if (solid == workpiece) {
        engine_state.workpiece_red = true;
    } else if (solid >= 0 && solid <= kMaxElement) {
        engine_state.element_red[static_cast<std::size_t>(solid)] = true;
    }
}

// The first collision since the last Effacer_Collision is recorded and its solids turn red.
void notify(Context& ctx, CollisionState& engine_state, int first, int second, int workpiece) {
    if (engine_state.Paire_Collision.found) return;
    engine_state.Paire_Collision = {1, static_cast<std::int16_t>(first), static_cast<std::int16_t>(second)};
    marquer_rouge(engine_state, first, workpiece);
    marquer_rouge(engine_state, second, workpiece);
    ctx.ui().redraw();
}

// Where the chuck test stands: the first jaw free, touching the workpiece, or untestable.
enum class JawState { Libre, Contact, Failure };

struct Chuck {
    int chuck = -1;  // the chuck element
    int first_jaw = -1;
};

Chuck find_chuck(const Definition_Machine& m) {
    Chuck r;
    const int last = last_element(m);
    for (int i = 0; i <= last; ++i) {
        if (m.Elements[static_cast<std::size_t>(i)].Type_axe != kAxisChuck) continue;
        r.chuck = i;
        const int mors = m.Elements[static_cast<std::size_t>(i)].ElementAssocie;
        if (mors > 0 && mors <= last) r.first_jaw = mors;
        break;
    }
    return r;
}

// The first jaw against the workpiece at the current placements, facets at every depth.
JawState jaw_against_workpiece(CollisionState& engine_state, Definition_Machine& m, int mors) {
    if (!element_testable(m, mors)) return JawState::Failure;
    if (!workpiece_testable(engine_state)) return JawState::Libre;
    ++engine_state.call_count;
    resize_elements(engine_state, m);
    CollisionSolid& s = element_solid(engine_state, m, mors);
    return against_workpiece(engine_state, s, false) ? JawState::Contact : JawState::Libre;
}

void jaw_error_box(Context& ctx) {
    MessageBoxRequest box;
    box.text = MyLoadResString(ctx, 2026) + "\n" + MyLoadResString(ctx, 2027);
    ctx.ui().message(box);
}

// ---- the workpiece's copy ----------------------------------------------------------------------

// The coordinate k of a facet's centre, for ordering (a non-finite one sorts last).
double facet_key(const Facette& f, int k) {
    const Vecteur3D c = f.P1 + f.P2 + f.P3;
    const double v = k == 0 ? c.X : k == 1 ? c.Y : c.Z;
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
}

// Orders facets [debut, fin) so that each run of kFacetsPerGroup, and each run of
// kGroupsPerSuperGroup such runs, holds facets close together: halves along the widest spread
// of their centres, cut at a multiple of the run length.
void sort_facets(std::vector<Facette>& f, std::size_t start, std::size_t end) {
    const std::size_t n = end - start;
    if (n <= kFacetsPerGroup) return;
    const std::size_t morceau =
        n > kFacetsPerGroup * kGroupsPerSuperGroup ? kFacetsPerGroup * kGroupsPerSuperGroup : kFacetsPerGroup;
    double minimum[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
    double maximum[3] = {-minimum[0], -minimum[1], -minimum[2]};
    for (std::size_t i = start; i < end; ++i)
        for (int k = 0; k < 3; ++k) {
            const double v = facet_key(f[i], k);
            if (!std::isfinite(v)) continue;
            minimum[k] = std::min(minimum[k], v);
            maximum[k] = std::max(maximum[k], v);
        }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (maximum[k] - minimum[k] > maximum[axis] - minimum[axis]) axis = k;
    const std::size_t gauche = (n / 2 + morceau - 1) / morceau * morceau;
    const auto middle = f.begin() + static_cast<std::ptrdiff_t>(start + gauche);
    std::nth_element(f.begin() + static_cast<std::ptrdiff_t>(start), middle,
                     f.begin() + static_cast<std::ptrdiff_t>(end),
                     [axis](const Facette& a, const Facette& b) { return facet_key(a, axis) < facet_key(b, axis); });
    sort_facets(f, start, start + gauche);
    sort_facets(f, start + gauche, end);
}

// The box around points (a non-finite coordinate makes it non-finite: it then culls nothing).
struct Etendue {
    double minimum[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
    double maximum[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
    bool non_finite = false;
    void add(const Vecteur3D& p) {
        const double c[3] = {p.X, p.Y, p.Z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k])) non_finite = true;
            minimum[k] = std::min(minimum[k], c[k]);
            maximum[k] = std::max(maximum[k], c[k]);
        }
    }
    void add(const FacetGroup& g) {
        add(g.Centre - g.half_extent);
        add(g.Centre + g.half_extent);
    }
    FacetGroup groupe() const {
        if (non_finite) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            return {{nan, nan, nan}, {nan, nan, nan}};
        }
        return {{(minimum[0] + maximum[0]) / 2, (minimum[1] + maximum[1]) / 2, (minimum[2] + maximum[2]) / 2},
                {(maximum[0] - minimum[0]) / 2, (maximum[1] - minimum[1]) / 2, (maximum[2] - minimum[2]) / 2}};
    }
};

// Places the facets of every box of the workpiece's copy, orders each leaf's facets and puts a
// box around each group and super-group of them.
void group_workpiece_facets(CollisionState& engine_state) {
    Boites& boxes = engine_state.Piece_Collision.Boites;
    engine_state.workpiece_groups.clear();
    engine_state.workpiece_super_groups.clear();
    engine_state.workpiece_first_group.assign(boxes.size() + 1, 0);
    engine_state.workpiece_first_super_group.assign(boxes.size() + 1, 0);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        engine_state.workpiece_first_group[i] = static_cast<std::int32_t>(engine_state.workpiece_groups.size());
        engine_state.workpiece_first_super_group[i] =
            static_cast<std::int32_t>(engine_state.workpiece_super_groups.size());
        Boite_Decomposition& b = boxes[i];
        if (!b.Facettes_Placees) {
            for (Facette& f : b.Facettes) f = place_facet(engine_state.workpiece_placement, f);
            b.Facettes_Placees = true;
        }
        sort_facets(b.Facettes, 0, b.Facettes.size());
        const std::size_t first = engine_state.workpiece_groups.size();
        for (std::size_t d = 0; d < b.Facettes.size(); d += kFacetsPerGroup) {
            Etendue e;
            for (std::size_t n = d; n < std::min(b.Facettes.size(), d + kFacetsPerGroup); ++n) {
                e.add(b.Facettes[n].P1);
                e.add(b.Facettes[n].P2);
                e.add(b.Facettes[n].P3);
            }
            engine_state.workpiece_groups.push_back(e.groupe());
        }
        const std::size_t end = engine_state.workpiece_groups.size();
        for (std::size_t d = first; d < end; d += kGroupsPerSuperGroup) {
            Etendue e;
            for (std::size_t m = d; m < std::min(end, d + kGroupsPerSuperGroup); ++m) {
                if (!std::isfinite(engine_state.workpiece_groups[m].Centre.X)) e.non_finite = true;
                e.add(engine_state.workpiece_groups[m]);
            }
            engine_state.workpiece_super_groups.push_back(e.groupe());
        }
    }
    engine_state.workpiece_first_group[boxes.size()] = static_cast<std::int32_t>(engine_state.workpiece_groups.size());
    engine_state.workpiece_first_super_group[boxes.size()] =
        static_cast<std::int32_t>(engine_state.workpiece_super_groups.size());
    engine_state.groups_ready = true;
}

// Places every box of the workpiece's copy into workpiece_nodes, when each box's children are
// consecutive and inside the array (as the decomposition lays them out).
void order_workpiece_nodes(CollisionState& engine_state) {
    const Boites& boxes = engine_state.Piece_Collision.Boites;
    engine_state.nodes_ready = false;
    std::vector<WorkpieceNode> noeuds(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Boite_Decomposition& b = boxes[i];
        const int n = children_count(b);
        const std::int32_t first = n > 0 ? b.Fils[0] : 0;
        for (int k = 0; k < n; ++k) {
            const std::int32_t e = b.Fils[static_cast<std::size_t>(k)];
            if (e < 0 || static_cast<std::size_t>(e) >= boxes.size() || e != first + k) {
                std::vector<WorkpieceNode>().swap(engine_state.workpiece_nodes);
                return;
            }
        }
        WorkpieceNode& r = noeuds[i];
        const WorldBox w = place_box(engine_state.workpiece_placement, b);
        r.Centre = w.Centre;
        for (int k = 0; k < 3; ++k) r.half_extent[k] = w.DemiTailles[k];
        r.first_child = first;
        r.child_count = n;
        r.leaf = b.NbFils == 0;
        r.has_facets = !b.Facettes.empty();
    }
    engine_state.workpiece_nodes.swap(noeuds);
    engine_state.nodes_ready = true;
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
    place_extent(p, b.Centre, b.DemiTailles, w.Centre, w.DemiTailles);
    for (int j = 0; j < 3; ++j) w.Axes[j] = p.Axes[j];
    return w;
}

// ---- operations ---------------------------------------------------------------------------------

void forget_placements(CollisionState& engine_state) {
    ++engine_state.coherence_revision;
    for (CollisionSolid& s : engine_state.placed_elements) s.source = nullptr;
    engine_state.placed_tool.source = nullptr;
}

void Preparer_Piece_Collision(CollisionState& engine_state, const Element_Machine& workpiece, bool piece_chargee) {
    ++engine_state.coherence_revision;
    engine_state.workpiece_prepared = false;
    engine_state.workpiece_nested = false;
    engine_state.groups_ready = false;
    engine_state.nodes_ready = false;
    // The copy: the boxes and the placement (the test never reads the mesh itself).
    Element_Machine& copie = engine_state.Piece_Collision;
    copie.Numero = workpiece.Numero;
    copie.Nom = workpiece.Nom;
    copie.Type_axe = workpiece.Type_axe;
    copie.Placement = workpiece.Placement;
    if (!piece_chargee) {
        Boites().swap(copie.Boites);
        return;
    }
    copie.Boites = workpiece.Boites;
    std::size_t largest = 0;
    for (Boite_Decomposition& b : copie.Boites) {
        b.Boite_Placee = false;
        b.Facettes_Placees = false;
        largest = std::max(largest, b.Facettes.size());
    }
    if (engine_state.kept_facets.capacity() < largest) engine_state.kept_facets.reserve(largest);

    engine_state.workpiece_placement = collision_placement(workpiece.Placement);
    engine_state.Rotation_Piece = engine_state.workpiece_placement.rotation;
    engine_state.Translation_Piece = engine_state.workpiece_placement.translation;
    engine_state.workpiece_prepared = true;
    engine_state.workpiece_nested = hierarchy_nested(copie.Boites);
    engine_state.slabs_ready = false;
    if (!engine_state.workpiece_placement.degenerate) {
        group_workpiece_facets(engine_state);
        // The facets are placed now: their slabs are in the machine frame, like the walk's boxes.
        facet_slabs(copie.Boites, engine_state.workpiece_slabs);
        engine_state.slabs_ready = true;
    }
    order_workpiece_nodes(engine_state);
    if (!copie.Boites.empty()) WorkpieceSide(engine_state).box(0);
}

namespace {

// What a least-distance search found: the distance and a closest point on each solid of the pair
// (the row's first), or nothing below its limit; and how close the pair may be at the least.
struct Closest {
    bool found = false;
    double distance = 0.0;
    double floor = 0.0;
    Vecteur3D point_first, point_second;
};

// The search between the workpiece or element k (outside, `a`) and the row's solid (`b`): exact
// below the clearance setting, to within clearance_tolerance() above it.
template <class A, class B>
Closest search_closest(CollisionState& engine_state, A& a, B& b, double limit) {
    LeastDistance<A, B> d(a, b, limit, engine_state.clearance_setting, engine_state);
    Closest c;
    c.found = d.run();
    c.distance = d.distance();
    c.floor = d.floor();
    c.point_first = d.point_b();
    c.point_second = d.point_a();
    return c;
}

// How close the pair comes now, searched only below what would change its figures: its least
// distance over the run, and over the block below the clearance setting (to within half a
// millimetre or 2 %, or a pair that keeps its distance, a spindle over a face being cut, would be
// searched at every step). Nothing is placed while coherence proves the pair farther than that:
// the pair's memory, or the last search's own finding. `search(limit)` places the solids and
// searches.
template <class Search>
void measure_pair(const CollisionState& engine_state, const PairMemory& pm, std::int16_t mode, PairNearness& near,
                  const ContactSolids& solids, const CoherentSolid& first, const CoherentSolid& second,
                  Search&& search) {
    near.solids = solids;
    const auto finer = [](double d) { return d - std::max(kClearanceResolution, 0.02 * d); };
    const double setting = engine_state.clearance_setting;
    const double block_limit = std::isfinite(near.block_least) ? std::min(setting, finer(near.block_least)) : setting;
    const double run_limit = std::isfinite(near.run_least) ? finer(near.run_least) : near.run_least;
    const double limit = std::min(clearance_search_limit(setting), std::max(run_limit, block_limit));
    if (!(limit > 0.0)) return;
    if (still_clear(engine_state, pm, mode, first, second, limit)) return;
    // The margin is the pair memory's, worked out from the same two roots at its last test.
    const bool memory_current = pm.valid && pm.revision == engine_state.coherence_revision;
    if (near.known_valid && memory_current && near.known_revision == engine_state.coherence_revision &&
        motion_since(first, near.known_first, second, near.known_second) + pm.margin + limit < near.known)
        return;
    const Closest c = search(limit);
    near.known_valid = true;
    near.known = c.floor;
    near.known_first = first.now;
    near.known_second = second.now;
    near.known_revision = engine_state.coherence_revision;
    if (!c.found) return;
    near.run_least = std::min(near.run_least, c.distance);
    if (c.distance < setting && c.distance < near.block_least) {
        near.block_least = c.distance;
        near.block_point_first = c.point_first;
        near.block_point_second = c.point_second;
    }
}

// The clearance check of one step that found no contact: every pair the collision table tests.
void check_clearance(Definition_Machine& m, const KinematicsState& cinematique, CollisionState& engine_state,
                     bool avec_la_piece) {
    const int N = last_element(m);
    const CoherentSolid the_workpiece{engine_state.Piece_Collision.Boites, {}, false};
    if (avec_la_piece && m.tool_3d_active && hierarchy_usable(m.Element_Outil_3D.Boites)) {
        const CoherentSolid tool{m.Element_Outil_3D.Boites,
                                 snapshot_for_test(engine_state, engine_state.placed_tool, cinematique.tool_placement)};
        measure_pair(
            engine_state, pair_memory(engine_state, m, -1, 0), kPairWorkpiece,
            pair_record(engine_state.nearness, m, -1, 0),
            {{SolidKind::Tool, m.Outil_Courant}, {SolidKind::Workpiece, 0}}, tool, the_workpiece, [&](double limit) {
                WorkpieceSide w(engine_state);
                SolidSide t(engine_state, solid_for_test(engine_state, engine_state.placed_tool,
                                                         m.Element_Outil_3D.Boites, cinematique.tool_placement));
                return search_closest(engine_state, w, t, limit);
            });
    }
    for (int j = 0; j <= N; ++j) {
        for (int k = 0; k <= N + 1; ++k) {
            const int mode = tested_mode(m, j, k);
            if (mode < kPairRootBoxes || mode > kPairWorkpiece || !element_testable(m, j)) continue;
            const CoherentSolid first = coherent_element(engine_state, m, j);
            PairNearness& near = pair_record(engine_state.nearness, m, j, k);
            if (mode == kPairWorkpiece) {
                if (!avec_la_piece) continue;
                measure_pair(engine_state, pair_memory(engine_state, m, j, k), kPairWorkpiece, near,
                             {{SolidKind::Element, j}, {SolidKind::Workpiece, 0}}, first, the_workpiece,
                             [&](double limit) {
                                 WorkpieceSide w(engine_state);
                                 SolidSide e(engine_state, element_solid(engine_state, m, j));
                                 return search_closest(engine_state, w, e, limit);
                             });
                continue;
            }
            if (j == k || !element_testable(m, k)) continue;
            measure_pair(engine_state, pair_memory(engine_state, m, j, k), static_cast<std::int16_t>(mode), near,
                         {{SolidKind::Element, j}, {SolidKind::Element, k}}, first,
                         coherent_element(engine_state, m, k), [&](double limit) {
                             SolidSide cj(engine_state, element_solid(engine_state, m, j));
                             SolidSide ck(engine_state, element_solid(engine_state, m, k));
                             return search_closest(engine_state, ck, cj, limit);
                         });
        }
    }
}

// Whether a leaf hangs right below the root: a walk that takes such leaves as a contact by their
// boxes does not need their facets to meet.
bool leaves_at_first_level(const Boites& b) {
    for (int x = 0; x < children_count(b[0]); ++x) {
        const std::int32_t c = b[0].Fils[static_cast<std::size_t>(x)];
        if (c >= 0 && static_cast<std::size_t>(c) < b.size() && b[static_cast<std::size_t>(c)].NbFils == 0) return true;
    }
    return false;
}

// How far proven_gap searches a pair's least facet distance, mm.
constexpr double kGapSearchCap = 20.0;

// One pair's share of proven_gap: its gap over `moving` (how many of its solids move), up to
// `wanted`. The pair's memory first; where it falls short, the bound worked out again at the
// current placements, and where contact means facets meeting, the least facet distance.
// `sides(f)` places the two solids and calls f(outside, row's solid).
template <class Sides>
double pair_gap(CollisionState& engine_state, PairMemory& pm, std::int16_t mode, const CoherentSolid& first,
                const CoherentSolid& second, int moving, double wanted, Sides&& sides) {
    const double need = wanted * moving;
    const double gap = memory_holds(engine_state, pm, mode, first, second)
                           ? pm.clearance - motion_since(first, pm.first, second, pm.second) - pm.margin
                           : 0.0;
    if (gap >= need) return wanted;
    const bool facets_meet = mode == kPairFacets || (mode != kPairRootBoxes && !leaves_at_first_level(first.boxes) &&
                                                     !leaves_at_first_level(second.boxes));
    return sides([&](auto& outside, auto& row) {
        using A = std::remove_reference_t<decltype(outside)>;
        using B = std::remove_reference_t<decltype(row)>;
        const BoxView ra = outside.box(0), rb = row.box(0);
        const double margin = coherence_margin(*ra.centre, ra.half, *rb.centre, rb.half);
        double best = std::max(gap, ClearanceBound<B, A>(row, outside, boxes_at_first_level(mode)).of_roots() - margin);
        // The search costs with its cap: past a few centimetres the caller rather halves its step.
        const double cap = std::min(need, kGapSearchCap);
        if (best < cap && facets_meet) {
            // Only a bound is wanted: the search may stop within its tolerance of the least.
            LeastDistance<A, B> d(outside, row, cap, 0.0, engine_state);
            d.run();
            best = std::max(best, d.floor() - margin);
        }
        // What was proven holds for the steps after as coherence's memory does, in its place.
        if (engine_state.coherence && best > gap && best > 0.0)
            remember_bound(engine_state, pm, mode, first, second, best + margin, margin);
        return std::max(0.0, std::min(best, need)) / moving;
    });
}

}  // namespace

double clearance_search_limit(double setting) { return std::max(50.0, 10.0 * setting); }

double proven_gap(Definition_Machine& m, const KinematicsState& cinematique, CollisionState& engine_state,
                  double wanted) {
    if (!(wanted > 0.0)) return 0.0;
    const int N = last_element(m);
    resize_elements(engine_state, m);
    double least = wanted;
    const bool avec_la_piece = workpiece_testable(engine_state);
    const CoherentSolid the_workpiece{engine_state.Piece_Collision.Boites, {}, false};
    if (avec_la_piece && m.tool_3d_active && hierarchy_usable(m.Element_Outil_3D.Boites)) {
        const CoherentSolid tool{m.Element_Outil_3D.Boites,
                                 snapshot_for_test(engine_state, engine_state.placed_tool, cinematique.tool_placement)};
        least = std::min(least, pair_gap(engine_state, pair_memory(engine_state, m, -1, 0), kPairWorkpiece, tool,
                                         the_workpiece, 1, least, [&](auto&& f) {
                                             WorkpieceSide w(engine_state);
                                             SolidSide t(
                                                 engine_state,
                                                 solid_for_test(engine_state, engine_state.placed_tool,
                                                                m.Element_Outil_3D.Boites, cinematique.tool_placement));
                                             return f(w, t);
                                         }));
    }
    for (int j = 0; j <= N && least > 0.0; ++j) {
        for (int k = 0; k <= N + 1 && least > 0.0; ++k) {
            const int mode = tested_mode(m, j, k);
            if (mode < kPairRootBoxes || mode > kPairWorkpiece || !element_testable(m, j)) continue;
            const CoherentSolid first = coherent_element(engine_state, m, j);
            if (mode == kPairWorkpiece) {
                if (!avec_la_piece) continue;
                least = std::min(least, pair_gap(engine_state, pair_memory(engine_state, m, j, k), kPairWorkpiece,
                                                 first, the_workpiece, 1, least, [&](auto&& f) {
                                                     WorkpieceSide w(engine_state);
                                                     SolidSide e(engine_state, element_solid(engine_state, m, j));
                                                     return f(w, e);
                                                 }));
                continue;
            }
            if (j == k || !element_testable(m, k)) continue;
            least = std::min(least,
                             pair_gap(engine_state, pair_memory(engine_state, m, j, k), static_cast<std::int16_t>(mode),
                                      first, coherent_element(engine_state, m, k), 2, least, [&](auto&& f) {
                                          SolidSide cj(engine_state, element_solid(engine_state, m, j));
                                          SolidSide ck(engine_state, element_solid(engine_state, m, k));
                                          return f(ck, cj);
                                      }));
        }
    }
    return least;
}

void reset_clearance(CollisionState& engine_state) {
    for (PairNearness& n : engine_state.nearness) n = {};
}

bool Tester_Collisions(Context& ctx, Definition_Machine& m, const KinematicsState& cinematique,
                       CollisionState& engine_state, bool avec_piece) {
    engine_state.Outil_Touche = false;
    engine_state.contact = {};
    ++engine_state.call_count;
    const int N = last_element(m);
    const int workpiece = N + 1;
    resize_elements(engine_state, m);
    const bool avec_la_piece = avec_piece && workpiece_testable(engine_state);

    // The mounted 3D tool against the workpiece: a contact ends the test.
    if (avec_la_piece && m.tool_3d_active && hierarchy_usable(m.Element_Outil_3D.Boites)) {
        if (coherent_against_workpiece(engine_state, engine_state.placed_tool, m.Element_Outil_3D.Boites,
                                       cinematique.tool_placement, pair_memory(engine_state, m, -1, 0))) {
            engine_state.Outil_Touche = true;
            engine_state.Element_Touche = kTool3DHit;
            engine_state.contact = {{SolidKind::Tool, m.Outil_Courant}, {SolidKind::Workpiece, 0}};
            if (!engine_state.Paire_Collision.found) {
                engine_state.Paire_Collision = {1, 0, static_cast<std::int16_t>(workpiece)};
                engine_state.workpiece_red = true;
                engine_state.tool_red = true;
                ctx.ui().redraw();
            }
            return true;
        }
    }

    // The collision table, row by row.
    for (int j = 0; j <= N; ++j) {
        for (int k = 0; k <= workpiece; ++k) {
            const int mode = tested_mode(m, j, k);
            switch (mode) {
                case kPairWorkpiece: {
                    if (!avec_la_piece || !element_testable(m, j)) break;
                    const Element_Machine& e = m.Elements[static_cast<std::size_t>(j)];
                    if (coherent_against_workpiece(engine_state,
                                                   engine_state.placed_elements[static_cast<std::size_t>(j)], e.Boites,
                                                   e.Placement, pair_memory(engine_state, m, j, k))) {
                        engine_state.Element_Touche = j;
                        engine_state.contact = {{SolidKind::Element, j}, {SolidKind::Workpiece, 0}};
                        notify(ctx, engine_state, j, workpiece, workpiece);
                        return true;
                    }
                    break;
                }
                case kPairRootBoxes:
                case kPairHierarchy:
                case kPairFacets: {
                    if (j == k || !element_testable(m, j) || !element_testable(m, k)) break;
                    const CoherentSolid first = coherent_element(engine_state, m, j);
                    const CoherentSolid second = coherent_element(engine_state, m, k);
                    PairMemory& pm = pair_memory(engine_state, m, j, k);
                    const auto mode16 = static_cast<std::int16_t>(mode);
                    if (still_clear(engine_state, pm, mode16, first, second)) {
                        ++engine_state.pairs_passed_over;
                        break;
                    }
                    ++engine_state.pairs_tested;
                    CollisionSolid& sj = element_solid(engine_state, m, j);
                    CollisionSolid& sk = element_solid(engine_state, m, k);
                    SolidSide cj(engine_state, sj), ck(engine_state, sk);
                    if (!chevauchent(ck.box(0), cj.box(0))) {
                        remember_clear(engine_state, pm, mode16, cj, ck, first, second);
                        break;
                    }
                    bool contact = mode == kPairRootBoxes;
                    if (!contact) {
                        // Element k's hierarchy outside, element j's inside.
                        engine_state.Collision_Trouvee = false;
                        Descente<SolidSide, SolidSide> d(engine_state, ck, cj, false);
                        contact = d.descend(0, 0, mode == kPairHierarchy);
                    }
                    if (contact) {
                        engine_state.contact = {{SolidKind::Element, j}, {SolidKind::Element, k}};
                        notify(ctx, engine_state, j, k, workpiece);
                        return true;
                    }
                    remember_clear(engine_state, pm, mode16, cj, ck, first, second);
                    break;
                }
                default: break;
            }
        }
    }
    if (engine_state.clearance_setting > 0.0) check_clearance(m, cinematique, engine_state, avec_la_piece);
    return false;
}

bool Confirmer_Contact(Context& ctx, Definition_Machine& m, const KinematicsState& cinematique,
                       CollisionState& engine_state) {
    engine_state.contact = {};
    if (!workpiece_testable(engine_state)) return false;
    const int workpiece = last_element(m) + 1;
    ++engine_state.call_count;
    resize_elements(engine_state, m);
    CollisionSolid* s = nullptr;
    if (engine_state.Element_Touche == kTool3DHit) {
        if (!m.tool_3d_active || !hierarchy_usable(m.Element_Outil_3D.Boites)) return false;
        s = &solid_for_test(engine_state, engine_state.placed_tool, m.Element_Outil_3D.Boites,
                            cinematique.tool_placement);
    } else {
        if (!element_testable(m, engine_state.Element_Touche)) return false;
        s = &element_solid(engine_state, m, engine_state.Element_Touche);
    }

    // The two leaves of the last contact, if they still are leaves with facets.
    const Boites& bp = engine_state.Piece_Collision.Boites;
    const Boites& be = *s->source;
    const std::int32_t i = engine_state.Boite_Piece_Touchee, j = engine_state.Boite_Element_Touchee;
    const auto feuille = [](const Boites& b, std::int32_t n) {
        return n >= 0 && static_cast<std::size_t>(n) < b.size() && !b[static_cast<std::size_t>(n)].Facettes.empty();
    };
    if (!feuille(bp, i) || !feuille(be, j)) return false;

    WorkpieceSide cp(engine_state);
    SolidSide ce(engine_state, *s);
    Descente<WorkpieceSide, SolidSide> d(engine_state, cp, ce, false);
    if (!d.test_facets(i, j)) return false;
    const int touche = engine_state.Element_Touche == kTool3DHit ? 0 : engine_state.Element_Touche;
    engine_state.contact = {engine_state.Element_Touche == kTool3DHit ? SolidRef{SolidKind::Tool, m.Outil_Courant}
                                                                      : SolidRef{SolidKind::Element, touche},
                            {SolidKind::Workpiece, 0}};
    if (!engine_state.Paire_Collision.found) {
        engine_state.Paire_Collision = {1, static_cast<std::int16_t>(workpiece), static_cast<std::int16_t>(touche)};
        engine_state.workpiece_red = true;
        if (engine_state.Element_Touche == kTool3DHit)
            engine_state.tool_red = true;
        else
            marquer_rouge(engine_state, touche, workpiece);
        ctx.ui().redraw();
    }
    return true;
}

void Effacer_Collision(Context& ctx, CollisionState& engine_state) {
    const bool rouge = engine_state.workpiece_red || engine_state.tool_red ||
                       std::find(engine_state.element_red.begin(), engine_state.element_red.end(), true) !=
                           engine_state.element_red.end();
    if (!engine_state.Paire_Collision.found && !rouge) return;
    for (std::size_t i = 0; i < engine_state.element_red.size(); ++i)
        engine_state.element_marked[i] = engine_state.element_marked[i] || engine_state.element_red[i];
    engine_state.workpiece_marked = engine_state.workpiece_marked || engine_state.workpiece_red;
    engine_state.tool_marked = engine_state.tool_marked || engine_state.tool_red;
    engine_state.Outil_Touche = false;
    engine_state.Paire_Collision.found = 0;
    engine_state.element_red.fill(false);
    engine_state.workpiece_red = false;
    engine_state.tool_red = false;
    ctx.ui().redraw();
}

void clear_collision_marks(CollisionState& engine_state) {
    engine_state.element_marked.fill(false);
    engine_state.workpiece_marked = false;
    engine_state.tool_marked = false;
}

bool run_collision_test_command(Context& ctx, Definition_Machine& m, const KinematicsState& cinematique,
                                CollisionState& engine_state) {
    const bool collision = Tester_Collisions(ctx, m, cinematique, engine_state, true);
    if (collision)
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1501), LogKind::Error);
    else
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1502), LogKind::Information);
    return collision;
}

bool save_collision_test_stl(Context& ctx, const std::filesystem::path& folder) {
    Maillage m1, m2;
    const bool a = SauverSTL(ctx, (folder / "M1.stl").string(), m1);
    const bool b = SauverSTL(ctx, (folder / "M2.stl").string(), m2);
    return a && b;
}

void prepare_3d_tool_element(Context& ctx, MeshStats& stats, Definition_Machine& m, CollisionState& engine_state,
                             const Maillage& solid) {
    m.tool_3d_active = false;
    engine_state.placed_tool.source = nullptr;
    ++engine_state.coherence_revision;
    const int pilote = driven_element_index(m);
    if (pilote < 0) return;

    // A copy of the driven element as it is now, carrying the cutter's mesh and its hierarchy.
    const Element_Machine& broche = m.Elements[static_cast<std::size_t>(pilote)];
    Element_Machine tool;
    tool.Numero = broche.Numero;
    tool.Nom = broche.Nom;
    tool.Visible = broche.Visible;
    tool.TesteCollision = broche.TesteCollision;
    tool.Origine = broche.Origine;
    tool.Type_axe = broche.Type_axe;
    tool.Vecteur = broche.Vecteur;
    tool.Valeur = broche.Valeur;
    tool.Couleur = broche.Couleur;
    tool.Placement = broche.Placement;
    tool.Maillage = solid;
    Decomposer_Maillage(ctx, stats, tool.Maillage, tool.Boites, tool.Nom, m.Niveau_Decomposition);
    m.Element_Outil_3D = std::move(tool);
    m.tool_3d_active = true;
}

bool mount_3d_tool_element(Context& ctx, MeshStats& stats, Definition_Machine& m, const Bibliotheque_Outils& bib,
                           CollisionState& engine_state, int tool) {
    m.tool_3d_active = false;
    engine_state.placed_tool.source = nullptr;
    ++engine_state.coherence_revision;
    if (tool < 1 || tool >= static_cast<int>(bib.Tsets.size())) return false;
    const Tset& place = bib.Tsets[static_cast<std::size_t>(tool)];
    // A single cutter (not an assembly) whose shape is a mesh.
    if (place.NumTyp == 0 || place.TypeAssembly != 0) return false;
    if (place.Adresse < 1 || place.Adresse >= static_cast<std::int32_t>(bib.Cutters.size())) return false;
    const Cutter& c = bib.Cutters[static_cast<std::size_t>(place.Adresse)];
    if (c.Numero_Type != kType3DCutter && c.Numero_Type != kTypeTouchProbe) return false;
    prepare_3d_tool_element(ctx, stats, m, engine_state, c.Solide);
    return m.tool_3d_active;
}

bool Tester_Mors_Piece(Context& ctx, Definition_Machine& m, KinematicsState& cinematique,
                       CollisionState& engine_state) {
    Placer_Elements(m, cinematique);
    const JawState r = jaw_against_workpiece(engine_state, m, find_chuck(m).first_jaw);
    if (r == JawState::Failure) {
        jaw_error_box(ctx);
        return false;
    }
    return r == JawState::Contact;
}

double Serrer_Mandrin(Context& ctx, Definition_Machine& m, KinematicsState& cinematique, CollisionState& engine_state,
                      int direction) {
    const Chuck chuck = find_chuck(m);
    if (chuck.first_jaw < 0) {
        MessageBoxRequest box;
        box.text = MyLoadResString(ctx, 2022);
        ctx.ui().message(box);
        return 0.0;
    }
    if (!engine_state.workpiece_prepared) return 0.0;

    const int last = last_element(m);
    const auto poser_mors = [&](double v) {
        for (int i = chuck.first_jaw; i <= last; ++i)
            m.Elements[static_cast<std::size_t>(i)].Valeur = static_cast<float>(v);
    };
    const double course = std::isfinite(m.Elements[static_cast<std::size_t>(chuck.chuck)].Maxi_axe)
                              ? m.Elements[static_cast<std::size_t>(chuck.chuck)].Maxi_axe
                              : 0.0;

    // Closing runs from the largest opening down to 0, opening from 0 up.
    const double sens = direction == 0 ? -1.0 : 1.0;
    double start = direction == 0 ? course : 0.0;
    double end = direction == 0 ? 0.0 : course;
    double step = sens;
    double result = 0.0;
    // A pass never tries more values than this (a hostile travel would otherwise run for ever).
    constexpr long kValeursMaxi = 1'000'000;

    for (int passe = 1; passe <= 5; ++passe) {
        if (passe > 1) step /= passe;
        poser_mors(start);
        bool contact = false;
        const double marge = 1e-9 * (std::fabs(start) + std::fabs(end) + 1.0);
        for (long n = 0; n < kValeursMaxi; ++n) {
            const double v = start + static_cast<double>(n) * step;
            if (sens > 0 ? v > end + marge : v < end - marge) break;
            poser_mors(v);
            Placer_Elements(m, cinematique);
            const JawState r = jaw_against_workpiece(engine_state, m, chuck.first_jaw);
            if (r == JawState::Failure) {
                jaw_error_box(ctx);
                return result;
            }
            if (r == JawState::Contact) {
                ctx.ui().redraw();
                result = v;
                contact = true;
                // The next pass runs across [v - step, v + step], from the side the jaws came from.
                start = v - step;
                end = v + step;
                break;
            }
            ctx.ui().yield();
            if (ctx.Demande_Arret) return result;
        }
        if (!contact) break;
    }
    return result;
}

}  // namespace kestrel
