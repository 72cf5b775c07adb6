#pragma once
// The edges a hidden-line drawing shows: where two facets meet at a visible angle, and where a
// facet has no neighbour (the border of an open mesh). The diagonals that split a flat face into
// triangles, and the seams of a finely faceted curved surface, are left out.

#include <vector>

#include "view/view_mesh.h"

namespace kestrel {

struct Maillage;

// Facets meeting at more than this angle (degrees between their normals) show their edge. A
// cylinder cut into 16 or more facets stays smooth.
inline constexpr double kFeatureAngleDeg = 25.0;

// Appends the feature edges of `mesh` to `out.lines`, in `colour`. Vertices are matched by their
// exact coordinates, as an STL file repeats them; the facets' normals are taken from their
// vertices (a file's normals may be missing or wrong). Degenerate facets count for nothing.
void feature_edges(const Maillage& mesh, const ViewColour& colour, ViewMesh& out, double angle_deg = kFeatureAngleDeg);

}  // namespace kestrel
