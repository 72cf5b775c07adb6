/*
 * Finds where a drawing's entities cross. drawing_crossings turns each line, arc, polyline,
 * ellipse and spline into a Shape, which is a list of straight segments or a single arc plus a
 * bounding box. It then tests every pair of shapes whose boxes overlap, piece against piece,
 * through crossings_of, which sends the pair to the segment–segment, segment–arc or arc–arc
 * solver. A point on a circle counts only when within_sweep places it inside the arc's angular
 * range. The search stops once kMaxCrossings points are collected.
 */
#include "drafting/intersections.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace kestrel::drafting {

namespace {

// Tolerance on the segment parameter, so that a crossing at an end point is not lost to rounding.
constexpr double kParamEps = 1e-9;
// Angular tolerance (degrees) on an arc's range, for the same reason.
constexpr double kAngleEps = 1e-6;

double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

// Whether the direction from the arc's centre to p lies within its counter-clockwise range.
bool within_sweep(const Arc& arc, Vec2 p) {
    // A sweep of a full turn or more accepts every direction, so the arc is treated as its whole
    // circle.
    const double sweep = arc_sweep(arc);
    if (sweep >= 360.0) return true;
    // The direction is measured from start_angle and brought into [0, 360). For example, start
    // 350, sweep 30 and p at 10 degrees gives fmod(-340) = -340, then 20, which is inside. The
    // upper tolerance test also accepts points just before the start.
    double a = std::fmod(angle_of(xy(arc.centre), p) - arc.start_angle, 360.0);
    if (a < 0) a += 360.0;
    return a <= sweep + kAngleEps || a >= 360.0 - kAngleEps;
}

// One piece of an entity's geometry: a straight segment or an arc.
struct Segment {
    Vec2 a, b;
};
using Piece = std::variant<Segment, Arc>;

struct Shape {
    std::vector<Piece> pieces;
    // The box starts inverted so the first grow sets both corners to that point. A shape that
    // never grows keeps this box, and it overlaps nothing.
    Box box{{1e300, 1e300}, {-1e300, -1e300}};
};

void grow(Box& b, Vec2 p) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
}

void add_path(Shape& s, const std::vector<Vec2>& pts) {
    // A path of n points gives n − 1 segments. A single point gives no pieces but still a box.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) s.pieces.push_back(Segment{pts[i], pts[i + 1]});
    for (const Vec2& p : pts) grow(s.box, p);
}

std::vector<Vec2> xys(const std::vector<Point>& pts) {
    std::vector<Vec2> r;
    r.reserve(pts.size());
    for (const Point& p : pts) r.push_back(xy(p));
    return r;
}

std::vector<Shape> shapes_of(const Dessin& d) {
    std::vector<Shape> out;
    for (const Line& l : d.lines) add_path(out.emplace_back(), {xy(l.start), xy(l.end)});
    for (const Arc& a : d.arcs) {
        Shape& s = out.emplace_back();
        s.pieces.push_back(a);
        const Vec2 c = xy(a.centre);
        // The arc's box is its whole circle's box whatever its sweep. A looser box costs only
        // extra piece tests.
        grow(s.box, {c.x - a.radius, c.y - a.radius});
        grow(s.box, {c.x + a.radius, c.y + a.radius});
    }
    for (const PolyLine& p : d.polylines) add_path(out.emplace_back(), xys(p.vertices));
    for (const Ellipse& e : d.ellipses) add_path(out.emplace_back(), ellipse_points(e));
    for (const Spline& s : d.splines) add_path(out.emplace_back(), xys(Tessellation_Spline(s)));
    return out;
}

bool overlap(const Box& a, const Box& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

void crossings_of(const Piece& p, const Piece& q, std::vector<Vec2>& out) {
    // At most one of each pair holds a Segment; the other alternative is then an Arc, which
    // std::get reads.
    const auto* ps = std::get_if<Segment>(&p);
    const auto* qs = std::get_if<Segment>(&q);
    if (ps && qs) {
        if (auto c = segment_crossing(ps->a, ps->b, qs->a, qs->b)) out.push_back(*c);
    } else if (ps) {
        for (Vec2 c : segment_arc_crossings(ps->a, ps->b, std::get<Arc>(q))) out.push_back(c);
    } else if (qs) {
        for (Vec2 c : segment_arc_crossings(qs->a, qs->b, std::get<Arc>(p))) out.push_back(c);
    } else {
        for (Vec2 c : arc_arc_crossings(std::get<Arc>(p), std::get<Arc>(q))) out.push_back(c);
    }
}

}  // namespace

std::optional<Vec2> line_line_crossing(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    const Vec2 r = sub(a2, a1), u = sub(b2, b1);
    const double den = cross(r, u);
    // Parallelism is judged against the product of both lengths, and never less than 1. A
    // zero-length line makes den 0 and gives none.
    if (std::abs(den) <= 1e-12 * std::max(1.0, std::hypot(r.x, r.y) * std::hypot(u.x, u.y))) return std::nullopt;
    // Unlike segment_crossing, t is not limited to [0, 1], so the point may lie beyond either
    // segment.
    const double t = cross(sub(b1, a1), u) / den;
    return Vec2{a1.x + t * r.x, a1.y + t * r.y};
}

