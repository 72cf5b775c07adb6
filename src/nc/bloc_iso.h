#pragma once
// The records of the NC block reader: one read program line (Bloc_ISO), the modal state that
// lives from line to line (Etat_Modal), the recorded point lists of "$P" lines, and the reader's
// whole persistent state (BlockReader) that the driver keeps for a session.
//
// Units: the values of a block are as programmed (not yet made absolute, not yet multiplied by the
// unit factor); angles in degrees.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/positions.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"

namespace kestrel {

struct Reglages_Utilisateur;

// The point lists recorded by "$P" lines: 0..100.
inline constexpr int kPointListCount = 101;
// Entries kept per point list. Every recorded point still counts in the list's average (the sums
// run on); only the stored entries stop here, so that a program that records the same list in a
// loop cannot grow memory without bound (101 full lists take about 56 MB).
inline constexpr std::size_t kMaxPointsPerList = 10000;

// The M value of a line without an M word.
inline constexpr std::int16_t kNoMCode = 99;

// Which words were read in the current line.
struct WordPresence {
    bool X = false, Y = false, Z = false, A = false, B = false, C = false;
    bool I = false, J = false, K = false, R = false;
    bool U = false, V = false, W = false;
    bool N = false, G = false, M = false, F = false, H = false, S = false, T = false;
    bool motion_g = false;   // a motion code was programmed (or repeated by bare coordinates)
    bool axis_word = false;  // any of X Y Z A B C I J K R U V W
    friend bool operator==(const WordPresence&, const WordPresence&) = default;
};

// What kind of variable assignment the line made. Indice_Variable cannot tell "#0" or "L0" from no
// assignment (both are 0), so the kind is kept beside it.
enum class AssignmentKind : std::int8_t { None, Hash, L };

// One read program line. Absent words read 0, except N, F, S, T, H and R, which keep their values
// from the previous lines, and M, which is 99 (kNoMCode).
struct Bloc_ISO {
    std::int32_t N = 0;
    Position_Programme position;    // X Y Z A B C
    Position_Auxiliaire auxiliary;  // U V W
    Vecteur3D ijk;                  // arc centre or intermediate point
    double R = 0.0;
    std::string F;  // the feed as the text of its number ("1200", "0.5")
    // 32 bits: spindle speeds of 40000 rpm and more are common and would not fit in 16.
    std::int32_t S = 0;
    std::int16_t T = 0;  // tool number (the part before the point)
    std::int16_t H = 0;
    std::int16_t M = kNoMCode;
    // > 0: number of the # variable assigned; < 0: minus the number of the L variable; 0: none
    // (see assignment_kind for #0 and L0).
    std::int16_t Indice_Variable = 0;
    AssignmentKind assignment_kind = AssignmentKind::None;
    WordPresence present;
};

// The G codes the modal state keeps, named by what they do. The values are the G numbers, so a
// field shows the code the program wrote.
namespace gcode {
// motion_code
inline constexpr std::int16_t kRapid = 0;
inline constexpr std::int16_t kLinear = 1;
inline constexpr std::int16_t kArcClockwise = 2;
inline constexpr std::int16_t kArcCounterClockwise = 3;
inline constexpr std::int16_t kArcThroughPoint = 23;
inline constexpr std::int16_t kProbe = 24;
inline constexpr std::int16_t kMachineValues = 52;
inline constexpr std::int16_t kToTheStops = 74;
// plane (negative for the reversed plane)
inline constexpr std::int16_t kPlaneXY = 17;
inline constexpr std::int16_t kPlaneZX = 18;
inline constexpr std::int16_t kPlaneYZ = 19;
// units_code
inline constexpr std::int16_t kInch = 70;
inline constexpr std::int16_t kMillimetre = 71;
inline constexpr std::int16_t kWorkingUnit = 72;
// origin_code: G53 only picks the line colour, G54 and G59 set the program origin
inline constexpr std::int16_t kOriginG53 = 53;
inline constexpr std::int16_t kOriginG54 = 54;
inline constexpr std::int16_t kOriginG59 = 59;
// subprogram_code
inline constexpr std::int16_t kCallSubprogram = 77;
inline constexpr std::int16_t kConditionalJump = 79;
// positioning_display
inline constexpr std::int16_t kAbsolute = 90;
inline constexpr std::int16_t kIncremental = 91;
// rtcp_request
inline constexpr std::int16_t kRtcpOn = 150;
inline constexpr std::int16_t kRtcpOff = 151;
// overtravel_request
inline constexpr std::int16_t kTravelTestsOff = 152;
inline constexpr std::int16_t kTravelTestsOn = 153;
// compensation_code
inline constexpr std::int16_t kNoCompensation = 40;
}  // namespace gcode

// The interpreter's modal state. Start values are those of a fresh program (initial_modal_state).
struct Etat_Modal {
    std::int16_t motion_code = gcode::kLinear;  // 0 1 2 3 23 24 52 74
    std::int16_t plane = gcode::kPlaneXY;       // 17 18 19, negative for the reversed planes
    bool incremental = false;
    bool relative_this_block = false;                         // G24; cleared at the start of every block
    std::int16_t units_code = gcode::kMillimetre;             // 70 inch, 71 millimetre, 72 working unit of the settings
    std::int16_t origin_code = 0;                             // 0 53 54 59; cleared by the driver after execution
    std::int16_t subprogram_code = 0;                         // 0 77 79; cleared after execution
    std::int16_t rtcp_request = 0;                            // 0 150 151; cleared after execution
    std::int16_t overtravel_request = 0;                      // 0 152 153; cleared after execution
    std::int16_t compensation_code = gcode::kNoCompensation;  // 40..43, recorded only
    bool machine_coordinates = false;                         // G52, M91; cleared after the move
    std::int16_t tool_current = 0;
    std::int16_t tool_next = 0;
    std::int16_t positioning_display = 0;  // 0 90 91: picks the line colour, cleared when used
    friend bool operator==(const Etat_Modal&, const Etat_Modal&) = default;
};

// One entry of a point list.
struct RecordedPoint {
    Position_Programme Position;
    Position_Auxiliaire Auxiliary;
};

// A point list of "$P" lines. Nombre counts every point recorded; Sommes holds the running sums of
// X Y Z A B C U V W over all of them, from which the point average is taken.
struct Liste_Points {
    std::vector<RecordedPoint> points;  // the first kMaxPointsPerList entries
    std::size_t count = 0;
    std::array<double, 9> sums{};
};

// The persistent state of the block reader, one per session (held by the engine's state). The driver
// reads the last block and the modal state from here and clears the requests it executes.
struct BlockReader {
    Etat_Modal modal;
    Bloc_ISO block;
    std::array<Liste_Points, kPointListCount> point_lists;

