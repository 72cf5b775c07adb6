/*
 * Row-major 3x3 helpers cover frame changes: the determinant, the adjugate inverse and the row
 * vector times matrix product. Column-major 4x4 builders cover translation, scaling and axis-angle
 * rotation, composed by `multiply`. The 4x4 builders take their sine and cosine from `cos_deg` and
 * `sin_deg`, which return exact values at quarter turns. `rotation_part` bridges the two layouts.
 */
#include "geometry/matrices.h"

#include <cmath>

#include "geometry/angle_constants.h"

namespace kestrel {

Matrice4x4 Matrice4x4::identity() {
    Matrice4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

Matrice3x3 matrix_from_rows(const Vecteur3D& r0, const Vecteur3D& r1, const Vecteur3D& r2) {
    return Matrice3x3{{r0.X, r0.Y, r0.Z, r1.X, r1.Y, r1.Z, r2.X, r2.Y, r2.Z}};
}

// Each 4x4 column becomes a row of the 3x3, so mul(v, result) gives the same X, Y, Z as apply
// without the translation: both compute m[0]·X + m[4]·Y + m[8]·Z for the first coordinate.
Matrice3x3 rotation_part(const Matrice4x4& a) {
    const auto& m = a.m;
    return Matrice3x3{{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}};
}

// Cofactor expansion along row 0.
double determinant(const Matrice3x3& a) {
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// Each entry is the transposed cofactor over d. Example: diag(2, 4, 5) has d = 40 and r(0,0) = 20
// / 40 = 0.5.
Matrice3x3 inverse(const Matrice3x3& a) {
    const double d = determinant(a);
    Matrice3x3 r;
    r(0, 0) = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) / d;
    r(0, 1) = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / d;
    r(0, 2) = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / d;
    r(1, 0) = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / d;
    r(1, 1) = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / d;
    r(1, 2) = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / d;
    r(2, 0) = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / d;
    r(2, 1) = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / d;
    r(2, 2) = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / d;
    return r;
}

Vecteur3D mul(const Vecteur3D& v, const Matrice3x3& a) {
    return {v.X * a(0, 0) + v.Y * a(1, 0) + v.Z * a(2, 0), v.X * a(0, 1) + v.Y * a(1, 1) + v.Z * a(2, 1),
            v.X * a(0, 2) + v.Y * a(1, 2) + v.Z * a(2, 2)};
}

// The point is taken with w = 1, so m[12..14] add the translation; the bottom row (m[3], m[7],
// m[11], m[15]) is never read, so there is no perspective divide.
Vecteur3D apply(const Matrice4x4& a, const Vecteur3D& p) {
    const auto& m = a.m;
    return {m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12], m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13],
            m[2] * p.X + m[6] * p.Y + m[10] * p.Z + m[14]};
}

Matrice4x4 multiply(const Matrice4x4& a, const Matrice4x4& b) {
    Matrice4x4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            // Entry (row, col) of a·b is the sum over k of a(row, k)·b(k, col), and in
            // column-major storage a(row, k) sits at m[k*4 + row].
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = s;
        }
    return r;
}

double cos_deg(double angle_deg) {
    // fmod keeps the sign of its first argument, so -90 comes out as -90 and the shift to 270 is
    // what lets the exact case match.
    double r = std::fmod(angle_deg, 360.0);
    if (r < 0.0) r += 360.0;
    if (r == 0.0) return 1.0;
    if (r == 90.0 || r == 270.0) return 0.0;
    if (r == 180.0) return -1.0;
    return std::cos(r * radians_per_degree());
}

double sin_deg(double angle_deg) {
    double r = std::fmod(angle_deg, 360.0);
    if (r < 0.0) r += 360.0;
    if (r == 0.0 || r == 180.0) return 0.0;
    if (r == 90.0) return 1.0;
    if (r == 270.0) return -1.0;
    return std::sin(r * radians_per_degree());
}

Matrice4x4 translation_matrix(const Vecteur3D& t) {
    Matrice4x4 r = Matrice4x4::identity();
    r.m[12] = t.X;
    r.m[13] = t.Y;
    r.m[14] = t.Z;
    return r;
}

Matrice4x4 scale_matrix(double sx, double sy, double sz) {
    Matrice4x4 r = Matrice4x4::identity();
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    return r;
}

Matrice4x4 rotation_matrix(double angle_deg, const Vecteur3D& axis) {
    const double n = length(axis);
    if (!(n > 0.0) || !std::isfinite(n) || !std::isfinite(angle_deg)) return Matrice4x4::identity();
    const double x = axis.X / n, y = axis.Y / n, z = axis.Z / n;
    // Axis-angle (Rodrigues) form. Example: 90 degrees about (0,0,2) normalises to z = 1, c = 0, s
    // = 1, so m[1] = 1 and m[4] = -1, which turns (1,0,0) into (0,1,0), counter-clockwise seen
    // from +Z.
    const double c = cos_deg(angle_deg), s = sin_deg(angle_deg), t = 1.0 - c;
    // Column by column: m[4c + r] is row r of column c.
    Matrice4x4 r = Matrice4x4::identity();
    r.m[0] = t * x * x + c;
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[4] = t * x * y - s * z;
    r.m[5] = t * y * y + c;
    r.m[6] = t * y * z + s * x;
    r.m[8] = t * x * z + s * y;
    r.m[9] = t * y * z - s * x;
    r.m[10] = t * z * z + c;
    return r;
}

}  // namespace kestrel
