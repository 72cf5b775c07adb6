/*
 * Implements the drawing model's geometry: entity counts, angle and point helpers, the chord
 * points drawn for arcs, ellipses and splines, bounding boxes, mirrors, rotations, moves, and the
 * expansion of inserts into their blocks' entities. Coordinates are read from the stored floats,
 * computed in double and written back through to_float, so stored values stay finite. A Placement
 * (scale, turn, move) is the single transform behind rotate_drawing, move_drawing and insert
 * expansion. place_all copies every entity of one drawing through a Placement into another, and
 * turns an arc into an ellipse when the two scales differ. selection_extents expands inserts on a
 * copy of the drawings before it boxes the selected entities of drawing 0.
 */
#include "drafting/dessin.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

#include "geometry/angle_constants.h"

namespace kestrel::drafting {

namespace {

// The factor that turns degrees into the radians std::cos and std::sin take; angle_of divides by
// it to give degrees back.
const double kDegToRad = radians_per_degree();

// NaN becomes 0, and plus or minus infinity becomes plus or minus the float maximum, since
// std::clamp returns the bound it passes.
float to_float(double v) {
    // Stored coordinates stay finite: a value past the float range is clamped rather than made
    // infinite, so later sums and boxes never meet Inf - Inf.
    if (std::isnan(v)) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

void set_xy(Point& p, Vec2 v) {
    p.X = to_float(v.x);
    p.Y = to_float(v.y);
}

// Brings an angle into [0, 360): fmod keeps the sign of its argument, so -30 stays -30 and is then
// lifted to 330, while 720 gives 0.
double normalise_deg(double a) {
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    return a;
}

}  // namespace

// Counts each insert as one entity without looking into its block; expand_inserts uses this count
// to size a block before copying it.
std::size_t Dessin::entity_count() const {
    return points.size() + lines.size() + arcs.size() + ellipses.size() + splines.size() + polylines.size() +
           texts.size() + inserts.size() + faces.size();
}

const char* kind_name(EntityKind kind) {
    switch (kind) {
        case EntityKind::Point: return "Point";
        case EntityKind::Line: return "Line";
        case EntityKind::Arc: return "Arc";
        case EntityKind::Ellipse: return "Ellipse";
        case EntityKind::Spline: return "Spline";
        case EntityKind::PolyLine: return "PolyLine";
        case EntityKind::Text: return "Text";
        case EntityKind::Insert: return "Insert";
        case EntityKind::Face: return "Face";
    }
    // Reached only for a value outside the nine enumerators.
    return "";
}

// The coordinates go through to_float, so a value past the float range is clamped; Z stays 0.
Point make_point(double x, double y, const Attributs_Element& attributes) {
    Point p;
    set_xy(p, {x, y});
    p.attributes = attributes;
    return p;
}

Vec2 point_at(Vec2 centre, double d, double angle_deg) {
    return {centre.x + d * std::cos(angle_deg * kDegToRad), centre.y + d * std::sin(angle_deg * kDegToRad)};
}

double distance(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Equal points are answered before atan2 and give 0. Example: from (0,0) to (-1,0), atan2 gives
// pi, so 180, the top of the (-180, 180] range.
double angle_of(Vec2 a, Vec2 b) {
    if (a.x == b.x && a.y == b.y) return 0;
    return std::atan2(b.y - a.y, b.x - a.x) / kDegToRad;
}

// The part of segment a-b inside the rectangle (edges included), Liang-Barsky.
std::optional<std::pair<Vec2, Vec2>> clip_segment(Vec2 a, Vec2 b, const Box& r) {
    // t0 and t1 bound the part of the segment that stays inside, with t running from 0 at a to 1
    // at b. Each edge raises t0 where the segment enters (p < 0) or lowers t1 where it leaves (p >
    // 0). Example: a = (-5,0), b = (5,0), box (0,0)-(10,10): the left edge gives t = 0.5, the
    // right gives 1.5 (t1 stays 1), so the result is (0,0)-(5,0).
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.min.x, r.max.x - a.x, a.y - r.min.y, r.max.y - a.y};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge never crosses it: it is either wholly outside (q < 0) or
        // the edge sets no bound. A zero-length segment takes this path for all four edges.
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // Entering after leaving means the segment passes beside the box.
        if (t0 > t1) return std::nullopt;
    }
    return std::make_pair(Vec2{a.x + t0 * dx, a.y + t0 * dy}, Vec2{a.x + t1 * dx, a.y + t1 * dy});
}

// Example: start 350 and end 10 give -340, which normalises to a sweep of 20.
double arc_sweep(const Arc& arc) {
    const double s = normalise_deg(static_cast<double>(arc.end_angle) - arc.start_angle);
    // 0 to 360 and 90 to 450 are full turns, as is an arc whose ends meet.
    return s == 0 ? 360.0 : s;
}

Vec2 arc_start(const Arc& arc) { return point_at(xy(arc.centre), arc.radius, arc.start_angle); }
Vec2 arc_end(const Arc& arc) { return point_at(xy(arc.centre), arc.radius, arc.end_angle); }

std::vector<Vec2> arc_chords(const Arc& arc) {
    const double sweep = arc_sweep(arc);
    // One chord per 8 degrees, rounded up: a sweep of 90 gives 11.25, so 12 chords and 13 points,
    // and a full turn gives 45 chords. The small subtraction keeps a sweep that is a multiple of 8
    // only up to rounding (16.000000001) from taking an extra chord.
    const int n = std::max(1, static_cast<int>(std::ceil(sweep / 8.0 - 1e-9)));
    std::vector<Vec2> r;
    r.reserve(static_cast<std::size_t>(n) + 1);
    // sweep * i / n runs from 0 to the whole sweep, so the last point is exactly at the arc's end
    // angle.
    for (int i = 0; i <= n; ++i) r.push_back(point_at(xy(arc.centre), arc.radius, arc.start_angle + sweep * i / n));
    return r;
}

std::vector<Vec2> ellipse_points(const Ellipse& e) {
    const Vec2 f1 = xy(e.focus1), f2 = xy(e.focus2), cv = xy(e.co_vertex);
    const Vec2 c{(f1.x + f2.x) / 2, (f1.y + f2.y) / 2};
    // Reads the focus form back: the centre lies halfway between the foci, focal is the
    // centre-to-focus distance, b is the minor semi-axis and a = sqrt(b² + focal²). Example: foci
    // (-3,0) and (3,0) with co-vertex (0,4) give focal 3, b 4 and a 5.
    const double focal = distance(c, f2);
    const double b = distance(c, cv);
    const double a = std::hypot(b, focal);
    // The major axis runs along the foci; when they meet (a circle) it is the co-vertex's
    // direction turned back by a quarter.
    const double theta = focal > 0 ? angle_of(f1, f2) : angle_of(c, cv) - 90.0;
    // Keeping the count to 1..1024 means a zero or negative segments field still gives one chord.
    const int n = std::clamp<int>(e.segments, 1, 1024);
    // As in arc_sweep, equal angles (or 0 and 360) give the full turn.
    double sweep = normalise_deg(static_cast<double>(e.end_angle) - e.start_angle);
    if (sweep == 0) sweep = 360;
    const double ct = std::cos(theta * kDegToRad), st = std::sin(theta * kDegToRad);
    std::vector<Vec2> r;
    r.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = (e.start_angle + sweep * i / n) * kDegToRad;
        const double u = a * std::cos(t), v = b * std::sin(t);
        // (a cos t, b sin t) in the ellipse's own axes, turned by theta and moved to the centre.
        r.push_back({c.x + u * ct - v * st, c.y + u * st + v * ct});
    }
    return r;
}

