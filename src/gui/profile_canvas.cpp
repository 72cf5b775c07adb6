/*
 * Draws a 2D drawing in a widget and lets the mouse edit it. A scale and a screen origin map
 * drawing coordinates, with Y pointing up, to pixels; fit, zoom, wheel and pan change only these
 * two values. Painting goes in layers: axes, optional grid, the drawing's entities filtered by
 * layer, the construction preview dashed, then snap and hover markers. Every mouse position is
 * snapped against a cached list of snap points, which is recomputed only by set_drawing and
 * refresh_snap_points, so one of these must be called after the drawing changes. The current tool
 * routes presses and releases to the construction, a rubber rectangle, a centre pick or panning,
 * and results leave as signals.
 */
#include "gui/profile_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "drafting/grid.h"
#include "gui/qt_text.h"

namespace kestrel::gui {

using namespace drafting;

namespace {

const QColor kSelectedColour(127, 127, 127);
const QColor kSnapColour(255, 127, 127);
const QColor kCentreColour(0, 160, 0);
// Snap markers past this many are not drawn (they would cover the drawing); they still snap.
constexpr std::size_t kMaxSnapMarkers = 5000;

// A selected entity is grey whatever its own colour. Any colour above lightness 235 on Qt's 0–255
// scale, such as pure white, is drawn as (40,40,40) so it stays visible on the 250,250,246
// background.
QColor entity_colour(const Attributs_Element& a) {
    if (a.selection_mark == kSelected) return kSelectedColour;
    // Black and white entities show dark on the light canvas.
    const QColor c = qt_colour(static_cast<std::int32_t>(a.colour));
    return c.lightness() > 235 ? QColor(40, 40, 40) : c;
}

// The width is clamped to 1–6 and the pen is cosmetic, so the width stays in pixels at any zoom.
// Line types 1 to 4 map to dash styles, and any other value stays solid.
QPen entity_pen(const Attributs_Element& a) {
    QPen p(entity_colour(a), std::clamp<int>(a.width, 1, 6));
    p.setCosmetic(true);
    if (a.line_type == 1) p.setStyle(Qt::DashLine);
    if (a.line_type == 2) p.setStyle(Qt::DotLine);
    if (a.line_type == 3) p.setStyle(Qt::DashDotLine);
    if (a.line_type == 4) p.setStyle(Qt::DashDotDotLine);
    return p;
}

}  // namespace

// Mouse tracking delivers move events with no button held, which the hover snap and cursor_moved
// need.
ProfileCanvas::ProfileCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("ZoneDessin");
    setMouseTracking(true);
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(250, 250, 246));
    setPalette(p);
}

// Only the pointer is kept, so the drawing must stay alive while set, since painting reads through
// it.
void ProfileCanvas::set_drawing(const Dessin* d) {
    drawing_ = d;
    refresh_snap_points();
}

// Y is flipped. For example, with scale 4 and origin (160,120), drawing point (10,5) lands at
// (200,100).
QPointF ProfileCanvas::to_screen(double x, double y) const {
    return {origin_.x() + x * scale_, origin_.y() - y * scale_};
}

Vec2 ProfileCanvas::to_drawing(QPointF p) const {
    return {(p.x() - origin_.x()) / scale_, (origin_.y() - p.y()) / scale_};
}

// Fits the box with a 10% margin. Sides under 1e-3 are raised to 1e-3 so a point or a flat box
// does not divide by zero. For example, a 400x300 widget and a box from (0,0) to (100,50) give
// min(4,6)·0.9 = 3.6, and the centre (50,25) gives origin (20,240).
void ProfileCanvas::view_box(Vec2 a, Vec2 b) {
    const double w = std::max(std::abs(b.x - a.x), 1e-3), h = std::max(std::abs(b.y - a.y), 1e-3);
    scale_ = std::clamp(0.9 * std::min(width() / w, height() / h), 1e-6, 1e6);
    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    origin_ = {width() / 2.0 - cx * scale_, height() / 2.0 + cy * scale_};
    update();
}

// fitted_ stops resizeEvent from refitting. With no drawing, or no extents, the scale is 4 and the
// drawing origin sits at the widget centre.
void ProfileCanvas::fit() {
    fitted_ = true;
    const std::optional<Box> b = drawing_ ? drawing_extents(*drawing_) : std::nullopt;
    if (!b) {
        scale_ = 4.0;
        origin_ = {width() / 2.0, height() / 2.0};
        update();
        return;
    }
    view_box(b->min, b->max);
}

