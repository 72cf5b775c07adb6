/*
 * Checks that scaling a mesh multiplies only the vertices of its complete facets and leaves the
 * trailing extra entry and the normals untouched, and that the inverse factor restores the
 * coordinates. It also checks that emptying a mesh zeroes both counts and leaves exactly one zero
 * vector in each array.
 */
#include "mesh/maillage.h"

#include <gtest/gtest.h>

#include "support/stl_fixtures.h"

namespace kestrel {
namespace {

TEST(Maillage, ScaleMovesTheFacetVerticesOnly) {
    Maillage m = testing::mesh_of(testing::cube({1, 2, 3}, {4, 5, 6}));
    // A non-zero marker on the extra last entry makes any scaling of it visible.
    m.Vertex.back() = {1, 1, 1};
    const Maillage before = m;
    Mettre_Echelle_Maillage(m, 25.4);
    for (std::size_t i = 0; i + 1 < m.Vertex.size(); ++i) {
        EXPECT_DOUBLE_EQ(m.Vertex[i].X, before.Vertex[i].X * 25.4);
        EXPECT_DOUBLE_EQ(m.Vertex[i].Z, before.Vertex[i].Z * 25.4);
    }
    EXPECT_EQ(m.Vertex.back(), (Vecteur3D{1, 1, 1}));
    EXPECT_EQ(m.Normales, before.Normales);
    Mettre_Echelle_Maillage(m, 1 / 25.4);
    for (std::size_t i = 0; i < m.Vertex.size(); ++i) EXPECT_NEAR(m.Vertex[i].Y, before.Vertex[i].Y, 1e-12);

    // Counts that disagree: only complete facets' vertices, never the origin entry.
    Maillage bancal;
    bancal.NbFacettes = 2;
    bancal.NbVertex = 3;
    // With NbFacettes 2 and NbVertex 3, index 2 doubles to (2,2,2) and index 3 stays (5,5,5).
    bancal.Vertex = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {5, 5, 5}};
    Mettre_Echelle_Maillage(bancal, 2);
    EXPECT_EQ(bancal.Vertex[2], (Vecteur3D{2, 2, 2}));
    EXPECT_EQ(bancal.Vertex[3], (Vecteur3D{5, 5, 5}));
}

TEST(Maillage, EmptyingLeavesOneZeroEntryEach) {
    Maillage m = testing::mesh_of(testing::cube());
    Vider_Maillage(m);
    EXPECT_EQ(m.NbFacettes, 0);
    EXPECT_EQ(m.NbVertex, 0);
    EXPECT_EQ(m.Normales, std::vector<Vecteur3D>(1));
    EXPECT_EQ(m.Vertex, std::vector<Vecteur3D>(1));
}

}  // namespace
}  // namespace kestrel