// --- Spline ---------------------------------------------------------------------------------

std::vector<Point> Tessellation_Spline(const Spline& spline) {
    const auto& p = spline.points;
    if (p.empty()) return {};
    // h is the highest point index, so one or two points (h of 0 or 1) give back only the first
    // point.
    const std::size_t h = p.size() - 1;
    if (h <= 1) return {p.front()};
    // Example: four points give h = 3 and n = 24, so 25 points; 21 points give h = 20 and n = 50.
    const std::size_t n = h >= 20 ? 2 * h + 10 : 15 + h * h;
    // Every output point starts as a copy of the first point, so the interior points take its Z;
    // the next line then gives each of them the spline's attributes.
    std::vector<Point> out(n + 1, p.front());
    for (auto& q : out) q.attributes = spline.attributes;

    if (spline.fit_count != 0) {
        // Natural cubic through the points, parameter spacing s = 1/h: second derivatives M solve
        // the tridiagonal system (1, 4, 1) = 6 (P[i+1] - 2 P[i] + P[i-1]) / s², with M[0] = M[h] = 0.
        const double s = 1.0 / static_cast<double>(h);
        // mx and my hold the second derivatives. The end values stay 0, the natural spline's end
        // condition, and only indices 1..h-1 are solved.
        std::vector<double> mx(h + 1, 0.0), my(h + 1, 0.0);
        if (h >= 2) {
            const std::size_t m = h - 1;  // inner unknowns 1..h-1
            std::vector<double> diag(m, 4.0), rx(m), ry(m);
            for (std::size_t i = 1; i <= m; ++i) {
                rx[i - 1] = 6.0 * (static_cast<double>(p[i + 1].X) - 2.0 * p[i].X + p[i - 1].X) / (s * s);
                ry[i - 1] = 6.0 * (static_cast<double>(p[i + 1].Y) - 2.0 * p[i].Y + p[i - 1].Y) / (s * s);
            }
            // Thomas algorithm: forward elimination, back substitution.
            for (std::size_t i = 1; i < m; ++i) {
                // The off-diagonals are 1, so the multiplier is 1 / diag[i-1] and the diagonal
                // loses that same amount.
                const double w = 1.0 / diag[i - 1];
                diag[i] -= w;
                rx[i] -= w * rx[i - 1];
                ry[i] -= w * ry[i - 1];
            }
            // Back substitution starts at the last unknown, M[h-1], whose row is rx[m-1]; row i-1
            // of the reduced system then gives M[i].
            mx[m] = rx[m - 1] / diag[m - 1];
            my[m] = ry[m - 1] / diag[m - 1];
            // i is unsigned: the loop ends after i = 1, and for h = 2 (m = 1) it never runs,
            // because M[1] is already set.
            for (std::size_t i = m - 1; i >= 1; --i) {
                mx[i] = (rx[i - 1] - mx[i + 1]) / diag[i - 1];
                my[i] = (ry[i - 1] - my[i + 1]) / diag[i - 1];
            }
        }
        for (std::size_t i = 1; i < n; ++i) {
            const double u = static_cast<double>(i) / static_cast<double>(n);
            // j is the segment [j-1, j] that holds u, and t is the offset from that segment's
            // start, 0 <= t < s. Example: h = 2, n = 19, i = 10: u = 0.526, u·h = 1.05, so j = 2
            // and t = 0.026. The min guards against rounding at the top end.
            const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(u * static_cast<double>(h)) + 1, h);
            const double t = u - static_cast<double>(j - 1) / static_cast<double>(h);
            // The cubic of one segment, starting at p0 with second derivatives m0 and m1 at its
            // ends. Its coefficients make the value reach p1 at t = s and the second derivative
            // reach m1 there.
            const auto eval = [&](double p0, double p1, double m0, double m1) {
                const double d = (m1 - m0) / (6 * s);
                const double c = m0 / 2;
                const double b = (p1 - p0) / s - (2 * m0 + m1) * s / 6;
                return p0 + b * t + c * t * t + d * t * t * t;
            };
            set_xy(out[i], {eval(p[j - 1].X, p[j].X, mx[j - 1], mx[j]), eval(p[j - 1].Y, p[j].Y, my[j - 1], my[j])});
        }
    } else {
        // One Bézier curve of degree h over all the control points. The Bernstein weights are taken
        // through logarithms, so that many control points neither overflow the binomials nor
        // underflow the powers.
        std::vector<double> log_binomial(h + 1, 0.0);
        // The log of C(h, j) through lgamma, since Γ(k + 1) = k!.
        for (std::size_t j = 0; j <= h; ++j)
            log_binomial[j] = std::lgamma(static_cast<double>(h) + 1) - std::lgamma(static_cast<double>(j) + 1) -
                              std::lgamma(static_cast<double>(h - j) + 1);
        // i stays strictly between 0 and n, so t lies in (0, 1) and both logarithms are finite;
        // the two ends are set afterwards.
        for (std::size_t i = 1; i < n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const double lt = std::log(t), l1t = std::log1p(-t);
            double x = 0, y = 0;
            for (std::size_t j = 0; j <= h; ++j) {
                const double w =
                    std::exp(log_binomial[j] + static_cast<double>(j) * lt + static_cast<double>(h - j) * l1t);
                x += w * p[j].X;
                y += w * p[j].Y;
            }
            set_xy(out[i], {x, y});
        }
    }
    // The ends are copied whole from the first and last points, Z and attributes included, so
    // rounding in either branch never moves them.
    out.front() = p.front();
    out.back() = p.back();
    return out;
}

