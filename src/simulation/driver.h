#pragma once
// The simulation driver: executing one program line (G and M codes in a fixed order, moves,
// tool changes, sub-programs and jumps), recording the events of a run, running files and the
// program text, and the analysis made when a program is loaded.
//
// Everything runs on the caller's thread. Long loops let the window run (UiPort::yield) after
// every line and stop at the next line once SimulationState::Demande_Arret is set.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "geometry/vecteur3d.h"
#include "simulation/program_state.h"

namespace kestrel {

struct SimulationState;

// What one executed line gives back.
struct LineResult {
    std::int32_t colour = 0;   // packed 0x00BBGGRR colour of the line
    int code = kCodeNone;      // Code_Evenement
    bool program_end = false;  // M02 or M30
};

// Deepest nesting of G77 H sub-program files (and of files they run). A call beyond it is not
// made and records an error event: a sub-program that calls itself would otherwise never end.
inline constexpr int kMaxSubProgramDepth = 16;
// Lines a tool-change macro may execute in one change (its G79 jumps could loop for ever).
inline constexpr long kMaxMacroLines = 1000000;

// Executes one program line. `numero_ligne` is the line's index in the program text (from 0), or
// -1 when the line does not come from it (macros, sub-program files).
LineResult Executer_Ligne(SimulationState& app, std::string_view line, std::int32_t numero_ligne, bool repaint);

// Appends an event to the run's events, with the tool, both origins and the current position, and
// gives it back. Past kMaxRunEvents the event is counted (events_dropped, logged once) and none is
// given back.
Evenement* Enregistrer_Evenement(SimulationState& app, int type, std::string text, const Vecteur3D& target,
                                 std::string_view line, bool in_g77 = false, int repetition = 0,
                                 std::string_view ligne_g77 = {});

// Appends a tool call to Liste_Outils_Utilises; past kMaxToolCalls it is counted
// (tool_calls_dropped, logged once) and false is returned.
bool record_tool_call(SimulationState& app, ToolCall call);

// After a run: one log line for each list that reached its limit, with the count left out.
void log_dropped_records(SimulationState& app);

// Changes to tool `tool` (0 unmounts), through the machine's M06.TXT macro when it has one.
bool Changer_Outil(SimulationState& app, int tool);

// The display text of a tool call: "T3 - (name)", or "T9" and message 1619 for a tool beyond the
// machine's tool list.
std::string tool_call_text(const SimulationState& app, int tool);

class ProgramText;

// Reads a program, sub-program or macro file into `text`; a file that cannot be read is logged
// (kind 3) and gives false.
bool read_program_file(SimulationState& app, const std::filesystem::path& path, ProgramText& text);
// Whether running one more nested file would pass kMaxSubProgramDepth; logged (kind 3).
bool nesting_too_deep(SimulationState& app, const std::filesystem::path& path);

// Runs the lines of a file in order. False when the file does not exist (logged).
bool Executer_Fichier(SimulationState& app, const std::filesystem::path& path, bool arret_collision, bool repaint);

// Reads a program file through: the N-line table, the tools called, the zone covered. `pour_chargement`
// (a program load) empties the events, the tool calls and the point lists afterwards; the menu's
// analysis keeps them. False when the file is missing or empty.
bool Analyser_Programme(SimulationState& app, const std::filesystem::path& path, bool pour_chargement);

// Loads a program file into the program text and resets what a new program resets. False when the
// file cannot be read (logged); an empty path does nothing.
bool Load_ISO(SimulationState& app, const std::filesystem::path& path);

// Why a run ended.
enum class RunEnd {
    EndOfText,   // the end of the text
    ProgramEnd,  // M02, M30
    Collision,
    Limit,       // travel limit
    Contact,     // probing contact with StopContact
    Error,       // another error line with StopErreur
    Stopped,     // a stop request
    Breakpoint,  // a breakpoint
    NoMachine,
    InternalError,  // out of memory or an unexpected failure: the run stopped with a message
};

struct RunReport {
    RunEnd end = RunEnd::EndOfText;
    long lines_run = 0;
    bool completed() const { return end == RunEnd::EndOfText || end == RunEnd::ProgramEnd; }
};

// Runs the program text from the caret (from the start when the caret is at the end), line by
// line, until its end, a program end, a stop, a breakpoint, or an error the stop switches react to.
// `premiere_exemptee`: the first line's breakpoint does not stop the run (a continued run).
RunReport Executer_Programme(SimulationState& app, bool premiere_exemptee = false);

// Before a run from a caret below the first line: the origins (G54, G59), units, plane and
// positioning modes the lines above the caret set are applied, as a run from the start would
// have them when it reaches the caret, so that the first moves are made in the program's frame.
// The lines are only read, with copies of the reader and of the variables: nothing moves, no
// assignment, tool call, event or log line is made. Executer_Programme does it for a run that is
// not a continued one.
void apply_state_above_caret(SimulationState& app, std::size_t caret);

// "Simulation_richtext_debut": everything a run records is emptied, the variables reset, the
// text back to black, and the program runs from its first line.
RunReport run_from_start(SimulationState& app);

// "ExecuteSuivant": resumes after the caret line, whose breakpoint is passed over.
RunReport continue_run(SimulationState& app);

// One line at the caret ("Simulation_richtext_suivante"); the caret moves after it.
LineResult Executer_Ligne_Suivante(SimulationState& app);

// Empties the events, the tool calls, the path lists, resets the # and L variables and the point
// lists (a run from the start, "reset_position").
void reset_run(SimulationState& app);

}  // namespace kestrel
