#pragma once
// Renumbering the program ("Renumérotation fichier Iso"): every line gets a fresh N number, 10 for
// the first line and 10 more for each following one.

#include <cstdint>

namespace kestrel {

struct SimulationState;
class ProgramText;

// The colour a renumbered line is written back in (red 128, green 128, blue 255).
inline constexpr std::int32_t kRenumberColour = 16744576;

// From the top of the text, line by line: the line's leading blanks and an existing leading N word
// (the letter followed by at least one digit) are removed; what remains, when not empty, is
// prefixed with "N" and the line's number, no blank added ("N5 G1" -> "N10 G1", "G0X0" -> "N30G0X0");
// an empty remainder leaves an empty line, whose number is skipped all the same. Each line is
// written back in kRenumberColour (bold, underline and breakpoints stay).
//
// The window gets a turn after every line. A stop request left from an earlier operation is
// cleared at the start; one made during the renumbering logs message 1641 (kind 2) and ends it,
// the lines after it keeping their text. Returns true when the end of the text was reached.
bool renumber(SimulationState& app, ProgramText& text);

}  // namespace kestrel
