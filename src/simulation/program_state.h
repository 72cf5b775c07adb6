#pragma once
// The program state of a session: where the machine stands in program terms, the program and
// workpiece origins, the run switches, what a run records (events, tool calls, the tool path),
// and the report record the report tree and the XML report are made from. One instance lives in
// the SimulationState for as long as the session.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "collision/contact_solids.h"
#include "geometry/positions.h"
#include "geometry/repere_programme.h"
#include "geometry/vecteur3d.h"

namespace kestrel {

// What one executed line reports to the run loop.
enum Code_Evenement : std::int16_t {
    kCodeNone = 0,
    kCodeCollision = 1,
    kCodeToolChange = 2,
    kCodeAssignment = 3,   // variable assignment or M20 read
    kCodeContact = 4,      // probing contact (G24)
    kCodeProgramStop = 5,  // M00
    kCodeLimit = 6,
    kCodeNoContact = 7,  // probing without contact (G24)
    kCodeNoEndStop = 8,  // G74 reached no stop
    kCodeMoveError = 9,
    kCodeFileError = 10,      // M20 / M21, a G77 H sub-program that is missing or unreadable
    kCodeToolError = 11,      // an M06 tool change the machine could not make
    kInternalErrorCode = 12,  // the line could not be carried out (out of memory, a failed test)
};

// Event types: the result of the failed move (0 to 3), then the driver's own kinds.
enum EventType : std::int16_t {
    kEventAssignment = 4,  // variable assignment or M20 read
    kEventStop = 5,        // M00
    kEventJump = 6,        // G79 jump
    kEventFileError = 7,   // M20 / M21 or G77 H file error, failed M06 tool change
};

// Result of a move.
enum MoveResult : int {
    kMoveDone = 0,
    kMoveCollision = 1,
    kMoveLimit = 2,
    kMoveContact = 3,
};

// One solid of a collision as an event names it: what it is, its number (element index, tool
// number; 0 for the workpiece) and the name the user knows it by (the element's name, the tool's in
// the tool list, the workpiece's file name; empty when it has none).
struct NamedSolid {
    SolidKind kind = SolidKind::None;
    int number = 0;
    std::string name;
    friend bool operator==(const NamedSolid&, const NamedSolid&) = default;
};

// The two solids a collision was between, in the order the collision test found them.
struct CollisionPair {
    NamedSolid first;
    NamedSolid second;
    friend bool operator==(const CollisionPair&, const CollisionPair&) = default;
};

// One recorded event of a run.
// Where contact began on a move: the programmed position and the machine's axis values there.
struct FirstContact {
    Position_Programme position;
    Position_Auxiliaire auxiliary;
    Valeurs_Axes axes;
};
inline constexpr double kContactPrecision = 0.01;  // mm along the move (degrees for rotary axes)

struct Evenement {
    std::int16_t Type = 0;
    Vecteur3D target;  // target of the line when recorded
    std::int16_t Outil = 0;
    Vecteur3D Origine_Piece;
    float workpiece_angle = 0.0f;
    Vecteur3D Origine_Programme;
    double program_angle = 0.0;
    std::string Texte;
    std::string Ligne;
    // Start of the line in the program text (its index, counted from 0); -1 until the run loop
    // fills it in.
    std::int32_t editor_position = -1;
    Position_Programme position;
    Position_Auxiliaire auxiliary;
    // A G79 outside a sub-program moved the caret to its target: the run loop goes on from there.
    bool jump_taken = false;
    bool in_g77 = false;
    std::int16_t repetition = 0;
    std::string g77_line;
    // The Code_Evenement of the line that recorded it.
    std::int16_t code = 0;
    // A collision event: the two solids that met, from the step that found the collision. Events of
    // other kinds have none.
    std::optional<CollisionPair> pair;
    // A collision found on a straight move or an arc: where contact began, found between the last
    // clear step and the colliding one to within kContactPrecision. `position` stays the colliding
    // step's (in the continuous mode, where along the step the contact was found).
    std::optional<FirstContact> contact;
};

// A block that brought two solids closer than the clearance setting: their least distance over the
// block and the closest points there (machine frame), once per block and pair.
struct NearMiss {
    CollisionPair pair;
    double distance = 0.0;
    Vecteur3D point_first, point_second;
    std::string Ligne;
    std::int32_t editor_position = -1;  // the block's line in the program text, from 0; -1 when not known
};

// One tool call met during a run or an analysis.
struct ToolCall {
    std::string Texte;  // "T3 - (name)"
    std::int16_t Outil = 0;
    std::string Ligne;
    std::int32_t line_number = 0;  // from 1; 0 when not known
};

// One point of a recorded tool path, in the machine frame.
struct Point_Parcours {
    Vecteur3D Point;
    CouleurRVB Couleur;
};

// The report of a run, beside the events and tool calls of the program state.
struct Rapport_Simulation {
    std::string Fichier;  // program file name
    std::string stl;      // workpiece file name
    std::string Remarque;
    std::string Image;          // the picture written with the XML report
    std::string Image_Machine;  // the machine's picture file
    // Time the programmed moves take at their feeds (rapids at the machine's rapid rate), seconds.
    float Temps_Deplacement = 0.0f;
    // The zone the program covers (program coordinates), from the analysis.
    Vecteur3D min_corner{-1.0, -1.0, -1.0};
    Vecteur3D max_corner{1.0, 1.0, 1.0};
    // The date the report gives (YYYY-MM-DD); empty: SOURCE_DATE_EPOCH when it is set, else today.
    // Fixed, two runs of the same inputs give the same report.
    std::string date;
};

// A run keeps at most this many events, tool calls and path points (each list, and the tool tip's
// path apart), so that a run of any length stays within bounded memory: some 4 MB of events, 1 MB
// of tool calls and 2 × 160 MB of path. What comes after is counted, not kept; the log, the report
// and the JSON summary say how many were left out.
inline constexpr std::size_t kMaxRunEvents = 10'000;
inline constexpr std::size_t kMaxToolCalls = 10'000;
inline constexpr std::size_t kMaxPathPoints = 4'000'000;

// The limits in force for a session (tests and the fuzzer use small ones).
struct RunRecordLimits {
    std::size_t events = kMaxRunEvents;
    std::size_t tool_calls = kMaxToolCalls;
    std::size_t path_points = kMaxPathPoints;
};

// Status light of the main window.
enum Voyant : int { kLampNeutral = 0, kLampSuccess = 1, kLampFailure = 2 };

struct ProgramState {
    // The last programmed position reached, millimetres and degrees.
    Position_Programme position;
    Position_Auxiliaire auxiliary;
    // Axis values before the last manual move (undo) and the target of the next one.
    Valeurs_Axes previous_axis_values;
    Valeurs_Axes target_axis_values;

