#pragma once
// The profile editor's drawing area: drawing 0 to scale, with the grid, the snap points and the
// entity being drawn. The canvas turns the mouse into drawing positions (rounded to a thousandth,
// then snapped) and tells the window what the user did; the window changes the drawing.

#include <QPointF>
#include <QWidget>
#include <string>
#include <vector>

#include "drafting/construction.h"
#include "drafting/dessin.h"
#include "drafting/snap.h"

class QPainter;

namespace kestrel::gui {

// What the left button does on the canvas.
enum class CanvasTool {
    Pan,        // drag the drawing (the middle button always does)
    Draw,       // the construction's command
    BoxSelect,  // click or drag a rectangle to select
    Centre,     // "Fixer point centre": the click becomes the grid origin
    Zoom,       // the dragged rectangle becomes the view
};

// The side panel's settings the canvas draws and snaps with.
struct CanvasSettings {
    drafting::SnapOptions snap;
    bool grid_snap = false;
    bool grid_shown = false;
    drafting::Vec2 grid_origin{0, 0};
    drafting::Vec2 grid_step{1, 1};
    std::string shown_layer;  // empty: every layer
};

class ProfileCanvas : public QWidget {
    Q_OBJECT
public:
    // How near (pixels) the cursor must come to a snap point, or to an entity to pick it.
    static constexpr double kSnapPixels = 8.0;
    static constexpr double kPickPixels = 5.0;

    explicit ProfileCanvas(QWidget* parent = nullptr);
    void set_drawing(const drafting::Dessin* d);
    // The whole drawing in view, with a margin.
    void fit();
    // Zooms about the view's centre: a factor above 1 brings the drawing nearer.
    void zoom_by(double factor);
    QPointF to_screen(double x, double y) const;
    drafting::Vec2 to_drawing(QPointF p) const;
    double scale() const { return scale_; }

    void set_tool(CanvasTool tool, drafting::DrawCommand command = drafting::DrawCommand::None);
    CanvasTool tool() const { return tool_; }
    drafting::Construction& construction() { return construction_; }
    CanvasSettings& settings() { return settings_; }
    // Rebuilds the snap points from the drawing: after every change of the drawing or of the
    // snap settings.
    void refresh_snap_points();
    const std::vector<drafting::Vec2>& snap_points() const { return snap_points_; }
    // The drawing position a widget position stands for, rounded and snapped.
    drafting::SnapResult snapped(QPointF widget_position) const;
    // Escape: the entity under construction and the rectangle being dragged are dropped.
    void cancel();

signals:
    void cursor_moved(double x, double y);
    void entity_drawn(const kestrel::drafting::Dessin& made);
    // A click (from == to) or a dragged rectangle of the selection tool, in drawing units; reach is
    // the pick distance in drawing units.
    void rectangle_chosen(QPointF from, QPointF to, double reach, Qt::KeyboardModifiers modifiers);
    void centre_fixed(QPointF at);
    // The right button ended the drawing command.
    void command_ended();
    // The right button ended a command whose points made no entity yet: they were dropped.
    void entity_dropped();
    void double_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paint_entities(QPainter& p, const drafting::Dessin& d, bool preview) const;
    void paint_grid(QPainter& p) const;
    void paint_markers(QPainter& p) const;
    void view_box(drafting::Vec2 a, drafting::Vec2 b);

    const drafting::Dessin* drawing_ = nullptr;
    double scale_ = 1.0;    // pixels per drawing unit
    QPointF origin_{0, 0};  // where the drawing's (0, 0) shows
    drafting::Vec2 grab_;   // the drawing point a pan holds under the cursor
    bool panning_ = false;
    bool fitted_ = false;

    CanvasTool tool_ = CanvasTool::Pan;
    CanvasSettings settings_;
    drafting::Construction construction_;
    std::vector<drafting::Vec2> snap_points_;
    drafting::SnapResult hover_{};  // the snapped position under the cursor
    bool hovering_ = false;
    bool dragging_rectangle_ = false;
    drafting::Vec2 rectangle_from_, rectangle_to_;
};

}  // namespace kestrel::gui
