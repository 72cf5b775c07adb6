#pragma once
// The box decomposition of a mesh, the hierarchy the collision test walks.
//
// The root box bounds the mesh (its origin entry included). Each level splits every box of the
// level above into its eight octants and keeps the octants that overlap at least one of the
// box's facets; a facet goes into every octant it overlaps, so memory grows with the level count.
// Only leaves keep facets. In the array, the children of a box are consecutive, each level comes
// after the one above it, and the last entry is a spare slot:
//
//   [0] root  [1..a] its children  [a+1..b] their children  ...  [n] spare
//
// L levels give L + 1 splits below the root.

#include <cstdint>
#include <string_view>

#include "mesh/maillage.h"

namespace kestrel {

struct Context;

// Figures of the decompositions built so far, kept by their owner (the engine's state) and
// passed to every decomposition.
struct MeshStats {
    // The largest number of facets one box received, over every decomposition since the program
    // started; never reset.
    std::int32_t Triangles_Maxi = 0;
};

// The root box of a mesh: centre and half extents of the box around vertices 0 .. NbVertex (the
// origin entry included), unit X, Y, Z axes. Non-finite coordinates are left out. Logs
// "INIT BOX n Vertex".
Boite_Decomposition Boite_Englobante(Context& ctx, const Maillage& m);

// Builds the hierarchy of a mesh into `boxes` with `niveaux` levels below the first split (0 and
// negative values split the root once, values above kMaxDecompositionLevel are taken as it),
// logging the box count of each level under the owner's name. Facet k of the root is vertices 3k,
// 3k+1, 3k+2; a mesh whose vertex array is shorter than its facet count contributes only its
// complete facets. An empty mesh gives a root without children.
//
// No facet is lost: every facet within bounds (facet_within_bounds) is in at least one leaf, and
// the leaves holding it cover it. Facets out of bounds (which the STL reader already leaves out)
// are not taken: their count is returned and logged (kind 2) under the owner's name.
std::int32_t Decomposer_Maillage(Context& ctx, MeshStats& stats, const Maillage& m, Boites& boxes,
                                 std::string_view name, int niveaux);

// Splits the box `box` (taken out of slot `indice`, which it is written back into): appends its
// non-empty octants at the spare slot, moves its facets into them and releases its own. Raises
// Triangles_Maxi (with a log line) when a child holds more facets than any box before it. A facet
// that the exact test puts in no octant (only rounding can do that to a facet of the box) goes
// into every octant its bounding box reaches, so that it stays covered.
void Subdiviser_Boite(Context& ctx, MeshStats& stats, Boite_Decomposition box, Boites& boxes, std::int32_t indice);

// Whether a facet and an oriented box overlap (separating-axis test: the facet's normal, the three
// box axes, the nine cross products of edges and axes). Touching counts as overlapping, within a
// rounding tolerance of 1e-12 of the coordinates' magnitude; a zero axis never separates; a facet
// or box with a non-finite coordinate overlaps nothing.
bool Intersection_Facette_Boite(const Facette& f, const Boite_Decomposition& b);

}  // namespace kestrel