// --- Boxes ----------------------------------------------------------------------------------

namespace {

// Grows a box point by point. It stays empty until the first finite point, so a drawing with no
// finite coordinate gives no box.
struct BoxBuilder {
    std::optional<Box> box;
    void add(Vec2 v) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
        if (!box) {
            box = Box{v, v};
            return;
        }
        box->min = {std::min(box->min.x, v.x), std::min(box->min.y, v.y)};
        box->max = {std::max(box->max.x, v.x), std::max(box->max.y, v.y)};
    }
    void add(const Point& p) { add(xy(p)); }
};

// The two ends alone can miss the extent: an arc passing through 90 degrees reaches the top of its
// circle. Example: start 350 with sweep 110 reaches 0 (10 past the start) and 90 (100 past), so
// both of those quadrant points are added; 180 (190 past) and 270 (280 past) are not.
void add_arc(BoxBuilder& b, const Arc& a) {
    b.add(arc_start(a));
    b.add(arc_end(a));
    // The quadrant points the arc passes through.
    const double start = normalise_deg(a.start_angle);
    const double sweep = arc_sweep(a);
    for (int q = 0; q < 4; ++q) {
        const double at = normalise_deg(q * 90.0 - start);
        if (at <= sweep) b.add(point_at(xy(a.centre), a.radius, q * 90.0));
    }
}

