/*
 * Checks a machine definition against what the kinematics needs and returns the findings, problems
 * first and warnings after. analyse_chain learns the real carrying structure by running
 * Placer_Elements on a stripped copy: once as it is, then once more for each placed element with
 * that element's origin shifted. From those runs it derives which elements carry which, and each
 * element's direct carrier. check_machine first tests indices, side-chain loops and axis naming
 * from the definition alone, then uses that chain to test the fixed element, the side chains and
 * unplaced elements, and ends with kinds, vectors, macro names, the magazine and the collision
 * table. Each finding keeps its catalogue message number, which guide_section maps to a section
 * title.
 */
#include "machine/machine_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/file_names.h"
#include "base/number_text.h"
#include "machine/kinematics.h"

namespace kestrel {
namespace {

// Kinds that are not axes: fixed parts, associated parts, the chuck, the part.
bool is_not_axis(int type) {
    return type == kAxisFixed || type == kAxisFixedAsRead || type == kAxisLinked || type == kAxisChuck ||
           type == kAxisWorkpiece;
}

// The last element index the checks use: the element count less one, capped at kMaxElement, so -1
// for a machine without elements.
int last(const Definition_Machine& m) { return std::min(static_cast<int>(m.Elements.size()) - 1, kMaxElement); }

// The machine without its meshes, boxes, tool and magazine: what the walk needs, cheap to copy.
Definition_Machine squelette(const Definition_Machine& m) {
    Definition_Machine s;
    s.Element = m.Element;
    s.Element_Principaux = m.Element_Principaux;
    s.Element_Fixe = m.Element_Fixe;
    s.Element_Pilote = m.Element_Pilote;
    s.Element_Pivot = m.Element_Pivot;
    s.Mode_Pivot = m.Mode_Pivot;
    s.NB_axe = m.NB_axe;
    // The copy holds last(m) + 1 elements, so elements past kMaxElement are dropped; Placement is
    // not copied and is set by put_in_place.
    s.Elements.assign(static_cast<std::size_t>(last(m) + 1), Element_Machine{});
    for (std::size_t i = 0; i < s.Elements.size(); ++i) {
        const Element_Machine& e = m.Elements[i];
        Element_Machine& c = s.Elements[i];
        c.Numero = e.Numero;
        c.Nom = e.Nom;
        c.ElementAssocie = e.ElementAssocie;
        c.Origine = e.Origine;
        c.Type_axe = e.Type_axe;
        c.Vecteur = e.Vecteur;
        c.Mini_axe = e.Mini_axe;
        c.Maxi_axe = e.Maxi_axe;
    }
    return s;
}

// Places every element of the copy, unplaced ones left holding NaN.
void put_in_place(Definition_Machine& s) {
    // The NaN fill is how analyse_chain tells placed elements apart: any element Placer_Elements
    // does not write keeps NaN. A default KinematicsState is used, so RTCP and the other switches
    // are off.
    Matrice4x4 marque;
    marque.m.fill(std::numeric_limits<double>::quiet_NaN());
    for (Element_Machine& e : s.Elements) e.Placement = marque;
    KinematicsState engine_state;
    Placer_Elements(s, engine_state);
}

// Entries 12, 13 and 14 of the matrix array are its translation, the element's origin in the
// machine frame.
Vecteur3D translation(const Matrice4x4& p) { return {p.m[12], p.m[13], p.m[14]}; }

std::string element_name(const Context& ctx, const Definition_Machine& m, int i) {
    const std::string& name = m.Elements[static_cast<std::size_t>(i)].Nom;
    // Unnamed elements show as ElementN; named ones go through catalogue message 8124 with the
    // index and the name.
    return name.empty() ? fmt::format("Element{}", i) : Format_Catalogue(ctx, 8124, i, name);
}

}  // namespace

MachineChain analyse_chain(const Definition_Machine& machine) {
    MachineChain c;
    const int n = last(machine) + 1;
    if (n <= 0) return c;
    Definition_Machine s = squelette(machine);
    put_in_place(s);
    c.placed.assign(static_cast<std::size_t>(n), false);
    std::vector<Vecteur3D> base(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Matrice4x4& p = s.Elements[static_cast<std::size_t>(i)].Placement;
        // Only the first entry is tested, since an element keeps either its whole NaN placement or
        // a written one.
        c.placed[static_cast<std::size_t>(i)] = !std::isnan(p.m[0]);
        base[static_cast<std::size_t>(i)] = translation(p);
    }

    // Shifting r's origin moves r and everything it carries, and nothing else.
    c.carries.assign(static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n), false));
    for (int r = 0; r < n; ++r) {
        if (!c.placed[static_cast<std::size_t>(r)]) continue;
        Element_Machine& e = s.Elements[static_cast<std::size_t>(r)];
        const Vecteur3D before = e.Origine;
        auto fini = [](double v) { return std::isfinite(v) ? v : 0.0; };
        // Each origin component is moved by 1000 mm, non-finite ones from 0, so the shifted origin
        // is finite whatever the definition holds; r itself moves with its origin, which normally
        // sets carries[r][r].
        e.Origine = {fini(before.X) + 1000.0, fini(before.Y) + 1000.0, fini(before.Z) + 1000.0};
        put_in_place(s);
        for (int j = 0; j < n; ++j) {
            if (!c.placed[static_cast<std::size_t>(j)]) continue;
            const Vecteur3D d =
                translation(s.Elements[static_cast<std::size_t>(j)].Placement) - base[static_cast<std::size_t>(j)];
            // An element counts as carried when its origin moved by 1e-3 mm or more; a non-finite
            // distance also counts as carried.
            c.carries[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] = !(length(d) < 1e-3);
        }
        // The origin is restored before the next shift, because base holds the unshifted
        // positions: without it, every later run would see the elements moved by this shift as
        // carried.
        e.Origine = before;
    }

    // The direct carrier: the deepest element that carries it.
    std::vector<int> depth(static_cast<std::size_t>(n), 0);
    // depth[r] counts the other elements that carry r. For a plain chain 0 → 1 → 2 the depths are
    // 0, 1, 2, so the carrier of 2 is 1, the deeper of its carriers 0 and 1.
    for (int r = 0; r < n; ++r)
        for (int q = 0; q < n; ++q)
            if (q != r && c.carries[static_cast<std::size_t>(q)][static_cast<std::size_t>(r)])
                ++depth[static_cast<std::size_t>(r)];
    c.carrier.assign(static_cast<std::size_t>(n), -1);
    for (int j = 0; j < n; ++j) {
        int meilleur = -1;
        for (int r = 0; r < n; ++r) {
            if (r == j || !c.carries[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]) continue;
            // Ties keep the lowest index. An element no other element carries, such as element 0,
            // gets -1.
            if (meilleur < 0 || depth[static_cast<std::size_t>(r)] > depth[static_cast<std::size_t>(meilleur)])
                meilleur = r;
        }
        c.carrier[static_cast<std::size_t>(j)] = meilleur;
    }
    return c;
}

