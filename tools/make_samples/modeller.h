#pragma once
// Building triangle meshes from simple solids: boxes, boxes with rounded edges, solids of
// revolution (cylinders, cones, tubes, tori, spheres, turned profiles), prisms. Every solid is
// closed and its facets turn their front (counter-clockwise, normal outwards) to the outside.
// Solids are added to one mesh through a stack of placements, so a part is modelled in its own
// frame and put where it belongs. Everything is deterministic: the same calls give the same
// vertices, bit for bit.
//
// Units: millimetres and degrees.

#include <vector>

#include "geometry/vecteur3d.h"
#include "mesh/maillage.h"

namespace kestrel::samples {

// A rigid placement: p' = R·p + t, R row-major.
struct Placement3D {
    double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vecteur3D t;

    static Placement3D translation(const Vecteur3D& v);
    static Placement3D translation(double x, double y, double z) { return translation({x, y, z}); }
    // Right-handed turns about the axes of the frame, degrees.
    static Placement3D rotation_x(double deg);
    static Placement3D rotation_y(double deg);
    static Placement3D rotation_z(double deg);

    Vecteur3D point(const Vecteur3D& p) const;
    Vecteur3D direction(const Vecteur3D& v) const;
    // (this · other)(p) = this(other(p)): `other` is applied first.
    Placement3D operator*(const Placement3D& other) const;
};

// One point of a profile in the (radius, height) half plane.
struct PointRZ {
    double r = 0;
    double z = 0;
};

// One section of a rounded-rectangle sweep: at height z, the rectangle of half sizes (hx, hy)
// centred on the Z axis whose corners are rounded with radius `radius` (0: sharp).
struct SectionRect {
    double z = 0;
    double hx = 0;
    double hy = 0;
    double radius = 0;
};

class Modeleur {
public:
    // Segments of a quarter circle for fillets; of a full turn for solids of revolution.
    explicit Modeleur(int segments_quart = 6, int segments_per_turn = 64)
        : quart_(segments_quart), turn_(segments_per_turn) {}

    // Placements apply to everything added until they are popped; they compose.
    void pousser(const Placement3D& p);
    void retirer();

    int segments_per_turn() const { return turn_; }
    int segments_quart() const { return quart_; }

    // One facet a, b, c (counter-clockwise seen from the front); a degenerate one is dropped.
    void triangle(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c);
    // a, b, c, d counter-clockwise: two facets.
    void quad(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c, const Vecteur3D& d);

    // The box between two corners.
    void box(const Vecteur3D& minimum, const Vecteur3D& maximum);
    // The box with every edge rounded by `radius` (the set of points within `radius` of a smaller
    // box); a radius above half the smallest size is reduced to it.
    void rounded_box(const Vecteur3D& minimum, const Vecteur3D& maximum, double radius);
    // The box with its four vertical edges rounded by `radius`, flat top and bottom.
    void rounded_prism(const Vecteur3D& minimum, const Vecteur3D& maximum, double radius);
    // The solid swept through rounded-rectangle sections (at least two, heights increasing),
    // closed by flat caps at both ends.
    void balayage(const std::vector<SectionRect>& sections);

    // The solid turned from a closed profile (counter-clockwise in the (r, z) half plane, r ≥ 0)
    // about the Z axis over the whole turn. Points on the axis close the solid there.
    void revolution(const std::vector<PointRZ>& profile);
    // The same over the angle range [debut, fin] (degrees, fin > debut), with both end faces
    // closed; the profile must be convex for its end faces.
    void revolution_partielle(const std::vector<PointRZ>& profile, double debut_deg, double fin_deg, int segments);

    void cylinder(double radius, double z0, double z1);
    // Frustum from radius r0 at z0 to r1 at z1 (either may be 0).
    void cone(double r0, double r1, double z0, double z1);
    void tube(double r_interieur, double r_exterieur, double z0, double z1);
    void sphere(double radius);
    // Ring of major radius R (centre line) and tube radius r, about Z.
    void torus(double R, double r);
    // Cylinder of radius `radius` from a to b (any direction).
    void cylinder_between(const Vecteur3D& a, const Vecteur3D& b, double radius);

    // The prism of a convex polygon (counter-clockwise seen from +Z) between z0 and z1.
    void prisme(const std::vector<PointRZ>& polygone_xy, double z0, double z1);

    const Maillage& mesh() const { return m_; }
    Maillage&& take() { return std::move(m_); }

private:
    void anneau(const std::vector<Vecteur3D>& bottom, const std::vector<Vecteur3D>& top);
    void couvercle(const std::vector<Vecteur3D>& contour, bool vers_le_haut);

    int quart_;
    int turn_;
    std::vector<Placement3D> pile_{Placement3D{}};
    Maillage m_;
};

// The points of a rounded rectangle outline, counter-clockwise seen from +Z, starting on +X:
// 4·(n + 1) points, n segments per corner (a sharp corner repeats its point).
std::vector<Vecteur3D> contour_rectangle(double hx, double hy, double radius, double z, int n);

// Appends every facet of `another` to `m`.
void add(Maillage& m, const Maillage& another);

// The box of a mesh's facet vertices.
struct Box3D {
    Vecteur3D minimum;
    Vecteur3D maximum;
    bool empty = true;
    void etendre(const Vecteur3D& p);
};
Box3D box_of(const Maillage& m);

}  // namespace kestrel::samples
