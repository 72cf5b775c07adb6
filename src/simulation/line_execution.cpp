// Executing one program line: the fixed order of the driver (assignments, target, tool call, M
// codes, origin shifts, sub-programs and jumps, RTCP and overtravel switches, the move).

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/file_names.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "collision/piece.h"
#include "geometry/rounding.h"
#include "machine/kinematics.h"
#include "nc/block_reader.h"
#include "nc/evaluator.h"
#include "nc/l_constants.h"
#include "simulation/block_target.h"
#include "simulation/collision_pair.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// With the 0x00BBGGRR packing of LineResult::colour, 255 sets only the red byte; failed lines
// return it in place of their class colour.
constexpr std::int32_t kRouge = 255;

// Keeps only X, Y and Z: events and failure messages take the linear point, and the other members
// of Position_Programme are dropped.
Vecteur3D to_vector(const Position_Programme& p) { return {p.X, p.Y, p.Z}; }

std::int32_t class_line_colour(const SimulationState& app, LineColourClass classe) {
    return class_colour(app.machine_settings, classe);
}

// Records an event and the code its line gives. A collision's event takes the two solids the
// collision test found at the step that stopped the move (no test has run since).
void event(SimulationState& app, int type, int code, std::string text, const Vecteur3D& target, std::string_view line) {
    if (Evenement* e = Enregistrer_Evenement(app, type, std::move(text), target, line)) {
        // The code is narrowed to 16 bits; every code passed here is one of the kCode constants.
        e->code = static_cast<std::int16_t>(code);
        if (code == kCodeCollision) {
            e->pair = last_collision_pair(app);
            e->contact = app.program_state.last_contact;
        }
    }
    if (code == kCodeCollision) app.ui().collision_recorded();
}

// Used at each point where a stop request is seen, so every interrupted line logs catalogue
// message 1641 once as a warning.
void log_interruption(SimulationState& app) { Ecrire_Journal(app, MyLoadResString(app, 1641), LogKind::Warning); }

// The messages of a failed move, by motion: collision, limit, other.
struct MoveMessages {
    int collision, limit, another;
};

MoveMessages move_messages(int motion) {
    // Each motion has three catalogue messages: collision, limit, other. A motion missing from
    // this switch gets the straight-move (G01) messages.
    switch (motion) {
        case gcode::kRapid: return {1643, 1644, 1645};
        case gcode::kLinear: return {1647, 1648, 1649};
        case gcode::kArcClockwise: return {1691, 1692, 1693};
        case gcode::kArcCounterClockwise: return {1694, 1695, 1696};
        case gcode::kArcThroughPoint: return {1697, 1698, 1699};
        case gcode::kMachineValues: return {1661, 1662, 1663};
        default: return {1647, 1648, 1649};
    }
}

// A failed move becomes an event carrying the move's result as its type, and a code.
int failure_event(SimulationState& app, int motion, int result, const BlockTarget& target, std::string_view line) {
    const MoveMessages m = move_messages(motion);
    // The default is the "other" message with kCodeMoveError. Example: G01 ending in kMoveLimit
    // gives message 1648 and kCodeLimit.
    int message = m.another, code = kCodeMoveError;
    if (result == kMoveCollision) {
        message = m.collision;
        code = kCodeCollision;
    } else if (result == kMoveLimit) {
        message = m.limit;
        code = kCodeLimit;
    }
    // Results 0 to 3 become the event type as they are; any other value, such as the -1 of an
    // invalid arc, is stored as type 0.
    const int type = (result >= 0 && result <= 3) ? result : 0;
    event(app, type, code, MyLoadResString(app, message), to_vector(target.position), line);
    return code;
}

// G54 / G59: the programmed X, Y, Z of the block become the program origin (and the workpiece
// origin with Mode_G59).
void change_origin(SimulationState& app, const Bloc_ISO& b, double f) {
    ProgramState& p = app.program_state;
    // The frame starts from the current origin, so an axis missing from the block keeps its value.
    // The values given are scaled by f: with f = 2, X10 puts the origin at X 20. The frame's angle
    // is kept.
    Vecteur3D o = p.Origine_Programme.origin;
    if (b.present.X) o.X = f * b.position.X;
    if (b.present.Y) o.Y = f * b.position.Y;
    if (b.present.Z) o.Z = f * b.position.Z;
    set_program_frame(p.Origine_Programme, o, p.Origine_Programme.angle_deg);
    // With Mode_G59 the workpiece moves too, but only on the axes the block names, and it keeps
    // its current angle Valeur.
    if (p.Mode_G59) {
        Vecteur3D po = app.workpiece.Origine_Piece;
        if (b.present.X) po.X = o.X;
        if (b.present.Y) po.Y = o.Y;
        if (b.present.Z) po.Z = o.Z;
        Placer_Piece(app.workpiece_environment(), app.workpiece, po, app.workpiece.Valeur);
    }
}

