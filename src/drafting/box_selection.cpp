/*
 * Implements picking and rectangle selection on a Dessin. Every entity is visited by
 * for_each_entry in the kind order of kKinds, and drawn reduces each one to 2D points that are
 * either joined as strokes or stand alone. distance_to and touches_box measure against that form,
 * except that lines and arcs use their own exact tests. select_with_rectangle chooses between a
 * click pick and a box, and apply_selection writes what was found into each entity's
 * selection_mark, which selected_entities reads back.
 */
#include "drafting/box_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drafting/profile_detection.h"

namespace kestrel::drafting {

namespace {

// This order is the order of every list built by for_each_entry, and it decides which entity
// entity_at keeps on a tie.
constexpr EntityKind kKinds[] = {EntityKind::Point,   EntityKind::Line,   EntityKind::Arc,
                                 EntityKind::Ellipse, EntityKind::Spline, EntityKind::PolyLine,
                                 EntityKind::Text,    EntityKind::Insert, EntityKind::Face};

std::size_t count_of(const Dessin& d, EntityKind k) {
    switch (k) {
        case EntityKind::Point: return d.points.size();
        case EntityKind::Line: return d.lines.size();
        case EntityKind::Arc: return d.arcs.size();
        case EntityKind::Ellipse: return d.ellipses.size();
        case EntityKind::Spline: return d.splines.size();
        case EntityKind::PolyLine: return d.polylines.size();
        case EntityKind::Text: return d.texts.size();
        case EntityKind::Insert: return d.inserts.size();
        case EntityKind::Face: return d.faces.size();
    }
    // Reached only for a value outside the enum.
    return 0;
}

template <class F>
void for_each_entry(const Dessin& d, F&& f) {
    for (EntityKind k : kKinds)
        for (std::size_t i = 0; i < count_of(d, k); ++i) f(SelectionEntry{k, i});
}

std::vector<Vec2> xys(const std::vector<Point>& pts) {
    std::vector<Vec2> r;
    r.reserve(pts.size());
    for (const Point& p : pts) r.push_back(xy(p));
    return r;
}

// The entity as drawn: the path of its strokes, and whether those strokes join their points
// (a point, a text or an insert is a lone point).
struct Drawn {
    std::vector<Vec2> path;
    // True means consecutive path points are joined by segments; false means each point is
    // measured on its own.
    bool stroked = true;
};

Drawn drawn(const Dessin& d, const SelectionEntry& e) {
    switch (e.kind) {
        case EntityKind::Point: return {{xy(d.points[e.index])}, false};
        case EntityKind::Line: return {{xy(d.lines[e.index].start), xy(d.lines[e.index].end)}};
        case EntityKind::Arc: return {arc_chords(d.arcs[e.index])};
        case EntityKind::Ellipse: return {ellipse_points(d.ellipses[e.index])};
        case EntityKind::Spline: return {xys(Tessellation_Spline(d.splines[e.index]))};
        case EntityKind::PolyLine: return {xys(d.polylines[e.index].vertices)};
        case EntityKind::Text: return {{xy(d.texts[e.index].insertion)}, false};
        case EntityKind::Insert: return {{xy(d.inserts[e.index].insertion)}, false};
        case EntityKind::Face: {
            const auto& c = d.faces[e.index].corners;
            // Only the first three corners are used, and the first is repeated to close the
            // triangle.
            return {{xy(c[0]), xy(c[1]), xy(c[2]), xy(c[0])}};
        }
    }
    return {};
}

bool inside(Vec2 v, const Box& r) { return v.x >= r.min.x && v.x <= r.max.x && v.y >= r.min.y && v.y <= r.max.y; }

double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // A zero-length segment is measured to its point, which also avoids dividing by zero.
    if (len2 == 0) return distance(p, a);
    // t is the projection of p onto a-b as a fraction of its length, clamped so that the nearest
    // point stays on the segment. E.g. with a = (0,0), b = (2,0) and p = (3,1), t = 1.5 is clamped
    // to 1, giving the distance to (2,0), about 1.414.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

double distance_to(const Dessin& d, const SelectionEntry& e, Vec2 p) {
    if (e.kind == EntityKind::Arc) {
        // Exact for an arc: to the circle within the sweep, else to the nearer end.
        const Arc& a = d.arcs[e.index];
        double best = std::min(distance(p, arc_start(a)), distance(p, arc_end(a)));
        const double at = angle_of(xy(a.centre), p);
        // fmod keeps the sign of its first operand, so rel can be negative here. E.g. a start of
        // 350 and an angle of 10 give -340, which the next line turns into 20.
        double rel = std::fmod(at - a.start_angle, 360.0);
        if (rel < 0) rel += 360.0;
        // Inside the sweep, the distance to the circle is the gap between p's distance to the
        // centre and the radius.
        if (rel <= arc_sweep(a)) best = std::min(best, std::abs(distance(p, xy(a.centre)) - a.radius));
        return best;
    }
    const Drawn g = drawn(d, e);
    double best = std::numeric_limits<double>::infinity();
    // Lone points, and a path of one point, are measured point by point.
    if (!g.stroked || g.path.size() == 1) {
        for (const Vec2& v : g.path) best = std::min(best, distance(p, v));
        return best;
    }
    for (std::size_t i = 0; i + 1 < g.path.size(); ++i)
        best = std::min(best, segment_distance(p, g.path[i], g.path[i + 1]));
    return best;
}

}  // namespace

Box box_of(Vec2 a, Vec2 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

bool touches_box(const Dessin& d, const SelectionEntry& e, const Box& r) {
    if (e.kind == EntityKind::Line) return touches(d.lines[e.index], r);
    if (e.kind == EntityKind::Arc) return touches(d.arcs[e.index], r);
    const Drawn g = drawn(d, e);
    if (!g.stroked || g.path.size() == 1)
        return std::any_of(g.path.begin(), g.path.end(), [&](Vec2 v) { return inside(v, r); });
    for (std::size_t i = 0; i + 1 < g.path.size(); ++i)
        if (clip_segment(g.path[i], g.path[i + 1], r)) return true;
    return false;
}

Liste_Selection entities_touching(const Dessin& d, const Box& r) {
    Liste_Selection out;
    for_each_entry(d, [&](const SelectionEntry& e) {
        if (touches_box(d, e, r)) out.push_back(e);
    });
    return out;
}

std::optional<SelectionEntry> entity_at(const Dessin& d, Vec2 p, double reach) {
    std::optional<SelectionEntry> best;
    double best_d = reach;
    for_each_entry(d, [&](const SelectionEntry& e) {
        const double dist = distance_to(d, e, p);
        // The first entity within reach is taken, and after it only a strictly nearer one replaces
        // it. E.g. with a reach of 0.5 and two entities both at 0.3, the first is kept.
        if (dist <= best_d && (!best || dist < best_d)) {
            best = e;
            best_d = dist;
        }
    });
    return best;
}

std::size_t select_with_rectangle(Dessin& d, Vec2 from, Vec2 to, double pick_reach, SelectionMode mode) {
    const Box r = box_of(from, to);
    Liste_Selection found;
    // The drag is a click only when both sides are under kPickSize. The pick is made at `to`, the
    // release point.
    if (r.max.x - r.min.x < kPickSize && r.max.y - r.min.y < kPickSize) {
        if (const auto e = entity_at(d, to, pick_reach)) found.push_back(*e);
    } else {
        found = entities_touching(d, r);
    }
    apply_selection(d, found, mode);
    return found.size();
}

SelectionMode selection_mode(bool ctrl, bool shift) {
    if (!ctrl) return SelectionMode::Replace;
    return shift ? SelectionMode::Remove : SelectionMode::Add;
}

void apply_selection(Dessin& d, const Liste_Selection& found, SelectionMode mode) {
    if (mode == SelectionMode::Replace) clear_selection(d);
    // Remove writes 0, while Replace and Add write kSelected.
    const std::int16_t mark = mode == SelectionMode::Remove ? 0 : kSelected;
    for (const SelectionEntry& e : found)
        if (e.index < count_of(d, e.kind)) attributes_of(d, e).selection_mark = mark;
}

Liste_Selection selected_entities(const Dessin& d) {
    Liste_Selection out;
    for_each_entry(d, [&](const SelectionEntry& e) {
        if (attributes_of(d, e).selection_mark == kSelected) out.push_back(e);
    });
    return out;
}

void select_all(Dessin& d) {
    for_each_attributes(d, [](Attributs_Element& a) { a.selection_mark = kSelected; });
}

void clear_selection(Dessin& d) {
    for_each_attributes(d, [](Attributs_Element& a) {
        // Only kSelected marks are reset; any other mark value is left as it is.
        if (a.selection_mark == kSelected) a.selection_mark = 0;
    });
}

const Attributs_Element& attributes_of(const Dessin& d, const SelectionEntry& e) {
    switch (e.kind) {
        case EntityKind::Point: return d.points[e.index].attributes;
        case EntityKind::Line: return d.lines[e.index].attributes;
        case EntityKind::Arc: return d.arcs[e.index].attributes;
        case EntityKind::Ellipse: return d.ellipses[e.index].attributes;
        case EntityKind::Spline: return d.splines[e.index].attributes;
        case EntityKind::PolyLine: return d.polylines[e.index].attributes;
        case EntityKind::Text: return d.texts[e.index].attributes;
        case EntityKind::Insert: return d.inserts[e.index].attributes;
        // Face leaves the switch to the return below, so every path returns a reference.
        case EntityKind::Face: break;
    }
    return d.faces[e.index].attributes;
}

Attributs_Element& attributes_of(Dessin& d, const SelectionEntry& e) {
    // The non-const overload reuses the const switch through a cast.
    return const_cast<Attributs_Element&>(attributes_of(static_cast<const Dessin&>(d), e));
}

}  // namespace kestrel::drafting