// take chooses which entities count, judged by their attributes. Inserts count only by their
// insertion point, not by their block.
template <class Pred>
void add_drawing(BoxBuilder& b, const Dessin& d, Pred&& take) {
    for (const auto& e : d.points)
        if (take(e.attributes)) b.add(e);
    for (const auto& e : d.lines)
        if (take(e.attributes)) {
            b.add(e.start);
            b.add(e.end);
        }
    for (const auto& e : d.arcs)
        if (take(e.attributes)) add_arc(b, e);
    for (const auto& e : d.ellipses)
        if (take(e.attributes))
            for (const Vec2 v : ellipse_points(e)) b.add(v);
    for (const auto& e : d.splines)
        if (take(e.attributes))
            for (const auto& p : e.points) b.add(p);
    for (const auto& e : d.polylines)
        if (take(e.attributes))
            for (const auto& p : e.vertices) b.add(p);
    for (const auto& e : d.texts)
        if (take(e.attributes)) b.add(e.insertion);
    for (const auto& e : d.inserts)
        if (take(e.attributes)) b.add(e.insertion);
    for (const auto& e : d.faces)
        if (take(e.attributes))
            for (const auto& p : e.corners) b.add(p);
}

}  // namespace

std::optional<Box> drawing_extents(const Dessin& d) {
    BoxBuilder b;
    add_drawing(b, d, [](const Attributs_Element&) { return true; });
    return b.box;
}