std::optional<Vec2> segment_crossing(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    const Vec2 r = sub(a2, a1), u = sub(b2, b1);
    const double den = cross(r, u);
    if (std::abs(den) <= 1e-12 * std::max(1.0, std::hypot(r.x, r.y) * std::hypot(u.x, u.y))) return std::nullopt;
    const double t = cross(sub(b1, a1), u) / den;
    // t runs along a1-a2 and s along b1-b2. The point is kept only when both lie in [0, 1],
    // widened by kParamEps so that shared end points survive rounding.
    const double s = cross(sub(b1, a1), r) / den;
    if (t < -kParamEps || t > 1 + kParamEps || s < -kParamEps || s > 1 + kParamEps) return std::nullopt;
    return Vec2{a1.x + t * r.x, a1.y + t * r.y};
}

std::vector<Vec2> segment_arc_crossings(Vec2 a, Vec2 b, const Arc& arc) {
    // |a + t(b - a) - c|² = r², a quadratic in t.
    std::vector<Vec2> out;
    const Vec2 d = sub(b, a), f = sub(a, xy(arc.centre));
    const double A = d.x * d.x + d.y * d.y;
    // A is the segment's squared length. A zero-length segment or a non-positive radius gives no
    // crossing, and this also keeps the division by 2A below from dividing by zero.
    if (A == 0 || arc.radius <= 0) return out;
    const double B = 2 * (f.x * d.x + f.y * d.y);
    const double C = f.x * f.x + f.y * f.y - static_cast<double>(arc.radius) * arc.radius;
    double disc = B * B - 4 * A * C;
    // A tangent line misses the circle by rounding only: take it as touching.
    if (disc < 0 && disc > -1e-9 * B * B) disc = 0;
    if (disc < 0) return out;
    const double root = std::sqrt(disc);
    const double ts[2] = {(-B - root) / (2 * A), (-B + root) / (2 * A)};
    // When root is 0 the two roots coincide, so a tangent point is added only once.
    for (int i = 0; i < (root == 0 ? 1 : 2); ++i) {
        const double t = ts[i];
        if (t < -kParamEps || t > 1 + kParamEps) continue;
        const Vec2 p{a.x + t * d.x, a.y + t * d.y};
        if (within_sweep(arc, p)) out.push_back(p);
    }
    return out;
}

std::vector<Vec2> arc_arc_crossings(const Arc& p, const Arc& q) {
    std::vector<Vec2> out;
    const Vec2 c1 = xy(p.centre), c2 = xy(q.centre);
    const double r1 = p.radius, r2 = q.radius, dist = distance(c1, c2);
    // Concentric arcs, including two on the same circle, give nothing, since there is no centre
    // line to measure along.
    if (dist == 0 || r1 <= 0 || r2 <= 0) return out;
    // Circles too far apart, or one inside the other, do not meet. The 1e-9 slack lets
    // near-touching circles through, and the max(0, …) below then makes h 0.
    if (dist > r1 + r2 + 1e-9 || dist < std::abs(r1 - r2) - 1e-9) return out;
    // Along the centre line to the chord through both crossings, then across it.
    const double along = (dist * dist + r1 * r1 - r2 * r2) / (2 * dist);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - along * along));
    const Vec2 e{(c2.x - c1.x) / dist, (c2.y - c1.y) / dist};
    const Vec2 m{c1.x + along * e.x, c1.y + along * e.y};
    const Vec2 candidates[2] = {{m.x - h * e.y, m.y + h * e.x}, {m.x + h * e.y, m.y - h * e.x}};
    // With h exactly 0 the circles touch at m, and it is added once. Each candidate must lie
    // within both arcs' ranges.
    for (int i = 0; i < (h == 0 ? 1 : 2); ++i)
        if (within_sweep(p, candidates[i]) && within_sweep(q, candidates[i])) out.push_back(candidates[i]);
    return out;
}

std::vector<Vec2> drawing_crossings(const Dessin& d) {
    const std::vector<Shape> shapes = shapes_of(d);
    std::vector<Vec2> out;
    // The j > i loop tests each shape pair once. Pieces of the same shape are never tested against
    // each other.
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = i + 1; j < shapes.size(); ++j) {
            // The cheap box test skips pairs that cannot meet before their pieces are compared.
            if (!overlap(shapes[i].box, shapes[j].box)) continue;
            for (const Piece& p : shapes[i].pieces)
                for (const Piece& q : shapes[j].pieces) {
                    crossings_of(p, q, out);
                    if (out.size() >= kMaxCrossings) {
                        // A segment–arc or arc–arc test can push two points at once, so the excess
                        // past the limit is trimmed.
                        out.resize(kMaxCrossings);
                        return out;
                    }
                }
        }
    return out;
}

}  // namespace kestrel::drafting
