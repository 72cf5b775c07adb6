#include "mesh/maillage.h"

#include <algorithm>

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
    const std::size_t facettes = static_cast<std::size_t>(std::max(m.NbFacettes, 0)) * 3;
    const std::size_t sommets = std::min(static_cast<std::size_t>(std::max(m.NbVertex, 0)),
                                     m.Vertex.empty() ? 0 : m.Vertex.size() - 1);
    const std::size_t n = std::min(facettes, sommets);
    for (std::size_t i = 0; i < n; ++i) {
        Vecteur3D& v = m.Vertex[i];
        v = {v.X * facteur, v.Y * facteur, v.Z * facteur};
    }
}

}  // namespace kestrel