// The number after the first occurrence of `letter` in `text` from `start` on; none when absent.
std::optional<double> number_after(std::string_view text, char letter, std::size_t& start) {
    // `start` moves past the letter even when no number follows it. Two calls in a row therefore
    // read two words in order: "G77 N10 N20" gives 10, then 20.
    const std::size_t p = text.find(letter, start);
    if (p == std::string_view::npos) return std::nullopt;
    start = p + 1;
    const std::string_view reste = trim(text.substr(p + 1));
    if (number_length(reste) == 0) return std::nullopt;
    return parse_number(reste);
}

// --- G77 ---

// A sub-program call nested deeper than kMaxSubProgramDepth (a file or a range that
// calls itself) is refused with an error event, and the whole run stops: the calls above it would
// otherwise go on calling again, as many times over as each repeats.
LineResult refuser_imbrication(SimulationState& app, std::string_view text, const std::string& call) {
    // Clearing subprogram_code keeps the modal G77 from being applied to the next line.
    // Demande_Arret then ends the nested calls and the run at their next stop check.
    ProgramState& p = app.program_state;
    const std::string message = Format_Catalogue(app, 8300, call, kMaxSubProgramDepth);
    Ecrire_Journal(app, message, LogKind::Error);
    event(app, kMoveDone, kCodeMoveError, message, to_vector(p.position), text);
    app.block_reader.modal.subprogram_code = 0;
    app.Demande_Arret = true;
    return {kRouge, kCodeMoveError, false};
}

// H is looked for after the G77 word. An absent or non-finite H gives 0, so the file named "0". A
// fractional H is truncated: H12.7 gives file "12" and H-3.2 gives "-3".
LineResult file_sub_program(SimulationState& app, std::string_view text, std::int32_t colour) {
    ProgramState& p = app.program_state;
    LineResult r{colour, kCodeNone, false};
    const std::size_t g = text.find("G77");
    std::size_t start = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> h = number_after(text, 'H', start);
    const long n = h && std::isfinite(*h) ? std::lround(std::trunc(*h)) : 0;
    const std::string name = std::to_string(n);

    // The depth is checked before the file is looked for, so a refused call records the nesting
    // error and not a missing-file error.
    if (p.file_depth >= kMaxSubProgramDepth) return refuser_imbrication(app, text, fmt::format("G77 H{}", n));

    // The file named n, without extension: beside the program, else in the machine folder.
    std::filesystem::path path;
    std::error_code ec;
    // The error_code overload keeps is_regular_file from throwing. The machine folder is searched
    // when there is no program file or when nothing usable lies beside it.
    if (!app.program_file.empty()) path = find_file_ignoring_case(app.program_file.parent_path(), name);
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        path = find_file_ignoring_case(app.machine_dir, name);

    // The call is made before the file's lines run: the code stays in the modal state, and every
    // line of the file would otherwise be taken for a G77 block (and its moves not made).
    app.block_reader.modal.subprogram_code = 0;
    // The caller's in_g77 is saved and put back after the file, so a nested call returns its
    // caller to the flag it had.
    const bool in_g77 = p.in_g77;
    p.in_g77 = true;
    app.ui().sub_program_window(true);
    // Collisions stop the file's run (arret_collision is true) and its moves are drawn.
    const bool execute = Executer_Fichier(app, path, true, true);
    app.ui().sub_program_window(false);
    p.in_g77 = in_g77;
    // A sub-program that is not there is an error of the program, not a line that ran.
    if (!execute) {
        event(app, kEventFileError, kCodeFileError, MyLoadResString(app, 1690) + path.string(), to_vector(p.position),
              text);
        return {kRouge, kCodeFileError, false};
    }
    // Once the file was found, the G77 line keeps its own colour and gives kCodeNone, whatever its
    // lines did; their events were recorded as they ran.
    return r;
}

