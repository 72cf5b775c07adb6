#include "machine/kinematics.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

#include "base/text.h"
#include "geometry/angle_constants.h"
#include "geometry/rounding.h"

namespace kestrel {

namespace {

// Elements 0 .. kMaxElement take part in the walk; the stack storage below is sized for them.
constexpr int kElementsParcourus = kMaxElement + 1;
using Marques = std::bitset<kElementsParcourus>;
using ElementValues = std::array<double, kElementsParcourus>;

double fini_ou_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Index of the last element the walk handles, -1 without elements.
int last_element(const Definition_Machine& m) { return std::min(static_cast<int>(m.Elements.size()) - 1, kMaxElement); }

// The element's vector as a unit direction; zero when it is zero or not finite.
Vecteur3D direction(const Vecteur3D& v) {
    const double l = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (!std::isfinite(l) || l < 1e-12) return {};
    return {v.X / l, v.Y / l, v.Z / l};
}

Vecteur3D origin(const Element_Machine& e) {
    return {fini_ou_zero(e.Origine.X), fini_ou_zero(e.Origine.Y), fini_ou_zero(e.Origine.Z)};
}

// Kinds whose own motion carries nothing numbered after them: the next element of the main walk
// is placed on what carried them.
bool is_branch(int type) { return type == kAxisAuxMagazine || type == kAxisAuxLinear || type == kAxisLinked; }

// M ← M·translation(t). Column-major: m[col * 4 + row].
void translater(Matrice4x4& M, const Vecteur3D& t) {
    auto& m = M.m;
    m[12] += m[0] * t.X + m[4] * t.Y + m[8] * t.Z;
    m[13] += m[1] * t.X + m[5] * t.Y + m[9] * t.Z;
    m[14] += m[2] * t.X + m[6] * t.Y + m[10] * t.Z;
}

// M ← M·R for a 3×3 rotation R given row-major in r.
void rotate(Matrice4x4& M, const std::array<double, 9>& r) {
    auto& m = M.m;
    for (int line = 0; line < 3; ++line) {
        const double a0 = m[0 + line], a1 = m[4 + line], a2 = m[8 + line];
        for (int col = 0; col < 3; ++col)
            m[col * 4 + line] = a0 * r[0 * 3 + col] + a1 * r[1 * 3 + col] + a2 * r[2 * 3 + col];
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
void appliquer_element(Matrice4x4& M, const Element_Machine& e, double value, bool rotations_nulles) {
    const int type = e.Type_axe;
    // The magazine's auxiliary axis: no origin, no motion.
    if (type == kAxisAuxMagazine) return;
    if (type == kAxisLinear || type == kAxisAuxLinear) {
        translater(M, origin(e) + value * direction(e.Vecteur));
        return;
    }
    translater(M, origin(e));
    if (is_rotary_kind(type) && !rotations_nulles && value != 0.0) {
        const Vecteur3D u = direction(e.Vecteur);
        if (u.X != 0.0 || u.Y != 0.0 || u.Z != 0.0) rotate(M, rotation(u, value * radians_per_degree()));
    }
}

Vecteur3D translation(const Matrice4x4& M) { return {M.m[12], M.m[13], M.m[14]}; }
Vecteur3D column(const Matrice4x4& M, int c) { return {M.m[c * 4 + 0], M.m[c * 4 + 1], M.m[c * 4 + 2]}; }

// The rotation part of M applied to a direction.
Vecteur3D rotate_direction(const Matrice4x4& M, const Vecteur3D& v) {
    return v.X * column(M, 0) + v.Y * column(M, 1) + v.Z * column(M, 2);
}

// Where the walk starts a side chain, or 0 for none.
int associe(const Definition_Machine& m, int i, int last) {
    const int a = m.Elements[static_cast<std::size_t>(i)].ElementAssocie;
    return a >= 1 && a <= last ? a : 0;
}

// The walk over the chain, shared by the placement and the inverse so that they always agree.
// `placer(i, M)` receives each element placed; `porteur(i, M)` the matrix that carries element i
// of the main walk, before it is applied, and once more when the walk ends, with the index after
// the last one it visited.
// Each element is placed at most once: the main walk passes over an element a side chain has
// placed, and a side chain ends at an element already placed (which also ends chains that loop).
template <class Placer, class Porteur>
void parcourir(const Definition_Machine& m, const double* values, bool rotations_nulles, int end, Placer&& put_in_place,
               Porteur&& porteur) {
    const int last = last_element(m);
    if (last < 0) return;
    Marques place;
    bool fin_placee = false;

    auto appliquer = [&](int i, Matrice4x4& M) {
        appliquer_element(M, m.Elements[static_cast<std::size_t>(i)], values[i], rotations_nulles);
        place.set(static_cast<std::size_t>(i));
        put_in_place(i, static_cast<const Matrice4x4&>(M));
        if (i == end) fin_placee = true;
    };
    // A chuck places every element from its associated one to the last directly on itself.
    auto mors = [&](int first, const Matrice4x4& chuck) {
        for (int j = first; j <= last; ++j) {
            if (place.test(static_cast<std::size_t>(j))) continue;
            Matrice4x4 Mj = chuck;
            appliquer(j, Mj);
        }
    };
    // The side chain of a placed head: each associated element on the one before it.
    auto chaine_laterale = [&](int tete, const Matrice4x4& Mtete) {
        int j = associe(m, tete, last);
        if (j == 0) return;
        if (m.Elements[static_cast<std::size_t>(tete)].Type_axe == kAxisChuck) {
            mors(j, Mtete);
            return;
        }
        Matrice4x4 Mc = Mtete;
        while (j != 0 && !place.test(static_cast<std::size_t>(j))) {
            appliquer(j, Mc);
            const int suivant = associe(m, j, last);
            if (suivant != 0 && m.Elements[static_cast<std::size_t>(j)].Type_axe == kAxisChuck) {
                mors(suivant, Mc);
                return;
            }
            j = suivant;
        }
    };

    Matrice4x4 M = Matrice4x4::identity();
    int i = 0;
    for (; i <= last && !fin_placee; ++i) {
        if (place.test(static_cast<std::size_t>(i))) continue;
        porteur(i, static_cast<const Matrice4x4&>(M));
        const Matrice4x4 before = M;
        appliquer(i, M);
        chaine_laterale(i, M);
        if (is_branch(m.Elements[static_cast<std::size_t>(i)].Type_axe)) M = before;
    }
    porteur(i, static_cast<const Matrice4x4&>(M));
}

void fill_values(const Definition_Machine& m, ElementValues& v) {
    const int last = last_element(m);
    for (int i = 0; i <= last; ++i)
        v[static_cast<std::size_t>(i)] = fini_ou_zero(m.Elements[static_cast<std::size_t>(i)].Valeur);
}

int count_axes(const Definition_Machine& m) { return axis_count(m); }

// The chain end in the machine frame and the rotation of the fixed element, after a walk with the
// given values up to `end`.
struct ChainEnd {
    Vecteur3D point;
    Matrice4x4 fixed = Matrice4x4::identity();
};

ChainEnd chain_end(const Definition_Machine& m, const double* values, int end, bool rotations_nulles) {
    ChainEnd r;
    const int last = last_element(m);
    if (end < 0 || end > last) return r;
    const int fixed = m.Element_Fixe;
    Matrice4x4 Mfin = Matrice4x4::identity();
    parcourir(
        m, values, rotations_nulles, end,
        [&](int i, const Matrice4x4& M) {
            if (i == end) Mfin = M;
            if (i == fixed) r.fixed = M;
        },
        [](int, const Matrice4x4&) {});
    r.point = translation(Mfin);
    if (m.Outil_Courant != 0) {
        // The driven element always has a spindle direction, as the placement builds the tool on
        // it; another end element (the pivot) offsets along its vector as it is, so that a zero
        // vector addresses the pivot itself.
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(end)];
        const Vecteur3D sens = end == driven_element_index(m) ? spindle_direction(e) : direction(e.Vecteur);
        r.point = r.point - fini_ou_zero(m.Longueur_Outil_Courant) * rotate_direction(Mfin, sens);
    }
    return r;
}

// t expressed along the columns of the fixed element's rotation: Rᵀ·t.
Vecteur3D in_fixed_frame(const Matrice4x4& fixed, const Vecteur3D& t) {
    return {dot(column(fixed, 0), t), dot(column(fixed, 1), t), dot(column(fixed, 2), t)};
}

}  // namespace

char axis_letter(const Element_Machine& e) {
    const std::string_view name = trim(e.Nom);
    if (name.size() != 1) return 0;
    const char c = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 'a' + 'A' : name[0]);
    switch (c) {
        case 'X':
        case 'Y':
        case 'Z':
        case 'A':
        case 'B':
        case 'C':
        case 'U':
        case 'V':
        case 'W': return c;
        default: return 0;
    }
}

int axis_number(const Definition_Machine& machine, char letter) {
    const int n = count_axes(machine);
    for (int i = 1; i <= n; ++i)
        if (axis_letter(machine.Elements[static_cast<std::size_t>(i)]) == letter) return i;
    return 0;
}

int driven_element_index(const Definition_Machine& machine) {
    const int last = last_element(machine);
    if (last < 0) return -1;
    const int p = machine.Element_Pilote;
    return p >= 0 && p <= last ? p : last;
}

int chain_end_element_index(const Definition_Machine& machine, const KinematicsState& engine_state) {
    const int pivot = machine.Element_Pivot;
    if (machine.Mode_Pivot == 1 && engine_state.rotary_word_programmed && pivot >= 0 && pivot <= last_element(machine))
        return pivot;
    return driven_element_index(machine);
}

Vecteur3D spindle_direction(const Element_Machine& e) {
    const Vecteur3D u = direction(e.Vecteur);
    if (u.X == 0.0 && u.Y == 0.0 && u.Z == 0.0) return {0.0, 0.0, 1.0};
    return u;
}

Matrice4x4 tool_matrix(const Matrice4x4& placement, const Vecteur3D& direction_broche, double len) {
    Matrice4x4 M = placement;
    const Vecteur3D& d = direction_broche;
    // The shortest turn from Z to d: about Z × d by the angle between them; half a turn about X
    // when d points down Z.
    const Vecteur3D axis{-d.Y, d.X, 0.0};
    const double s = std::sqrt(axis.X * axis.X + axis.Y * axis.Y);
    if (s > 1e-12) {
        rotate(M, rotation({axis.X / s, axis.Y / s, 0.0}, std::atan2(s, d.Z)));
    } else if (d.Z < 0.0) {
        rotate(M, rotation({1.0, 0.0, 0.0}, PI()));
    }
    translater(M, {0.0, 0.0, -fini_ou_zero(len)});
    return M;
}

namespace {

// Where the placing walk ends: the driven element, or on a multi-spindle head the last of the
// spindles that follow it (up to Element_Principaux), which hang on the chain after it.
int placing_end(const Definition_Machine& machine, int pilote) {
    if (machine.MultiBroche == 0) return pilote;
    return std::max(pilote, std::min<int>(machine.Element_Principaux, last_element(machine)));
}

void put_in_place(Definition_Machine& machine, const ElementValues& values, KinematicsState& engine_state) {
    const int pilote = driven_element_index(machine);
    if (pilote < 0) {
        // No element: the results rest at the machine origin.
        engine_state.Point_Pilote = engine_state.Bout_Outil = engine_state.direction_x = engine_state.direction_y = {};
        engine_state.Axe_Outil = {0.0, 0.0, 1.0};
        engine_state.tool_placement = Matrice4x4::identity();
        return;
    }
    const int position_magasin = machine.PositionMagasin;
    const bool tool = machine.Outil_Courant != 0;
    const double L = tool ? fini_ou_zero(machine.Longueur_Outil_Courant) : 0.0;
    const double H = tool ? fini_ou_zero(engine_state.tool_solid_length) : 0.0;
    bool magasin_place = false;

    parcourir(
        machine, values.data(), false, placing_end(machine, pilote),
        [&](int i, const Matrice4x4& M) {
            Element_Machine& e = machine.Elements[static_cast<std::size_t>(i)];
            e.Placement = M;
            if (i != pilote) return;
            // The tool points: L and H below the spindle nose along the spindle direction.
            const Vecteur3D broche = spindle_direction(e);
            engine_state.tool_placement = tool_matrix(M, broche, L);
            engine_state.Point_Pilote = translation(engine_state.tool_placement);
            engine_state.Axe_Outil = rotate_direction(M, broche);
            engine_state.Bout_Outil = translation(M) - H * engine_state.Axe_Outil;
            engine_state.direction_x = column(M, 0);
            engine_state.direction_y = column(M, 1);
        },
        [&](int i, const Matrice4x4& M) {
            // The magazine hangs on the chain of the elements before PositionMagasin (or on the
            // end of the walk when that comes first).
            if (magasin_place || position_magasin <= 0 || i < position_magasin) return;
            magasin_place = true;
            Element_Machine& mag = machine.Magasin;
            Matrice4x4 P = M;
            translater(P, origin(mag));
            const double places = fini_ou_zero(mag.Maxi_axe);
            const Vecteur3D u = direction(mag.Vecteur);
            if (mag.Type_axe == kAxisRotary && places >= 1.0 && (u.X != 0.0 || u.Y != 0.0 || u.Z != 0.0))
                rotate(P, rotation(u, (fini_ou_zero(mag.Valeur) - 1.0) * 360.0 / places * radians_per_degree()));
            mag.Placement = P;
        });
}

}  // namespace

void Placer_Elements(Definition_Machine& machine, KinematicsState& engine_state) {
    ElementValues values;
    fill_values(machine, values);
    put_in_place(machine, values, engine_state);
}

void placed_elements(const Definition_Machine& machine, std::vector<bool>& marques) {
    marques.assign(machine.Elements.size(), false);
    const int pilote = driven_element_index(machine);
    if (pilote < 0) return;
    ElementValues values;
    fill_values(machine, values);
    parcourir(
        machine, values.data(), false, placing_end(machine, pilote),
        [&](int i, const Matrice4x4&) { marques[static_cast<std::size_t>(i)] = true; }, [](int, const Matrice4x4&) {});
}

void Placer_Elements(Definition_Machine& machine, const Valeurs_Axes& values, KinematicsState& engine_state) {
    // Store the values as the model does (single precision), but place with the full ones.
    ElementValues v;
    fill_values(machine, v);
    const int n = count_axes(machine);
    for (int i = 1; i <= n; ++i) {
        machine.Elements[static_cast<std::size_t>(i)].Valeur = static_cast<float>(values[i]);
        v[static_cast<std::size_t>(i)] = fini_ou_zero(values[i]);
    }
    put_in_place(machine, v, engine_state);
}

Vecteur3D Point_Fin_Chaine(const Definition_Machine& machine, const double* values, const Vecteur3D& p, int end,
                           bool rotations_nulles) {
    const int last = last_element(machine);
    if (end < 0 || end > last) return {};
    ElementValues v;
    for (int i = 0; i <= last; ++i) v[static_cast<std::size_t>(i)] = fini_ou_zero(values[i]);
    const ChainEnd f = chain_end(machine, v.data(), end, rotations_nulles);
    return in_fixed_frame(f.fixed, f.point - p);
}

Vecteur3D Position_Chaine(const Definition_Machine& machine) {
    ElementValues v;
    fill_values(machine, v);
    const ChainEnd f = chain_end(machine, v.data(), driven_element_index(machine), true);
    return in_fixed_frame(f.fixed, f.point);
}

Valeurs_Axes Calculer_Axes(const Definition_Machine& machine, const KinematicsState& engine_state,
                           const Repere_Programme& repere, const Position_Programme& target,
                           const Position_Auxiliaire& aux, std::uint16_t mots) {
    Valeurs_Axes r;
    const int n = count_axes(machine);
    if (last_element(machine) < 0) return r;
    // The chain as it stands; the axes start from their current values.
    ElementValues essai;
    fill_values(machine, essai);
    for (int i = 1; i <= n; ++i) r[i] = essai[static_cast<std::size_t>(i)];
    const Valeurs_Axes courants = r;

    // The programmed value of each letter, and whether its word is in the block.
    auto program = [&](char letter) -> double {
        switch (letter) {
            case 'X': return target.X;
            case 'Y': return target.Y;
            case 'Z': return target.Z;
            case 'A': return target.A;
            case 'B': return target.B;
            case 'C': return target.C;
            case 'U': return aux.U;
            case 'V': return aux.V;
            default: return aux.W;
        }
    };
    auto bit = [](char letter) -> std::uint16_t {
        constexpr const char* kOrdre = "XYZABCUVW";
        for (int k = 0; k < 9; ++k)
            if (kOrdre[k] == letter) return static_cast<std::uint16_t>(1u << k);
        return 0;
    };
    auto garder_fini = [&](int i, double v) { r[i] = std::isfinite(v) ? v : courants[i]; };

    // Machine coordinates: the words address the axes directly.
    if (engine_state.machine_coordinates) {
        for (int i = 1; i <= n; ++i) {
            const char l = axis_letter(machine.Elements[static_cast<std::size_t>(i)]);
            if (l != 0 && (mots & bit(l)) != 0) garder_fini(i, program(l));
        }
        return r;
    }

    // The chain with the rotary axes where the target puts them (at 0 without RTCP) and the
    // auxiliary axes at their programmed values.
    for (int i = 1; i <= n; ++i) {
        const Element_Machine& e = machine.Elements[static_cast<std::size_t>(i)];
        const char l = axis_letter(e);
        auto& v = essai[static_cast<std::size_t>(i)];
        if (l == 'A' || l == 'B' || l == 'C')
            v = engine_state.RTCP ? fini_ou_zero(program(l)) : 0.0;
        else if ((l == 'U' || l == 'V' || l == 'W') && e.Type_axe != kAxisAuxLinear)
            v = fini_ou_zero(program(l));
    }
    const Vecteur3D p = program_to_machine(repere, {target.X, target.Y, target.Z});
    const ChainEnd f = chain_end(machine, essai.data(), chain_end_element_index(machine, engine_state), false);
    const Vecteur3D d = in_fixed_frame(f.fixed, f.point - p);

    // The linear axes take up the offset; the others take their words.
    for (int i = 1; i <= n; ++i) {
        const Element_Machine& e = machine.Elements[static_cast<std::size_t>(i)];
        switch (const char l = axis_letter(e)) {
            case 'X': garder_fini(i, courants[i] - d.X); break;
            case 'Y': garder_fini(i, courants[i] - d.Y); break;
            case 'Z': garder_fini(i, courants[i] - d.Z); break;
            case 'A':
            case 'B':
            case 'C': garder_fini(i, program(l)); break;
            case 'U':
            case 'V':
            case 'W':
                if (e.Type_axe != kAxisAuxLinear) garder_fini(i, program(l));
                break;
            default: break;
        }
    }
    return r;
}

double Resoudre_Angle(double current, double program, int type_axe, bool coordonnees_machine) {
    const double c = fini_ou_zero(current);
    if (!std::isfinite(program)) return c;
    if (coordonnees_machine) return program;
    if (type_axe == kAxisRotaryRollOver) {
        const double signe = program < 0.0 ? -1.0 : 1.0;
        return c + signe * std::fabs(std::fabs(program) - std::fabs(c));
    }
    if (type_axe == kAxisRotaryModulo) {
        auto reduire = [](double v) { return v - 360.0 * round_half_even(v / 360.0 - 0.5); };
        double d = reduire(program) - reduire(c);
        if (std::fabs(d) > 180.0) d = (360.0 - std::fabs(d)) * (d > 0.0 ? -1.0 : 1.0);
        return c + d;
    }
    return program;
}

int axis_count(const Definition_Machine& m) {
    return std::clamp<int>(std::min<int>(m.NB_axe, kMaxAxisValues), 0, std::max(last_element(m), 0));
}

Valeurs_Axes current_axis_values(const Definition_Machine& m) {
    Valeurs_Axes v;
    for (int a = 1; a <= axis_count(m); ++a) v[a] = m.Elements[static_cast<std::size_t>(a)].Valeur;
    return v;
}

}  // namespace kestrel
