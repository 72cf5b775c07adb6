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
    return std::min(n, kElementMaxi);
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
    const double marge = 1e-12 * (collision::plus_grande_coordonnee(parent.Centre) +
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
void disposer_facettes(Solide_Collision& s, const Boites& b, Etat_Collision& etat) {
    s.Marque_Facettes.assign(b.size(), 0);
    s.Debut_Facettes.assign(b.size() + 1, 0);
    std::size_t total = 0, plus_grand = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s.Debut_Facettes[i] = total;
        total += b[i].Facettes.size();
        plus_grand = std::max(plus_grand, b[i].Facettes.size());
    }
    s.Debut_Facettes[b.size()] = total;
    s.Facettes_Placees.resize(total);
    if (etat.Facettes_Retenues.capacity() < plus_grand) etat.Facettes_Retenues.reserve(plus_grand);
}

// Lays out the buffers of a solid for its hierarchy: only when the hierarchy changed size or
// place (the one allocation of the walk).
void disposer(Solide_Collision& s, const Boites& b, Etat_Collision& etat) {
    if (s.Source == &b && s.Nb_Source == b.size() && s.Debut_Facettes.size() == b.size() + 1) return;
    s.Source = &b;
    s.Nb_Source = b.size();
    s.Boites_Placees.assign(b.size(), {});
    s.Marque_Boite.assign(b.size(), 0);
    s.Emboitee = hierarchie_emboitee(b);
    disposer_facettes(s, b, etat);
    s.Generation = 1;
}

// A new placement for the solid: every box and leaf is placed again on first use.
void nouvelle_generation(Solide_Collision& s, const Matrice4x4& placement) {
    if (++s.Generation == 0) {
        std::fill(s.Marque_Boite.begin(), s.Marque_Boite.end(), 0u);
        std::fill(s.Marque_Facettes.begin(), s.Marque_Facettes.end(), 0u);
        s.Generation = 1;
    }
    s.Placement = placement_collision(placement);
}

// The solid of an element (or the tool) ready for this test: laid out, and placed once per test.
Solide_Collision& solide_pour_test(Etat_Collision& etat, Solide_Collision& s, const Boites& b,
                                   const Matrice4x4& placement) {
    disposer(s, b, etat);
    if (s.Appel != etat.Appel) {
        s.Appel = etat.Appel;
        nouvelle_generation(s, placement);
    }
    return s;
}