// The drawing point under the widget centre stays put while the scale changes.
void ProfileCanvas::zoom_by(double factor) {
    const QPointF at(width() / 2.0, height() / 2.0);
    const Vec2 held = to_drawing(at);
    scale_ = std::clamp(scale_ * factor, 1e-6, 1e6);
    origin_ = {at.x() - held.x * scale_, at.y() + held.y * scale_};
    update();
}

// Refits only while fitted_ is false. After the first fit, resizes keep the scale and the origin.
void ProfileCanvas::resizeEvent(QResizeEvent*) {
    if (!fitted_) fit();
}

// Only the Draw tool starts a construction command; other tools start None. A rectangle drag or
// pan in progress is dropped.
void ProfileCanvas::set_tool(CanvasTool tool, DrawCommand command) {
    tool_ = tool;
    construction_.start(tool == CanvasTool::Draw ? command : DrawCommand::None);
    dragging_rectangle_ = false;
    panning_ = false;
    setCursor(tool == CanvasTool::Pan ? Qt::OpenHandCursor : Qt::CrossCursor);
    update();
}

void ProfileCanvas::refresh_snap_points() {
    snap_points_ = drawing_ ? drafting::snap_points(*drawing_, settings_.snap) : std::vector<Vec2>{};
    update();
}

// The cursor is rounded to 0.001 drawing units before snapping, so 12.34567 becomes 12.346. The
// points of the construction in progress are snap targets too. The reach is kSnapPixels divided by
// scale_, so the snap radius stays the same in pixels at any zoom.
SnapResult ProfileCanvas::snapped(QPointF widget_position) const {
    Vec2 at = to_drawing(widget_position);
    at = {std::round(at.x * 1000) / 1000, std::round(at.y * 1000) / 1000};
    SnapQuery q;
    q.points = &snap_points_;
    q.extra = construction_.points();
    q.grid = settings_.grid_snap;
    q.grid_origin = settings_.grid_origin;
    q.grid_step = settings_.grid_step;
    q.reach = kSnapPixels / scale_;
    return snap(at, q);
}

void ProfileCanvas::cancel() {
    construction_.cancel();
    dragging_rectangle_ = false;
    update();
}

// --- Painting -------------------------------------------------------------------------------------

void ProfileCanvas::paint_entities(QPainter& p, const Dessin& d, bool preview) const {
    // The preview is always shown. Otherwise, with no layer chosen every entity is shown, and with
    // a layer chosen only that layer's entities are.
    const std::string& layer = settings_.shown_layer;
    const auto shown = [&](const Attributs_Element& a) { return preview || layer.empty() || a.layer == layer; };
    const auto pen = [&](const Attributs_Element& a) {
        QPen pen = entity_pen(a);
        if (preview) pen.setStyle(Qt::DashLine);
        return pen;
    };
    // Fewer than two points draw nothing. xy_of turns each element, whether a Vec2 or a Point,
    // into drawing coordinates.
    const auto path = [&](const auto& pts, auto&& xy_of) {
        if (pts.size() < 2) return;
        QPainterPath path(to_screen(xy_of(pts[0]).x, xy_of(pts[0]).y));
        for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(to_screen(xy_of(pts[i]).x, xy_of(pts[i]).y));
        p.drawPath(path);
    };
    const auto same = [](const Vec2& v) { return v; };
    const auto of_point = [](const Point& q) { return xy(q); };
    for (const Line& l : d.lines)
        if (shown(l.attributes)) {
            p.setPen(pen(l.attributes));
            p.drawLine(to_screen(l.start.X, l.start.Y), to_screen(l.end.X, l.end.Y));
        }
    for (const Arc& a : d.arcs)
        if (shown(a.attributes)) {
            p.setPen(pen(a.attributes));
            path(arc_chords(a), same);
        }
    for (const Ellipse& e : d.ellipses)
        if (shown(e.attributes)) {
            p.setPen(pen(e.attributes));
            path(ellipse_points(e), same);
        }
    for (const Spline& s : d.splines)
        if (shown(s.attributes)) {
            p.setPen(pen(s.attributes));
            path(Tessellation_Spline(s), of_point);
        }
    for (const PolyLine& l : d.polylines)
        if (shown(l.attributes)) {
            p.setPen(pen(l.attributes));
            path(l.vertices, of_point);
        }
    for (const Face& f : d.faces)
        if (shown(f.attributes)) {
            p.setPen(pen(f.attributes));
            // Only the first three corners are drawn, closed back to the first.
            path(std::vector<Point>{f.corners[0], f.corners[1], f.corners[2], f.corners[0]}, of_point);
        }
    for (const Point& q : d.points)
        if (shown(q.attributes)) {
            p.setPen(pen(q.attributes));
            const QPointF c = to_screen(q.X, q.Y);
            p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
            p.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
        }
    for (const Text& t : d.texts)
        if (shown(t.attributes)) {
            p.setPen(entity_colour(t.attributes));
            // At its height and turned with it; a text of no height (or too small to read at
            // this zoom) keeps the canvas' font, a huge one is capped.
            const double pixels = static_cast<double>(t.height) * scale_;
            // save and restore keep the translation, rotation and font from reaching later
            // entities. The angle is negated because screen Y points down. For example, a height
            // of 2.5 at scale 4 gives a 10 px font.
            p.save();
            p.translate(to_screen(t.insertion.X, t.insertion.Y));
            if (std::isfinite(t.rotation)) p.rotate(-static_cast<double>(t.rotation));
            if (std::isfinite(pixels) && pixels >= 4) {
                QFont f = p.font();
                f.setPixelSize(static_cast<int>(std::min(pixels, 2000.0)));
                p.setFont(f);
            }
            p.drawText(QPointF(0, 0), QString::fromStdString(t.text));
            p.restore();
        }
}

