/*
 * Each public function checks its sizes, builds an Emetteur that holds the output mesh, placement
 * and colour, and feeds it local triangles with vertex normals. The Emetteur matches the winding
 * to those normals and to any mirroring in the placement, then appends three placed vertices per
 * triangle. Cylinders, cones, disks and revolution pieces all go through revolution(), which turns
 * one straight profile piece about +Z. Spheres and partial disks build their own grids. The
 * markers combine these shapes under composed placements.
 */
#include "view/quadrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/angle_constants.h"

namespace kestrel {

namespace {

// Clamps a count into [minimum, kMaxSubdivisions]: bound(0, 3) is 3 and bound(5000, 1) is 1024.
int bound(int n, int minimum) { return std::clamp(n, minimum, kMaxSubdivisions); }

// Rejects NaN, infinities and negatives but lets zero through, so each caller decides what a zero
// size means: a sphere refuses it, while a disk's inner radius uses it.
bool dimension_valide(double v) { return std::isfinite(v) && v >= 0.0; }

std::array<float, 3> to_float3(const Vecteur3D& v) {
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

// Appends triangles in one colour under one placement.
class Emetteur {
public:
    // The placement is held by reference, so the matrix passed in must outlive the emitter; every
    // function here builds and uses its emitter within one call.
    Emetteur(ViewMesh& output, const Matrice4x4& placement, ViewColour colour)
        : output_(output), placement_(placement), rotation_(rotation_part(placement)), colour_(colour) {
        // A mirroring placement turns the winding round; undo that so fronts stay fronts.
        mirror_ = determinant(rotation_) < 0.0;
    }

    // One triangle in local coordinates with its vertex normals, wound counter-clockwise seen from
    // the side its normals point to. Left out when it has no area or is not finite.
    void triangle(Vecteur3D a, Vecteur3D b, Vecteur3D c, Vecteur3D na, Vecteur3D nb, Vecteur3D nc) {
        // g is the area vector of the triangle a, b, c; its direction follows that order, so its
        // length is zero for a degenerate triangle.
        const Vecteur3D g = cross(b - a, c - a);
        const double aire = length(g);
        if (!(aire > 0.0) || !std::isfinite(aire)) return;
        // When the winding disagrees with the summed vertex normals, swapping b and c reverses it,
        // so callers may pass the corners in either order.
        if (dot(g, na + nb + nc) < 0.0) {
            std::swap(b, c);
            std::swap(nb, nc);
        }
        // A placement with a negative determinant reverses the winding once it is applied, so
        // swapping here beforehand restores counter-clockwise seen from the normals.
        if (mirror_) {
            std::swap(b, c);
            std::swap(nb, nc);
        }
        output_.triangles.push_back(vertex(a, na));
        output_.triangles.push_back(vertex(b, nb));
        output_.triangles.push_back(vertex(c, nc));
    }

private:
    ViewVertex vertex(const Vecteur3D& p, const Vecteur3D& n) const {
        // The row-vector product with the rotation part is the placement's rotation applied to n.
        const Vecteur3D nt = mul(n, rotation_);
        ViewVertex s;
        s.p = to_float3(apply(placement_, p));
        // The normal is normalised after the product, so any scale in the rotation part does not
        // change its length.
        s.n = to_float3(normalise(nt));
        s.c = colour_;
        return s;
    }

    ViewMesh& output_;
    const Matrice4x4& placement_;
    Matrice3x3 rotation_;
    ViewColour colour_;
    bool mirror_ = false;
};

// The point of angle j/n of a turn on the unit circle, exact at the quarter turns.
Vecteur3D turn_direction(int j, int n) {
    // Angles are in degrees; j = n gives 360°, the same point as j = 0, so every ring closes. For
    // example j = 4, n = 16 gives 90°, the point (0, 1, 0).
    const double a = 360.0 * j / n;
    return {cos_deg(a), sin_deg(a), 0.0};
}

// A profile piece (r0, z0) → (r1, z1) turned about +Z with smooth normals (see add_revolution);
// `inverse` points the normals the other way.
void revolution(Emetteur& e, double r0, double z0, double r1, double z1, int tranches, int piles, bool inverse) {
    // The normal is (dz, −dr)/l. For r 1→1 and z 0→2 this is nr = 1, nz = 0 (pointing out); for r
    // 2→0 at z = 0 it is nr = 0, nz = 1 (facing +Z).
    const double dr = r1 - r0, dz = z1 - z0;
    const double l = std::hypot(dr, dz);
    if (!(l > 0.0) || !std::isfinite(l)) return;
    const double s = inverse ? -1.0 : 1.0;
    const double nr = s * dz / l, nz = -s * dr / l;
    tranches = bound(tranches, 3);
    piles = bound(piles, 1);
    for (int i = 0; i < piles; ++i) {
        const double ra = r0 + dr * i / piles, za = z0 + dz * i / piles;
        // The last stack takes the exact end point, so rounding never leaves a gap at (r1, z1).
        const double rb = i + 1 == piles ? r1 : r0 + dr * (i + 1) / piles;
        const double zb = i + 1 == piles ? z1 : z0 + dz * (i + 1) / piles;
        for (int j = 0; j < tranches; ++j) {
            const Vecteur3D u0 = turn_direction(j, tranches), u1 = turn_direction(j + 1, tranches);
            const Vecteur3D a0{ra * u0.X, ra * u0.Y, za}, a1{ra * u1.X, ra * u1.Y, za};
            const Vecteur3D b0{rb * u0.X, rb * u0.Y, zb}, b1{rb * u1.X, rb * u1.Y, zb};
            const Vecteur3D n0{nr * u0.X, nr * u0.Y, nz}, n1{nr * u1.X, nr * u1.Y, nz};
            // Two triangles per quad. Where a radius is zero, as at a cone tip, one of them has no
            // area and the emitter drops it.
            e.triangle(a0, a1, b1, n0, n1, n1);
            e.triangle(a0, b1, b0, n0, n1, n0);
        }
    }
}

}  // namespace

void add_sphere(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double radius, int tranches,
                int piles, QuadricOrientation orientation) {
    // A zero radius would give only zero-area triangles, so it returns before building anything.
    if (!dimension_valide(radius) || radius == 0.0) return;
    Emetteur e(output, placement, colour);
    const double s = orientation == QuadricOrientation::Inside ? -1.0 : 1.0;
    tranches = bound(tranches, 3);
    // At least two stacks are needed; with one, both rows sit on the poles and every triangle
    // would collapse.
    piles = bound(piles, 2);
    // Latitude from −90° (bottom pole) to +90°; the poles are exact so their fans close.
    const auto point = [&](int i, int j) {
        const double phi = -90.0 + 180.0 * i / piles;
        // At the poles cp is exactly 0, so the points of the whole ring coincide; the collapsed
        // triangles there are dropped and the fans close.
        const double cp = i == 0 || i == piles ? 0.0 : cos_deg(phi);
        const double sp = i == 0 ? -1.0 : i == piles ? 1.0 : sin_deg(phi);
        const Vecteur3D u = turn_direction(j, tranches);
        return Vecteur3D{cp * u.X, cp * u.Y, sp};
    };
    for (int i = 0; i < piles; ++i)
        for (int j = 0; j < tranches; ++j) {
            const Vecteur3D a0 = point(i, j), a1 = point(i, j + 1), b0 = point(i + 1, j), b1 = point(i + 1, j + 1);
            e.triangle(radius * a0, radius * a1, radius * b1, s * a0, s * a1, s * b1);
            e.triangle(radius * a0, radius * b1, radius * b0, s * a0, s * b1, s * b0);
        }
}

void add_cylinder(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_base,
                  double rayon_haut, double height, int tranches, int piles, QuadricOrientation orientation) {
    // Only finiteness is checked for height, so it may be zero or negative. With a zero height and
    // equal radii the profile has zero length and nothing is drawn.
    if (!dimension_valide(rayon_base) || !dimension_valide(rayon_haut) || !std::isfinite(height)) return;
    Emetteur e(output, placement, colour);
    revolution(e, rayon_base, 0.0, rayon_haut, height, tranches, piles, orientation == QuadricOrientation::Inside);
}

void add_cone(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_base, double height,
              int tranches, int piles, QuadricOrientation orientation) {
    // The top ring collapses to the tip, and the triangles there with no area are dropped.
    add_cylinder(output, placement, colour, rayon_base, 0.0, height, tranches, piles, orientation);
}

void add_disk(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_int, double rayon_ext,
              int tranches, int anneaux, QuadricOrientation orientation) {
    if (!dimension_valide(rayon_int) || !dimension_valide(rayon_ext)) return;
    Emetteur e(output, placement, colour);
    // Going inwards at constant height faces +Z.
    revolution(e, std::max(rayon_int, rayon_ext), 0.0, std::min(rayon_int, rayon_ext), 0.0, tranches, anneaux,
               orientation == QuadricOrientation::Inside);
}

void add_partial_disk(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double rayon_int,
                      double rayon_ext, int tranches, int anneaux, double debut_deg, double balayage_deg,
                      QuadricOrientation orientation) {
    if (!dimension_valide(rayon_int) || !dimension_valide(rayon_ext) || !std::isfinite(debut_deg) ||
        !std::isfinite(balayage_deg))
        return;
    // The sweep rules of gluPartialDisk.
    balayage_deg = std::clamp(balayage_deg, -360.0, 360.0);
    // A negative sweep is turned into a positive one ending at the start: start 30, sweep −90
    // becomes start −60, sweep 90. A sweep of 500 was already clamped to 360.
    if (balayage_deg < 0.0) {
        debut_deg += balayage_deg;
        balayage_deg = -balayage_deg;
    }
    if (balayage_deg == 0.0) return;
    Emetteur e(output, placement, colour);
    // One slice is allowed here, where revolution() asks for three, because a partial sweep can be
    // a single wedge.
    tranches = bound(tranches, 1);
    anneaux = bound(anneaux, 1);
    const Vecteur3D n{0.0, 0.0, orientation == QuadricOrientation::Inside ? -1.0 : 1.0};
    // Angles from +Y towards +X: (r sin a, r cos a).
    const auto point = [&](int anneau, int j) {
        // The last ring and the last slice take the exact outer radius and end angle, so rounding
        // never falls short of them.
        const double r = anneau == anneaux ? rayon_ext : rayon_int + (rayon_ext - rayon_int) * anneau / anneaux;
        const double a = j == tranches ? debut_deg + balayage_deg : debut_deg + balayage_deg * j / tranches;
        return Vecteur3D{r * sin_deg(a), r * cos_deg(a), 0.0};
    };
    for (int i = 0; i < anneaux; ++i)
        for (int j = 0; j < tranches; ++j) {
            const Vecteur3D a0 = point(i, j), a1 = point(i, j + 1), b0 = point(i + 1, j), b1 = point(i + 1, j + 1);
            e.triangle(a0, a1, b1, n, n, n);
            e.triangle(a0, b1, b0, n, n, n);
        }
}

void add_revolution(ViewMesh& output, const Matrice4x4& placement, ViewColour colour, double r0, double z0, double r1,
                    double z1, int tranches, int piles) {
    if (!dimension_valide(r0) || !dimension_valide(r1) || !std::isfinite(z0) || !std::isfinite(z1)) return;
    Emetteur e(output, placement, colour);
    revolution(e, r0, z0, r1, z1, tranches, piles, false);
}

void add_axes_marker(ViewMesh& output, const Matrice4x4& placement, double step) {
    if (!(step > 0.0) || !std::isfinite(step)) return;
    const double P = step;
    const ViewColour gris{0.5f, 0.5f, 0.5f, 1.0f};
    // The shafts and cones are cut in P stacks; the stacks do not change the shape, so a large step
    // is held to a sensible count.
    const int piles = static_cast<int>(std::clamp(std::lround(P), 1L, 64L));
    add_sphere(output, placement, gris, 0.8 * P, 16, 16);
    struct Fleche {
        Matrice4x4 rotation;
        ViewColour colour;
    };
    // Each entry turns the arrow, which is built along +Z, onto one axis; the order X, Y, Z
    // matches the red, green and blue colours.
    const Fleche fleches[3] = {
        {rotation_matrix(90.0, {0.0, 1.0, 0.0}), {0.8f, 0.0f, 0.0f, 1.0f}},
        {rotation_matrix(-90.0, {1.0, 0.0, 0.0}), {0.0f, 0.8f, 0.0f, 1.0f}},
        {Matrice4x4::identity(), {0.0f, 0.0f, 0.8f, 1.0f}},
    };
    for (const Fleche& f : fleches) {
        // The arrow's rotation comes after the placement in the product, so each arrow is turned
        // within the placed frame.
        const Matrice4x4 axis = multiply(placement, f.rotation);
        add_cylinder(output, axis, gris, 0.4 * P, 0.4 * P, 6.0 * P, 16, piles);
        // The tip frame sits at the end of the shaft, at z = 6·P.
        const Matrice4x4 bout = multiply(axis, translation_matrix({0.0, 0.0, 6.0 * P}));
        // The disk closes the underside of the cone, so it faces back along the shaft.
        add_disk(output, bout, f.colour, 0.0, P, 16, 1, QuadricOrientation::Inside);
        add_cone(output, bout, f.colour, P, 4.0 * P, 16, piles);
    }
}

void add_rotation_marker(ViewMesh& output, double zoom) {
    if (!(zoom > 0.0) || !std::isfinite(zoom)) return;
    const Matrice4x4 identite = Matrice4x4::identity();
    // Sizes are divided by zoom: with the default zoom of 0.001, the sphere radius is 600.
    add_sphere(output, identite, {0.7f, 0.0f, 0.0f, 1.0f}, 0.6 / zoom, 16, 16);
    add_disk(output, identite, {0.0f, 0.7f, 0.0f, 1.0f}, 0.0, 0.9 / zoom, 16, 1);
    // Turning the XY disk 90° about Y stands it in the YZ plane.
    add_disk(output, rotation_matrix(90.0, {0.0, 1.0, 0.0}), {0.0f, 0.0f, 0.7f, 1.0f}, 0.0, 0.9 / zoom, 16, 1);
}

void add_origin_marker(ViewMesh& output, double zoom) {
    if (!(zoom > 0.0) || !std::isfinite(zoom)) return;
    const Matrice4x4 identite = Matrice4x4::identity();
    // A start of 0 with a sweep of 90 covers the quarter from +Y to +X; a start of 180 covers the
    // quarter from −Y to −X.
    add_partial_disk(output, identite, {0.7f, 0.0f, 0.0f, 1.0f}, 0.0, 0.6 / zoom, 16, 16, 0.0, 90.0);
    add_partial_disk(output, identite, {0.7f, 0.7f, 0.35f, 1.0f}, 0.0, 0.6 / zoom, 16, 16, 180.0, 90.0);
    add_disk(output, identite, {0.7f, 0.35f, 0.0f, 1.0f}, 0.6 / zoom, 0.7 / zoom, 16, 1);
}

}  // namespace kestrel