    // The program unit, changed by G70 G71 G72: "MM" or "IN", and its factor (1 or 25.4).
    std::string program_unit = "MM";
    double Facteur_Unite = 1.0;

    // Set when a line programs A, B or C; the kinematics' pivot rule reads and clears it.
    bool rotary_axis_programmed = false;

    // The last programmed I, J, K (each kept when absent), for the evaluator names I J K.
    Vecteur3D last_ijk;
    // Inputs of the evaluator names that other parts own: the last point picked in the 3D view in
    // program coordinates (CX CY CZ) and the tool axis direction after the last placement
    // (TOOLI TOOLJ TOOLK). Whoever computes them writes them here.
    Vecteur3D clicked_point;
    Vecteur3D Axe_Outil{0.0, 0.0, 1.0};

    // The F word last written into Bloc.F and that text: a feed repeated from line to line is not
    // formatted again.
    std::string f_word_cache;
    std::string f_text_cache;
};

// The modal state of a fresh program: plane 17, motion 1, absolute, compensation 40, units 71 for a
// millimetre working unit and 70 otherwise, no request.
Etat_Modal initial_modal_state(const Reglages_Utilisateur& settings);

// Everything back to the start of a session: modal state, block, point lists, program unit from
// the working unit of the settings. The inputs (clicked_point, Axe_Outil) are kept.
void reset_block_reader(BlockReader& reader, const Reglages_Utilisateur& settings);

// Empties the 101 point lists (a run from the start, a reset of the position or of the display).
void clear_point_lists(BlockReader& reader);

// The colour a line was given: its class, and the packed colour 0x00BBGGRR of that class in the
// machine's [COULEUR] section. No class means the reader chose none; the line keeps the editor's
// default colour, black (0).
struct BlockColour {
    std::optional<LineColourClass> colour_class;
    std::int32_t colour = 0;
};

// The packed colour of a class in the machine's colour section (0 for none).
inline std::int32_t class_colour(const MachineFileSettings& settings, std::optional<LineColourClass> classe) {
    if (!classe || *classe < 0 || *classe >= kLineColourClassCount) return 0;
    return settings.line_colours[static_cast<std::size_t>(*classe)];
}

}  // namespace kestrel
