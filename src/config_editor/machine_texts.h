#pragma once
// The M-code and macro texts of the machine page: "M00", "M02", "M06", "M30" and the user macros,
// each the plain text file "<caption>.txt" in the machine folder (found without regard to case).
// A text is saved when its box is left, if it was changed.

#include <cstddef>
#include <string>
#include <string_view>

#include "config_editor/machine_panels.h"

namespace kestrel {

struct SimulationState;

// A macro text is a short NC program; anything beyond this is refused rather than saved.
inline constexpr std::size_t kMaxMachineTextBytes = std::size_t{1} << 20;

struct MachineText {
    std::string text;     // UTF-8 with "\n" line ends; empty when the file does not exist yet
    std::string message;  // why the file could not be shown (not readable, too large); empty when fine
};

// The text of caption `caption` (a key M00 ... or a macro name).
MachineText load_machine_text(const SimulationState& app, std::string_view caption);

// Saves the text as "<caption>.txt" (Windows-1252, CR LF), atomically, creating or replacing the
// file. Refused with a message when the caption is not a plain file name or the text is larger
// than kMaxMachineTextBytes; a write that fails says why and leaves the old file whole.
EditOutcome save_machine_text(SimulationState& app, std::string_view caption, std::string_view text);

}  // namespace kestrel
