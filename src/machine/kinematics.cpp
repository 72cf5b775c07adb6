#include "machine/kinematics.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

#include "geometry/rounding.h"
#include "geometry/angle_constants.h"
#include "base/text.h"

namespace kestrel {

namespace {

// Elements 0 .. kMaxElement take part in the walk; the stack storage below is sized for them.
constexpr int kElementsParcourus = kMaxElement + 1;
using Marques = std::bitset<kElementsParcourus>;
using Valeurs_Elements = std::array<double, kElementsParcourus>;

double fini_ou_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Index of the last element the walk handles, -1 without elements.
int dernier_element(const Definition_Machine& m) {
    return std::min(static_cast<int>(m.Elements.size()) - 1, kMaxElement);
}

// The element's vector as a unit direction; zero when it is zero or not finite.
Vecteur3D direction(const Vecteur3D& v) {
    const double l = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (!std::isfinite(l) || l < 1e-12) return {};
    return {v.X / l, v.Y / l, v.Z / l};
}

Vecteur3D origine(const Element_Machine& e) {
    return {fini_ou_zero(e.Origine.X), fini_ou_zero(e.Origine.Y), fini_ou_zero(e.Origine.Z)};
}

bool est_rotation(int type) {
    return type == kAxisRotary || type == kAxisRotaryRollOver || type == kAxisRotaryModulo ||
           type == kAxisAuxRotary;
}

// Kinds whose own motion carries nothing numbered after them: the next element of the main walk
// is placed on what carried them.
bool est_branche(int type) {
    return type == kAxisAuxMagazine || type == kAxisAuxLinear || type == kAxisLinked;
}

// M ← M·translation(t). Column-major: m[col * 4 + row].
void translater(Matrice4x4& M, const Vecteur3D& t) {
    auto& m = M.m;
    m[12] += m[0] * t.X + m[4] * t.Y + m[8] * t.Z;
    m[13] += m[1] * t.X + m[5] * t.Y + m[9] * t.Z;
    m[14] += m[2] * t.X + m[6] * t.Y + m[10] * t.Z;
}

// M ← M·R for a 3×3 rotation R given row-major in r.
void tourner(Matrice4x4& M, const std::array<double, 9>& r) {
    auto& m = M.m;
    for (int ligne = 0; ligne < 3; ++ligne) {
        const double a0 = m[0 + ligne], a1 = m[4 + ligne], a2 = m[8 + ligne];
        for (int col = 0; col < 3; ++col)
            m[col * 4 + ligne] = a0 * r[0 * 3 + col] + a1 * r[1 * 3 + col] + a2 * r[2 * 3 + col];
    }
}

// Right-handed rotation by angle_rad about the unit axis u (Rodrigues), row-major.
std::array<double, 9> rotation(const Vecteur3D& u, double angle_rad) {
    const double c = std::cos(angle_rad), s = std::sin(angle_rad), t = 1.0 - c;
    return {t * u.X * u.X + c,       t * u.X * u.Y - s * u.Z, t * u.X * u.Z + s * u.Y,
            t * u.X * u.Y + s * u.Z, t * u.Y * u.Y + c,       t * u.Y * u.Z - s * u.X,
            t * u.X * u.Z - s * u.Y, t * u.Y * u.Z + s * u.X, t * u.Z * u.Z + c};
}

// M ← M·translation(Origine)·own motion, as the element's kind builds it.
void appliquer_element(Matrice4x4& M, const Element_Machine& e, double valeur, bool rotations_nulles) {
    const int type = e.Type_axe;
    // The magazine's auxiliary axis: no origin, no motion.
    if (type == kAxisAuxMagazine) return;
    if (type == kAxisLinear || type == kAxisAuxLinear) {
        translater(M, origine(e) + valeur * direction(e.Vecteur));
        return;
    }
    translater(M, origine(e));
    if (est_rotation(type) && !rotations_nulles && valeur != 0.0) {
        const Vecteur3D u = direction(e.Vecteur);
        if (u.X != 0.0 || u.Y != 0.0 || u.Z != 0.0) tourner(M, rotation(u, valeur * radians_per_degree()));
    }
}

Vecteur3D translation(const Matrice4x4& M) { return {M.m[12], M.m[13], M.m[14]}; }
Vecteur3D colonne(const Matrice4x4& M, int c) { return {M.m[c * 4 + 0], M.m[c * 4 + 1], M.m[c * 4 + 2]}; }

// The rotation part of M applied to a direction.
Vecteur3D tourner_direction(const Matrice4x4& M, const Vecteur3D& v) {
    return v.X * colonne(M, 0) + v.Y * colonne(M, 1) + v.Z * colonne(M, 2);
}

// Where the walk starts a side chain, or 0 for none.
int associe(const Definition_Machine& m, int i, int dernier) {
    const int a = m.Elements[static_cast<std::size_t>(i)].ElementAssocie;
    return a >= 1 && a <= dernier ? a : 0;
}

// The walk over the chain, shared by the placement and the inverse so that they always agree.
// `placer(i, M)` receives each element placed; `porteur(i, M)` the matrix that carries element i
// of the main walk, before it is applied, and once more when the walk ends, with the index after
// the last one it visited.
// Each element is placed at most once: the main walk passes over an element a side chain has
// placed, and a side chain ends at an element already placed (which also ends chains that loop).
template <class Placer, class Porteur>
void parcourir(const Definition_Machine& m, const double* valeurs, bool rotations_nulles, int fin,
               Placer&& placer, Porteur&& porteur) {
    const int dernier = dernier_element(m);
    if (dernier < 0) return;
    Marques place;
    bool fin_placee = false;

    auto appliquer = [&](int i, Matrice4x4& M) {
        appliquer_element(M, m.Elements[static_cast<std::size_t>(i)], valeurs[i], rotations_nulles);
        place.set(static_cast<std::size_t>(i));
        placer(i, static_cast<const Matrice4x4&>(M));
        if (i == fin) fin_placee = true;
    };
    // A chuck places every element from its associated one to the last directly on itself.
    auto mors = [&](int premier, const Matrice4x4& mandrin) {
        for (int j = premier; j <= dernier; ++j) {
            if (place.test(static_cast<std::size_t>(j))) continue;
            Matrice4x4 Mj = mandrin;
            appliquer(j, Mj);
        }
    };
    // The side chain of a placed head: each associated element on the one before it.
    auto chaine_laterale = [&](int tete, const Matrice4x4& Mtete) {
        int j = associe(m, tete, dernier);
        if (j == 0) return;
        if (m.Elements[static_cast<std::size_t>(tete)].Type_axe == kAxisChuck) {
            mors(j, Mtete);
            return;
        }
        Matrice4x4 Mc = Mtete;
        while (j != 0 && !place.test(static_cast<std::size_t>(j))) {
            appliquer(j, Mc);
            const int suivant = associe(m, j, dernier);
            if (suivant != 0 && m.Elements[static_cast<std::size_t>(j)].Type_axe == kAxisChuck) {
                mors(suivant, Mc);
                return;
            }
            j = suivant;
        }
    };

    Matrice4x4 M = Matrice4x4::identity();
    int i = 0;
    for (; i <= dernier && !fin_placee; ++i) {
        if (place.test(static_cast<std::size_t>(i))) continue;
        porteur(i, static_cast<const Matrice4x4&>(M));
        const Matrice4x4 avant = M;
        appliquer(i, M);
        chaine_laterale(i, M);
        if (est_branche(m.Elements[static_cast<std::size_t>(i)].Type_axe)) M = avant;
    }
    porteur(i, static_cast<const Matrice4x4&>(M));
}

void remplir_valeurs(const Definition_Machine& m, Valeurs_Elements& v) {
    const int dernier = dernier_element(m);
    for (int i = 0; i <= dernier; ++i) v[static_cast<std::size_t>(i)] = fini_ou_zero(m.Elements[static_cast<std::size_t>(i)].Valeur);
}

int nombre_axes(const Definition_Machine& m) { return axis_count(m); }

// The chain end in the machine frame and the rotation of the fixed element, after a walk with the
// given values up to `fin`.
struct Fin_Chaine {
    Vecteur3D point;
    Matrice4x4 fixe = Matrice4x4::identity();
};

Fin_Chaine fin_de_chaine(const Definition_Machine& m, const double* valeurs, int fin, bool rotations_nulles) {
    Fin_Chaine r;
    const int dernier = dernier_element(m);
    if (fin < 0 || fin > dernier) return r;
    const int fixe = m.Element_Fixe;
    Matrice4x4 Mfin = Matrice4x4::identity();
    parcourir(
        m, valeurs, rotations_nulles, fin,
        [&](int i, const Matrice4x4& M) {
            if (i == fin) Mfin = M;
            if (i == fixe) r.fixe = M;
        },
        [](int, const Matrice4x4&) {});
    r.point = translation(Mfin);
    if (m.Outil_Courant != 0) {
        // The driven element always has a spindle direction, as the placement builds the tool on
        // it; another end element (the pivot) offsets along its vector as it is, so that a zero
        // vector addresses the pivot itself.
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(fin)];
        const Vecteur3D sens = fin == driven_element_index(m) ? spindle_direction(e) : direction(e.Vecteur);
        r.point = r.point - fini_ou_zero(m.Longueur_Outil_Courant) * tourner_direction(Mfin, sens);
    }
    return r;
}

// t expressed along the columns of the fixed element's rotation: Rᵀ·t.
Vecteur3D selon_fixe(const Matrice4x4& fixe, const Vecteur3D& t) {
    return {dot(colonne(fixe, 0), t), dot(colonne(fixe, 1), t), dot(colonne(fixe, 2), t)};
}

}  // namespace