LineResult loop_sub_program(SimulationState& app, std::string_view text, std::int32_t colour) {
    ProgramState& p = app.program_state;
    // This is a copy because each event the range produces stores the text of its calling line.
    const std::string ligne_g77(text);
    const std::size_t g = text.find("G77");
    std::size_t start = g == std::string_view::npos ? 0 : g + 3;
    // Example: "G77 N10 N20 S3" gives a = 10 and b = 20. S is searched from just after G77 on its
    // own, so its place among the words does not matter.
    const std::optional<double> a = number_after(text, 'N', start);
    const std::optional<double> b = number_after(text, 'N', start);
    std::size_t debut_s = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> s = number_after(text, 'S', debut_s);
    app.block_reader.modal.subprogram_code = 0;
    // subprogram_code was already cleared above, so a G77 without two usable N words does nothing
    // and is not applied again on the next line.
    if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return {colour, kCodeNone, false};
    // Without an S word the range runs once.
    const long repetitions = s && std::isfinite(*s) ? std::lround(std::clamp(*s, 0.0, 1e9)) : 1;
    // The range 2e9 fits in int32 (its largest value is about 2.147e9). If the first N is above
    // the last, no number qualifies and the range does nothing.
    const std::int32_t first = static_cast<std::int32_t>(std::clamp(*a, -2e9, 2e9));
    const std::int32_t last = static_cast<std::int32_t>(std::clamp(*b, -2e9, 2e9));

    // The N numbers of the range that have a line, in order: a wide range (N1 N999999999) costs
    // no more than the lines it holds; numbers without a line are passed over.
    std::vector<std::int32_t> numeros;
    for (const auto& [n, l] : p.Table_Lignes_N)
        if (n >= first && n <= last) numeros.push_back(n);
    std::sort(numeros.begin(), numeros.end());
    if (numeros.empty()) return {colour, kCodeNone, false};
    // A range holding its own G77 line calls itself: it counts as one more nested sub-program.
    if (p.file_depth >= kMaxSubProgramDepth)
        return refuser_imbrication(app, text, fmt::format("G77 N{} N{}", first, last));

    const bool in_g77 = p.in_g77;
    p.in_g77 = true;
    ++p.file_depth;
    // Every way out of the repetitions restores the flag and the depth.
    app.ui().sub_program_window(true);
    // The guard is built right after the depth is raised. Its destructor undoes both, and closes
    // the window, on every return: stop, program end, normal end, or an exception.
    struct ExitGuard {
        SimulationState& app;
        bool in_g77;
        ~ExitGuard() {
            app.program_state.in_g77 = in_g77;
            --app.program_state.file_depth;
            app.ui().sub_program_window(false);
        }
    } output{app, in_g77};
    LineResult r{colour, kCodeNone, false};
    // i starts at 1, so the repetition stored in events counts from 1.
    for (long i = 1; i <= repetitions; ++i) {
        for (std::size_t k = 0; k < numeros.size(); ++k) {
            // The window runs before each line. A stop request it records is handled at once,
            // before Executer_Ligne clears Demande_Arret at its start.
            app.ui().yield();
            if (app.Demande_Arret) {
                log_interruption(app);
                return {0, kCodeNone, false};
            }
            // The line is looked up again and copied for each run, so the text stays valid while
            // Executer_Ligne runs. A number no longer in the table is skipped.
            const auto trouve = p.Table_Lignes_N.find(numeros[k]);
            if (trouve == p.Table_Lignes_N.end()) continue;
            const std::string line = trouve->second;
            // continue_requested is cleared before waiting, so a continue given earlier does not
            // pass over this step.
            if (p.Mode_Pas_A_Pas) {
                p.continue_requested = false;
                app.ui().wait_for_user(WaitKind::SubProgramStep, MyLoadResString(app, 1675));
                if (app.Demande_Arret) {
                    log_interruption(app);
                    return {0, kCodeNone, false};
                }
            }
            // The count taken before the line means only an event that this line added is marked
            // as part of the G77.
            const std::size_t evenements = p.Evenements.size();
            const LineResult rl = Executer_Ligne(app, line, -1, true);
            app.ui().sub_program_line(line, rl.colour);
            // Only a line that returns a code has its event marked. A G79 jump records its event
            // but returns kCodeNone, so that event stays unmarked.
            if (rl.code != kCodeNone && p.Evenements.size() > evenements) {
                Evenement& e = p.Evenements.back();
                e.in_g77 = true;
                // The repetition is stored in 16 bits; from 32767 on, every event carries 32767.
                e.repetition = static_cast<std::int16_t>(std::min<long>(i, 32767));
                e.g77_line = ligne_g77;
            }
            // program_end is passed up so that the run calling the G77 line ends too; the line is
            // given colour 0.
            if (rl.program_end) {
                Ecrire_Journal(app, MyLoadResString(app, 1676), LogKind::Warning);
                return {0, rl.code, true};
            }
            // jump_target is set by conditional_jump while in_g77 is true, and 0 means no jump is
            // pending. A target outside the range is dropped, and the loop goes on with the next
            // number.
            if (p.jump_target != 0) {
                // Continue at the jump target: the loop's next line is the target itself.
                const std::int32_t target = p.jump_target;
                p.jump_target = 0;
                const auto c = std::lower_bound(numeros.begin(), numeros.end(), target);
                // k is set one before the target so that ++k lands on it. For a target at index 0,
                // k wraps to SIZE_MAX and the unsigned ++k brings it back to 0.
                if (c != numeros.end() && *c == target) k = static_cast<std::size_t>(c - numeros.begin()) - 1;
            }
        }
    }
    // After all the repetitions the G77 line keeps its colour and gives no code.
    return r;
}

// --- G79 ---