void ProfileCanvas::paint_grid(QPainter& p) const {
    // The widget's bottom-left and top-right corners give the drawing's lowest and highest visible
    // coordinates because of the Y flip. When either axis gets no span, no grid is drawn.
    const Vec2 a = to_drawing({0, static_cast<double>(height())}), b = to_drawing({static_cast<double>(width()), 0});
    const auto xs = grid_span(settings_.grid_origin.x, settings_.grid_step.x, a.x, b.x, scale_);
    const auto ys = grid_span(settings_.grid_origin.y, settings_.grid_step.y, a.y, b.y, scale_);
    if (!xs || !ys) return;
    p.setPen(QPen(QColor(150, 150, 170), 1));
    for (long long i = xs->first; i <= xs->last; ++i)
        for (long long j = ys->first; j <= ys->last; ++j)
            p.drawPoint(to_screen(settings_.grid_origin.x + static_cast<double>(i) * settings_.grid_step.x,
                                  settings_.grid_origin.y + static_cast<double>(j) * settings_.grid_step.y));
}

void ProfileCanvas::paint_markers(QPainter& p) const {
    // The snap points, small squares.
    p.setPen(QPen(kSnapColour, 1));
    p.setBrush(Qt::NoBrush);
    // Only the first kMaxSnapMarkers points get a marker, but snapped still uses every one.
    const std::size_t n = std::min(snap_points_.size(), kMaxSnapMarkers);
    for (std::size_t i = 0; i < n; ++i)
        p.drawRect(QRectF(to_screen(snap_points_[i].x, snap_points_[i].y) - QPointF(2, 2), QSizeF(4, 4)));
    // The grid origin, a green cross.
    const QPointF c = to_screen(settings_.grid_origin.x, settings_.grid_origin.y);
    p.setPen(QPen(kCentreColour, 2));
    p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
    // The point the cursor is snapped to: a larger square when held by a snap point.
    if (hovering_ && hover_.on_point) {
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.drawRect(QRectF(to_screen(hover_.point.x, hover_.point.y) - QPointF(5, 5), QSizeF(10, 10)));
    }
}

// The paint order is the stacking order: later layers cover earlier ones, and the rubber rectangle
// is on top.
void ProfileCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The axis of revolution (Y) and the radial axis (X), faint.
    p.setPen(QPen(QColor(200, 200, 210), 1, Qt::DashDotLine));
    const QPointF o = to_screen(0, 0);
    p.drawLine(QPointF(o.x(), 0), QPointF(o.x(), height()));
    p.drawLine(QPointF(0, o.y()), QPointF(width(), o.y()));
    if (settings_.grid_shown) paint_grid(p);
    if (drawing_) paint_entities(p, *drawing_, false);
    paint_entities(p, construction_.preview(), true);
    paint_markers(p);
    if (dragging_rectangle_) {
        p.setPen(QPen(QColor(60, 60, 200), 1, Qt::DashLine));
        p.setBrush(QColor(60, 60, 200, 30));
        p.drawRect(
            QRectF(to_screen(rectangle_from_.x, rectangle_from_.y), to_screen(rectangle_to_.x, rectangle_to_.y)));
    }
}

