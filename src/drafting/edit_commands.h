#pragma once
// The profile editor's commands on the selection: "Limiter", which takes two lines to their corner,
// and "Créer Polyligne", which joins lines end to end into one polyline.

#include <cstddef>

#include "drafting/dessin.h"

namespace kestrel::drafting {

// "Limiter": with exactly two selected entities, both lines, whose lines cross (extended when they
// must), each line's end nearer to the crossing is moved onto it -- the pair is trimmed or
// extended to a corner. Anything else (another count, an arc, parallel lines) changes nothing.
// Returns whether the drawing changed.
bool trim_to_corner(Dessin& d);

// Ends closer than this are taken as joined when lines are linked.
inline constexpr double kLinkGap = 0.1;
inline constexpr std::size_t kMaxLinkedLines = 1000;

// "Créer Polyligne": the selected lines are joined end to end into polylines, drawn red, and the
// lines removed. Chains start from an end no other line meets, so an open contour gives one
// polyline in its order; lines that share no end with the others give polylines of their own.
// Returns the number of polylines made: 0 without a selected line, and 0 (nothing changed) past
// kMaxLinkedLines, where the chain search would keep the window waiting.
std::size_t link_selected_lines(Dessin& d);

}  // namespace kestrel::drafting