LineResult conditional_jump(SimulationState& app, std::string_view text, std::int32_t colour) {
    ProgramState& p = app.program_state;
    // The jump acts once: the modal code is cleared before anything else, so the next line is not
    // read as a G79.
    app.block_reader.modal.subprogram_code = 0;
    // The target: the number after the last N that follows the first G, in the text before the
    // condition (names such as TCHANGE in the condition hold an N too).
    const std::string_view before = text.substr(0, text.find('['));
    const std::size_t g = before.find('G');
    // Example: "N50 G79 N120 [L1 > 0]" gives g = 4 and the last N at 8, so the target is 120. The
    // line's own N50 comes before G and is not taken.
    const std::size_t n = before.rfind('N');
    std::int32_t target = 0;
    if (g != std::string_view::npos && n != std::string_view::npos && n > g) {
        const double v = parse_number(trim(before.substr(n + 1)));
        // A number that is not finite leaves the target at 0, which the table lookup below treats
        // like any other number.
        if (std::isfinite(v)) target = static_cast<std::int32_t>(std::clamp(std::trunc(v), -2e9, 2e9));
    }
    // The condition: between the first "[" and the last "]"; none is true.
    bool is_true = true;
    const std::size_t o = text.find('['), f = text.rfind(']');
    if (o != std::string_view::npos && f != std::string_view::npos && f > o) {
        // Machine names are refreshed first, so the condition sees the current position and
        // auxiliary axes.
        refresh_machine_names(app.nc_environment(), app.block_reader, p.position, p.auxiliary);
        is_true = Evaluer_Condition(app, app.variables, text.substr(o + 1, f - o - 1));
    }
    // A stop request pending after the evaluation ends the line with colour 0, and no jump is
    // made.
    if (app.Demande_Arret) {
        log_interruption(app);
        return {0, kCodeNone, false};
    }
    // Inside a tool-change macro the target is only stored in jump_target and logged (1670 or
    // 1671). It is stored even if no line holds that N. No event is recorded and the line keeps
    // its class colour.
    if (p.in_tool_macro) {
        if (is_true) {
            p.jump_target = target;
            Ecrire_Journal(app, MyLoadResString(app, 1670) + std::to_string(target), LogKind::Normal);
        } else {
            Ecrire_Journal(app, MyLoadResString(app, 1671), LogKind::Normal);
        }
        return {colour, kCodeNone, false};
    }
    if (!is_true) return {colour, kCodeNone, false};
    const auto line = p.Table_Lignes_N.find(target);
    if (line == p.Table_Lignes_N.end()) return {colour, kCodeNone, false};
    // Inside a G77 range the jump goes through jump_target, which the loop in loop_sub_program
    // consumes. Elsewhere the caret moves to the target line's text and jump_taken is set.
    if (p.in_g77) {
        p.jump_target = target;
    } else {
        // The run goes on at the target line itself: the caret stands before it.
        const std::optional<std::size_t> i = app.program_text.find_line(line->second);
        if (!i) return {colour, kCodeNone, false};
        app.program_text.set_caret(*i);
        p.jump_taken = true;
    }
    // The jump event carries no code; the line returns the G79 class colour.
    Enregistrer_Evenement(app, kEventJump, MyLoadResString(app, 1642) + std::to_string(target), to_vector(p.position),
                          text);
    return {class_line_colour(app, COULEUR_G79), kCodeNone, false};
}

// --- Tool calls ---

LineResult call_tool(SimulationState& app, int tool, std::string_view line, std::int32_t numero_ligne,
                     std::int32_t colour, bool par_m06) {
    // The call is recorded before the change is tried, so failed changes are listed too.
    // numero_ligne + 1 gives a 1-based line number, and a line outside the program text (-1) gets
    // 0.
    record_tool_call(app,
                     {tool_call_text(app, tool), static_cast<std::int16_t>(tool), std::string(line), numero_ligne + 1});
    // A failure is an error for M06/M66 and only a warning for a bare T word. Only the M06 case
    // records an event and returns kCodeToolError; the bare T returns colour 0 and no code.
    if (!Changer_Outil(app, tool)) {
        Ecrire_Journal(app, MyLoadResString(app, 1623), par_m06 ? LogKind::Error : LogKind::Warning);
        // A tool change the machine cannot make (M06) is an error of the run, recorded as such.
        if (par_m06) {
            event(app, kEventFileError, kCodeToolError, MyLoadResString(app, 1623),
                  to_vector(app.program_state.position), line);
            return {0, kCodeToolError, false};
        }
        return {0, kCodeNone, false};
    }
    return {colour, kCodeToolChange, false};
}

// --- Moves ---

LineResult linear_move(SimulationState& app, int motion, BlockTarget& target, std::string_view line,
                       std::int32_t colour, bool repaint) {
    ProgramState& p = app.program_state;
    // nb_pas is set to 1 before every move call in this file.
    std::int16_t nb_pas = 1;
    const int r = Deplacement_Lineaire(
        app, target.position, target.auxiliary, repaint, app.collision.Test_Collision_Actif, nb_pas, p.VisuExacte,
        path_colour(app, motion == gcode::kRapid ? COULEUR_G00 : COULEUR_G01), p.Mode_Course);
    if (r == kMoveDone) return {colour, kCodeNone, false};
    Ecrire_Journal(app, MyLoadResString(app, 1640) + std::string(line), LogKind::Error);
    return {kRouge, failure_event(app, motion, r, target, line), false};
}