char axis_letter(const Element_Machine& e) {
    const std::string_view nom = trim(e.Nom);
    if (nom.size() != 1) return 0;
    const char c = static_cast<char>(nom[0] >= 'a' && nom[0] <= 'z' ? nom[0] - 'a' + 'A' : nom[0]);
    switch (c) {
    case 'X': case 'Y': case 'Z': case 'A': case 'B': case 'C': case 'U': case 'V': case 'W': return c;
    default: return 0;
    }
}

int axis_number(const Definition_Machine& machine, char lettre) {
    const int n = nombre_axes(machine);
    for (int i = 1; i <= n; ++i)
        if (axis_letter(machine.Elements[static_cast<std::size_t>(i)]) == lettre) return i;
    return 0;
}

int driven_element_index(const Definition_Machine& machine) {
    const int dernier = dernier_element(machine);
    if (dernier < 0) return -1;
    const int p = machine.Element_Pilote;
    return p >= 0 && p <= dernier ? p : dernier;
}

int chain_end_element_index(const Definition_Machine& machine, const KinematicsState& etat) {
    const int pivot = machine.Element_Pivot;
    if (machine.Mode_Pivot == 1 && etat.rotary_word_programmed && pivot >= 0 && pivot <= dernier_element(machine))
        return pivot;
    return driven_element_index(machine);
}

