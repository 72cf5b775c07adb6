#pragma once
// Matrices. Matrice3x3 is row-major and multiplies row vectors (v·M). Matrice4x4 is column-major,
// numbered 1 to 16 in the domain's texts (m1 = m[0]); elements 13, 14, 15 hold the translation.
// Matrice3x3_Simple holds 32-bit floats addressed (column, row) for the collision test.

#include <array>

#include "geometry/vecteur3d.h"

namespace kestrel {

struct Matrice3x3 {
    std::array<double, 9> m{};  // row 0 first
    double& operator()(int row, int col) { return m[static_cast<std::size_t>(row * 3 + col)]; }
    double operator()(int row, int col) const { return m[static_cast<std::size_t>(row * 3 + col)]; }
};

struct Matrice4x4 {
    std::array<double, 16> m{};  // column-major: m[0..3] is the first column
    static Matrice4x4 identity();
    friend bool operator==(const Matrice4x4&, const Matrice4x4&) = default;
};

struct Matrice3x3_Simple {
    float v[3][3] = {};  // v[i][j]: column i, row j
    float& operator()(int i, int j) { return v[i][j]; }
    float operator()(int i, int j) const { return v[i][j]; }
};

Matrice3x3 matrix_from_rows(const Vecteur3D& r0, const Vecteur3D& r1, const Vecteur3D& r2);
// Rows (m1, m2, m3), (m5, m6, m7), (m9, m10, m11).
Matrice3x3 rotation_part(const Matrice4x4& a);
double determinant(const Matrice3x3& a);
// Adjugate over the determinant; a singular matrix is not tested for (its inverse is not finite).
Matrice3x3 inverse(const Matrice3x3& a);
// Row vector times matrix.
Vecteur3D mul(const Vecteur3D& v, const Matrice3x3& a);
inline Vecteur3D mul_sub(const Vecteur3D& v, const Matrice3x3& a, const Vecteur3D& q) { return mul(v, a) - q; }
inline Vecteur3D mul_add(const Vecteur3D& v, const Matrice3x3& a, const Vecteur3D& q) { return mul(v, a) + q; }
// Coordinates of q in the frame of origin o and axes a: (q − o)·a.
inline Vecteur3D frame_coordinates(const Vecteur3D& q, const Vecteur3D& o, const Matrice3x3& a) {
    return mul(q - o, a);
}
Vecteur3D apply(const Matrice4x4& a, const Vecteur3D& p);
// a·b, as OpenGL composes transforms (b is applied first).
Matrice4x4 multiply(const Matrice4x4& a, const Matrice4x4& b);

// Cosine and sine of an angle in degrees, exactly 0 or ±1 at multiples of 90° (so that revolved
// rings meet the axis and quarter turns stay exact).
double cos_deg(double angle_deg);
double sin_deg(double angle_deg);

// Transforms as glTranslate, glScale and glRotate build them. The rotation's axis need not be
// unit; a null or non-finite axis or angle turns nothing.
Matrice4x4 translation_matrix(const Vecteur3D& t);
Matrice4x4 scale_matrix(double sx, double sy, double sz);
Matrice4x4 rotation_matrix(double angle_deg, const Vecteur3D& axis);

}  // namespace kestrel