LineResult circular_move(SimulationState& app, int motion, BlockTarget& target, std::string_view line,
                         std::int32_t colour, bool repaint) {
    ProgramState& p = app.program_state;
    const BlockReader& l = app.block_reader;
    const double f = l.Facteur_Unite;
    const Position_Programme depart = p.position;
    // The centre words I, J, K are scaled by the unit factor, as R is in Preparer_Cercle's call.
    const Vecteur3D ijk = f * l.block.ijk;
    const ArcGeometry c = motion == gcode::kArcThroughPoint
                              ? prepare_three_point_arc(app, target.position, depart, ijk)
                              : Preparer_Cercle(app, motion, target.position, depart, ijk, f * l.block.R);
    // An arc that could not be prepared gives -1. failure_event turns that into type 0, the
    // "other" message, and kCodeMoveError. A failed arc keeps its line colour and writes no log
    // line.
    const int r = c.valid ? Execute_Deplacement_Circulaire(app, repaint, app.collision.Test_Collision_Actif,
                                                           target.position, depart, target.auxiliary, c, motion)
                          : -1;
    if (r == kMoveDone) return {colour, kCodeNone, false};
    return {colour, failure_event(app, motion, r, target, line), false};
}

LineResult machine_move(SimulationState& app, BlockTarget& target, std::string_view line, std::int32_t colour,
                        bool repaint) {
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    // Machine coordinates are on only during this move. Afterwards the modal state goes back to
    // program coordinates and G01, so the next block without a G code is a straight move in the
    // program frame.
    app.kinematics.machine_coordinates = true;
    const int r = Deplacement_Machine(app, app.block_reader.block, repaint, app.collision.Test_Collision_Actif, nb_pas,
                                      p.VisuExacte);
    app.kinematics.machine_coordinates = false;
    app.block_reader.modal.machine_coordinates = false;
    app.block_reader.modal.motion_code = gcode::kLinear;
    if (r == kMoveDone) return {colour, kCodeNone, false};
    Ecrire_Journal(app, MyLoadResString(app, 1640) + std::string(line), LogKind::Error);
    return {kRouge, failure_event(app, 52, r, target, line), false};
}

LineResult move_to_stop(SimulationState& app, BlockTarget& target, std::string_view line, bool repaint) {
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    // The move always uses kTravelClamped, whatever Mode_Course is. Reaching the travel limit is
    // the expected result here.
    const int r =
        Deplacement_Lineaire(app, target.position, target.auxiliary, repaint, app.collision.Test_Collision_Actif,
                             nb_pas, p.VisuExacte, path_colour(app, COULEUR_G74), kTravelClamped);
    const Vecteur3D c = to_vector(target.position);
    switch (r) {
        // The limit case records an event but returns no code and colour 0. A move that ends
        // without meeting a stop is the red kCodeNoEndStop case.
        case kMoveLimit: event(app, r, kCodeNone, MyLoadResString(app, 1668), c, line); return {0, kCodeNone, false};
        case kMoveCollision:
            event(app, r, kCodeCollision, MyLoadResString(app, 1667), c, line);
            return {kRouge, kCodeCollision, false};
        case kMoveDone:
            event(app, r, kCodeNoEndStop, MyLoadResString(app, 1666), c, line);
            return {kRouge, kCodeNoEndStop, false};
        default:
            event(app, 0, kCodeMoveError, MyLoadResString(app, 1669), c, line);
            return {kRouge, kCodeMoveError, false};
    }
}