std::optional<Line> selection_extents(const std::vector<Dessin>& drawings) {
    if (drawings.empty()) return std::nullopt;
    // expand_inserts changes the drawings it is given, so it works on a copy of all of them,
    // blocks included, and the caller's drawings stay as they are.
    std::vector<Dessin> copy = drawings;
    expand_inserts(copy, 0);
    BoxBuilder b;
    add_drawing(b, copy[0], [](const Attributs_Element& a) { return a.selection_mark == kSelected; });
    if (!b.box) return std::nullopt;
    // Example: a box from (0,0) to (100,40) gives wx 5 and wy 2, so the result runs from (-5,-2)
    // to (105,42). A single selected point gives a box of no size and so no widening.
    const double wx = (b.box->max.x - b.box->min.x) / 20, wy = (b.box->max.y - b.box->min.y) / 20;
    Line r;
    r.start = make_point(b.box->min.x - wx, b.box->min.y - wy);
    r.end = make_point(b.box->max.x + wx, b.box->max.y + wy);
    return r;
}

// --- Transforms -----------------------------------------------------------------------------

void Miroir_Y(Point& p) { p.X = -p.X; }

void Miroir_Y(Line& l) {
    Miroir_Y(l.start);
    Miroir_Y(l.end);
}

// A mirror reverses the direction of travel, so the new start comes from the old end. Example:
// 0..90 (first quadrant) becomes 90..180.
void Miroir_Y(Arc& a) {
    Miroir_Y(a.centre);
    const float start = a.start_angle;
    a.start_angle = 180.0f - a.end_angle;
    a.end_angle = 180.0f - start;
}

void mirror_drawing(Dessin& d) {
    // The comma operator marks each entity selected and then mirrors it.
    for (auto& p : d.points) p.attributes.selection_mark = kSelected, Miroir_Y(p);
    for (auto& l : d.lines) l.attributes.selection_mark = kSelected, Miroir_Y(l);
    for (auto& a : d.arcs) a.attributes.selection_mark = kSelected, Miroir_Y(a);
}

namespace {

// Quarter turns are exact: a drawing turned upright keeps its zeros zero (cos 90° computed is
// 6e-17, which would leave coordinates such as 6e-16 on the axis).
void cos_sin(double angle_deg, double& c, double& s) {
    // Example: -90 gives quarters -1 and index ((-1 % 4) + 4) % 4 = 3, so cos 0 and sin -1
    // exactly. The bound keeps the cast to long long in range.
    const double quarters = angle_deg / 90.0;
    if (quarters == std::round(quarters) && std::abs(quarters) < 1e9) {
        static constexpr double kCos[4] = {1, 0, -1, 0};
        static constexpr double kSin[4] = {0, 1, 0, -1};
        const auto q = static_cast<long long>(std::round(quarters));
        const auto i = static_cast<std::size_t>(((q % 4) + 4) % 4);
        c = kCos[i];
        s = kSin[i];
        return;
    }
    c = std::cos(angle_deg * kDegToRad);
    s = std::sin(angle_deg * kDegToRad);
}

// scale (sx, sy) about the origin, then turn by `angle_deg`, then move by (dx, dy).
struct Placement {
    double sx = 1, sy = 1;
    double angle_deg = 0;
    double dx = 0, dy = 0;