Vecteur3D spindle_direction(const Element_Machine& e) {
    const Vecteur3D u = direction(e.Vecteur);
    if (u.X == 0.0 && u.Y == 0.0 && u.Z == 0.0) return {0.0, 0.0, 1.0};
    return u;
}

Matrice4x4 tool_matrix(const Matrice4x4& placement, const Vecteur3D& direction_broche, double longueur) {
    Matrice4x4 M = placement;
    const Vecteur3D& d = direction_broche;
    // The shortest turn from Z to d: about Z × d by the angle between them; half a turn about X
    // when d points down Z.
    const Vecteur3D axe{-d.Y, d.X, 0.0};
    const double s = std::sqrt(axe.X * axe.X + axe.Y * axe.Y);
    if (s > 1e-12) {
        tourner(M, rotation({axe.X / s, axe.Y / s, 0.0}, std::atan2(s, d.Z)));
    } else if (d.Z < 0.0) {
        tourner(M, rotation({1.0, 0.0, 0.0}, PI()));
    }
    translater(M, {0.0, 0.0, -fini_ou_zero(longueur)});
    return M;
}

namespace {

void placer(Definition_Machine& machine, const Valeurs_Elements& valeurs, KinematicsState& etat) {
    const int pilote = driven_element_index(machine);
    if (pilote < 0) {
        // No element: the results rest at the machine origin.
        etat.Point_Pilote = etat.Bout_Outil = etat.direction_x = etat.direction_y = {};
        etat.Axe_Outil = {0.0, 0.0, 1.0};
        etat.tool_placement = Matrice4x4::identity();
        return;
    }
    const int position_magasin = machine.PositionMagasin;
    const bool outil = machine.Outil_Courant != 0;
    const double L = outil ? fini_ou_zero(machine.Longueur_Outil_Courant) : 0.0;
    const double H = outil ? fini_ou_zero(etat.tool_solid_length) : 0.0;
    bool magasin_place = false;

    parcourir(
        machine, valeurs.data(), false, pilote,
        [&](int i, const Matrice4x4& M) {
            Element_Machine& e = machine.Elements[static_cast<std::size_t>(i)];
            e.Placement = M;
            if (i != pilote) return;
            // The tool points: L and H below the spindle nose along the spindle direction.
            const Vecteur3D broche = spindle_direction(e);
            etat.tool_placement = tool_matrix(M, broche, L);
            etat.Point_Pilote = translation(etat.tool_placement);
            etat.Axe_Outil = tourner_direction(M, broche);
            etat.Bout_Outil = translation(M) - H * etat.Axe_Outil;
            etat.direction_x = colonne(M, 0);
            etat.direction_y = colonne(M, 1);
        },
        [&](int i, const Matrice4x4& M) {
            // The magazine hangs on the chain of the elements before PositionMagasin (or on the
            // end of the walk when that comes first).
            if (magasin_place || position_magasin <= 0 || i < position_magasin) return;
            magasin_place = true;
            Element_Machine& mag = machine.Magasin;
            Matrice4x4 P = M;
            translater(P, origine(mag));
            const double places = fini_ou_zero(mag.Maxi_axe);
            const Vecteur3D u = direction(mag.Vecteur);
            if (mag.Type_axe == kAxisRotary && places >= 1.0 && (u.X != 0.0 || u.Y != 0.0 || u.Z != 0.0))
                tourner(P, rotation(u, (fini_ou_zero(mag.Valeur) - 1.0) * 360.0 / places * radians_per_degree()));
            mag.Placement = P;
        });
}

}  // namespace

