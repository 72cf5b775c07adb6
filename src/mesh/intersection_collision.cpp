// The two geometric tests of the collision walk: box against box and facet against facet, both
// separating-axis tests. Touching counts as overlapping, within kToleranceContact of the largest
// coordinate involved (see controle_collision.h).

#include <algorithm>
#include <cmath>

#include "mesh/controle_collision.h"

namespace kestrel {
namespace {

inline double dot3(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline Vecteur3D cross3(const Vecteur3D& a, const Vecteur3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double norme1(const Vecteur3D& a) { return std::fabs(a.X) + std::fabs(a.Y) + std::fabs(a.Z); }
inline double plus_grand(const Vecteur3D& a) { return std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(a.Z)}); }

// Axes whose cosine exceeds this are taken as parallel: the nine edge products are then skipped
// (their cross products are too short to be trusted) and the boxes overlap when no face axis
// separates them.
constexpr double kCosinusParallele = 0.9999999;

}  // namespace

bool boites_placees_se_chevauchent(const Vecteur3D& ca, const Vecteur3D* a, const double* ea, const Vecteur3D& cb,
                                   const Vecteur3D* b, const double* eb) {
    // Rounding allowance: the magnitudes of both centres and the largest half extent.
    const double grandeur = std::max(plus_grand(ca), plus_grand(cb)) + std::max({ea[0], ea[1], ea[2], eb[0], eb[1], eb[2]});
    const double tol = kToleranceBoites * grandeur;
    if (!std::isfinite(tol)) return false;

    // R[i][j] = ai·bj and the centre offset in A's frame.
    double R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = dot3(a[i], b[j]);
            AbsR[i][j] = std::fabs(R[i][j]);
        }
    const Vecteur3D d = cb - ca;
    const double t[3] = {dot3(d, a[0]), dot3(d, a[1]), dot3(d, a[2])};

    // A's face axes, then B's.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ea[i] + eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2] + tol) return false;
    for (int j = 0; j < 3; ++j) {
        const double tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tb) > eb[j] + ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j] + tol) return false;
    }

    // Nearly parallel axes: the face axes settle it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (AbsR[i][j] > kCosinusParallele) return true;

    // The nine products ai × bj.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const double ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            const double rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb + tol) return false;
        }
    }
    return true;
}

namespace {

// Normalised copies of three axes; false when one has zero length or is not finite.
bool normaliser_axes(const Vecteur3D (&axes)[3], Vecteur3D (&unitaires)[3]) {
    for (int i = 0; i < 3; ++i) {
        const double n = std::sqrt(dot3(axes[i], axes[i]));
        if (!(n > 0.0) || !std::isfinite(n)) return false;
        unitaires[i] = (1.0 / n) * axes[i];
    }
    return true;
}

}  // namespace

bool Intersection_Boites(const Boite_Decomposition& a, const Boite_Decomposition& b) {
    Vecteur3D ua[3], ub[3];
    if (!normaliser_axes(a.Axes, ua) || !normaliser_axes(b.Axes, ub)) return false;
    return boites_placees_se_chevauchent(a.Centre, ua, a.DemiTailles, b.Centre, ub, b.DemiTailles);
}

bool Intersection_Boites(const Boite_Monde& a, const Boite_Monde& b) {
    if (a.Nulle || b.Nulle) return false;
    return boites_placees_se_chevauchent(a.Centre, a.Axes, a.DemiTailles, b.Centre, b.Axes, b.DemiTailles);
}

bool Intersection_Facettes(const Facette& P, const Facette& Q) {
    const Vecteur3D p[3] = {P.P1, P.P2, P.P3};
    const Vecteur3D q[3] = {Q.P1, Q.P2, Q.P3};

    // The rounding allowance per unit of |axis|₁: a projection p·a carries an error of about
    // |a|₁ times the rounding of the coordinates.
    double grandeur = 0.0;
    for (int k = 0; k < 3; ++k) grandeur = std::max({grandeur, plus_grand(p[k]), plus_grand(q[k])});
    const double tol = kToleranceContact * grandeur;
    if (!std::isfinite(tol)) return false;

    // Separated on axis a when one interval lies wholly beyond the other; a zero axis gives two
    // empty-width intervals at 0 and never separates.
    const auto separe = [&](const Vecteur3D& a) {
        const double p0 = dot3(p[0], a), p1 = dot3(p[1], a), p2 = dot3(p[2], a);
        const double q0 = dot3(q[0], a), q1 = dot3(q[1], a), q2 = dot3(q[2], a);
        const double marge = tol * norme1(a);
        return std::min({q0, q1, q2}) > std::max({p0, p1, p2}) + marge ||
               std::min({p0, p1, p2}) > std::max({q0, q1, q2}) + marge;
    };

    // The two plane normals.
    const Vecteur3D E[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
    const Vecteur3D F[3] = {q[1] - q[0], q[2] - q[1], q[0] - q[2]};
    const Vecteur3D N0 = cross3(E[0], E[1]);
    if (separe(N0)) return false;
    const Vecteur3D N1 = cross3(F[0], F[1]);
    if (separe(N1)) return false;

    // The nine edge products: with the two normals, complete for facets in crossing planes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separe(cross3(E[j], F[i]))) return false;

    // Parallel and coplanar facets: the edge normals within each plane. The products with the
    // other facet's normal stand in when a facet has no area (its normal is zero), and the edges
    // themselves separate two collinear segments.
    for (int j = 0; j < 3; ++j) {
        if (separe(cross3(N0, E[j])) || separe(cross3(N1, F[j]))) return false;
        if (separe(cross3(N1, E[j])) || separe(cross3(N0, F[j]))) return false;
    }
    for (int j = 0; j < 3; ++j)
        if (separe(E[j]) || separe(F[j])) return false;
    return true;
}

}  // namespace kestrel
