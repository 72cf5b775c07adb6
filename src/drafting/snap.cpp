/*
 * Gathers the points a cursor can snap to and snaps one cursor position. `snap_points` walks a
 * drawing kind by kind into one flat list, and the editor hands that list to `snap` through
 * `SnapQuery::points`. `snap` rounds the cursor to the grid first, then lets the nearest snap
 * point within reach override that rounding. `snap_to_grid` and `nearest_point` are its two steps,
 * and the helpers here only reduce entities to `Vec2` lists.
 */
#include "drafting/snap.h"

#include <cmath>
#include <limits>

#include "drafting/intersections.h"

namespace kestrel::drafting {

namespace {

std::vector<Vec2> xys(const std::vector<Point>& pts) {
    std::vector<Vec2> r;
    r.reserve(pts.size());
    for (const Point& p : pts) r.push_back(xy(p));
    return r;
}

// Adds first point, middle by length, last point; an empty path adds nothing, and a one-point path
// adds that point three times.
void ends_and_middle(const std::vector<Vec2>& path, std::vector<Vec2>& out) {
    if (path.empty()) return;
    out.push_back(path.front());
    out.push_back(middle_of(path));
    out.push_back(path.back());
}

// One axis of the grid snap; none when the step rounds to 0.
std::optional<double> snap_axis(double at, double origin, double step) {
    // Beyond this the whole-number arithmetic would overflow; no drawing reaches it.
    constexpr double kFar = 1e12;
    // The negated comparisons also turn away NaN, since any comparison with NaN is false.
    if (!(std::abs(step) < kFar) || !(std::abs(at - origin) < kFar)) return std::nullopt;
    const long long whole_step = std::llround(step);
    if (whole_step == 0) return std::nullopt;
    const long long offset = std::llround(at - origin);
    // Example: at 7.4, origin 0, step 2.6 gives whole_step 3, offset 7, q 2, so below is 6 and
    // above 9; 6 is 1.4 away against 1.6, so 6 is kept.
    const long long q = offset / whole_step;  // C++ division truncates towards zero
    const double below = origin + static_cast<double>(q * whole_step);
    const double above = below + static_cast<double>(whole_step);
    return std::abs(at - below) <= std::abs(at - above) ? below : above;
}

}  // namespace

// Halves the total length, then walks the segments spending it until the segment holding the
// half-way mark, where it interpolates. Example: (0,0), (4,0), (4,2) has total 6, left 3, which
// falls in the first segment at t = 0.75, giving (3,0).
Vec2 middle_of(const std::vector<Vec2>& path) {
    if (path.empty()) return {};
    double total = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) total += distance(path[i], path[i + 1]);
    double left = total / 2;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const double len = distance(path[i], path[i + 1]);
        // Zero-length segments are stepped over, so t never divides by zero.
        if (len > 0 && left <= len) {
            const double t = left / len;
            return {path[i].x + t * (path[i + 1].x - path[i].x), path[i].y + t * (path[i + 1].y - path[i].y)};
        }
        left -= len;
    }
    // Reached only when every segment has zero length (all points coincide or a single point),
    // where the front is the middle.
    return path.front();
}

// Kinds are appended in a fixed order, and the two options can add the same line or arc end twice.
std::vector<Vec2> snap_points(const Dessin& d, const SnapOptions& o) {
    std::vector<Vec2> out;
    if (o.ends_and_middles) {
        for (const Line& l : d.lines) ends_and_middle({xy(l.start), xy(l.end)}, out);
        for (const Arc& a : d.arcs) {
            // The middle of an arc is on the arc, at half its sweep.
            out.push_back(arc_start(a));
            // The angle half way along the sweep that `arc_sweep` gives, measured from the start
            // angle, lands on the arc itself rather than on its chord.
            out.push_back(point_at(xy(a.centre), a.radius, a.start_angle + arc_sweep(a) / 2));
            out.push_back(arc_end(a));
        }
        for (const Ellipse& e : d.ellipses) ends_and_middle(ellipse_points(e), out);
        for (const Spline& s : d.splines) ends_and_middle(xys(Tessellation_Spline(s)), out);
        for (const PolyLine& p : d.polylines) ends_and_middle(xys(p.vertices), out);
        for (const Insert& i : d.inserts) out.push_back(xy(i.insertion));
    }
    if (o.edit_points) {
        for (const Point& p : d.points) out.push_back(xy(p));
        for (const Line& l : d.lines) {
            out.push_back(xy(l.start));
            out.push_back(xy(l.end));
        }
        for (const Arc& a : d.arcs) {
            out.push_back(xy(a.centre));
            out.push_back(arc_start(a));
            out.push_back(arc_end(a));
        }
        for (const Ellipse& e : d.ellipses) {
            for (const Point* p : {&e.focus1, &e.focus2, &e.co_vertex}) out.push_back(xy(*p));
            const auto pts = ellipse_points(e);
            if (!pts.empty()) {
                out.push_back(pts.front());
                out.push_back(pts.back());
            }
        }
        for (const Spline& s : d.splines)
            for (const Point& p : s.points) out.push_back(xy(p));
        for (const PolyLine& p : d.polylines)
            for (const Point& v : p.vertices) out.push_back(xy(v));
        for (const Text& t : d.texts) out.push_back(xy(t.insertion));
        for (const Insert& i : d.inserts) out.push_back(xy(i.insertion));
    }
    if (o.crossings) {
        // Crossings come last, after any end, middle or definition points.
        const auto c = drawing_crossings(d);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

std::optional<Vec2> snap_to_grid(Vec2 at, Vec2 origin, Vec2 step) {
    const auto x = snap_axis(at.x, origin.x, step.x);
    const auto y = snap_axis(at.y, origin.y, step.y);
    if (!x || !y) return std::nullopt;
    return Vec2{*x, *y};
}

std::optional<Vec2> nearest_point(const std::vector<Vec2>& points, Vec2 at, double reach) {
    std::optional<Vec2> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const Vec2& p : points) {
        const double d = distance(p, at);
        // The `<=` against best_d lets a later equally near point replace an earlier one; a point
        // exactly at `reach` still counts.
        if (d <= reach && d <= best_d) {
            best = p;
            best_d = d;
        }
    }
    return best;
}

// The grid result stays the answer only when no snap point lies within reach; when the grid step
// rounds to 0 the cursor passes through unchanged with on_point false.
SnapResult snap(Vec2 at, const SnapQuery& q) {
    SnapResult r{at, false};
    if (q.grid)
        if (const auto g = snap_to_grid(at, q.grid_origin, q.grid_step)) r.point = *g;
    // The snap points are measured from the cursor itself: an end point near the cursor wins
    // over the grid node the cursor was rounded to.
    std::optional<Vec2> best = q.points ? nearest_point(*q.points, at, q.reach) : std::nullopt;
    // The drawn entity's own points win a tie against the drawing's points, since the distances
    // are compared with `<=`.
    if (const auto e = nearest_point(q.extra, at, q.reach); e && (!best || distance(*e, at) <= distance(*best, at)))
        best = e;
    if (best) r = {*best, true};
    return r;
}

}  // namespace kestrel::drafting