    // Exactly one negative scale reverses orientation; two negative scales amount to a half turn.
    bool mirrors() const { return (sx < 0) != (sy < 0); }
    // Example: sx = 2, angle 90, dx = 10: (1,0) scales to (2,0), turns to (0,2) and moves to
    // (10,2).
    Vec2 apply(Vec2 v) const {
        const double x = v.x * sx, y = v.y * sy;
        double c = 0, s = 0;
        cos_sin(angle_deg, c, s);
        return {x * c - y * s + dx, x * s + y * c + dy};
    }
    void apply(Point& p) const { set_xy(p, apply(xy(p))); }
};

void place(const Placement& t, Line& l) {
    t.apply(l.start);
    t.apply(l.end);
}

void place(const Placement& t, Ellipse& e) {
    const Vec2 c0{(static_cast<double>(e.focus1.X) + e.focus2.X) / 2,
                  (static_cast<double>(e.focus1.Y) + e.focus2.Y) / 2};
    // The minor semi-axis is measured before the points move and is scaled by sqrt(|sx·sy|); for
    // equal scales s that is |s|.
    const double b = distance(c0, xy(e.co_vertex)) * std::sqrt(std::abs(t.sx * t.sy));
    t.apply(e.focus1);
    t.apply(e.focus2);
    t.apply(e.co_vertex);
    if (t.mirrors()) {
        // A mirror turns the parameter the other way round; the co-vertex is put back on the left
        // of the major axis, where the focus form reads it.
        const float start = e.start_angle;
        // Example: parameters 0..90 become -90..0.
        e.start_angle = -e.end_angle;
        e.end_angle = -start;
    }
    const Vec2 f1 = xy(e.focus1), f2 = xy(e.focus2);
    const Vec2 c{(f1.x + f2.x) / 2, (f1.y + f2.y) / 2};
    // The co-vertex is rebuilt at distance b, a quarter turn counter-clockwise from the direction
    // focus1 to focus2, as ellipse_points reads it. When the foci meet, the moved co-vertex is
    // kept.
    if (distance(f1, f2) > 0) set_xy(e.co_vertex, point_at(c, b, angle_of(f1, f2) + 90));
}

// An arc under a scale that differs in X and Y is an ellipse: the caller gets it instead.
std::optional<Ellipse> place(const Placement& t, Arc& a) {
    double start = a.start_angle, end = a.end_angle;
    // Taken before the angles change, so a full circle stays 0..360 whatever the flips and the
    // turn.
    const bool full = arc_sweep(a) >= 360.0;
    // A negative X scale mirrors the angles as Miroir_Y does (180 - end, 180 - start); a negative
    // Y scale mirrors them in the X axis (-end, -start).
    if (t.sx < 0) {
        const double s = start;
        start = 180 - end;
        end = 180 - s;
    }
    if (t.sy < 0) {
        const double s = start;
        start = -end;
        end = -s;
    }
    if (full) start = 0, end = 360;
    const double ax = std::abs(t.sx) * a.radius, ay = std::abs(t.sy) * a.radius;
    const Vec2 c = t.apply(xy(a.centre));
    // Scales equal within a relative 1e-9 keep a circular arc, whose angles simply gain the
    // rotation; two zero radii count as equal.
    if (std::abs(ax - ay) <= 1e-9 * std::max(ax, ay)) {
        set_xy(a.centre, c);
        a.radius = to_float(ax);
        a.start_angle = to_float(full ? 0 : start + t.angle_deg);
        a.end_angle = to_float(full ? 360 : end + t.angle_deg);
        return std::nullopt;
    }
    // Axis-aligned before the turn: major along X when ax is the larger, else along Y with the
    // parameter a quarter behind the arc's angle.
    Ellipse e;
    e.attributes = a.attributes;
    const double major = std::max(ax, ay), minor = std::min(ax, ay);
    // Example: radius 10, sx 2, sy 1 give ax 20 and ay 10, so a major of 20 along X and focal
    // sqrt(400 - 100) ≈ 17.32. The foci sit at the centre ± 17.32 and the co-vertex 10 across;
    // ellipse_points then reads a = sqrt(10² + 17.32²) = 20.
    const double axis = (ax >= ay ? 0.0 : 90.0) + t.angle_deg;
    const double focal = std::sqrt(major * major - minor * minor);
    set_xy(e.focus1, point_at(c, -focal, axis));
    set_xy(e.focus2, point_at(c, focal, axis));
    set_xy(e.co_vertex, point_at(c, minor, axis + 90));
    // With the major axis along Y, the point at arc angle φ, (ax cos φ, ay sin φ), is the
    // ellipse's parameter φ - 90.
    const double shift = ax >= ay ? 0.0 : -90.0;
    e.start_angle = to_float(full ? 0 : start + shift);
    e.end_angle = to_float(full ? 360 : end + shift);
    e.segments = 32;
    return e;
}

void place(const Placement& t, Text& x) {
    t.apply(x.insertion);
    // Only the Y scale sizes the text height.
    x.height = to_float(x.height * std::abs(t.sy));
    x.rotation = to_float((t.mirrors() ? -x.rotation : x.rotation) + t.angle_deg);
}

void place(const Placement& t, Insert& i) {
    t.apply(i.insertion);
    // The scales multiply, so an insert nested in a scaled block carries the outer scale into its
    // own expansion.
    i.scale_x = to_float((i.scale_x == 0 ? 1.0 : i.scale_x) * t.sx);
    i.scale_y = to_float((i.scale_y == 0 ? 1.0 : i.scale_y) * t.sy);
    i.rotation = to_float((t.mirrors() ? -i.rotation : i.rotation) + t.angle_deg);
}

// Moves every entity of `from` through `t` into `to` (inserts included); `adopt` adjusts each
// copy's attributes. Counts what it added.
template <class Adopt>
std::size_t place_all(const Placement& t, const Dessin& from, Dessin& to, Adopt&& adopt) {
    std::size_t added = 0;
    // Each entity is taken by value, placed and pushed, so `from` is only read. Each source entity
    // adds one to the count, including an arc that became an ellipse.
    for (Point e : from.points) {
        t.apply(e);
        adopt(e.attributes);
        to.points.push_back(std::move(e));
        ++added;
    }
    for (Line e : from.lines) {
        place(t, e);
        adopt(e.attributes);
        to.lines.push_back(std::move(e));
        ++added;
    }
    for (Arc e : from.arcs) {
        if (auto el = place(t, e)) {
            adopt(el->attributes);
            to.ellipses.push_back(std::move(*el));
        } else {
            adopt(e.attributes);
            to.arcs.push_back(std::move(e));
        }
        ++added;
    }
    for (Ellipse e : from.ellipses) {
        place(t, e);
        adopt(e.attributes);
        to.ellipses.push_back(std::move(e));
        ++added;
    }
    for (Spline e : from.splines) {
        for (auto& p : e.points) t.apply(p);
        adopt(e.attributes);
        to.splines.push_back(std::move(e));
        ++added;
    }
    for (PolyLine e : from.polylines) {
        for (auto& p : e.vertices) t.apply(p);
        adopt(e.attributes);
        to.polylines.push_back(std::move(e));
        ++added;
    }
    for (Text e : from.texts) {
        place(t, e);
        adopt(e.attributes);
        to.texts.push_back(std::move(e));
        ++added;
    }
    for (Insert e : from.inserts) {
        place(t, e);
        adopt(e.attributes);
        to.inserts.push_back(std::move(e));
        ++added;
    }
    for (Face e : from.faces) {
        for (auto& p : e.corners) t.apply(p);
        adopt(e.attributes);
        to.faces.push_back(std::move(e));
        ++added;
    }
    return added;
}

// place_all cannot write into the drawing it reads, since pushing into a list while iterating it
// would break, and an arc may move to the ellipse list. A new drawing is therefore built and takes
// the old one's place, keeping its name.
void place_in_place(Dessin& d, const Placement& t) {
    Dessin moved;
    moved.name = d.name;
    place_all(t, d, moved, [](Attributs_Element&) {});
    d = std::move(moved);
}

}  // namespace

