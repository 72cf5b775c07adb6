#pragma once
// Points and directions in millimetres, and the plain functions on them.

namespace kestrel {

struct Matrice3x3_Simple;

struct Vecteur3D {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    friend bool operator==(const Vecteur3D&, const Vecteur3D&) = default;
};

inline Vecteur3D operator+(const Vecteur3D& a, const Vecteur3D& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline Vecteur3D operator-(const Vecteur3D& a, const Vecteur3D& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline Vecteur3D operator*(double t, const Vecteur3D& v) { return {t * v.X, t * v.Y, t * v.Z}; }

double length(const Vecteur3D& v);
double distance(const Vecteur3D& p, const Vecteur3D& q);
// p + t·d and p − t·d.
inline Vecteur3D point_along(const Vecteur3D& p, double t, const Vecteur3D& d) { return p + t * d; }
inline Vecteur3D point_back(const Vecteur3D& p, double t, const Vecteur3D& d) { return p - t * d; }
Vecteur3D cross(const Vecteur3D& a, const Vecteur3D& b);
double dot(const Vecteur3D& a, const Vecteur3D& b);
// A zero vector normalises to the zero vector.
Vecteur3D normalise(const Vecteur3D& v);
Vecteur3D midpoint(const Vecteur3D& p, const Vecteur3D& q);
// normalise((p − q) × (r − q)).
Vecteur3D triangle_normal(const Vecteur3D& p, const Vecteur3D& q, const Vecteur3D& r);
// (p − q)·(r − q) in X and Y only.
double plane_dot(const Vecteur3D& p, const Vecteur3D& q, const Vecteur3D& r);
// q + Rz(c·s)·Ry(b·s)·Rx(a·s)·p with angles_deg = (a, b, c) in degrees; x is turned first.
Vecteur3D rotate_point(const Vecteur3D& p, const Vecteur3D& angles_deg, double s, const Vecteur3D& q);
// x′ = M(0,0)·x + M(1,0)·y + M(2,0)·z + t.X, and likewise for rows 1 and 2.
Vecteur3D transform_point(const Matrice3x3_Simple& m, const Vecteur3D& t, const Vecteur3D& p);

// Arc-cosine and arc-sine in radians, built on the arc-tangent with exact answers at ±1.
// An argument outside −1..1 throws std::domain_error.
double arc_cos(double x);
double arc_sin(double x);

}  // namespace kestrel
