/*
 * Keeps a mesh's two arrays in step with its counts: emptying, scaling the facets' vertices and
 * removing out-of-range facets, with the origin entry kept last. Scaling and removal clamp each
 * count to its array's size less the origin slot, so a mesh whose counts disagree with its arrays
 * is never read past its end.
 */
#include "mesh/maillage.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

void Vider_Maillage(Maillage& m) {
    m.NbVertex = 0;
    m.NbFacettes = 0;
    m.Normales.assign(1, Vecteur3D{});
    m.Vertex.assign(1, Vecteur3D{});
}

void Mettre_Echelle_Maillage(Maillage& m, double facteur) {
    // A mesh whose counts disagree (an ASCII file with facets but no vertices) scales the vertices it
    // has, never the origin entry.
    const std::size_t facets = static_cast<std::size_t>(std::max(m.NbFacettes, 0)) * 3;
    // Example: NbFacettes 2, NbVertex 4 and five vertex entries give facets 6 and sommets 4, so
    // four vertices are scaled and the fifth, the origin, is not.
    const std::size_t sommets =
        std::min(static_cast<std::size_t>(std::max(m.NbVertex, 0)), m.Vertex.empty() ? 0 : m.Vertex.size() - 1);
    const std::size_t n = std::min(facets, sommets);
    for (std::size_t i = 0; i < n; ++i) {
        Vecteur3D& v = m.Vertex[i];
        v = {v.X * facteur, v.Y * facteur, v.Z * facteur};
    }
}

bool facet_within_bounds(const Vecteur3D& p1, const Vecteur3D& p2, const Vecteur3D& p3) {
    // NaN fails the comparison as well.
    const auto within = [](double c) { return std::fabs(c) <= kMaxMeshCoordinate; };
    for (const Vecteur3D* p : {&p1, &p2, &p3})
        if (!within(p->X) || !within(p->Y) || !within(p->Z)) return false;
    return true;
}

std::int32_t drop_facets_out_of_bounds(Maillage& m) {
    const std::size_t nb_normales =
        std::min(static_cast<std::size_t>(std::max(m.NbFacettes, 0)), m.Normales.empty() ? 0 : m.Normales.size() - 1);
    const std::size_t nb_sommets =
        std::min(static_cast<std::size_t>(std::max(m.NbVertex, 0)), m.Vertex.empty() ? 0 : m.Vertex.size() - 1);
    // Example: five normals and thirteen vertices make four complete facets; the fifth normal and
    // the thirteenth vertex are unpaired and are moved down after the kept facets.
    const std::size_t completes = std::min(nb_normales, nb_sommets / 3);

    // The facets kept move down over those removed.
    std::size_t gardees = 0;
    for (std::size_t k = 0; k < completes; ++k) {
        if (!facet_within_bounds(m.Vertex[3 * k], m.Vertex[3 * k + 1], m.Vertex[3 * k + 2])) continue;
        // Until a facet has been removed, every kept facet is already in place.
        if (gardees != k) {
            m.Normales[gardees] = m.Normales[k];
            for (int j = 0; j < 3; ++j) m.Vertex[3 * gardees + j] = m.Vertex[3 * k + j];
        }
        ++gardees;
    }
    const std::size_t retirees = completes - gardees;
    // Nothing removed: the arrays, counts and origin entries stay exactly as they were.
    if (retirees == 0) return 0;

    // What follows the complete facets, then the origin entries.
    std::move(m.Normales.begin() + static_cast<std::ptrdiff_t>(completes),
              m.Normales.begin() + static_cast<std::ptrdiff_t>(nb_normales),
              m.Normales.begin() + static_cast<std::ptrdiff_t>(gardees));
    std::move(m.Vertex.begin() + static_cast<std::ptrdiff_t>(3 * completes),
              m.Vertex.begin() + static_cast<std::ptrdiff_t>(nb_sommets),
              m.Vertex.begin() + static_cast<std::ptrdiff_t>(3 * gardees));
    // Example: five normals and thirteen vertices with one facet removed give NbFacettes 4 and
    // NbVertex 10.
    m.NbFacettes = static_cast<std::int32_t>(nb_normales - retirees);
    m.NbVertex = static_cast<std::int32_t>(nb_sommets - 3 * retirees);
    m.Normales.resize(static_cast<std::size_t>(m.NbFacettes) + 1);
    m.Vertex.resize(static_cast<std::size_t>(m.NbVertex) + 1);
    // After the shift, the slot at each new count holds stale data, so it is set to zero rather
    // than keeping the origin it held before.
    m.Normales.back() = Vecteur3D{};
    m.Vertex.back() = Vecteur3D{};
    return static_cast<std::int32_t>(retirees);
}

}  // namespace kestrel