LineResult probing_move(SimulationState& app, BlockTarget& target, std::string_view line, bool repaint) {
    ProgramState& p = app.program_state;
    // The start is saved so that a probe that found nothing can go back to it when no workpiece is
    // loaded.
    const Position_Programme depart = p.position;
    const Position_Auxiliaire depart_aux = p.auxiliary;
    std::int16_t nb_pas = 1;
    const int r = Cycle_Palpage(app, target.position, target.auxiliary, repaint, nb_pas, p.VisuExacte);
    const Vecteur3D c = to_vector(target.position);
    // On contact or on a limit, the driven point is logged in program coordinates to 3 decimals,
    // and the lamp is set to kLampFailure in both cases.
    if (r == kMoveContact || r == kMoveLimit) {
        const Vecteur3D pp = machine_to_program(p.Origine_Programme, app.kinematics.Point_Pilote);
        Ecrire_Journal(app,
                       MyLoadResString(app, 1605) + " " + MyLoadResString(app, 1650) + " : X" +
                           format_general(round_decimals(pp.X, 3), 15) + " Y" +
                           format_general(round_decimals(pp.Y, 3), 15) + " Z" +
                           format_general(round_decimals(pp.Z, 3), 15),
                       LogKind::Normal);
        p.Voyant = kLampFailure;
        if (r == kMoveContact) {
            event(app, r, kCodeContact, MyLoadResString(app, 1653), c, line);
            return {kRouge, kCodeContact, false};
        }
        event(app, r, kCodeLimit, MyLoadResString(app, 1652), c, line);
        return {kRouge, kCodeLimit, false};
    }
    // A collision keeps its result as the event type; any other failure is recorded as type 0 with
    // message 1654.
    if (r != kMoveDone) {
        event(app, r == kMoveCollision ? r : 0, r == kMoveCollision ? kCodeCollision : kCodeMoveError,
              MyLoadResString(app, r == kMoveCollision ? 1651 : 1654), c, line);
        return {kRouge, r == kMoveCollision ? kCodeCollision : kCodeMoveError, false};
    }
    // No contact: with a workpiece the machine stays at the target; without, it goes back.
    if (app.workpiece.Piece_Chargee) return {kRouge, kCodeNone, false};
    Position_Programme retour = depart;
    Position_Auxiliaire retour_aux = depart_aux;
    nb_pas = 1;
    // The return move uses checked travel. Only when it completes is the no-contact event
    // recorded, with the probe's result r as its type.
    const int rr = Deplacement_Lineaire(app, retour, retour_aux, repaint, app.collision.Test_Collision_Actif, nb_pas,
                                        p.VisuExacte, path_colour(app, COULEUR_CYCLE_MESURE), kTravelChecked);
    switch (rr) {
        case kMoveDone:
            event(app, r, kCodeNoContact, MyLoadResString(app, 1655), c, line);
            return {kRouge, kCodeNoContact, false};
        case kMoveCollision:
            event(app, rr, kCodeCollision, MyLoadResString(app, 1651), c, line);
            return {kRouge, kCodeCollision, false};
        case kMoveLimit:
            event(app, rr, kCodeLimit, MyLoadResString(app, 1652), c, line);
            return {kRouge, kCodeLimit, false};
        default:
            event(app, 0, kCodeMoveError, MyLoadResString(app, 1654), c, line);
            return {kRouge, kCodeMoveError, false};
    }
}

// G150 / G151: RTCP on or off, and the move that makes the programmed position follow.
LineResult set_rtcp(SimulationState& app, bool actif, std::int32_t colour) {
    ProgramState& p = app.program_state;
    // Clearing the request makes the switch act once.
    app.block_reader.modal.rtcp_request = 0;
    app.kinematics.RTCP = actif;
    BlockTarget c{p.position, p.auxiliary};
    // With RTCP on, the programmed position becomes the driven point; with it off, it becomes the
    // chain position. Both are taken into the program frame, so the position follows the new mode.
    const Vecteur3D point = actif ? machine_to_program(p.Origine_Programme, app.kinematics.Point_Pilote)
                                  : machine_to_program(p.Origine_Programme, Position_Chaine(app.machine));
    c.position.X = point.X;
    c.position.Y = point.Y;
    c.position.Z = point.Z;
    std::int16_t nb_pas = 1;
    // This move is not drawn and its result is not checked; the line always returns its own
    // colour.
    Deplacement_Lineaire(app, c.position, c.auxiliary, false, app.collision.Test_Collision_Actif, nb_pas, false,
                         path_colour(app, actif ? COULEUR_RTCP_ON : COULEUR_RTCP_OFF), kTravelChecked);
    return {colour, kCodeNone, false};
}

}  // namespace

Evenement* Enregistrer_Evenement(SimulationState& app, int type, std::string text, const Vecteur3D& target,
                                 std::string_view line, bool in_g77, int repetition, std::string_view ligne_g77) {
    ProgramState& p = app.program_state;
    // At the limit only a count is kept. The post-increment logs on the first drop alone: with a
    // limit of 1000, event 1001 logs 8002, and later drops are silent.
    if (p.Evenements.size() >= p.record_limits.events) {
        if (p.events_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8002) + std::to_string(p.record_limits.events), LogKind::Warning);
        return nullptr;
    }
    // The event keeps a copy of the tool, both origins and angles, and the positions at the moment
    // it is recorded, not at the moment the line began.
    Evenement e;
    e.Type = static_cast<std::int16_t>(type);
    e.target = target;
    e.Outil = app.machine.Outil_Courant;
    e.Origine_Piece = app.workpiece.Origine_Piece;
    e.workpiece_angle = app.workpiece.Valeur;
    e.Origine_Programme = p.Origine_Programme.origin;
    e.program_angle = p.Origine_Programme.angle_deg;
    e.Texte = std::move(text);
    e.Ligne = std::string(line);
    e.position = p.position;
    e.auxiliary = p.auxiliary;
    e.in_g77 = in_g77;
    e.repetition = static_cast<std::int16_t>(repetition);
    e.g77_line = std::string(ligne_g77);
    p.Evenements.push_back(std::move(e));
    return &p.Evenements.back();
}

