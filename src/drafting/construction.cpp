/*
 * Builds drafting entities from mouse input. A Construction keeps the active command, the points
 * taken so far and a rubber-band point: start resets it, press records the first point, and each
 * left release adds a point that differs from the last one, building the entity when the command's
 * count is reached. A right release finishes with what is there and ends the command. make turns
 * points into a one-entity Dessin with default attributes, and preview does the same with the
 * rubber point added, falling back to a rubber-band polyline.
 */
#include "drafting/construction.h"

#include <algorithm>
#include <cmath>

#include "drafting/drawn_shapes.h"

namespace kestrel::drafting {

namespace {

// Two positions closer than this are one click (a press and its release without a drag).
constexpr double kSamePoint = 1e-9;

bool same(Vec2 a, Vec2 b) { return distance(a, b) <= kSamePoint; }

Point at(Vec2 v) { return make_point(v.x, v.y, new_entity_attributes()); }

// How many points the command needs in all (0: open-ended, a polyline).
std::size_t points_needed(DrawCommand c) {
    switch (c) {
        case DrawCommand::Line: return 2;
        case DrawCommand::Circle: return 2;
        case DrawCommand::Arc3: return 3;
        // Arc takes its centre, a point on its radius, then one point for the start angle and one
        // for the end angle.
        case DrawCommand::Arc: return 4;
        case DrawCommand::Ellipse: return 3;
        // Three points set the axes, and two more pick the open ellipse's ends.
        case DrawCommand::OpenEllipse: return 5;
        case DrawCommand::Dimension: return 3;
        case DrawCommand::PolyLine:
        case DrawCommand::Spline:
        case DrawCommand::None: return 0;
    }
    return 0;
}

}  // namespace

Attributs_Element new_entity_attributes() {
    Attributs_Element a;
    a.layer = "0";
    a.colour = kBlue;
    a.line_type = 0;
    a.width = 1;
    a.font = "Arial";
    return a;
}

std::optional<Arc> arc_through(Vec2 a, Vec2 b, Vec2 c) {
    // The centre is where the perpendicular bisectors of a-b and b-c meet.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double scale = std::max({distance(a, b), distance(b, c), distance(a, c)});
    if (scale == 0 || std::abs(d) <= 1e-12 * scale * scale) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const Vec2 o{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                 (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    Arc arc;
    arc.centre = at(o);
    arc.radius = static_cast<float>(distance(o, a));
    arc.attributes = new_entity_attributes();
    // d > 0: a, b, c turn counter-clockwise, so the arc runs from a to c; else from c to a.
    const double from = angle_of(o, d > 0 ? a : c), to = angle_of(o, d > 0 ? c : a);
    arc.start_angle = static_cast<float>(from);
    // The end is kept above the start, so the sweep lies in (0, 360]. E.g. from 270 to 90 stores
    // 450.
    arc.end_angle = static_cast<float>(to <= from ? to + 360.0 : to);
    return arc;
}

void Construction::start(DrawCommand command) {
    command_ = command;
    points_.clear();
}

void Construction::take(Vec2 p) {
    // A point equal to the last one within kSamePoint is not added again.
    if (points_.empty() || !same(points_.back(), p)) points_.push_back(p);
}

void Construction::press(Vec2 p) {
    rubber_ = p;
    // Only the first point comes from a press; every later point comes from a release.
    if (command_ != DrawCommand::None && points_.empty()) points_.push_back(p);
}

std::optional<Dessin> Construction::release(Vec2 p, bool right) {
    rubber_ = p;
    if (command_ == DrawCommand::None) return std::nullopt;
    if (right) {
        // The entity under construction: an open-ended one as it stands, one a point short with
        // the release point as its last.
        std::vector<Vec2> pts = points_;
        const std::size_t needed = points_needed(command_);
        // The release point is added only when it completes the count and differs from the last
        // point.
        if (needed > 0 && pts.size() + 1 == needed && !same(pts.back(), p)) pts.push_back(p);
        auto made = make(pts);
        // A right release always ends the command, whether make succeeded or not.
        command_ = DrawCommand::None;
        points_.clear();
        return made;
    }
    // A release with no point taken yet is ignored.
    if (points_.empty()) return std::nullopt;
    const std::size_t before = points_.size();
    take(p);
    // A release where the last point already is, such as the release of the press that seeded the
    // first point, adds nothing.
    if (points_.size() == before) return std::nullopt;
    const std::size_t needed = points_needed(command_);
    if (needed == 0 || points_.size() < needed) return std::nullopt;
    auto made = make(points_);
    if (!made) {
        // Three points on one line make no arc: the last one is dropped and the arc waits for it.
        points_.pop_back();
        return std::nullopt;
    }
    const Vec2 end = points_.back();
    points_.clear();
    // With chain_ set, the line's end point starts the next line, so successive clicks draw
    // connected lines.
    if (command_ == DrawCommand::Line && chain_) points_.push_back(end);
    return made;
}

std::optional<Dessin> Construction::make(const std::vector<Vec2>& pts) const {
    Dessin d;
    switch (command_) {
        case DrawCommand::None: return std::nullopt;
        case DrawCommand::Line: {
            if (pts.size() < 2 || same(pts[0], pts[1])) return std::nullopt;
            Line l;
            l.start = at(pts[0]);
            l.end = at(pts[1]);
            l.attributes = new_entity_attributes();
            d.lines.push_back(l);
            return d;
        }
        case DrawCommand::PolyLine: {
            if (pts.size() < 2) return std::nullopt;
            PolyLine p;
            for (Vec2 v : pts) p.vertices.push_back(at(v));
            p.attributes = new_entity_attributes();
            d.polylines.push_back(std::move(p));
            return d;
        }
        case DrawCommand::Circle: {
            if (pts.size() < 2 || same(pts[0], pts[1])) return std::nullopt;
            Arc a;
            a.centre = at(pts[0]);
            a.radius = static_cast<float>(distance(pts[0], pts[1]));
            a.start_angle = 0;
            a.end_angle = 360;
            a.attributes = new_entity_attributes();
            d.arcs.push_back(a);
            return d;
        }
        case DrawCommand::Arc3: {
            if (pts.size() < 3) return std::nullopt;
            const auto arc = arc_through(pts[0], pts[1], pts[2]);
            if (!arc) return std::nullopt;
            d.arcs.push_back(*arc);
            return d;
        }
        case DrawCommand::Arc: {
            if (pts.size() < 4 || same(pts[0], pts[1])) return std::nullopt;
            Arc a;
            a.centre = at(pts[0]);
            a.radius = static_cast<float>(distance(pts[0], pts[1]));
            a.attributes = new_entity_attributes();
            a.start_angle = static_cast<float>(angle_of(pts[0], pts[2]));
            a.end_angle = static_cast<float>(angle_of(pts[0], pts[3]));
            // E.g. a start of 300 and an end of 30 store an end of 390, a 90-degree
            // counter-clockwise sweep.
            if (a.end_angle <= a.start_angle) a.end_angle += 360.0f;
            d.arcs.push_back(a);
            return d;
        }
        case DrawCommand::Spline: {
            // Two points would draw as one: a spline needs three.
            if (pts.size() < 3) return std::nullopt;
            Spline s;
            s.degree = 3;
            s.attributes = new_entity_attributes();
            for (Vec2 v : pts) s.points.push_back(at(v));
            // The fit count is capped at the int16 maximum, while every point is still stored.
            s.fit_count = static_cast<std::int16_t>(std::min<std::size_t>(pts.size(), 32767));
            d.splines.push_back(std::move(s));
            return d;
        }
        case DrawCommand::Ellipse:
        case DrawCommand::OpenEllipse: {
            const bool open = command_ == DrawCommand::OpenEllipse;
            if (pts.size() < (open ? 5u : 3u)) return std::nullopt;
            const EllipseAxes axes = ellipse_axes(pts[0], pts[1], pts[2]);
            const auto e =
                open ? ellipse_from_axes(axes, ellipse_parameter_deg(axes, pts[3]), ellipse_parameter_deg(axes, pts[4]))
                     : ellipse_from_axes(axes);
            if (!e) return std::nullopt;
            d.ellipses.push_back(*e);
            return d;
        }
        case DrawCommand::Dimension:
            if (pts.size() < 3) return std::nullopt;
            // Returns whatever dimension_between builds from the two measured points, the
            // placement point and the current text height.
            return dimension_between(pts[0], pts[1], pts[2], text_height_);
    }
    return std::nullopt;
}

Dessin Construction::preview() const {
    if (points_.empty()) return {};
    std::vector<Vec2> pts = points_;
    // The rubber point is appended unless it sits on the last point taken.
    if (!same(pts.back(), rubber_)) pts.push_back(rubber_);
    if (auto d = make(pts)) return *d;
    // An open ellipse choosing its ends shows the whole ellipse.
    if (command_ == DrawCommand::OpenEllipse && pts.size() >= 3)
        if (const auto e = ellipse_from_axes(ellipse_axes(pts[0], pts[1], pts[2]))) {
            Dessin d;
            d.ellipses.push_back(*e);
            return d;
        }
    // Not an entity yet (an arc waiting for its angles): the points joined by rubber-band lines.
    Dessin d;
    // With fewer than two points nothing is shown.
    if (pts.size() >= 2) {
        PolyLine p;
        for (Vec2 v : pts) p.vertices.push_back(at(v));
        p.attributes = new_entity_attributes();
        d.polylines.push_back(std::move(p));
    }
    return d;
}

}  // namespace kestrel::drafting
