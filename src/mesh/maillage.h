#pragma once
// Triangle meshes and their box decomposition, the data every solid of the simulator is made of.

#include <cstdint>
#include <vector>

#include "geometry/vecteur3d.h"

namespace kestrel {

// A triangle mesh in millimetres. Both arrays hold one entry more than their count: the entry at
// NbFacettes (normals) and at NbVertex (vertices) is the mesh origin, zero after reading, which the
// root box also contains and whole-mesh placements move with the vertices. Facet i uses vertices
// 3i..3i+2. Normals read from ASCII files are kept as written; binary ones are unit (or zero).
struct Maillage {
    std::int32_t NbVertex = 0;
    std::int32_t NbFacettes = 0;
    std::vector<Vecteur3D> Normales = std::vector<Vecteur3D>(1);  // NbFacettes + 1
    std::vector<Vecteur3D> Vertex = std::vector<Vecteur3D>(1);    // NbVertex + 1
};

// Both counts 0, both arrays a single zero entry.
void Vider_Maillage(Maillage& m);

// Multiplies every coordinate of the facets' vertices (0 .. 3 × NbFacettes − 1) by the factor:
// 25.4 from inches to millimetres, 1 / 25.4 back. Normals and the origin entry are unchanged.
void Mettre_Echelle_Maillage(Maillage& m, double facteur);

// How far from the origin a vertex may lie, in millimetres: a kilometre, beyond any machine. The
// collision test works with sums and products of coordinates; a vertex at 1e308 would overflow them
// and make every box of its mesh test as clear, so such facets are left out where meshes are read.
inline constexpr double kMaxMeshCoordinate = 1e6;

// Whether every coordinate of the three vertices is finite and within kMaxMeshCoordinate.
bool facet_within_bounds(const Vecteur3D& p1, const Vecteur3D& p2, const Vecteur3D& p3);

// Removes the complete facets (vertices 3k..3k+2 with k below both counts) that are not within
// bounds, with their normals, keeping the order of the others, any unpaired normals or vertices
// after them, and the origin entries (zero) at the end. Returns how many were removed.
std::int32_t drop_facets_out_of_bounds(Maillage& m);

struct Facette {
    Vecteur3D P1, P2, P3;
};

// One node of a decomposition hierarchy; index 0 of the owner's array is the root. The children
// of a box occupy consecutive indices. Stored boxes are in the mesh's own frame with unit X, Y, Z
// axes; the collision test places them in world coordinates and marks them placed.
struct Boite_Decomposition {
    std::int32_t Parent = -1;
    std::int32_t NbFils = 0;
    std::vector<std::int32_t> Fils;  // NbFils, consecutive indices
    Vecteur3D Centre;
    Vecteur3D Axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double DemiTailles[3] = {0, 0, 0};
    std::int32_t NbFacettes = 0;
    std::vector<Facette> Facettes;  // NbFacettes copies; only leaves hold facets after the build
    bool Boite_Placee = false;
    bool Facettes_Placees = false;
};

// Levels of a box decomposition below the first split: 0 to this. Each level may multiply the
// boxes and the facet copies by up to eight, and every solid of a machine must have the same
// depth for the collision walk to pair their leaves.
inline constexpr int kMaxDecompositionLevel = 5;

// The hierarchy of one solid: index 0 is the root; the last entry is a spare slot (an empty box
// outside the tree), so the number of boxes built is size() − 1.
using Boites = std::vector<Boite_Decomposition>;

}  // namespace kestrel