void Placer_Elements(Definition_Machine& machine, KinematicsState& etat) {
    Valeurs_Elements valeurs;
    remplir_valeurs(machine, valeurs);
    placer(machine, valeurs, etat);
}

void placed_elements(const Definition_Machine& machine, std::vector<bool>& marques) {
    marques.assign(machine.Elements.size(), false);
    const int pilote = driven_element_index(machine);
    if (pilote < 0) return;
    Valeurs_Elements valeurs;
    remplir_valeurs(machine, valeurs);
    parcourir(
        machine, valeurs.data(), false, pilote,
        [&](int i, const Matrice4x4&) { marques[static_cast<std::size_t>(i)] = true; },
        [](int, const Matrice4x4&) {});
}

void Placer_Elements(Definition_Machine& machine, const Valeurs_Axes& valeurs, KinematicsState& etat) {
    // Store the values as the model does (single precision), but place with the full ones.
    Valeurs_Elements v;
    remplir_valeurs(machine, v);
    const int n = nombre_axes(machine);
    for (int i = 1; i <= n; ++i) {
        machine.Elements[static_cast<std::size_t>(i)].Valeur = static_cast<float>(valeurs[i]);
        v[static_cast<std::size_t>(i)] = fini_ou_zero(valeurs[i]);
    }
    placer(machine, v, etat);
}

Vecteur3D Point_Fin_Chaine(const Definition_Machine& machine, const double* valeurs, const Vecteur3D& p, int fin,
                           bool rotations_nulles) {
    const int dernier = dernier_element(machine);
    if (fin < 0 || fin > dernier) return {};
    Valeurs_Elements v;
    for (int i = 0; i <= dernier; ++i) v[static_cast<std::size_t>(i)] = fini_ou_zero(valeurs[i]);
    const Fin_Chaine f = fin_de_chaine(machine, v.data(), fin, rotations_nulles);
    return selon_fixe(f.fixe, f.point - p);
}

Vecteur3D Position_Chaine(const Definition_Machine& machine) {
    Valeurs_Elements v;
    remplir_valeurs(machine, v);
    const Fin_Chaine f = fin_de_chaine(machine, v.data(), driven_element_index(machine), true);
    return selon_fixe(f.fixe, f.point);
}

