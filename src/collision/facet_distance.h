#pragma once
// Distances between facets, for the clearance check: how close two solids come without touching.

#include "geometry/vecteur3d.h"
#include "mesh/maillage.h"

namespace kestrel {

// The closest points of segments [p0, p1] and [q0, q1] (into a, b); returns their distance.
// Degenerate segments (points) are handled.
double segment_distance(const Vecteur3D& p0, const Vecteur3D& p1, const Vecteur3D& q0, const Vecteur3D& q1,
                        Vecteur3D& a, Vecteur3D& b);

// The point of triangle (t0, t1, t2) closest to p. A degenerate triangle gives the closest point of
// its edges.
Vecteur3D closest_point_on_triangle(const Vecteur3D& p, const Vecteur3D& t0, const Vecteur3D& t1, const Vecteur3D& t2);

// The distance between two facets and a closest point on each (into a, b): zero when they meet
// (Intersection_Facettes), otherwise the least of the nine edge-to-edge distances and the six
// vertex-to-facet ones, which is where two facets that do not meet come closest. Facets that meet
// give no meeting point: a is then the vertex of s nearest t and b its closest point on t.
// Infinite when a coordinate is not finite.
double facet_distance(const Facette& s, const Facette& t, Vecteur3D& a, Vecteur3D& b);

}  // namespace kestrel
