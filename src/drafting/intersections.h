#pragma once
// Where the entities of a drawing cross one another: the intersection snap of the profile editor
// and the corner of "Limiter".
//
// Lines and arcs are intersected exactly; polylines by their segments, ellipses and splines by the
// chords they are drawn with, so a crossing shown on screen is a crossing found. Points, texts,
// inserts and faces take no part. Tangent contacts count once. Results are in drawing units.

#include <cstddef>
#include <optional>
#include <vector>

#include "drafting/dessin.h"

namespace kestrel::drafting {

// Where the infinite lines through a1-a2 and b1-b2 cross; none when they are parallel (or one of
// them has no length).
std::optional<Vec2> line_line_crossing(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2);

// Crossings of two segments (ends included); collinear overlaps give nothing.
std::optional<Vec2> segment_crossing(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2);
// Crossings of a segment with an arc (a circle when its sweep is a full turn): zero, one or two.
std::vector<Vec2> segment_arc_crossings(Vec2 a, Vec2 b, const Arc& arc);
// Crossings of two arcs: zero, one or two. Two arcs on the same circle give nothing.
std::vector<Vec2> arc_arc_crossings(const Arc& p, const Arc& q);

// A drawing with a great many crossings (a hatched area) stops the search here, so snapping stays
// quick; the crossings found so far are kept.
inline constexpr std::size_t kMaxCrossings = 20'000;

// Every crossing of two different entities of the drawing, each entity pair once.
std::vector<Vec2> drawing_crossings(const Dessin& d);

}  // namespace kestrel::drafting
