#pragma once
// Quadrics as coloured triangles: spheres, cylinders and cones along +Z, disks and partial disks in
// the XY plane, built the way GLU builds them (same axes, same angle conventions) with smooth
// normals, and appended to a ViewMesh under a placement matrix. Positions go through the whole
// matrix, normals through its rotation part and are normalised again. The scene markers (workpiece
// axes, rotation point, programme origin) are made of them.
//
// Counts of slices, stacks and loops are taken within 1 .. kMaxSubdivisions (slices at least 3);
// a non-finite or negative size adds nothing. Triangles are wound counter-clockwise seen from the
// side their normals point to; triangles of zero area (at a pole, at a zero radius) are left out.

#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "view/view_mesh.h"

namespace kestrel {

inline constexpr int kMaxSubdivisions = 1024;

// As gluQuadricOrientation: normals point away from the axis (or +Z for disks), or towards it.
enum class QuadricOrientation { Outside, Inside };

// Sphere centred on the origin; stacks run from the −Z pole to the +Z pole.
void add_sphere(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double radius, int tranches,
                int piles, QuadricOrientation orientation = QuadricOrientation::Outside);

// Frustum from radius `rayon_base` at z = 0 to `rayon_haut` at z = hauteur, open at both ends.
void add_cylinder(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_base,
                  double rayon_haut, double height, int tranches, int piles,
                  QuadricOrientation orientation = QuadricOrientation::Outside);

// Cone: a frustum whose top radius is 0.
void add_cone(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_base, double height,
              int tranches, int piles, QuadricOrientation orientation = QuadricOrientation::Outside);

// Disk or ring in the plane z = 0 between the two radii, facing +Z (−Z when inside).
void add_disk(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_int, double rayon_ext,
              int tranches, int anneaux, QuadricOrientation orientation = QuadricOrientation::Outside);

// Part of a disk as gluPartialDisk: angles in degrees measured from +Y, positive clockwise seen
// from +Z (90 is +X); a sweep beyond ±360 is a whole turn, a negative sweep runs from
// start + sweep to start.
void add_partial_disk(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_int,
                      double rayon_ext, int tranches, int anneaux, double debut_deg, double balayage_deg,
                      QuadricOrientation orientation = QuadricOrientation::Outside);

// One straight piece of a revolution profile, from (r0, z0) to (r1, z1) in the (radius, height)
// half plane, turned once about +Z, cut in `piles` along its length. The solid lies on the left
// when going from the first point to the second, so the normals are (dz, −dr) turned about the
// axis: a piece going outwards at constant height faces −Z, inwards faces +Z, upwards faces out.
void add_revolution(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double r0, double z0, double r1,
                    double z1, int tranches, int piles);

// The workpiece axes marker, P = `step` (the grid step): a grey sphere of radius 0.8·P and three
// arrows X (red), Y (green), Z (blue), each a grey shaft of radius 0.4·P and length 6·P, then a
// disk of radius P closing a cone of base P and height 4·P in the axis colour (16 slices).
void add_axes_marker(ViewMesh& output, const Matrice4x4& placement, double step);

// The rotation-point marker at the origin of the view: a red sphere of radius 0.6/zoom, a green
// disk of radius 0.9/zoom in the XY plane and a blue one in the YZ plane. Nothing for a zoom that
// is not positive.
void add_rotation_marker(ViewMesh& output, double zoom);

// The programme-origin marker: quarter disks of radius 0.6/zoom over 0..90° (red) and 180..270°
// (light yellow), and a ring from 0.6/zoom to 0.7/zoom (orange). Nothing for a zoom that is not
// positive.
void add_origin_marker(ViewMesh& output, double zoom);

}  // namespace kestrel