// --- Mouse --------------------------------------------------------------------------------------------

void ProfileCanvas::wheelEvent(QWheelEvent* event) {
    // About the point under the cursor, as in the 3D view.
    const QPointF at = event->position();
    const Vec2 held = to_drawing(at);
    // One wheel notch of 120 multiplies the scale by 1.2, and a notch back divides it by 1.2. The
    // drawing point under the cursor is kept under it.
    scale_ = std::clamp(scale_ * std::pow(1.2, event->angleDelta().y() / 120.0), 1e-6, 1e6);
    origin_ = {at.x() - held.x * scale_, at.y() + held.y * scale_};
    update();
}

void ProfileCanvas::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const bool left = event->button() == Qt::LeftButton;
    // The middle button pans with any tool, and the left button pans with the Pan tool. grab_ is
    // the drawing point that mouseMoveEvent keeps under the cursor. A right press is ignored here
    // because the right button acts on release.
    if (event->button() == Qt::MiddleButton || (left && tool_ == CanvasTool::Pan)) {
        panning_ = true;
        grab_ = to_drawing(at);
        return;
    }
    if (!left) return;
    const Vec2 p = snapped(at).point;
    switch (tool_) {
        case CanvasTool::Draw: construction_.press(p); break;
        case CanvasTool::BoxSelect:
        case CanvasTool::Zoom:
            // The rectangle follows the cursor itself: snapping would make small boxes jump.
            rectangle_from_ = rectangle_to_ = to_drawing(at);
            dragging_rectangle_ = true;
            break;
        case CanvasTool::Centre: emit centre_fixed({p.x, p.y}); break;
        case CanvasTool::Pan: break;
    }
    update();
}

void ProfileCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (panning_) {
        // While panning, hover, snapping and cursor_moved still run below, with the new origin.
        origin_ = {at.x() - grab_.x * scale_, at.y() + grab_.y * scale_};
        update();
    }
    hover_ = snapped(at);
    hovering_ = true;
    if (tool_ == CanvasTool::Draw) construction_.move(hover_.point);
    if (dragging_rectangle_) rectangle_to_ = to_drawing(at);
    emit cursor_moved(hover_.point.x, hover_.point.y);
    update();
}

void ProfileCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Releasing the button that panned only ends the pan.
    if (panning_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        panning_ = false;
        return;
    }
    const bool right = event->button() == Qt::RightButton;
    // Both buttons give their snapped point to the construction, and the right button also
    // finishes it. A right click that ends a construction which had points but made no entity
    // reports entity_dropped. A right click always ends the command.
    if (tool_ == CanvasTool::Draw && (right || event->button() == Qt::LeftButton)) {
        const Vec2 p = snapped(at).point;
        const bool had_points = construction_.under_way();
        auto made = construction_.release(p, right);
        if (made) emit entity_drawn(*made);
        if (right) {
            if (had_points && !made) emit entity_dropped();
            emit command_ended();
        }
    } else if (dragging_rectangle_ && event->button() == Qt::LeftButton) {
        dragging_rectangle_ = false;
        rectangle_to_ = to_drawing(at);
        if (tool_ == CanvasTool::BoxSelect) {
            // The pick tolerance is kPickPixels turned into drawing units.
            emit rectangle_chosen({rectangle_from_.x, rectangle_from_.y}, {rectangle_to_.x, rectangle_to_.y},
                                  kPickPixels / scale_, event->modifiers());
        } else if (std::abs(rectangle_to_.x - rectangle_from_.x) * scale_ > 4 &&
                   std::abs(rectangle_to_.y - rectangle_from_.y) * scale_ > 4) {
            // A zoom box must be over 4 px on both sides, so a stray click does not zoom in to the
            // limit.
            view_box(rectangle_from_, rectangle_to_);
        }
    }
    update();
}

void ProfileCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // While drawing, the second click of a quick pair is a point like any other.
    if (tool_ == CanvasTool::Draw) {
        // The double click is handled as a press so the construction gets the point.
        mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) emit double_clicked();
}

}  // namespace kestrel::gui
