// The two geometric tests of the collision walk: box against box and facet against facet, both
// separating-axis tests. Touching counts as overlapping, within kContactTolerance of the largest
// coordinate involved (see controle_collision.h).

#include <algorithm>
#include <cmath>

#include "collision/collision_sat.h"
#include "collision/controle_collision.h"

namespace kestrel {
namespace {

inline double dot3(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline Vecteur3D cross3(const Vecteur3D& a, const Vecteur3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double norme1(const Vecteur3D& a) { return std::fabs(a.X) + std::fabs(a.Y) + std::fabs(a.Z); }
inline double largest(const Vecteur3D& a) { return std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(a.Z)}); }

}  // namespace

bool placed_boxes_overlap(const Vecteur3D& ca, const Vecteur3D* a, const double* ea, const Vecteur3D& cb,
                          const Vecteur3D* b, const double* eb) {
    const double tol = kBoxTolerance * collision::boxes_magnitude(ca, ea, cb, eb);
    if (!std::isfinite(tol)) return false;
    collision::RelativeAxes x;
    collision::relate_axes(a, b, x);
    return collision::boxes_overlap(x, ca, ea, cb, eb, tol);
}

namespace {

// Normalised copies of three axes; false when one has zero length or is not finite.
bool normalise_axes(const Vecteur3D (&axes)[3], Vecteur3D (&unitaires)[3]) {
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
    if (!normalise_axes(a.Axes, ua) || !normalise_axes(b.Axes, ub)) return false;
    return placed_boxes_overlap(a.Centre, ua, a.DemiTailles, b.Centre, ub, b.DemiTailles);
}

bool Intersection_Boites(const WorldBox& a, const WorldBox& b) {
    if (a.degenerate || b.degenerate) return false;
    return placed_boxes_overlap(a.Centre, a.Axes, a.DemiTailles, b.Centre, b.Axes, b.DemiTailles);
}

bool Intersection_Facettes(const Facette& P, const Facette& Q) {
    const Vecteur3D p[3] = {P.P1, P.P2, P.P3};
    const Vecteur3D q[3] = {Q.P1, Q.P2, Q.P3};

    // The rounding allowance per unit of |axis|₁: a projection p·a carries an error of about
    // |a|₁ times the rounding of the coordinates.
    double grandeur = 0.0;
    for (int k = 0; k < 3; ++k) grandeur = std::max({grandeur, largest(p[k]), largest(q[k])});
    const double tol = kContactTolerance * grandeur;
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
