#pragma once
// Selecting entities of a drawing with the mouse: a pick at a point, or every entity a dragged
// rectangle touches, added to, taken from or replacing the selection.
//
// The selection lives in the entities themselves (mark kSelected), so that it follows them
// through the commands that change the drawing; `selected_entities` reads it back as a list.

#include <optional>

#include "drafting/dessin.h"

namespace kestrel::drafting {

// The rectangle of two opposite corners, in any order.
Box box_of(Vec2 a, Vec2 b);

// Whether an entity touches the rectangle (edges included): a line by crossing it or having an
// end inside; an arc by one of its chords, or by lying whole inside it; polylines, ellipses and
// splines by the segments they are drawn with; points, texts, inserts and faces by their points.
bool touches_box(const Dessin& d, const SelectionEntry& e, const Box& r);

// Every entity touching the rectangle, kind by kind.
Liste_Selection entities_touching(const Dessin& d, const Box& r);

// The entity drawn nearest to p, within `reach`; the first one on a tie.
std::optional<SelectionEntry> entity_at(const Dessin& d, Vec2 p, double reach);

// How a new selection meets the one in place: plain replaces it, Ctrl adds to it, Ctrl+Shift
// takes the entities found out of it.
enum class SelectionMode { Replace, Add, Remove };
SelectionMode selection_mode(bool ctrl, bool shift);
void apply_selection(Dessin& d, const Liste_Selection& found, SelectionMode mode);

// A rectangle narrower and lower than this (drawing units) is a click: it picks one entity.
inline constexpr double kPickSize = 0.01;

// The "Box Select" command on the rectangle dragged from `from` to `to`: a click picks the entity
// nearest to `to` within `pick_reach`, a rectangle every entity it touches; what was found then
// meets the selection as `mode` says. Returns how many entities were found.
std::size_t select_with_rectangle(Dessin& d, Vec2 from, Vec2 to, double pick_reach, SelectionMode mode);

// The selected entities, kind by kind.
Liste_Selection selected_entities(const Dessin& d);
void select_all(Dessin& d);
void clear_selection(Dessin& d);

Attributs_Element& attributes_of(Dessin& d, const SelectionEntry& e);
const Attributs_Element& attributes_of(const Dessin& d, const SelectionEntry& e);

}  // namespace kestrel::drafting
