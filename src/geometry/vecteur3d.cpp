/*
 * Implements the plain vector functions the header declares: length and distance, cross and dot
 * products, normalisation, midpoint, triangle normal, an X-and-Y-only dot product, a three-axis
 * rotation about a pivot, an affine transform by a 3×3 matrix, and inverse trigonometry built on
 * the arc-tangent. The functions keep no state and can be called in any order; distance and
 * triangle_normal are compositions of length, cross and normalise.
 */
#include "geometry/vecteur3d.h"

#include <cmath>
#include <stdexcept>

#include "geometry/angle_constants.h"
#include "geometry/matrices.h"

namespace kestrel {

double length(const Vecteur3D& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

double distance(const Vecteur3D& p, const Vecteur3D& q) { return length(p - q); }

Vecteur3D cross(const Vecteur3D& a, const Vecteur3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

double dot(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

Vecteur3D normalise(const Vecteur3D& v) {
    const double l = length(v);
    // The test is for an exact zero, so a very short non-zero vector is still divided by its
    // length; a zero vector returns {}, which the member initialisers make (0, 0, 0).
    if (l == 0.0) return {};
    return {v.X / l, v.Y / l, v.Z / l};
}

Vecteur3D midpoint(const Vecteur3D& p, const Vecteur3D& q) {
    return {(p.X + q.X) / 2.0, (p.Y + q.Y) / 2.0, (p.Z + q.Z) / 2.0};
}

Vecteur3D triangle_normal(const Vecteur3D& p, const Vecteur3D& q, const Vecteur3D& r) {
    return normalise(cross(p - q, r - q));
}

// Z is ignored: p = (1, 0, 5), q = (0, 0, 0), r = (2, 3, 9) gives 1·2 + 0·3 = 2.
double plane_dot(const Vecteur3D& p, const Vecteur3D& q, const Vecteur3D& r) {
    return (p.X - q.X) * (r.X - q.X) + (p.Y - q.Y) * (r.Y - q.Y);
}

// s scales all three angles before the conversion to radians; with s = 0.5 each turn is half as
// large.
Vecteur3D rotate_point(const Vecteur3D& p, const Vecteur3D& angles_deg, double s, const Vecteur3D& q) {
    const double a = angles_deg.X * s * radians_per_degree();
    const double b = angles_deg.Y * s * radians_per_degree();
    const double c = angles_deg.Z * s * radians_per_degree();
    // About X.
    const double y1 = p.Y * std::cos(a) - p.Z * std::sin(a);
    const double z1 = p.Y * std::sin(a) + p.Z * std::cos(a);
    const double x1 = p.X;
    // About Y.
    const double x2 = x1 * std::cos(b) + z1 * std::sin(b);
    const double z2 = -x1 * std::sin(b) + z1 * std::cos(b);
    const double y2 = y1;
    // About Z.
    const double x3 = x2 * std::cos(c) - y2 * std::sin(c);
    const double y3 = x2 * std::sin(c) + y2 * std::cos(c);
    // z2 is the final Z because the last turn is about Z, which leaves Z unchanged.
    return {q.X + x3, q.Y + y3, q.Z + z2};
}

Vecteur3D transform_point(const Matrice3x3_Simple& m, const Vecteur3D& t, const Vecteur3D& p) {
    // p acts as a row vector times m: each output coordinate uses one column of m, then t is
    // added.
    return {m(0, 0) * p.X + m(1, 0) * p.Y + m(2, 0) * p.Z + t.X, m(0, 1) * p.X + m(1, 1) * p.Y + m(2, 1) * p.Z + t.Y,
            m(0, 2) * p.X + m(1, 2) * p.Y + m(2, 2) * p.Z + t.Z};
}

double arc_cos(double x) {
    if (x == 1.0) return 0.0;
    if (x == -1.0) return PI();
    if (!(x > -1.0 && x < 1.0)) throw std::domain_error("arc-cosine of a value outside -1..1");
    // acos(x) = π/2 − atan(x/√(1 − x²)); ±1 are answered above because the root would be zero
    // there. For x = 0.5: atan(0.5/0.866) = π/6, so the result is π/3. A NaN fails the range test
    // and throws.
    return PI() / 2.0 - std::atan(x / std::sqrt(1.0 - x * x));
}

double arc_sin(double x) {
    if (x == 1.0) return PI() / 2.0;
    if (x == -1.0) return -PI() / 2.0;
    if (!(x > -1.0 && x < 1.0)) throw std::domain_error("arc-sine of a value outside -1..1");
    return std::atan(x / std::sqrt(1.0 - x * x));
}

}  // namespace kestrel
