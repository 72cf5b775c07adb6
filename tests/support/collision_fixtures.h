#pragma once
// Solids for the collision tests: closed meshes of boxes, cylinders and spheres, elements carrying
// them with their hierarchy, and placements.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "machine/definition_machine.h"
#include "mesh/decomposition.h"
#include "mesh/maillage.h"
#include "session/app_state.h"

namespace kestrel::testing {

// A mesh from its facets (normals from the vertices).
inline Maillage mesh_of_facets(const std::vector<Facette>& facets) {
    Maillage m;
    m.NbFacettes = static_cast<std::int32_t>(facets.size());
    m.NbVertex = 3 * m.NbFacettes;
    m.Normales.assign(facets.size() + 1, {});
    m.Vertex.assign(3 * facets.size() + 1, {});
    for (std::size_t i = 0; i < facets.size(); ++i) {
        m.Normales[i] = triangle_normal(facets[i].P2, facets[i].P1, facets[i].P3);
        m.Vertex[3 * i] = facets[i].P1;
        m.Vertex[3 * i + 1] = facets[i].P2;
        m.Vertex[3 * i + 2] = facets[i].P3;
    }
    return m;
}

// A grid of nx × ny cells, two facets each: cell (i, j) has the corners point(i, j) to
// point(i + 1, j + 1), for a sheet or a face as a CAM system tessellates it.
template <class Point>
std::vector<Facette> grid_facets(int nx, int ny, Point&& point) {
    std::vector<Facette> f;
    f.reserve(static_cast<std::size_t>(2 * nx * ny));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            f.push_back({point(i, j), point(i + 1, j), point(i + 1, j + 1)});
            f.push_back({point(i, j), point(i + 1, j + 1), point(i, j + 1)});
        }
    return f;
}

// The 12 facets of the box [lo, hi].
inline std::vector<Facette> cuboid_facets(Vecteur3D lo, Vecteur3D hi) {
    const auto p = [&](int x, int y, int z) { return Vecteur3D{x ? hi.X : lo.X, y ? hi.Y : lo.Y, z ? hi.Z : lo.Z}; };
    const Vecteur3D q[6][4] = {
        {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)}, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
        {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
        {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)}, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)},
    };
    std::vector<Facette> r;
    for (const auto& f : q) {
        r.push_back({f[0], f[1], f[2]});
        r.push_back({f[0], f[2], f[3]});
    }
    return r;
}

inline Maillage cuboid(Vecteur3D lo, Vecteur3D hi) { return mesh_of_facets(cuboid_facets(lo, hi)); }

// A closed cylinder of radius r about the axis through `base` along X, Y or Z (axe 0, 1, 2), of
// length h, with n sides; vertex k of each ring at angle 2πk/n from the next axis (Y for X, Z
// for Y, X for Z).
inline std::vector<Facette> cylinder_facets(Vecteur3D base, int axis, double r, double h, int n) {
    const auto point = [&](double a, double t) {
        const double u = r * std::cos(a), v = r * std::sin(a);
        switch (axis) {
            case 0: return base + Vecteur3D{t, u, v};
            case 1: return base + Vecteur3D{v, t, u};
            default: return base + Vecteur3D{u, v, t};
        }
    };
    std::vector<Facette> f;
    const auto sur_axe = [&](double t) {
        return base + Vecteur3D{axis == 0 ? t : 0.0, axis == 1 ? t : 0.0, axis == 2 ? t : 0.0};
    };
    const Vecteur3D c0 = sur_axe(0), c1 = sur_axe(h);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * PI() * k / n, b = 2 * PI() * (k + 1) / n;
        const Vecteur3D p0 = point(a, 0), p1 = point(b, 0), q0 = point(a, h), q1 = point(b, h);
        f.push_back({p0, p1, q1});
        f.push_back({p0, q1, q0});
        f.push_back({c0, p1, p0});
        f.push_back({c1, q0, q1});
    }
    return f;
}

inline Maillage cylinder(Vecteur3D base, int axis, double r, double h, int n) {
    return mesh_of_facets(cylinder_facets(base, axis, r, h, n));
}

// A UV sphere of radius r about `centre`.
inline Maillage sphere(Vecteur3D centre, double r, int meridiens, int paralleles) {
    std::vector<Facette> f;
    const auto point = [&](int i, int j) {
        const double th = PI() * i / paralleles, ph = 2 * PI() * j / meridiens;
        return centre + Vecteur3D{r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)};
    };
    for (int i = 0; i < paralleles; ++i)
        for (int j = 0; j < meridiens; ++j) {
            const Vecteur3D a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            if (i > 0) f.push_back({a, b, d});
            if (i + 1 < paralleles) f.push_back({b, c, d});
        }
    return mesh_of_facets(f);
}

// An element carrying a mesh and its hierarchy.
inline Element_Machine solid_element(AppState& app, const Maillage& m, int niveaux, const char* name = "solide") {
    Element_Machine e;
    e.Nom = name;
    e.Type_axe = kAxisFixedAsRead;
    e.TesteCollision = -1;
    e.Maillage = m;
    Decomposer_Maillage(app, app.mesh_statistics, e.Maillage, e.Boites, e.Nom, niveaux);
    return e;
}

inline Matrice4x4 translation(const Vecteur3D& t) {
    Matrice4x4 M = Matrice4x4::identity();
    M.m[12] = t.X;
    M.m[13] = t.Y;
    M.m[14] = t.Z;
    return M;
}

// Right-handed rotation by `deg` about the unit axis u, then the translation t.
inline Matrice4x4 placement(const Vecteur3D& u, double deg, const Vecteur3D& t) {
    const double a = deg * PI() / 180.0, c = std::cos(a), s = std::sin(a), k = 1 - c;
    Matrice4x4 M = translation(t);
    M.m[0] = k * u.X * u.X + c;
    M.m[1] = k * u.X * u.Y + s * u.Z;
    M.m[2] = k * u.X * u.Z - s * u.Y;
    M.m[4] = k * u.X * u.Y - s * u.Z;
    M.m[5] = k * u.Y * u.Y + c;
    M.m[6] = k * u.Y * u.Z + s * u.X;
    M.m[8] = k * u.X * u.Z + s * u.Y;
    M.m[9] = k * u.Y * u.Z - s * u.X;
    M.m[10] = k * u.Z * u.Z + c;
    return M;
}

// A machine of the given elements (fixed, placed as their Placement says), and an empty
// collision table.
inline Definition_Machine machine_elements(std::vector<Element_Machine> elements) {
    Definition_Machine m;
    m.Elements = std::move(elements);
    m.Element = static_cast<std::int16_t>(m.Elements.size() - 1);
    m.Element_Pilote = m.Element;
    m.Table_Collision.reset_size(m.Element);
    return m;
}

}  // namespace kestrel::testing