Valeurs_Axes Calculer_Axes(const Definition_Machine& machine, const KinematicsState& etat,
                           const Repere_Programme& repere, const Position_Programme& cible,
                           const Position_Auxiliaire& auxiliaire, std::uint16_t mots) {
    Valeurs_Axes r;
    const int n = nombre_axes(machine);
    if (dernier_element(machine) < 0) return r;
    // The chain as it stands; the axes start from their current values.
    Valeurs_Elements essai;
    remplir_valeurs(machine, essai);
    for (int i = 1; i <= n; ++i) r[i] = essai[static_cast<std::size_t>(i)];
    const Valeurs_Axes courants = r;

    // The programmed value of each letter, and whether its word is in the block.
    auto programme = [&](char lettre) -> double {
        switch (lettre) {
        case 'X': return cible.X;
        case 'Y': return cible.Y;
        case 'Z': return cible.Z;
        case 'A': return cible.A;
        case 'B': return cible.B;
        case 'C': return cible.C;
        case 'U': return auxiliaire.U;
        case 'V': return auxiliaire.V;
        default: return auxiliaire.W;
        }
    };
    auto bit = [](char lettre) -> std::uint16_t {
        constexpr const char* kOrdre = "XYZABCUVW";
        for (int k = 0; k < 9; ++k)
            if (kOrdre[k] == lettre) return static_cast<std::uint16_t>(1u << k);
        return 0;
    };
    auto garder_fini = [&](int i, double v) { r[i] = std::isfinite(v) ? v : courants[i]; };

    // Machine coordinates: the words address the axes directly.
    if (etat.machine_coordinates) {
        for (int i = 1; i <= n; ++i) {
            const char l = axis_letter(machine.Elements[static_cast<std::size_t>(i)]);
            if (l != 0 && (mots & bit(l)) != 0) garder_fini(i, programme(l));
        }
        return r;
    }

    // The chain with the rotary axes where the target puts them (at 0 without RTCP) and the
    // auxiliary axes at their programmed values.
    for (int i = 1; i <= n; ++i) {
        const Element_Machine& e = machine.Elements[static_cast<std::size_t>(i)];
        const char l = axis_letter(e);
        auto& v = essai[static_cast<std::size_t>(i)];
        if (l == 'A' || l == 'B' || l == 'C') v = etat.RTCP ? fini_ou_zero(programme(l)) : 0.0;
        else if ((l == 'U' || l == 'V' || l == 'W') && e.Type_axe != kAxisAuxLinear)
            v = fini_ou_zero(programme(l));
    }
    const Vecteur3D p = program_to_machine(repere, {cible.X, cible.Y, cible.Z});
    const Fin_Chaine f = fin_de_chaine(machine, essai.data(), chain_end_element_index(machine, etat), false);
    const Vecteur3D d = selon_fixe(f.fixe, f.point - p);

    // The linear axes take up the offset; the others take their words.
    for (int i = 1; i <= n; ++i) {
        const Element_Machine& e = machine.Elements[static_cast<std::size_t>(i)];
        switch (const char l = axis_letter(e)) {
        case 'X': garder_fini(i, courants[i] - d.X); break;
        case 'Y': garder_fini(i, courants[i] - d.Y); break;
        case 'Z': garder_fini(i, courants[i] - d.Z); break;
        case 'A': case 'B': case 'C': garder_fini(i, programme(l)); break;
        case 'U': case 'V': case 'W':
            if (e.Type_axe != kAxisAuxLinear) garder_fini(i, programme(l));
            break;
        default: break;
        }
    }
    return r;
}

double Resoudre_Angle(double courant, double programme, int type_axe, bool coordonnees_machine) {
    const double c = fini_ou_zero(courant);
    if (!std::isfinite(programme)) return c;
    if (coordonnees_machine) return programme;
    if (type_axe == kAxisRotaryRollOver) {
        const double signe = programme < 0.0 ? -1.0 : 1.0;
        return c + signe * std::fabs(std::fabs(programme) - std::fabs(c));
    }
    if (type_axe == kAxisRotaryModulo) {
        auto reduire = [](double v) { return v - 360.0 * round_half_even(v / 360.0 - 0.5); };
        double d = reduire(programme) - reduire(c);
        if (std::fabs(d) > 180.0) d = (360.0 - std::fabs(d)) * (d > 0.0 ? -1.0 : 1.0);
        return c + d;
    }
    return programme;
}

int axis_count(const Definition_Machine& m) {
    return std::clamp<int>(std::min<int>(m.NB_axe, kMaxAxisValues), 0, std::max(dernier_element(m), 0));
}

Valeurs_Axes current_axis_values(const Definition_Machine& m) {
    Valeurs_Axes v;
    for (int a = 1; a <= axis_count(m); ++a) v[a] = m.Elements[static_cast<std::size_t>(a)].Valeur;
    return v;
}

}  // namespace kestrel
