#include "view/feature_edges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>

#include "mesh/maillage.h"

namespace kestrel {
namespace {

// One end of a facet edge before welding: its coordinates and its place in the vertex array.
struct Corner {
    double x, y, z;
    std::uint32_t index;
};

// One facet edge between welded vertices a < b.
struct Edge {
    std::uint32_t a, b;
    std::uint32_t facet;
};

}  // namespace

void feature_edges(const Maillage& mesh, const ViewColour& colour, ViewMesh& out, double angle_deg) {
    const std::size_t facets = std::min(static_cast<std::size_t>(std::max(mesh.NbFacettes, 0)), mesh.Vertex.size() / 3);
    if (facets == 0) return;
    const std::size_t corners = 3 * facets;

    // Weld: equal coordinates get one id, found by sorting the corners.
    std::vector<Corner> sorted(corners);
    for (std::size_t i = 0; i < corners; ++i) {
        const Vecteur3D& v = mesh.Vertex[i];
        sorted[i] = {v.X, v.Y, v.Z, static_cast<std::uint32_t>(i)};
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Corner& p, const Corner& q) { return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z); });
    std::vector<std::uint32_t> id(corners);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < corners; ++i) {
        if (i > 0 &&
            (sorted[i].x != sorted[i - 1].x || sorted[i].y != sorted[i - 1].y || sorted[i].z != sorted[i - 1].z))
            ++next;
        id[sorted[i].index] = next;
    }
    sorted.clear();
    sorted.shrink_to_fit();

    // Facet normals from the vertices; a degenerate facet has none.
    std::vector<Vecteur3D> normal(facets);
    std::vector<Edge> edges;
    edges.reserve(corners);
    for (std::size_t f = 0; f < facets; ++f) {
        const Vecteur3D& p0 = mesh.Vertex[3 * f];
        const Vecteur3D& p1 = mesh.Vertex[3 * f + 1];
        const Vecteur3D& p2 = mesh.Vertex[3 * f + 2];
        const Vecteur3D u{p1.X - p0.X, p1.Y - p0.Y, p1.Z - p0.Z}, w{p2.X - p0.X, p2.Y - p0.Y, p2.Z - p0.Z};
        const Vecteur3D n{u.Y * w.Z - u.Z * w.Y, u.Z * w.X - u.X * w.Z, u.X * w.Y - u.Y * w.X};
        const double len = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
        if (!(len > 0.0) || !std::isfinite(len)) continue;
        normal[f] = {n.X / len, n.Y / len, n.Z / len};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = id[3 * f + k], b = id[3 * f + (k + 1) % 3];
            if (a == b) continue;
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(f)});
        }
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& p, const Edge& q) { return std::tie(p.a, p.b, p.facet) < std::tie(q.a, q.b, q.facet); });

    // Each run of equal (a, b) is one edge of the mesh and the facets that share it.
    const double cos_limit = std::cos(angle_deg * std::numbers::pi / 180.0);
    const auto emit = [&](const Edge& e) {
        // The ends as the facet holds them: any corner with the same id has the same coordinates.
        const std::uint32_t f = e.facet;
        Vecteur3D ends[2];
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = id[3 * f + k];
            if (v == e.a) ends[0] = mesh.Vertex[3 * f + k];
            if (v == e.b) ends[1] = mesh.Vertex[3 * f + k];
        }
        for (const Vecteur3D& p : ends) {
            ViewVertex vv;
            vv.p = {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
            vv.c = colour;
            out.lines.push_back(vv);
        }
    };
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        while (j < edges.size() && edges[j].a == edges[i].a && edges[j].b == edges[i].b) ++j;
        bool show = true;
        if (j - i == 2) {
            // Two facets: a fold shows, a flat or gently curved join does not.
            const Vecteur3D& n1 = normal[edges[i].facet];
            const Vecteur3D& n2 = normal[edges[i + 1].facet];
            show = n1.X * n2.X + n1.Y * n2.Y + n1.Z * n2.Z < cos_limit;
        }
        // One facet (a border) or more than two (a seam the mesh does not close) always show.
        if (show) emit(edges[i]);
        i = j;
    }
}

}  // namespace kestrel