bool record_tool_call(SimulationState& app, ToolCall call) {
    ProgramState& p = app.program_state;
    // Same limit rule as events: the first dropped call logs 8003 with the limit, and the rest are
    // only counted.
    if (p.Liste_Outils_Utilises.size() >= p.record_limits.tool_calls) {
        if (p.tool_calls_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8003) + std::to_string(p.record_limits.tool_calls),
                           LogKind::Warning);
        return false;
    }
    p.Liste_Outils_Utilises.push_back(std::move(call));
    return true;
}

LineResult Executer_Ligne(SimulationState& app, std::string_view line, std::int32_t numero_ligne, bool repaint) {
    ProgramState& p = app.program_state;
    BlockReader& l = app.block_reader;

    // 1. The block text.
    app.Demande_Arret = false;
    if (p.max_lines > 0 && ++p.line_counter > p.max_lines) {
        if (p.line_counter == p.max_lines + 1)
            Ecrire_Journal(app, Format_Catalogue(app, 8301, p.max_lines), LogKind::Error);
        app.Demande_Arret = true;
        return {};
    }
    const std::string text = Normaliser_Bloc(line);
    // A blank line returns before Lire_Bloc, so the modal state is left untouched.
    if (trim(text).empty()) return {};

    // 2. Read.
    const BlockColour cb = Lire_Bloc(app.nc_environment(), l, text, p.position, p.auxiliary);
    const Bloc_ISO& b = l.block;
    Etat_Modal& modal = l.modal;
    const std::int32_t colour = cb.colour;

    // 3. Assignments.
    if (b.assignment_kind != AssignmentKind::None) {
        // An L variable's index comes in negated: Indice_Variable -5 means L5. The value shown is
        // read back from the variables after Lire_Bloc. An index out of range returns the line
        // colour with no event.
        const bool hash = b.assignment_kind == AssignmentKind::Hash;
        const int n = hash ? b.Indice_Variable : -b.Indice_Variable;
        const bool valide = hash ? (n >= 0 && n < kHashVariableCount) : (n >= 0 && n < kLVariableCount);
        if (!valide) return {colour, kCodeNone, false};
        const double v =
            hash ? app.variables.hash[static_cast<std::size_t>(n)] : app.variables.L[static_cast<std::size_t>(n)];
        event(app, kEventAssignment, kCodeAssignment,
              MyLoadResString(app, hash ? 1632 : 1633) + std::to_string(n) + "=" + format_general(v, 15),
              to_vector(p.position), line);
        return {colour, kCodeAssignment, false};
    }

    // 4, 5. The target.
    BlockTarget target = block_target(app.machine, l, p.position, p.auxiliary);

    // 6. A tool call without M6 changes the tool and does nothing else.
    if (b.present.T && b.M != 6 && b.M != 66) return call_tool(app, b.T, line, numero_ligne, colour, false);

    // 7. M codes.
    switch (b.M) {
        // After the user continues, M00 falls through, so the origin shifts and the move on the
        // same line still run.
        case 0: {
            event(app, kEventStop, kCodeProgramStop, MyLoadResString(app, 1624), to_vector(target.position), line);
            app.ui().wait_for_user(WaitKind::ProgrammedStop, std::string(line));
            if (app.Demande_Arret) {
                Ecrire_Journal(app, MyLoadResString(app, 1625), LogKind::Warning);
                return {colour, kCodeProgramStop, false};
            }
            break;
        }
        case 2:
        case 30: {
            const bool m02 = b.M == 2;
            // The result of the M02/M30 file is ignored. Only M02's file stops on a collision, and
            // it is not drawn. The line ends the program, and any move on it is not made.
            Executer_Fichier(app, find_file_ignoring_case(app.machine_dir, m02 ? "M02.txt" : "M30.txt"), m02, false);
            return {class_line_colour(app, m02 ? COULEUR_M02 : COULEUR_M30), kCodeNone, true};
        }
        case 20: {
            const std::string path =
                read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir));
            // An empty path from read_l_constants marks a failed read.
            if (path.empty()) {
                event(app, kEventFileError, kCodeFileError, MyLoadResString(app, 1627), to_vector(target.position),
                      line);
                return {0, kCodeFileError, false};
            }
            event(app, kEventAssignment, kCodeAssignment, MyLoadResString(app, 1626) + path, to_vector(target.position),
                  line);
            return {class_line_colour(app, COULEUR_M20), kCodeAssignment, false};
        }
        case 21: {
            if (!write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir))) {
                event(app, kEventFileError, kCodeFileError, MyLoadResString(app, 1628), to_vector(target.position),
                      line);
                return {0, kCodeFileError, false};
            }
            return {class_line_colour(app, COULEUR_M21), kCodeNone, false};
        }
        case 6:
        // M6/M66 mount the modal tool_current, not b.T, so a T given on an earlier line is changed
        // here.
        case 66: return call_tool(app, modal.tool_current, line, numero_ligne, colour, true);
        default: break;
    }

    // 8. Origin shifts.
    if (modal.origin_code == gcode::kOriginG54 || modal.origin_code == gcode::kOriginG59)
        change_origin(app, app.block_reader.block, app.block_reader.Facteur_Unite);
    // The origin code is cleared each line, so G54/G59 shifts the origin only on the line that
    // holds it.
    modal.origin_code = 0;

    // 9. Sub-programs and jumps.
    if (modal.subprogram_code == gcode::kCallSubprogram) {
        // If the text holds no "G77", find gives npos and the H search finds nothing, so the
        // N-range form is chosen.
        const bool forme_h = text.find('H', text.find("G77")) != std::string::npos;
        return forme_h ? file_sub_program(app, text, colour) : loop_sub_program(app, text, colour);
    }
    if (modal.subprogram_code == gcode::kConditionalJump) return conditional_jump(app, text, colour);

    // 10. RTCP and overtravel switches.
    if (modal.rtcp_request == gcode::kRtcpOn || modal.rtcp_request == gcode::kRtcpOff)
        return set_rtcp(app, modal.rtcp_request == gcode::kRtcpOn, colour);
    // Overtravel switches, unlike RTCP, do not return: the move on the same line uses the new
    // Mode_Course.
    if (modal.overtravel_request == gcode::kTravelTestsOff) p.Mode_Course = kTravelFree;
    if (modal.overtravel_request == gcode::kTravelTestsOn) p.Mode_Course = kTravelChecked;
    modal.overtravel_request = 0;

    // 11. The move. Straight moves and arcs find where their contact began; no other leaves one behind.
    p.last_contact.reset();
    LineResult r{colour, kCodeNone, false};
    const bool machine = modal.machine_coordinates || modal.motion_code == gcode::kMachineValues;
    if (b.present.axis_word && (b.present.motion_g || machine)) {
        if (machine) {
            r = machine_move(app, target, line, colour, repaint);
        } else {
            switch (modal.motion_code) {
                case gcode::kRapid:
                case gcode::kLinear: r = linear_move(app, modal.motion_code, target, line, colour, repaint); break;
                case gcode::kArcClockwise:
                case gcode::kArcCounterClockwise:
                case gcode::kArcThroughPoint:
                    r = circular_move(app, modal.motion_code, target, line, colour, repaint);
                    break;
                case gcode::kProbe: r = probing_move(app, target, line, repaint); break;
                case gcode::kToTheStops: r = move_to_stop(app, target, line, repaint); break;
                // Motion codes not handled here make no move, and the line keeps its colour with
                // no code.
                default: break;
            }
        }
    }
    // Relative positioning for one block ends with that block, even on a line that made no move.
    modal.relative_this_block = false;
    // The move's code is kept, and only the colour drops to 0, so a collision interrupted by a
    // stop still reports kCodeCollision.
    if (app.Demande_Arret) {
        log_interruption(app);
        r.colour = 0;
    }
    return r;
}

