#pragma once
// The entity being drawn with the mouse in the profile editor: which command is under way, the
// points clicked so far and the rubber-band point under the cursor, and the entity made once the
// command has its points.
//
// A point is taken at the first press and then at every release away from the last point taken,
// so a command is drawn either by dragging (press, drag, release) or by clicking point after
// point. Positions come in already snapped.

#include <optional>
#include <vector>

#include "drafting/dessin.h"

namespace kestrel::drafting {

enum class DrawCommand {
    None,
    Line,         // start, end
    PolyLine,     // vertices, ended by the right button
    Arc3,         // three points on the arc
    Circle,       // centre, a point on the circle
    Arc,          // centre, radius point, start point, end point
    Spline,       // points it passes through, ended by the right button
    Ellipse,      // centre, end of one axis, a point at the other axis' distance from it
    OpenEllipse,  // as Ellipse, then the start point and the end point (seen from the centre)
    Dimension,    // "Ajout Cote": the two points measured, then where the dimension line goes
};

// Attributes of what the user draws: layer "0", blue, continuous, width 1, font "Arial".
Attributs_Element new_entity_attributes();

// The arc through three points, running from the first through the second to the third; none
// when the points are on one line (or two of them are the same).
std::optional<Arc> arc_through(Vec2 a, Vec2 b, Vec2 c);

class Construction {
public:
    void start(DrawCommand command);
    DrawCommand command() const { return command_; }
    // Whether points have been taken: Escape then has something to cancel.
    bool under_way() const { return !points_.empty(); }
    // A new line starts where the last one ended.
    void set_chain(bool chain) { chain_ = chain; }
    // The height of dimension texts ("Taille du texte").
    void set_text_height(double height) { text_height_ = height; }

    void press(Vec2 at);
    void move(Vec2 at) { rubber_ = at; }
    // A release of the left button (right = false) or the right one. Returns the finished entity,
    // as a drawing holding that one entity (a dimension is several), when the command has its
    // points. The right button ends the command: it ends a polyline (two vertices or more) or a
    // spline (three points or more) without the rubber-band point; an entity waiting for its last
    // point takes the release point as that point; anything less is dropped.
    std::optional<Dessin> release(Vec2 at, bool right = false);
    // Drops the points taken; the command stays.
    void cancel() { points_.clear(); }

    // The points taken so far: snap points for the rest of the entity.
    const std::vector<Vec2>& points() const { return points_; }
    // The entity as it would be with the rubber-band point as its next point, or the points so far
    // joined by lines while they make no entity yet (empty before the first point).
    Dessin preview() const;

private:
    // The entity from `pts` when they are enough for the command.
    std::optional<Dessin> make(const std::vector<Vec2>& pts) const;
    void take(Vec2 at);

    DrawCommand command_ = DrawCommand::None;
    std::vector<Vec2> points_;
    Vec2 rubber_{0, 0};
    bool chain_ = false;
    double text_height_ = 5;
};

}  // namespace kestrel::drafting
