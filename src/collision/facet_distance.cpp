/*
 * Measures how near two facets come, for the clearance check. Segment pairs are solved by a
 * clamped minimisation, and a point is projected onto a triangle's plane, falling back to the
 * triangle's edges. facet_distance combines the two: it returns infinity for non-finite input and
 * zero when Intersection_Facettes reports contact; otherwise it takes the least of the nine edge
 * pairs and six vertex-to-facet pairs.
 */
#include "collision/facet_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "collision/controle_collision.h"

namespace kestrel {
namespace {

double norm(const Vecteur3D& u) { return std::sqrt(dot(u, u)); }
bool finite(const Vecteur3D& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// The point of segment [a, b] closest to p.
Vecteur3D closest_on_segment(const Vecteur3D& p, const Vecteur3D& a, const Vecteur3D& b) {
    const Vecteur3D ab = b - a;
    const double l2 = dot(ab, ab);
    // A zero-length segment and a NaN length both fail this test, so either gives endpoint a
    // rather than a division by zero.
    if (!(l2 > 0.0)) return a;
    const double t = std::clamp(dot(p - a, ab) / l2, 0.0, 1.0);
    return a + t * ab;
}

}  // namespace

double segment_distance(const Vecteur3D& p0, const Vecteur3D& p1, const Vecteur3D& q0, const Vecteur3D& q1,
                        Vecteur3D& a, Vecteur3D& b) {
    const Vecteur3D d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double l1 = dot(d1, d1), l2 = dot(d2, d2);
    double s = 0.0, t = 0.0;
    // Both segments are points, so s = t = 0 and the result is |p0 − q0|.
    if (!(l1 > 0.0) && !(l2 > 0.0)) {
        // Two points.
    } else if (!(l1 > 0.0)) {
        // Only the first segment is a point: since r = p0 − q0, this projects p0 onto the second
        // segment.
        t = std::clamp(dot(d2, r) / l2, 0.0, 1.0);
    } else if (!(l2 > 0.0)) {
        s = std::clamp(-dot(d1, r) / l1, 0.0, 1.0);
    } else {
        // Minimise |p0 + s·d1 − q0 − t·d2| over the unit square: the unconstrained s for the best t,
        // clamped, then t for that s, clamped, and s again for a clamped t.
        const double c = dot(d1, r), f = dot(d2, r), e = dot(d1, d2);
        const double denom = l1 * l2 - e * e;
        // A denominator near zero means parallel segments; s = 0 then fixes an endpoint of the
        // first, and t follows from it.
        s = denom > 1e-300 ? std::clamp((e * f - c * l2) / denom, 0.0, 1.0) : 0.0;
        t = (e * s + f) / l2;
        // When t falls outside [0, 1], it is clamped to that end of the second segment and s is
        // solved again. For t = 1, q1 − p0 = d2 − r, so s = (e − c) / l1.
        if (t < 0.0) {
            t = 0.0;
            s = std::clamp(-c / l1, 0.0, 1.0);
        } else if (t > 1.0) {
            t = 1.0;
            s = std::clamp((e - c) / l1, 0.0, 1.0);
        }
    }
    a = p0 + s * d1;
    b = q0 + t * d2;
    return norm(a - b);
}

Vecteur3D closest_point_on_triangle(const Vecteur3D& p, const Vecteur3D& t0, const Vecteur3D& t1, const Vecteur3D& t2) {
    const Vecteur3D e0 = t1 - t0, e1 = t2 - t0;
    const Vecteur3D n{e0.Y * e1.Z - e0.Z * e1.Y, e0.Z * e1.X - e0.X * e1.Z, e0.X * e1.Y - e0.Y * e1.X};
    const double n2 = dot(n, n);
    // A degenerate triangle has n2 = 0 and goes straight to the edges.
    if (n2 > 0.0) {
        // The projection on the plane, when it falls inside the triangle (barycentric signs).
        const Vecteur3D q = p - (dot(p - t0, n) / n2) * n;
        const auto side = [&](const Vecteur3D& a, const Vecteur3D& b) {
            const Vecteur3D u = b - a, v = q - a;
            return dot({u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z, u.X * v.Y - u.Y * v.X}, n);
        };
        // The projection is inside, or on an edge, when each edge sees it on the side that n
        // points to.
        if (side(t0, t1) >= 0.0 && side(t1, t2) >= 0.0 && side(t2, t0) >= 0.0) return q;
    }
    // Otherwise the closest point lies on an edge.
    Vecteur3D best = closest_on_segment(p, t0, t1);
    double d = norm(p - best);
    // The first edge's result is the starting best, and the other two edges can only replace it
    // with a strictly nearer point.
    for (const auto& [a, b] : {std::pair{t1, t2}, std::pair{t2, t0}}) {
        const Vecteur3D c = closest_on_segment(p, a, b);
        const double dc = norm(p - c);
        if (dc < d) {
            d = dc;
            best = c;
        }
    }
    return best;
}

double facet_distance(const Facette& s, const Facette& t, Vecteur3D& a, Vecteur3D& b) {
    if (!finite(s.P1) || !finite(s.P2) || !finite(s.P3) || !finite(t.P1) || !finite(t.P2) || !finite(t.P3))
        return std::numeric_limits<double>::infinity();
    // Meeting facets still fill a and b, with the vertex of s nearest t, so callers always receive
    // two points.
    if (Intersection_Facettes(s, t)) {
        double least = std::numeric_limits<double>::infinity();
        for (const Vecteur3D& v : {s.P1, s.P2, s.P3}) {
            const Vecteur3D c = closest_point_on_triangle(v, t.P1, t.P2, t.P3);
            if (norm(v - c) < least) {
                least = norm(v - c);
                a = v;
                b = c;
            }
        }
        return 0.0;
    }
    const Vecteur3D sv[3] = {s.P1, s.P2, s.P3}, tv[3] = {t.P1, t.P2, t.P3};
    double best = std::numeric_limits<double>::infinity();
    Vecteur3D x, y;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double d = segment_distance(sv[i], sv[(i + 1) % 3], tv[j], tv[(j + 1) % 3], x, y);
            if (d < best) {
                best = d;
                a = x;
                b = y;
            }
        }
    // The vertex-to-facet pairs are tested both ways, and a always stays on s and b on t.
    for (int i = 0; i < 3; ++i) {
        const Vecteur3D c = closest_point_on_triangle(sv[i], t.P1, t.P2, t.P3);
        const double d = norm(sv[i] - c);
        if (d < best) {
            best = d;
            a = sv[i];
            b = c;
        }
        const Vecteur3D e = closest_point_on_triangle(tv[i], s.P1, s.P2, s.P3);
        const double de = norm(tv[i] - e);
        if (de < best) {
            best = de;
            a = e;
            b = tv[i];
        }
    }
    return best;
}

}  // namespace kestrel