void apply_state_above_caret(SimulationState& app, std::size_t caret) {
    const ProgramText& text = app.program_text;
    // A caret past the end is treated as the end; a caret on the first line applies nothing.
    caret = std::min(caret, text.line_count());
    if (caret == 0) return;
    // Copies: what the lines assign, record or log stays out of the session.
    Context silencieux;
    // Only the catalogue is copied into the silent context; what the read lines log goes into this
    // context and not into the session.
    silencieux.catalogue = app.catalogue;
    NcVariables variables = app.variables;
    BlockReader lecteur = app.block_reader;
    const NcEnvironment env{silencieux, variables, app.machine, app.machine_settings,
                            app.user_settings.UniteTravail == "IN"};
    ProgramState& p = app.program_state;
    std::string normal;
    for (std::size_t i = 0; i < caret; ++i) {
        Normaliser_Bloc(text.line(i).text, normal);
        if (trim(normal).empty()) continue;
        Lire_Bloc(env, lecteur, normal, p.position, p.auxiliary);
        Etat_Modal& modal = lecteur.modal;
        // change_origin works on the session itself, not on the copies: origins and workpiece
        // placement set above the caret stay in effect for the run.
        if (modal.origin_code == gcode::kOriginG54 || modal.origin_code == gcode::kOriginG59)
            change_origin(app, lecteur.block, lecteur.Facteur_Unite);
        modal.origin_code = 0;
        // Requests that act once, on their own line, are not carried to the caret.
        modal.subprogram_code = 0;
    }
    // What acts once, on its own line, is not carried to the caret.
    lecteur.modal.rtcp_request = 0;
    lecteur.modal.overtravel_request = 0;
    lecteur.modal.machine_coordinates = false;
    lecteur.modal.relative_this_block = false;
    lecteur.modal.positioning_display = 0;
    // Only the modal state, the program unit and the unit factor are kept. The copied block,
    // variables and context are dropped when the function returns.
    app.block_reader.modal = lecteur.modal;
    app.block_reader.program_unit = lecteur.program_unit;
    app.block_reader.Facteur_Unite = lecteur.Facteur_Unite;
}

}  // namespace kestrel
