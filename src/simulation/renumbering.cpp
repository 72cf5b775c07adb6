#include "simulation/renumbering.h"

#include <string>
#include <string_view>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "simulation/program_text.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What stays of a line once its leading blanks and its leading N word are taken off. The block
// reader makes letters upper case, so "n5" is an N word as well.
std::string_view rest_without_number(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i + 1 < line.size() && (line[i] == 'N' || line[i] == 'n') && is_digit(line[i + 1])) {
        ++i;
        while (i < line.size() && is_digit(line[i])) ++i;
    }
    return line.substr(i);
}

}  // namespace

bool renumber(SimulationState& app, ProgramText& text) {
    app.Demande_Arret = false;
    // One undo step, even when stopped half-way.
    const ProgramTextEdit step(text);
    std::string nouvelle;
    for (std::size_t i = 0; i < text.line_count(); ++i) {
        // The new text: "N", the number and the remainder, or nothing when nothing remains.
        const std::string_view reste = rest_without_number(text.line(i).text);
        nouvelle.clear();
        if (!reste.empty()) {
            nouvelle = "N" + std::to_string(10 * (i + 1));
            nouvelle += reste;
        }
        text.replace_line(i, nouvelle);
        text.set_line_colour(i, kRenumberColour);

        // Give the window its turn; the Stop button acts through the flag.
        app.ui().yield();
        if (app.Demande_Arret) {
            Ecrire_Journal(app, MyLoadResString(app, 1641), LogKind::Warning);
            return false;
        }
    }
    return true;
}

}  // namespace kestrel