Facette placer_facette(const Placement_Collision& p, const Facette& f) {
    return {transform_point(p.Rotation, p.Translation, f.P1), transform_point(p.Rotation, p.Translation, f.P2),
            transform_point(p.Rotation, p.Translation, f.P3)};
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
    b.plus_grand_centre = collision::plus_grande_coordonnee(centre);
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
inline bool groupe_hors_boite(const Groupe_Facettes& g, const Boite_Filtre& x) {
    const double marge = 1e-9 * (collision::plus_grande_coordonnee(g.Centre) + collision::plus_grande_coordonnee(g.Demi) +
                                 x.plus_grand_centre + x.plus_grand_demi);
    for (int k = 0; k < 3; ++k) {
        const Vecteur3D& axe = x.axes[k];
        const double s = dot3(g.Centre, axe) - x.centre[k];
        const double rayon = g.Demi.X * std::fabs(axe.X) + g.Demi.Y * std::fabs(axe.Y) + g.Demi.Z * std::fabs(axe.Z);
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

// The groups of a workpiece leaf's facets: group m holds facets kFacettesParGroupe·m onwards,
// super-group s groups kGroupesParSuperGroupe·s onwards.
struct Vue_Groupes {
    const Groupe_Facettes* groupes = nullptr;
    std::size_t nb_groupes = 0;
    const Groupe_Facettes* super_groupes = nullptr;
    std::size_t nb_super_groupes = 0;
};

// The workpiece side: its collision copy, placed in place once (Boite_Placee, Facettes_Placees).
class Cote_Piece {
public:
    // The plain walk reads the copy's own boxes, the other the packed ones.
    explicit Cote_Piece(Etat_Collision& etat)
        : etat_(etat), boites_(etat.Piece_Collision.Boites), noeuds_(etat.Noeuds_Prets && !etat.Descente_Simple) {}

    const Boites& source() const { return boites_; }
    const Placement_Collision& placement() const { return etat_.Placement_Piece; }

    // The children of box i (the packed boxes when they are ready, the copy's otherwise).
    int nb_fils(std::int32_t i) const {
        if (noeuds_) return etat_.Noeuds_Piece[static_cast<std::size_t>(i)].Nb_Fils;
        return nombre_fils(boites_[static_cast<std::size_t>(i)]);
    }
    std::int32_t fils(std::int32_t i, int x) const {
        if (noeuds_) return etat_.Noeuds_Piece[static_cast<std::size_t>(i)].Premier_Fils + x;
        return boites_[static_cast<std::size_t>(i)].Fils[static_cast<std::size_t>(x)];
    }
    bool feuille(std::int32_t i) const {
        if (noeuds_) return etat_.Noeuds_Piece[static_cast<std::size_t>(i)].Feuille;
        return boites_[static_cast<std::size_t>(i)].NbFils == 0;
    }
    bool avec_facettes(std::int32_t i) const {
        if (noeuds_) return etat_.Noeuds_Piece[static_cast<std::size_t>(i)].Avec_Facettes;
        return !boites_[static_cast<std::size_t>(i)].Facettes.empty();
    }
    // Whether every child of box i lies within it (packed children are all inside the array).
    bool fils_dans(std::int32_t i) const {
        if (noeuds_) return etat_.Piece_Emboitee || etat_.Noeuds_Piece[static_cast<std::size_t>(i)].Nb_Fils == 0;
        return fils_dans_boite(boites_, boites_[static_cast<std::size_t>(i)], etat_.Piece_Emboitee);
    }

    bool groupes(std::int32_t i, Vue_Groupes& g) const {
        const auto k = static_cast<std::size_t>(i);
        if (!etat_.Groupes_Prets || k + 1 >= etat_.Premier_Groupe_Piece.size()) return false;
        const auto g0 = static_cast<std::size_t>(etat_.Premier_Groupe_Piece[k]);
        const auto s0 = static_cast<std::size_t>(etat_.Premier_Super_Groupe_Piece[k]);
        g.groupes = etat_.Groupes_Piece.data() + g0;
        g.nb_groupes = static_cast<std::size_t>(etat_.Premier_Groupe_Piece[k + 1]) - g0;
        g.super_groupes = etat_.Super_Groupes_Piece.data() + s0;
        g.nb_super_groupes = static_cast<std::size_t>(etat_.Premier_Super_Groupe_Piece[k + 1]) - s0;
        return true;
    }

    Vue_Boite boite(std::int32_t i) {
        if (noeuds_) {
            const Noeud_Piece& n = etat_.Noeuds_Piece[static_cast<std::size_t>(i)];
            return {&n.Centre, etat_.Placement_Piece.Axes, n.Demi};
        }
        Boite_Decomposition& b = boites_[static_cast<std::size_t>(i)];
        if (!b.Boite_Placee) {
            const Boite_Monde w = placer_boite(etat_.Placement_Piece, b);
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
            for (Facette& f : b.Facettes) f = placer_facette(etat_.Placement_Piece, f);
            b.Facettes_Placees = true;
        }
        return {b.Facettes.data(), b.Facettes.size()};
    }

private:
    Etat_Collision& etat_;
    Boites& boites_;
    bool noeuds_;
};

// An element's or the tool's side: its hierarchy stays as stored; placed boxes and facets go to
// the solid's buffers, stamped with the generation that placed them.
class Cote_Solide {
public:
    Cote_Solide(Etat_Collision& etat, Solide_Collision& s) : etat_(etat), s_(s), boites_(*s.Source) {}

    const Boites& source() const { return boites_; }
    const Placement_Collision& placement() const { return s_.Placement; }
    bool groupes(std::int32_t, Vue_Groupes&) const { return false; }

    int nb_fils(std::int32_t i) const { return nombre_fils(boites_[static_cast<std::size_t>(i)]); }
    std::int32_t fils(std::int32_t i, int x) const {
        return boites_[static_cast<std::size_t>(i)].Fils[static_cast<std::size_t>(x)];
    }
    bool feuille(std::int32_t i) const { return boites_[static_cast<std::size_t>(i)].NbFils == 0; }
    bool avec_facettes(std::int32_t i) const { return !boites_[static_cast<std::size_t>(i)].Facettes.empty(); }
    bool fils_dans(std::int32_t i) const {
        return fils_dans_boite(boites_, boites_[static_cast<std::size_t>(i)], s_.Emboitee);
    }

    Vue_Boite boite(std::int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        Boite_Monde& w = s_.Boites_Placees[k];
        if (s_.Marque_Boite[k] != s_.Generation) {
            // As placer_boite, less the axes: every box has the placement's.
            const Boite_Decomposition& b = boites_[k];
            const Placement_Collision& p = s_.Placement;
            w.Centre = transform_point(p.Rotation, p.Translation, b.Centre);
            for (int j = 0; j < 3; ++j)
                w.DemiTailles[j] = b.DemiTailles[0] * p.Etalement[0][j] + b.DemiTailles[1] * p.Etalement[1][j] +
                                   b.DemiTailles[2] * p.Etalement[2][j];
            s_.Marque_Boite[k] = s_.Generation;
        }
        return {&w.Centre, s_.Placement.Axes, w.DemiTailles};
    }

    Vue_Facettes facettes(std::int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        const std::vector<Facette>& source = boites_[k].Facettes;
        // A hierarchy rebuilt in place with other facet counts: lay the facets out again (the
        // placed boxes stay where they are).
        if (s_.Debut_Facettes[k + 1] - s_.Debut_Facettes[k] != source.size()) disposer_facettes(s_, boites_, etat_);
        Facette* places = s_.Facettes_Placees.data() + s_.Debut_Facettes[k];
        if (s_.Marque_Facettes[k] != s_.Generation) {
            for (std::size_t n = 0; n < source.size(); ++n) places[n] = placer_facette(s_.Placement, source[n]);
            s_.Marque_Facettes[k] = s_.Generation;
        }
        return {places, source.size()};
    }

private:
    Etat_Collision& etat_;
    Solide_Collision& s_;
    const Boites& boites_;
};

bool chevauchent(const Vue_Boite& a, const Vue_Boite& b) {
    return boites_placees_se_chevauchent(*a.centre, a.axes, a.demi, *b.centre, b.axes, b.demi);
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
    Descente(Etat_Collision& etat, Exterieur& a, Interieur& b, bool enregistrer)
        : etat_(etat), a_(a), b_(b), enregistrer_(enregistrer) {
        // Every placed box of a solid has the placement's axes: the cosines between the two
        // solids' axes serve every pair of boxes.
        axes_communs_ = !etat_.Descente_Simple && !a_.placement().Nulle && !b_.placement().Nulle;
        if (axes_communs_) collision::croiser_axes(a_.placement().Axes, b_.placement().Axes, axes_);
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
        const double tol = kToleranceBoites * (grandeur(bi) + grandeur(bj));

        const Boite_Filtre filtre_i = boite_filtre(*bi.centre, bi.axes, bi.demi, tol);
        const Boite_Filtre filtre_j = boite_filtre(*bj.centre, bj.axes, bj.demi, tol);

        // The facets of j that reach box i, worked out when a facet of i first reaches box j.
        std::vector<std::int32_t>& retenues = etat_.Facettes_Retenues;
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
        if (!etat_.Descente_Simple && a_.groupes(i, g) && g.nb_groupes == (fi.nombre + kFacettesParGroupe - 1) / kFacettesParGroupe) {
            for (std::size_t sg = 0; sg < g.nb_super_groupes; ++sg) {
                if (groupe_hors_boite(g.super_groupes[sg], filtre_j)) continue;
                const std::size_t g_fin = std::min(g.nb_groupes, (sg + 1) * kGroupesParSuperGroupe);
                for (std::size_t m = sg * kGroupesParSuperGroupe; m < g_fin; ++m) {
                    if (g.nb_groupes > 1 && groupe_hors_boite(g.groupes[m], filtre_j)) continue;
                    const std::size_t f_fin = std::min(fi.nombre, (m + 1) * kFacettesParGroupe);
                    for (std::size_t n = m * kFacettesParGroupe; n < f_fin; ++n)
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
        const double tol = kToleranceBoites * collision::grandeur_boites(*x.centre, x.demi, *y.centre, y.demi);
        if (!std::isfinite(tol)) return false;
        return collision::boites_se_chevauchent(axes_, *x.centre, x.demi, *y.centre, y.demi, tol);
    }

    // Whether a face axis sets box x of a and box y of b apart by far more than the box test's
    // allowance, so that no box within x meets a box within y (nor x one within y).
    bool separees(const Vue_Boite& x, const Vue_Boite& y) const {
        const double marge = 1e-8 * collision::grandeur_boites(*x.centre, x.demi, *y.centre, y.demi);
        if (!std::isfinite(marge)) return false;
        return collision::faces_separent(axes_, *x.centre, x.demi, *y.centre, y.demi, marge);
    }

    Etat_Collision& etat_;
    Exterieur& a_;
    Interieur& b_;
    bool enregistrer_;
    bool axes_communs_ = false;
    collision::Axes_Croises axes_;
};

// A prepared workpiece that can be tested.
bool piece_testable(const Etat_Collision& etat) {
    return etat.Piece_Preparee && !etat.Placement_Piece.Nulle && hierarchie_utilisable(etat.Piece_Collision.Boites);
}

// A solid against the workpiece: the roots, then the descent with the workpiece outside. Records
// the leaves of the contact.
bool contre_piece(Etat_Collision& etat, Solide_Collision& s, bool boites_suffisent) {
    Cote_Piece piece(etat);
    Cote_Solide autre(etat, s);
    if (!chevauchent(piece.boite(0), autre.boite(0))) return false;
    etat.Collision_Trouvee = false;
    Descente<Cote_Piece, Cote_Solide> d(etat, piece, autre, true);
    return d.descendre(0, 0, boites_suffisent);
}

// One buffer per element the test reaches; sized before any is handed out (a resize moves them).
void dimensionner_elements(Etat_Collision& etat, const Definition_Machine& m) {
    const std::size_t n = static_cast<std::size_t>(dernier_element(m) + 1);
    if (etat.Elements_Places.size() < n) etat.Elements_Places.resize(n);
}

// The solid of element e for this test (e within dimensionner_elements' range).
Solide_Collision& solide_element(Etat_Collision& etat, Definition_Machine& m, int e) {
    const Element_Machine& el = m.Elements[static_cast<std::size_t>(e)];
    return solide_pour_test(etat, etat.Elements_Places[static_cast<std::size_t>(e)], el.Boites, el.Placement);
}

bool element_testable(const Definition_Machine& m, int e) {
    return e >= 0 && e <= dernier_element(m) && hierarchie_utilisable(m.Elements[static_cast<std::size_t>(e)].Boites);
}

// Marks a solid red: an element index, or the workpiece for N + 1.
void marquer_rouge(Etat_Collision& etat, int solide, int piece) {
    if (solide == piece) {
        etat.Piece_Rouge = true;
    } else if (solide >= 0 && solide <= kElementMaxi) {
        etat.Element_Rouge[static_cast<std::size_t>(solide)] = true;
    }
}

// The first collision since the last Effacer_Collision is recorded and its solids turn red.
void signaler(Context& ctx, Etat_Collision& etat, int premier, int second, int piece) {
    if (etat.Paire_Collision.Trouvee) return;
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
        if (m.Elements[static_cast<std::size_t>(i)].Type_axe != kAxeMandrin) continue;
        r.mandrin = i;
        const int mors = m.Elements[static_cast<std::size_t>(i)].ElementAssocie;
        if (mors > 0 && mors <= dernier) r.premier_mors = mors;
        break;
    }
    return r;
}

// The first jaw against the workpiece at the current placements, facets at every depth.
Mors mors_contre_piece(Etat_Collision& etat, Definition_Machine& m, int mors) {
    if (!element_testable(m, mors)) return Mors::Erreur;
    if (!piece_testable(etat)) return Mors::Libre;
    ++etat.Appel;
    dimensionner_elements(etat, m);
    Solide_Collision& s = solide_element(etat, m, mors);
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

// Orders facets [debut, fin) so that each run of kFacettesParGroupe, and each run of
// kGroupesParSuperGroupe such runs, holds facets close together: halves along the widest spread
// of their centres, cut at a multiple of the run length.
void ordonner_facettes(std::vector<Facette>& f, std::size_t debut, std::size_t fin) {
    const std::size_t n = fin - debut;
    if (n <= kFacettesParGroupe) return;
    const std::size_t morceau =
        n > kFacettesParGroupe * kGroupesParSuperGroupe ? kFacettesParGroupe * kGroupesParSuperGroupe : kFacettesParGroupe;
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
    void ajouter(const Groupe_Facettes& g) {
        ajouter(g.Centre - g.Demi);
        ajouter(g.Centre + g.Demi);
    }
    Groupe_Facettes groupe() const {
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
void grouper_facettes_piece(Etat_Collision& etat) {
    Boites& boites = etat.Piece_Collision.Boites;
    etat.Groupes_Piece.clear();
    etat.Super_Groupes_Piece.clear();
    etat.Premier_Groupe_Piece.assign(boites.size() + 1, 0);
    etat.Premier_Super_Groupe_Piece.assign(boites.size() + 1, 0);
    for (std::size_t i = 0; i < boites.size(); ++i) {
        etat.Premier_Groupe_Piece[i] = static_cast<std::int32_t>(etat.Groupes_Piece.size());
        etat.Premier_Super_Groupe_Piece[i] = static_cast<std::int32_t>(etat.Super_Groupes_Piece.size());
        Boite_Decomposition& b = boites[i];
        if (!b.Facettes_Placees) {
            for (Facette& f : b.Facettes) f = placer_facette(etat.Placement_Piece, f);
            b.Facettes_Placees = true;
        }
        ordonner_facettes(b.Facettes, 0, b.Facettes.size());
        const std::size_t premier = etat.Groupes_Piece.size();
        for (std::size_t d = 0; d < b.Facettes.size(); d += kFacettesParGroupe) {
            Etendue e;
            for (std::size_t n = d; n < std::min(b.Facettes.size(), d + kFacettesParGroupe); ++n) {
                e.ajouter(b.Facettes[n].P1);
                e.ajouter(b.Facettes[n].P2);
                e.ajouter(b.Facettes[n].P3);
            }
            etat.Groupes_Piece.push_back(e.groupe());
        }
        const std::size_t fin = etat.Groupes_Piece.size();
        for (std::size_t d = premier; d < fin; d += kGroupesParSuperGroupe) {
            Etendue e;
            for (std::size_t m = d; m < std::min(fin, d + kGroupesParSuperGroupe); ++m) {
                if (!std::isfinite(etat.Groupes_Piece[m].Centre.X)) e.non_fini = true;
                e.ajouter(etat.Groupes_Piece[m]);
            }
            etat.Super_Groupes_Piece.push_back(e.groupe());
        }
    }
    etat.Premier_Groupe_Piece[boites.size()] = static_cast<std::int32_t>(etat.Groupes_Piece.size());
    etat.Premier_Super_Groupe_Piece[boites.size()] = static_cast<std::int32_t>(etat.Super_Groupes_Piece.size());
    etat.Groupes_Prets = true;
}

// Places every box of the workpiece's copy into Noeuds_Piece, when each box's children are
// consecutive and inside the array (as the decomposition lays them out).
void ranger_noeuds_piece(Etat_Collision& etat) {
    const Boites& boites = etat.Piece_Collision.Boites;
    etat.Noeuds_Prets = false;
    std::vector<Noeud_Piece> noeuds(boites.size());
    for (std::size_t i = 0; i < boites.size(); ++i) {
        const Boite_Decomposition& b = boites[i];
        const int n = nombre_fils(b);
        const std::int32_t premier = n > 0 ? b.Fils[0] : 0;
        for (int k = 0; k < n; ++k) {
            const std::int32_t e = b.Fils[static_cast<std::size_t>(k)];
            if (e < 0 || static_cast<std::size_t>(e) >= boites.size() || e != premier + k) {
                std::vector<Noeud_Piece>().swap(etat.Noeuds_Piece);
                return;
            }
        }
        Noeud_Piece& r = noeuds[i];
        const Boite_Monde w = placer_boite(etat.Placement_Piece, b);
        r.Centre = w.Centre;
        for (int k = 0; k < 3; ++k) r.Demi[k] = w.DemiTailles[k];
        r.Premier_Fils = premier;
        r.Nb_Fils = n;
        r.Feuille = b.NbFils == 0;
        r.Avec_Facettes = !b.Facettes.empty();
    }
    etat.Noeuds_Piece.swap(noeuds);
    etat.Noeuds_Prets = true;
}

}  // namespace

// ---- placements ---------------------------------------------------------------------------------

Placement_Collision placement_collision(const Matrice4x4& P) {
    Placement_Collision p;
    Vecteur3D colonnes[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) p.Rotation(i, j) = static_cast<float>(P.m[static_cast<std::size_t>(4 * i + j)]);
        colonnes[i] = {p.Rotation(i, 0), p.Rotation(i, 1), p.Rotation(i, 2)};
    }
    p.Translation = {P.m[12], P.m[13], P.m[14]};

    // Orthonormal axes from the columns (Gram-Schmidt): the single-precision columns are
    // orthonormal only to about 1e-7, and the box test needs true ones.
    const auto unitaire = [](const Vecteur3D& v, Vecteur3D& u) {
        const double n = std::sqrt(dot3(v, v));
        if (!(n > 0.0) || !std::isfinite(n)) return false;
        u = (1.0 / n) * v;
        return true;
    };
    bool ok = fini(p.Translation) && unitaire(colonnes[0], p.Axes[0]);
    if (ok) ok = unitaire(colonnes[1] - dot3(colonnes[1], p.Axes[0]) * p.Axes[0], p.Axes[1]);
    if (ok)
        ok = unitaire(colonnes[2] - dot3(colonnes[2], p.Axes[0]) * p.Axes[0] - dot3(colonnes[2], p.Axes[1]) * p.Axes[1],
                      p.Axes[2]);
    // A column of zero length, or columns that do not span space.
    for (int i = 0; ok && i < 3; ++i) ok = std::sqrt(dot3(colonnes[i], colonnes[i])) > 0.5;
    p.Nulle = !ok;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.Etalement[i][j] = ok ? std::fabs(dot3(colonnes[i], p.Axes[j])) : 0.0;
    return p;
}

Boite_Monde placer_boite(const Placement_Collision& p, const Boite_Decomposition& b) {
    Boite_Monde w;
    w.Nulle = p.Nulle;
    w.Centre = transform_point(p.Rotation, p.Translation, b.Centre);
    // The placed box holds the image of the stored one: along axis j it reaches Σi h_i |col_i·a_j|.
    for (int j = 0; j < 3; ++j) {
        w.Axes[j] = p.Axes[j];
        w.DemiTailles[j] = b.DemiTailles[0] * p.Etalement[0][j] + b.DemiTailles[1] * p.Etalement[1][j] +
                           b.DemiTailles[2] * p.Etalement[2][j];
    }
    return w;
}

// ---- operations ---------------------------------------------------------------------------------

void Oublier_Placements(Etat_Collision& etat) {
    for (Solide_Collision& s : etat.Elements_Places) s.Source = nullptr;
    etat.Outil_Place.Source = nullptr;
}

void Preparer_Piece_Collision(Etat_Collision& etat, const Element_Machine& piece, bool piece_chargee) {
    etat.Piece_Preparee = false;
    etat.Piece_Emboitee = false;
    etat.Groupes_Prets = false;
    etat.Noeuds_Prets = false;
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
    if (etat.Facettes_Retenues.capacity() < plus_grand) etat.Facettes_Retenues.reserve(plus_grand);

    etat.Placement_Piece = placement_collision(piece.Placement);
    etat.Rotation_Piece = etat.Placement_Piece.Rotation;
    etat.Translation_Piece = etat.Placement_Piece.Translation;
    etat.Piece_Preparee = true;
    etat.Piece_Emboitee = hierarchie_emboitee(copie.Boites);
    if (!etat.Placement_Piece.Nulle) grouper_facettes_piece(etat);
    ranger_noeuds_piece(etat);
    if (!copie.Boites.empty()) Cote_Piece(etat).boite(0);
}

bool Tester_Collisions(Context& ctx, Definition_Machine& m, const Etat_Cinematique& cinematique, Etat_Collision& etat,
                       bool avec_piece) {
    etat.Outil_Touche = false;
    ++etat.Appel;
    const int N = dernier_element(m);
    const int piece = N + 1;
    dimensionner_elements(etat, m);
    const bool avec_la_piece = avec_piece && piece_testable(etat);

    // The mounted 3D tool against the workpiece: a contact ends the test.
    if (avec_la_piece && m.Outil_3D_Actif && hierarchie_utilisable(m.Element_Outil_3D.Boites)) {
        Solide_Collision& outil =
            solide_pour_test(etat, etat.Outil_Place, m.Element_Outil_3D.Boites, cinematique.Placement_Outil);
        if (contre_piece(etat, outil, true)) {
            etat.Outil_Touche = true;
            etat.Element_Touche = kToucheOutil3D;
            if (!etat.Paire_Collision.Trouvee) {
                etat.Paire_Collision = {1, 0, static_cast<std::int16_t>(piece)};
                etat.Piece_Rouge = true;
                etat.Outil_Rouge = true;
                ctx.ui().redraw();
            }
            return true;
        }
    }

    // The collision table, row by row.
    for (int j = 0; j <= N; ++j) {
        for (int k = 0; k <= piece; ++k) {
            int mode = m.Table_Collision.cellule(j, k);
            // The workpiece column always means the workpiece.
            if (k == piece && mode >= kPaireBoitesRacines && mode <= kPaireFacettes) mode = kPairePiece;
            switch (mode) {
            case kPairePiece: {
                if (!avec_la_piece || !element_testable(m, j)) break;
                Solide_Collision& s = solide_element(etat, m, j);
                if (contre_piece(etat, s, true)) {
                    etat.Element_Touche = j;
                    signaler(ctx, etat, j, piece, piece);
                    return true;
                }
                break;
            }
            case kPaireBoitesRacines:
            case kPaireHierarchie:
            case kPaireFacettes: {
                if (j == k || !element_testable(m, j) || !element_testable(m, k)) break;
                Solide_Collision& sj = solide_element(etat, m, j);
                Solide_Collision& sk = solide_element(etat, m, k);
                Cote_Solide cj(etat, sj), ck(etat, sk);
                if (!chevauchent(ck.boite(0), cj.boite(0))) break;
                bool contact = mode == kPaireBoitesRacines;
                if (!contact) {
                    // Element k's hierarchy outside, element j's inside.
                    etat.Collision_Trouvee = false;
                    Descente<Cote_Solide, Cote_Solide> d(etat, ck, cj, false);
                    contact = d.descendre(0, 0, mode == kPaireHierarchie);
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

bool Confirmer_Contact(Context& ctx, Definition_Machine& m, const Etat_Cinematique& cinematique, Etat_Collision& etat) {
    if (!piece_testable(etat)) return false;
    const int piece = dernier_element(m) + 1;
    ++etat.Appel;
    dimensionner_elements(etat, m);
    Solide_Collision* s = nullptr;
    if (etat.Element_Touche == kToucheOutil3D) {
        if (!m.Outil_3D_Actif || !hierarchie_utilisable(m.Element_Outil_3D.Boites)) return false;
        s = &solide_pour_test(etat, etat.Outil_Place, m.Element_Outil_3D.Boites, cinematique.Placement_Outil);
    } else {
        if (!element_testable(m, etat.Element_Touche)) return false;
        s = &solide_element(etat, m, etat.Element_Touche);
    }

    // The two leaves of the last contact, if they still are leaves with facets.
    const Boites& bp = etat.Piece_Collision.Boites;
    const Boites& be = *s->Source;
    const std::int32_t i = etat.Boite_Piece_Touchee, j = etat.Boite_Element_Touchee;
    const auto feuille = [](const Boites& b, std::int32_t n) {
        return n >= 0 && static_cast<std::size_t>(n) < b.size() && !b[static_cast<std::size_t>(n)].Facettes.empty();
    };
    if (!feuille(bp, i) || !feuille(be, j)) return false;

    Cote_Piece cp(etat);
    Cote_Solide ce(etat, *s);
    Descente<Cote_Piece, Cote_Solide> d(etat, cp, ce, false);
    if (!d.tester_facettes(i, j)) return false;
    const int touche = etat.Element_Touche == kToucheOutil3D ? 0 : etat.Element_Touche;
    if (!etat.Paire_Collision.Trouvee) {
        etat.Paire_Collision = {1, static_cast<std::int16_t>(piece), static_cast<std::int16_t>(touche)};
        etat.Piece_Rouge = true;
        if (etat.Element_Touche == kToucheOutil3D)
            etat.Outil_Rouge = true;
        else
            marquer_rouge(etat, touche, piece);
        ctx.ui().redraw();
    }
    return true;
}

void Effacer_Collision(Context& ctx, Etat_Collision& etat) {
    const bool rouge = etat.Piece_Rouge || etat.Outil_Rouge ||
                       std::find(etat.Element_Rouge.begin(), etat.Element_Rouge.end(), true) != etat.Element_Rouge.end();
    if (!etat.Paire_Collision.Trouvee && !rouge) return;
    etat.Outil_Touche = false;
    etat.Paire_Collision.Trouvee = 0;
    etat.Element_Rouge.fill(false);
    etat.Piece_Rouge = false;
    etat.Outil_Rouge = false;
    ctx.ui().redraw();
}

bool Commande_Test_Collision(Context& ctx, Definition_Machine& m, const Etat_Cinematique& cinematique,
                             Etat_Collision& etat) {
    const bool collision = Tester_Collisions(ctx, m, cinematique, etat, true);
    if (collision)
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1501), 3);
    else
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1502), 1);
    return collision;
}

bool Sauver_STL_Test_Collision(Context& ctx, const std::filesystem::path& dossier) {
    Maillage m1, m2;
    const bool a = SauverSTL(ctx, (dossier / "M1.stl").string(), m1);
    const bool b = SauverSTL(ctx, (dossier / "M2.stl").string(), m2);
    return a && b;
}

void Preparer_Element_Outil_3D(Context& ctx, MeshStats& stats, Definition_Machine& m, Etat_Collision& etat,
                               const Maillage& solide) {
    m.Outil_3D_Actif = false;
    etat.Outil_Place.Source = nullptr;
    const int pilote = Indice_Element_Pilote(m);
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
    m.Outil_3D_Actif = true;
}

bool Monter_Element_Outil_3D(Context& ctx, MeshStats& stats, Definition_Machine& m, const Bibliotheque_Outils& bib,
                             Etat_Collision& etat, int outil) {
    m.Outil_3D_Actif = false;
    etat.Outil_Place.Source = nullptr;
    if (outil < 1 || outil >= static_cast<int>(bib.Tsets.size())) return false;
    const Tset& place = bib.Tsets[static_cast<std::size_t>(outil)];
    // A single cutter (not an assembly) whose shape is a mesh.
    if (place.NumTyp == 0 || place.TypeAssembly != 0) return false;
    if (place.Adresse < 1 || place.Adresse >= static_cast<std::int32_t>(bib.Cutters.size())) return false;
    const Cutter& c = bib.Cutters[static_cast<std::size_t>(place.Adresse)];
    if (c.Numero_Type != kType3DCutter && c.Numero_Type != kTypeTouchProbe) return false;
    Preparer_Element_Outil_3D(ctx, stats, m, etat, c.Solide);
    return m.Outil_3D_Actif;
}

bool Tester_Mors_Piece(Context& ctx, Definition_Machine& m, Etat_Cinematique& cinematique, Etat_Collision& etat) {
    Placer_Elements(m, cinematique);
    const Mors r = mors_contre_piece(etat, m, trouver_mandrin(m).premier_mors);
    if (r == Mors::Erreur) {
        boite_erreur_mors(ctx);
        return false;
    }
    return r == Mors::Contact;
}

double Serrer_Mandrin(Context& ctx, Definition_Machine& m, Etat_Cinematique& cinematique, Etat_Collision& etat,
                      int direction) {
    const Mandrin mandrin = trouver_mandrin(m);
    if (mandrin.premier_mors < 0) {
        MessageBoxRequest box;
        box.text = MyLoadResString(ctx, 2022);
        ctx.ui().message(box);
        return 0.0;
    }
    if (!etat.Piece_Preparee) return 0.0;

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