    // The program origin and its frame.
    Repere_Programme Origine_Programme;
    // The workpiece origin follows the program origin, and the reverse.
    bool Mode_G59 = true;

    // 0: travel limits tested; 1: not tested (G152 / G153).
    int Mode_Course = 0;
    // Stop the run on an error line; at each probing contact.
    bool StopErreur = false;
    bool StopContact = false;
    // G77 repetitions wait for the user before each line; Continuer releases the wait.
    bool Mode_Pas_A_Pas = false;
    bool continue_requested = false;

    // N number a G79 inside a G77 repetition or a tool-change macro asks to continue at; 0: none.
    std::int32_t jump_target = 0;
    // A G79 outside a sub-program moved the caret to its target: the run loop goes on from there.
    bool jump_taken = false;
    bool in_g77 = false;
    bool in_tool_macro = false;
    // Depth of nested sub-program files (G77 H), against runaway recursion.
    int file_depth = 0;
    // Lines executed since the run started (sub-programs, repetitions and macros included) and the
    // most a run may execute before it stops as if Stop had been pressed (0: no limit). A batch run
    // has no Stop button: the limit ends programs that loop for ever.
    long line_counter = 0;
    long max_lines = 0;

    // The program lines that carry an N word, by N (built by the analysis).
    std::unordered_map<std::int32_t, std::string> Table_Lignes_N;
    std::vector<ToolCall> Liste_Outils_Utilises;  // at most record_limits.tool_calls
    std::vector<Evenement> Evenements;            // at most record_limits.events
    RunRecordLimits record_limits;
    // Events and tool calls met past those limits.
    std::int64_t events_dropped = 0;
    std::int64_t tool_calls_dropped = 0;
    // The clearance check's near misses (at most record_limits.events) and those met past that.
    std::vector<NearMiss> near_misses;
    std::int64_t near_misses_dropped = 0;
    // The clearance setting (mm) the recorded run was checked with, 0 while none was: what the
    // run's findings are reported against, whatever the setting has become since.
    double clearance_checked = 0.0;
    void clear_events() {
        Evenements.clear();
        Liste_Outils_Utilises.clear();
        events_dropped = 0;
        tool_calls_dropped = 0;
        near_misses.clear();
        near_misses_dropped = 0;
        clearance_checked = 0.0;
    }

    // The recorded tool path: the driven point and, when asked, the tool tip (at most
    // record_limits.path_points each).
    std::vector<Point_Parcours> Parcours_Outil;
    std::vector<Point_Parcours> Parcours_Bout_Outil;
    // Points of the driven point's path met past that limit.
    std::int64_t path_points_dropped = 0;
    // Raised by every reset of the path, so that a view that uploads only the points added since
    // its last frame can tell a path that was emptied and filled again from one that grew.
    std::uint64_t path_generation = 0;
    void clear_paths() {
        Parcours_Outil.clear();
        Parcours_Bout_Outil.clear();
        path_points_dropped = 0;
        ++path_generation;
    }

    int Voyant = kLampNeutral;
    // Where the last straight move or arc that collided first touched; emptied when a move starts.
    std::optional<FirstContact> last_contact;

    // Display and run switches of the main window.
    bool Voir_Parcours = true;    // "Voir parcours"
    bool VisuExacte = true;       // a path point at every step
    bool show_tip_path = false;   // "Voir Parcours Bout d'outil"
    bool VisuManuel = true;       // "Voir déplacement manuel": manual moves record the path
    bool precise_probing = true;  // "Mode palpage précis"
    bool repaint = true;          // redraw after each step

    // Step length of the moves (mm or degrees per step), from the machine's Increment_Simulation.
    double simulation_step = 1.0;

    // The tool mounted last before an unmount ("C&harger Outil" mounts it again).
    std::int16_t last_tool = 0;

    Rapport_Simulation report;
};

}  // namespace kestrel
