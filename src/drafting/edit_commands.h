#pragma once
// The profile editor's commands on the selection: "Limiter", which takes two lines to their corner,
// and "Créer Polyligne", which joins lines end to end into one polyline; the selection of one
// layer, adding what was drawn to the drawing, and reading the values typed for the commands.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// "Sélection Calque": marks every entity on `layer` (names compared in any case, as the layer
// filter of the detection compares them); an empty name stands for all layers shown, and marks
// everything. Returns how many entities carry the mark now that did not before.
std::size_t select_layer(Dessin& d, const std::string& layer);

// Appends every entity of `from`, kind by kind, to `to`.
void append_entities(Dessin& to, const Dessin& from);

// A number typed in one of the editor's boxes ("Angle Rotation", "Valeur Décalage", "Taille du
// texte"), by the rule of typed numbers (parse_typed_number): so that a slip of the finger (1e9 for
// a move) does not throw the drawing out of any sensible view.
std::optional<double> read_command_value(std::string_view text, double minimum, double maximum);

// The bounds of those boxes: a move along Y in millimetres, a rotation in degrees, a text height.
inline constexpr double kMaxMoveMm = 100'000;
inline constexpr double kMaxRotationDeg = 3600;
inline constexpr double kMinTextHeight = 0.001;
inline constexpr double kMaxTextHeight = 1000;

}  // namespace kestrel::drafting