// Maps a catalogue message number to the title of the guide section that explains it; any other
// number, including the other finding messages, falls to the section on the chain's direction.
std::string_view guide_section(int message) {
    switch (message) {
        case 8100:
        case 8119: return "The definition file";
        case 8104:
        case 8115: return "Side chains";
        case 8105:
        case 8106:
        case 8107:
        case 8108:
        case 8109:
        case 8117:
        case 8118: return "Element kinds (`Type_axe`)";
        case 8121:
        case 8122: return "The tool magazine";
        default: return "The one idea: the chain runs from the workpiece to the tool";
    }
}

std::vector<Finding> check_machine(const Context& ctx, const Definition_Machine& m) {
    std::vector<Finding> problemes, avertissements;
    // Problems and warnings are collected apart and joined at the end, so every problem is listed
    // before any warning.
    auto probleme = [&](int message, std::string t) {
        problemes.push_back({Severity::Problem, std::move(t), message});
    };
    auto avertir = [&](int message, std::string t) {
        avertissements.push_back({Severity::Warning, std::move(t), message});
    };
    const int der = last(m);
    // With no element no other check can index Elements, so this single finding is returned at
    // once.
    if (der < 0) {
        probleme(8100, MyLoadResString(ctx, 8100));
        return problemes;
    }
    auto e = [&](int i) -> const Element_Machine& { return m.Elements[static_cast<std::size_t>(i)]; };
    // Valid indices are 0 .. der, the same range as last(), so elements past kMaxElement count as
    // outside.
    auto dans_chaine = [&](int i) { return i >= 0 && i <= der; };

    // The driven and the fixed element must be elements.
    const bool pilote_ok = dans_chaine(m.Element_Pilote);
    const bool fixe_ok = dans_chaine(m.Element_Fixe);
    if (!pilote_ok) probleme(8101, Format_Catalogue(ctx, 8101, m.Element_Pilote, der));
    if (!fixe_ok) probleme(8102, Format_Catalogue(ctx, 8102, m.Element_Fixe, der));
    if (m.Element_Principaux < 0 || m.Element_Principaux > der)
        probleme(8103, Format_Catalogue(ctx, 8103, m.Element_Principaux, der));

    // Side chains that come back on themselves (0 means none, so element 0 is never in one).
    {
        std::set<int> deja;
        for (int i = 1; i <= der; ++i) {
            std::vector<int> path;
            int j = i;
            // Follows ElementAssocie from i until it leaves 1 .. der or reaches an element already
            // on the path. Example: 2 → 3 → 2 gives path [2, 3] and the loop [2, 3]; starting from
            // 3 gives [3, 2], whose smallest member 2 is already in deja, so each loop is reported
            // once.
            while (j >= 1 && j <= der && std::find(path.begin(), path.end(), j) == path.end()) {
                path.push_back(j);
                j = e(j).ElementAssocie;
            }
            // Leaving 1 .. der, including reaching 0, means the chain ends without a loop.
            if (j < 1 || j > der) continue;
            const auto start = std::find(path.begin(), path.end(), j);
            if (!deja.insert(*std::min_element(start, path.end())).second) continue;
            std::string boucle;
            for (auto it = start; it != path.end(); ++it) boucle += fmt::format("Element{} → ", *it);
            probleme(8104, Format_Catalogue(ctx, 8104, boucle, j));
        }
    }

    // Axes: each must answer to an NC letter, only the first eight are driven, and a letter
    // drives only the first axis named after it.
    const int nb_axes = std::min<int>(m.NB_axe, der);
    if (nb_axes <= 0) avertir(8105, MyLoadResString(ctx, 8105));
    for (int i = 1; i <= nb_axes; ++i) {
        const Element_Machine& a = e(i);
        // Magazine axes are left out of every check in this loop.
        if (a.Type_axe == kAxisAuxMagazine) continue;
        if (is_not_axis(a.Type_axe)) avertir(8106, Format_Catalogue(ctx, 8106, element_name(ctx, m, i), a.Type_axe));
        const char letter = axis_letter(a);
        if (letter == 0) {
            probleme(8107, Format_Catalogue(ctx, 8107, i, element_name(ctx, m, i)));
            continue;
        }
        // Axes past kMaxAxisValues are warned about and skip the duplicate-letter check.
        if (i > kMaxAxisValues) {
            avertir(8108, Format_Catalogue(ctx, 8108, i, element_name(ctx, m, i), kMaxAxisValues));
            continue;
        }
        const int first = axis_number(m, letter);
        // axis_number gives the first axis with this letter, so a later axis with the same letter
        // is reported together with the one that takes the letter.
        if (first != i) avertir(8109, Format_Catalogue(ctx, 8109, i, element_name(ctx, m, i), letter, first));
    }

    // The chain as the kinematics builds it.
    const MachineChain c = analyse_chain(m);
    auto place = [&](int i) { return c.placed[static_cast<std::size_t>(i)]; };
    auto porte = [&](int r, int j) { return c.carries[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]; };
    const int pilote = driven_element_index(m);

    // The fixed element: placed, on the chain that leads to the spindle, reached by the plain
    // chain 1..Element_Fixe, and with no rotary axis between it and a linear axis.
    if (fixe_ok) {
        const int f = m.Element_Fixe;
        if (!place(f)) {
            probleme(8110, Format_Catalogue(ctx, 8110, f, element_name(ctx, m, f)));
        } else {
            // Shifting the fixed element's origin must move the driven element, i.e. the fixed
            // element lies on the chain leading to the spindle.
            if (pilote >= 0 && place(pilote) && !porte(f, pilote))
                probleme(8111, Format_Catalogue(ctx, 8111, f, element_name(ctx, m, f), pilote));
            // Each element 1 .. f must be carried directly by the one before it. Only the first
            // break is reported, with the 8113 text when that element has no carrier.
            for (int k = 1; k <= f; ++k) {
                if (c.carrier[static_cast<std::size_t>(k)] == k - 1) continue;
                probleme(8112,
                         Format_Catalogue(ctx, 8112, f, f, element_name(ctx, m, k),
                                          c.carrier[static_cast<std::size_t>(k)] < 0
                                              ? MyLoadResString(ctx, 8113)
                                              : fmt::format("Element{}", c.carrier[static_cast<std::size_t>(k)])));
                break;
            }
            // Only placed linear axes named X, Y or Z, within kMaxAxisValues, are tested.
            for (int a = 1; a <= std::min(nb_axes, kMaxAxisValues); ++a) {
                const char letter = axis_letter(e(a));
                if (!place(a) || e(a).Type_axe != kAxisLinear || (letter != 'X' && letter != 'Y' && letter != 'Z'))
                    continue;
                for (int r = 0; r <= der; ++r) {
                    // A rotary element lies between f and the axis when it carries exactly one of
                    // the two; each such pair is a separate problem.
                    if (!place(r) || !is_rotary_kind(e(r).Type_axe) || porte(r, a) == porte(r, f)) continue;
                    probleme(8114, Format_Catalogue(ctx, 8114, element_name(ctx, m, r), f, element_name(ctx, m, a)));
                }
            }
        }
    }

    // Elements that a side chain takes must come after the spindle; elements nothing places.
    for (int i = 0; i <= der; ++i) {
        // Self-references and values outside 1 .. der, including 0, are skipped. A chuck takes
        // every element from a to the last one, other kinds only a.
        const int a = e(i).ElementAssocie;
        if (a < 1 || a > der || a == i) continue;
        const int jusqua = e(i).Type_axe == kAxisChuck ? der : a;
        for (int j = a; j <= jusqua; ++j) {
            // Each taken element at or before the driven element gets its own warning.
            if (pilote >= 0 && j <= pilote)
                avertir(8115, Format_Catalogue(ctx, 8115, element_name(ctx, m, j), element_name(ctx, m, i), pilote));
        }
    }
    for (int i = 0; i <= der; ++i)
        if (!place(i)) avertir(8116, Format_Catalogue(ctx, 8116, element_name(ctx, m, i)));

    // Axis kinds the kinematics does not know, and moving axes without a direction.
    for (int i = 0; i <= der; ++i) {
        const int type = e(i).Type_axe;
        // kAxisFixedAsRead is accepted even though it lies outside kAxisFixed .. kAxisWorkpiece;
        // unknown kinds skip the vector check.
        if (type != kAxisFixedAsRead && (type < kAxisFixed || type > kAxisWorkpiece)) {
            probleme(8117, Format_Catalogue(ctx, 8117, element_name(ctx, m, i), type));
            continue;
        }
        const bool mobile = type >= kAxisRotary && type <= kAxisAuxLinear;
        const Vecteur3D& v = e(i).Vecteur;
        // Written with ! so that a vector with a NaN component also counts as having no direction.
        if (mobile && !(std::fabs(v.X) + std::fabs(v.Y) + std::fabs(v.Z) > 0.0))
            probleme(8118, Format_Catalogue(ctx, 8118, element_name(ctx, m, i)));
    }

    // User macros become file names in the machine folder: a name must not lead out of it.
    for (std::size_t k = 1; k < m.Macros.size(); ++k)
        if (!m.Macros[k].empty() && !is_plain_file_name(m.Macros[k]))
            probleme(8119, Format_Catalogue(ctx, 8119, k, m.Macros[k]));

    // Smaller slips.
    if (!(e(0).Origine == Vecteur3D{})) avertir(8120, MyLoadResString(ctx, 8120));
    // The magazine checks run only when PositionMagasin is non-zero; the capacity check applies
    // only to a carousel (Type_axe 1).
    if (m.PositionMagasin != 0) {
        if (m.Magasin.Type_axe != 0 && m.Magasin.Type_axe != 1)
            avertir(8121, Format_Catalogue(ctx, 8121, m.Magasin.Type_axe));
        else if (m.Magasin.Type_axe == 1 && m.Magasin.Maxi_axe != m.NB_outil)
            avertir(8122, Format_Catalogue(ctx, 8122, format_general(m.Magasin.Maxi_axe, 7), m.NB_outil));
    }
    {
        std::set<int> sans_boites;
        for (int i = 0; i <= der; ++i)
            for (int j = 0; j <= der + 1; ++j) {
                if (m.Table_Collision.cell(i, j) <= 0) continue;
                if (e(i).TesteCollision == 0) sans_boites.insert(i);
                if (j <= der && e(j).TesteCollision == 0) sans_boites.insert(j);
            }
        for (const int i : sans_boites) avertir(8123, Format_Catalogue(ctx, 8123, element_name(ctx, m, i)));
    }

    // Warnings go after the problems in the returned list.
    problemes.insert(problemes.end(), avertissements.begin(), avertissements.end());
    return problemes;
}

}  // namespace kestrel