void rotate_drawing(Dessin& d, double angle_deg) { place_in_place(d, Placement{1, 1, angle_deg, 0, 0}); }

void move_drawing(Dessin& d, double dx, double dy) { place_in_place(d, Placement{1, 1, 0, dx, dy}); }

// --- Inserts --------------------------------------------------------------------------------

ExpansionReport expand_inserts(std::vector<Dessin>& drawings, std::size_t target) {
    ExpansionReport report;
    // A target outside the array gives an empty report and changes nothing.
    if (target >= drawings.size()) return report;

    // Inserts still to expand, each with the blocks it sits in (to catch a block inserting
    // itself) -- first in, first out, so copies come in the order of their inserts.
    struct Pending {
        Insert insert;
        std::vector<std::size_t> chain;
    };
    std::deque<Pending> pending;
    // Every insert leaves the target here and is then either expanded or dropped, so the target
    // ends with no inserts.
    for (Insert& i : drawings[target].inserts) pending.push_back({std::move(i), {}});
    drawings[target].inserts.clear();
    if (target > 0) {
        // A block expanded in place sits in itself.
        for (auto& p : pending) p.chain.push_back(target);
    }

    // Blocks by name, the first of a name standing (a file may hold thousands of blocks).
    std::unordered_map<std::string, std::size_t> blocks;
    // emplace does not overwrite, so the first drawing of a name wins; drawing 0 is never a block.
    for (std::size_t k = 1; k < drawings.size(); ++k) blocks.emplace(drawings[k].name, k);
    const auto find_block = [&](const std::string& name) -> std::optional<std::size_t> {
        const auto it = blocks.find(name);
        if (it == blocks.end()) return std::nullopt;
        return it->second;
    };

    std::size_t added = 0;
    while (!pending.empty()) {
        Pending p = std::move(pending.front());
        pending.pop_front();
        const auto block = find_block(p.insert.block);
        if (!block) {
            // A missing or self-inserting block is reported once per name, however many inserts
            // name it, and the insert itself is dropped.
            if (std::find(report.missing.begin(), report.missing.end(), p.insert.block) == report.missing.end())
                report.missing.push_back(p.insert.block);
            continue;
        }
        if (std::find(p.chain.begin(), p.chain.end(), *block) != p.chain.end()) {
            if (std::find(report.self_inserting.begin(), report.self_inserting.end(), p.insert.block) ==
                report.self_inserting.end())
                report.self_inserting.push_back(p.insert.block);
            continue;
        }
        // An insert whose chain already holds kMaxInsertDepth blocks is dropped and flagged.
        if (p.chain.size() >= static_cast<std::size_t>(kMaxInsertDepth)) {
            report.too_deep = true;
            continue;
        }
        const Dessin& from = drawings[*block];
        // The count covers everything copied so far, nested inserts included. Once a block would
        // pass the limit, expansion stops and the inserts still queued are dropped with it.
        if (added + from.entity_count() > kMaxExpandedEntities) {
            report.too_many = true;
            break;
        }
        // A scale of 0 is read as 1, and the insertion point's X and Y give the move.
        const Placement t{p.insert.scale_x == 0 ? 1.0 : p.insert.scale_x,
                          p.insert.scale_y == 0 ? 1.0 : p.insert.scale_y, p.insert.rotation, p.insert.insertion.X,
                          p.insert.insertion.Y};
        const Attributs_Element& a = p.insert.attributes;
        const auto adopt = [&a](Attributs_Element& e) {
            e.layer = a.layer;
            e.selection_mark = a.selection_mark;
            e.font = a.font;
            e.frozen = a.frozen;
            e.locked = a.locked;
            e.off = a.off;
        };
        // The copies go into a scratch drawing first: the target may be the block itself.
        Dessin copies;
        added += place_all(t, from, copies, adopt);
        // `to` is taken only now. drawings is never resized in this function, so `from` and `to`
        // remain valid references.
        Dessin& to = drawings[target];
        for (auto& e : copies.points) to.points.push_back(std::move(e));
        for (auto& e : copies.lines) to.lines.push_back(std::move(e));
        for (auto& e : copies.arcs) to.arcs.push_back(std::move(e));
        for (auto& e : copies.ellipses) to.ellipses.push_back(std::move(e));
        for (auto& e : copies.splines) to.splines.push_back(std::move(e));
        for (auto& e : copies.polylines) to.polylines.push_back(std::move(e));
        for (auto& e : copies.texts) to.texts.push_back(std::move(e));
        for (auto& e : copies.faces) to.faces.push_back(std::move(e));
        // Nested inserts go to the back of the queue with this block added to their chain. They
        // have already been placed through t, so their own placement composes with the outer one.
        std::vector<std::size_t> chain = p.chain;
        chain.push_back(*block);
        for (auto& e : copies.inserts) pending.push_back({std::move(e), chain});
    }
    return report;
}

}  // namespace kestrel::drafting
