#pragma once
// Snapping in the profile editor: the points a cursor position is drawn to (the ends and middles
// of entities, their definition points, the crossings of two entities) and the grid.
//
// The editor rebuilds the snap points after every change of the drawing; `snap` then takes a
// cursor position to the grid (when asked) and to the snap point nearest to the cursor, when one
// lies within reach.

#include <optional>
#include <vector>

#include "drafting/dessin.h"

namespace kestrel::drafting {

// The editor's "Accroche ..." boxes.
struct SnapOptions {
    bool ends_and_middles = true;  // start, half way along, end of each curve; an insert's insertion point
    bool edit_points = false;      // the points that define each entity (an arc's centre, a polyline's vertices)
    bool crossings = false;        // where two entities cross
};

// The snap points of a drawing, kind by kind as the options ask (a point may appear twice).
std::vector<Vec2> snap_points(const Dessin& d, const SnapOptions& options);

// The point of a curve half way along its length (a polyline's, an arc's, a spline's as drawn).
Vec2 middle_of(const std::vector<Vec2>& path);

// The grid snap of one position: for each axis, the offset from the origin, rounded, is divided
// (whole-number division, towards zero) by the step rounded to a whole number; the grid line at
// that quotient and the next one are the candidates and the nearer wins (the first on a tie).
// None when a step rounds to 0: the position is then used unchanged.
std::optional<Vec2> snap_to_grid(Vec2 at, Vec2 origin, Vec2 step);

// The snap point nearest to `at` within `reach`; among equally near points the last one.
std::optional<Vec2> nearest_point(const std::vector<Vec2>& points, Vec2 at, double reach);

// What the editor snaps against for one cursor position.
struct SnapQuery {
    const std::vector<Vec2>* points = nullptr;  // the drawing's snap points
    std::vector<Vec2> extra;                    // the points of the entity being drawn
    bool grid = false;
    Vec2 grid_origin{0, 0};
    Vec2 grid_step{1, 1};
    double reach = 0;  // drawing units (the editor converts its 8 pixels)
};

struct SnapResult {
    Vec2 point;
    bool on_point = false;  // held by a snap point (the editor marks it under the cursor)
};

// The grid first, then the nearest snap point to the cursor position within reach.
SnapResult snap(Vec2 at, const SnapQuery& query);

}  // namespace kestrel::drafting
