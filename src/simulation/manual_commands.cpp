/*
 * Carries out the main window's manual commands on the shared SimulationState, and the window
 * reads the results back from that state. Moves take one of two paths. Axis-space moves fill
 * previous_axis_values and target_axis_values and call Execute_mouvement, which interpolates the
 * axes, places the machine and tests collisions at each step. Program-space moves go through
 * Deplacement_Lineaire in a single step. Each move first stores the current axis values in
 * previous_axis_values, which undo_move later takes as its target. Typed X Y Z values are scaled
 * by the block reader's unit factor, while angles stay in degrees.
 */
#include "simulation/manual_commands.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "base/catalogue.h"
#include "base/file_names.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "collision/controle_collision.h"
#include "collision/piece.h"
#include "geometry/rounding.h"
#include "machine/kinematics.h"
#include "nc/block_reader.h"
#include "simulation/collision_pair.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/program_text.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// Falls back to 1 when the factor is zero, infinite or NaN, so a typed coordinate is never turned
// into 0 or a non-finite value.
double facteur(const SimulationState& app) {
    const double f = app.block_reader.Facteur_Unite;
    return std::isfinite(f) && f != 0.0 ? f : 1.0;
}

// Returns true after logging message 2012 with the caller's kind, so each caller can return at
// once when no machine is loaded.
bool no_machine(SimulationState& app, LogKind type) {
    if (app.machine_loaded) return false;
    Ecrire_Journal(app, MyLoadResString(app, 2012), type);
    return true;
}

// After a manual move: placement, the names of the evaluator, and the programmed X Y Z following
// the driven point.
void after_manual_move(SimulationState& app) {
    Placer_Elements(app.machine, app.kinematics);
    // The driven point is in machine coordinates; converting it through the program origin gives
    // the X Y Z a program would use to reach it.
    const Vecteur3D q = machine_to_program(app.program_state.Origine_Programme, app.kinematics.Point_Pilote);
    app.program_state.position.X = q.X;
    app.program_state.position.Y = q.Y;
    app.program_state.position.Z = q.Z;
    refresh_machine_names(app.nc_environment(), app.block_reader, app.program_state.position,
                          app.program_state.auxiliary);
    show_axes(app);
}

// A single-step linear move in program coordinates using the current repaint and collision
// settings; the result code is compared with kMoveDone by callers.
int manual_move(SimulationState& app, Position_Programme target, Position_Auxiliaire aux, LineColourClass colour) {
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    return Deplacement_Lineaire(app, target, aux, p.repaint, app.collision.Test_Collision_Actif, nb_pas, p.VisuManuel,
                                path_colour(app, colour), kTravelChecked);
}

void place_program_origin(SimulationState& app, const Vecteur3D& o, double angle) {
    set_program_frame(app.program_state.Origine_Programme, o, angle);
}

}  // namespace

bool Execute_mouvement(SimulationState& app, bool sans_test_limites) {
    Definition_Machine& m = app.machine;
    ProgramState& p = app.program_state;
    const int nb = axis_count(m);
    const Valeurs_Axes& target = p.target_axis_values;
    const Valeurs_Axes& before = p.previous_axis_values;
    // Every axis is checked before refusing, so each axis out of its travel gets its own log line.
    if (!sans_test_limites) {
        bool refuse = false;
        for (int i = 1; i <= nb; ++i) {
            const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
            if (target[i] < e.Mini_axe || target[i] > e.Maxi_axe) {
                Ecrire_Journal(app, MyLoadResString(app, 2009) + std::to_string(i) + MyLoadResString(app, 2010),
                               LogKind::Error);
                refuse = true;
            }
        }
        if (refuse) return false;
    }
    // A step of zero or less would divide by zero below, so 1 is used instead.
    const double step = p.simulation_step > 0.0 ? p.simulation_step : 1.0;
    // Counts steps as the largest per-axis distance divided by the step, rounded half to even,
    // skipping non-finite distances.
    auto count = [&](bool translations_seules) {
        double n = 0.0;
        for (int i = 1; i <= nb; ++i) {
            if (translations_seules && m.Elements[static_cast<std::size_t>(i)].Type_axe != kAxisLinear) continue;
            const double d = std::fabs(target[i] - before[i]);
            if (std::isfinite(d)) n = std::max(n, round_half_even(d / step));
        }
        return n;
    };
    // Linear axes set the step count; only when they need at most one step do rotary axes count
    // too. Example: X moving 10 with step 0.5 gives 20 steps, while a lone 90 degree turn of C
    // with step 1 gives 0, so the count over all axes yields 90.
    double n = count(true);
    if (n <= 1.0) n = count(false);
    // At least one step, so a zero-length move still places and tests the machine; at most a
    // million steps.
    const int pas_nb = static_cast<int>(std::clamp(n, 1.0, 1e6));
    Valeurs_Axes v = before;
    for (int j = 1; j <= pas_nb; ++j) {
        // The last step takes the target exactly, so interpolation rounding never leaves an axis
        // short. Example: from 0 to 10 in 4 steps gives 2.5, 5, 7.5, 10.
        for (int i = 1; i <= nb; ++i) v[i] = j == pas_nb ? target[i] : before[i] + (target[i] - before[i]) * j / pas_nb;
        // Lets the window handle events between steps of a long move.
        app.ui().yield();
        Placer_Elements(m, v, app.kinematics);
        if (p.repaint) app.ui().redraw();
        bool collision = false;
        try {
            // Tester_Collisions is only called when collision testing is active.
            collision = app.collision.Test_Collision_Actif &&
                        Tester_Collisions(app, app.machine, app.kinematics, app.collision);
        } catch (const std::exception& e) {
            // A test that could not be made stops the move where it is, as a collision would.
            Ecrire_Journal(app, MyLoadResString(app, 8009) + e.what(), LogKind::Error);
            p.Voyant = kLampFailure;
            show_axes(app);
            return false;
        }
        if (collision) {
            // The colliding pair's names are appended when one is known.
            const std::optional<CollisionPair> pair = last_collision_pair(app);
            Ecrire_Journal(app, MyLoadResString(app, 2011) + (pair ? pair_log_suffix(app, *pair) : std::string()),
                           LogKind::Error);
            app.ui().redraw();
            p.Voyant = kLampFailure;
            show_axes(app);
            return false;
        }
    }
    // The success lamp is set only after every step has passed.
    show_axes(app);
    p.Voyant = kLampSuccess;
    return true;
}

bool set_axis_value(SimulationState& app, int axis, double value, bool report) {
    if (!app.machine_loaded) return false;
    Definition_Machine& m = app.machine;
    ProgramState& p = app.program_state;
    // Rejects an axis index outside 1 .. axis_count and a non-finite value.
    if (axis < 1 || axis > axis_count(m) || !std::isfinite(value)) return false;
    const Element_Machine& e = m.Elements[static_cast<std::size_t>(axis)];
    const std::string number = std::to_string(axis);
    // With RTCP and a rotary axis the value becomes an angle of the program position, and a move
    // in program space follows; an axis letter other than A, B or C gives false without moving.
    if (app.kinematics.RTCP && is_angular_axis(e.Type_axe)) {
        if (report)
            Ecrire_Journal(app, MyLoadResString(app, 1505) + number + MyLoadResString(app, 1506) + e.Nom,
                           LogKind::Information);
        // The driven point stays: the angle of the axis's letter changes, the linear axes follow.
        Position_Programme target = p.position;
        switch (axis_letter(e)) {
            case 'A': target.A = static_cast<float>(value); break;
            case 'B': target.B = static_cast<float>(value); break;
            case 'C': target.C = static_cast<float>(value); break;
            default: return false;
        }
        // Stored before the move so undo_move can come back here.
        p.previous_axis_values = current_axis_values(m);
        return manual_move(app, target, p.auxiliary, COULEUR_G01) == kMoveDone;
    }
    if (report)
        Ecrire_Journal(
            app, MyLoadResString(app, 1505) + number + MyLoadResString(app, app.kinematics.RTCP ? 1507 : 1508) + e.Nom,
            LogKind::Information);
    p.previous_axis_values = current_axis_values(m);
    // The slider's range bounds what may be typed.
    for (const AxisDescription& d : app.axis_panel.Axes) {
        if (d.Element != axis) continue;
        if (value < d.slider.min) {
            value = d.slider.min;
            Ecrire_Journal(app,
                           MyLoadResString(app, 1508) + number + MyLoadResString(app, 1509) + format_general(value, 7),
                           LogKind::Warning);
        } else if (value > d.slider.max) {
            value = d.slider.max;
            Ecrire_Journal(app,
                           MyLoadResString(app, 1508) + number + MyLoadResString(app, 1510) + format_general(value, 7),
                           LogKind::Warning);
        }
    }
    p.target_axis_values = p.previous_axis_values;
    // Only linear axes are scaled: with a factor of 25.4, a typed 2 becomes 50.8, and an angle
    // stays in degrees.
    p.target_axis_values[axis] = is_angular_axis(e.Type_axe) ? value : value * facteur(app);
    const bool ok = Execute_mouvement(app, false);
    // Runs even when the move was refused or stopped, so the programmed position matches where the
    // machine actually is.
    after_manual_move(app);
    return ok;
}

bool go_to(SimulationState& app, const Destination& d) {
    if (no_machine(app, LogKind::Warning)) return false;
    ProgramState& p = app.program_state;
    p.previous_axis_values = current_axis_values(app.machine);
    const double f = facteur(app);
    Position_Programme target{
        d.X * f, d.Y * f, d.Z * f, static_cast<float>(d.A), static_cast<float>(d.B), static_cast<float>(d.C)};
    p.Voyant = kLampNeutral;
    const int r = manual_move(app, target, p.auxiliary, COULEUR_G01);
    // On any result other than kMoveDone the lamp is left as the move set it.
    if (r == kMoveDone) p.Voyant = kLampSuccess;
    return r == kMoveDone;
}

bool Atteindre_Position(SimulationState& app) {
    if (no_machine(app, LogKind::Warning)) return false;
    ProgramState& p = app.program_state;
    // Copying the current position keeps the angles and the other fields; the picked point
    // replaces only X Y Z, unscaled.
    Position_Programme target = p.position;
    target.X = app.block_reader.clicked_point.X;
    target.Y = app.block_reader.clicked_point.Y;
    target.Z = app.block_reader.clicked_point.Z;
    p.previous_axis_values = current_axis_values(app.machine);
    p.Voyant = kLampNeutral;
    const int r = manual_move(app, target, p.auxiliary, COULEUR_G01);
    p.Voyant = r == kMoveDone ? kLampSuccess : kLampFailure;
    return r == kMoveDone;
}

bool undo_move(SimulationState& app) {
    if (no_machine(app, LogKind::Normal)) return false;
    ProgramState& p = app.program_state;
    const Valeurs_Axes current = current_axis_values(app.machine);
    // The remembered values become the target and the current ones become the remembered, so a
    // second call goes back again, which is why undo and redo share this function.
    p.target_axis_values = p.previous_axis_values;
    // Axes past the sixth keep their previous value as the way back.
    for (int i = 1; i <= std::min(6, kMaxAxisValues); ++i) p.previous_axis_values[i] = current[i];
    const bool ok = Execute_mouvement(app, false);
    after_manual_move(app);
    return ok;
}

void set_program_origin(SimulationState& app, double x, double y, double z, double angle) {
    // The origin is scaled by the unit factor; the angle is not.
    const double f = facteur(app);
    const Vecteur3D o{x * f, y * f, z * f};
    place_program_origin(app, o, angle);
    // With Mode_G59 the workpiece is placed at the same origin and angle.
    if (app.program_state.Mode_G59) Placer_Piece(app.workpiece_environment(), app.workpiece, o, angle);
}

void set_workpiece_origin(SimulationState& app, double x, double y, double z, double angle) {
    const double f = facteur(app);
    const Vecteur3D o{x * f, y * f, z * f};
    Placer_Piece(app.workpiece_environment(), app.workpiece, o, angle);
    // The same link in the other direction: with Mode_G59 the program frame follows the workpiece.
    if (app.program_state.Mode_G59) place_program_origin(app, o, angle);
}

void toggle_g59_mode(SimulationState& app) { app.program_state.Mode_G59 = !app.program_state.Mode_G59; }

void return_to_machine_origins(SimulationState& app) {
    if (no_machine(app, LogKind::Normal)) return;
    // Executes the machine's origin line; events, variables and point lists are cleared only after
    // that line has run.
    Executer_Ligne(app, app.machine.Position_Origine, -1, true);
    ProgramState& p = app.program_state;
    p.clear_events();
    reset_variables(app.variables);
    clear_point_lists(app.block_reader);
}

void reset_position(SimulationState& app) {
    // Path lists are emptied before the return, even when no machine is loaded and the return does
    // nothing.
    app.program_state.clear_paths();
    return_to_machine_origins(app);
}

void convert_workpiece_unit(SimulationState& app, bool vers_pouces) {
    // There are 25.4 mm per inch, so converting to inches scales by 1/25.4: a 254 mm dimension
    // becomes 10.
    Changer_Unite_Piece(app.workpiece_environment(), app.workpiece, vers_pouces ? 1.0 / 25.4 : 25.4);
}

bool load_last_tool(SimulationState& app) {
    if (no_machine(app, LogKind::Normal)) return false;
    return Changer_Outil(app, app.program_state.last_tool);
}

bool unload_tool(SimulationState& app) {
    if (no_machine(app, LogKind::Normal)) return false;
    return Changer_Outil(app, 0);
}

std::optional<LengthRange> tool_length_range(SimulationState& app) {
    const Definition_Machine& m = app.machine;
    // Tool number 0 stands for no tool here, as unload_tool mounts 0.
    if (m.Outil_Courant == 0) {
        MessageBoxRequest box;
        box.text = MyLoadResString(app, 1561);
        box.icon = MessageIcon::Warning;
        app.ui().message(box);
        return std::nullopt;
    }
    // From no length to the solid's length plus a holder's reach, and never below the setting.
    LengthRange r;
    r.value = m.Longueur_Outil_Courant;
    r.min = 0.0;
    // Example: a length of 50 and a tool solid of 80 give max(100, 180, 100) = 180.
    r.max = std::max({r.value * 2.0, app.kinematics.tool_solid_length + 100.0, 100.0});
    return r;
}

void set_tool_length(SimulationState& app, double len) {
    Definition_Machine& m = app.machine;
    if (m.Outil_Courant == 0 || !std::isfinite(len)) return;
    // The programmed Z keeps describing the driven point: it moves with the length.
    app.program_state.position.Z += m.Longueur_Outil_Courant - len;
    m.Longueur_Outil_Courant = static_cast<float>(len);
    Placer_Elements(m, app.kinematics);
    app.ui().redraw();
}

void apply_tool_length(SimulationState& app) {
    if (!app.machine_loaded) return;
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    Position_Programme target = p.position;
    Position_Auxiliaire aux = p.auxiliary;
    // A null move to the current position with the G00 colour re-places the machine and tests
    // collisions with the new length; false keeps it out of the manual display.
    Deplacement_Lineaire(app, target, aux, p.repaint, app.collision.Test_Collision_Actif, nb_pas, false,
                         path_colour(app, COULEUR_G00), kTravelChecked);
}

double chuck_command(SimulationState& app, int direction) {
    const double position = Serrer_Mandrin(app, app.machine, app.kinematics, app.collision, direction);
    Ecrire_Journal(app, MyLoadResString(app, 1465) + format_general(position, 7), LogKind::Information);
    // Keeps the chuck slider on the jaw position that was found.
    app.axis_panel.Mandrin.value = position;
    return position;
}

bool report_tree_command(SimulationState& app, const std::string& key) {
    // Returns -1 unless the key is the prefix followed by a remainder read whole as a number below
    // 1e6; a key equal to the prefix is rejected. Example: "Repere_3" gives 3, and "Repere_3a"
    // gives -1.
    auto number = [&](std::string_view prefixe) -> int {
        if (key.size() <= prefixe.size() || key.compare(0, prefixe.size(), prefixe) != 0) return -1;
        const std::string_view reste = std::string_view(key).substr(prefixe.size());
        if (number_length(reste) != reste.size()) return -1;
        const double v = parse_number(reste);
        return (std::isfinite(v) && v >= 0 && v < 1e6) ? static_cast<int>(v) : -1;
    };
    // Tool numbers start at 0, so 0 is accepted and mounts no tool.
    if (const int j = number("Outil_Machine_"); j >= 0) return Changer_Outil(app, j);
    // Macros and frames are numbered from 1 and bounded by their counts.
    if (const int j = number("Macro_Utilisateur_"); j >= 1) {
        const Definition_Machine& m = app.machine;
        if (j > macro_count(m)) return false;
        const std::optional<std::filesystem::path> f =
            macro_file(app.machine_dir, m.Macros[static_cast<std::size_t>(j)]);
        // False when no macro file is found or its execution fails.
        return f && Executer_Fichier(app, *f, true, true);
    }
    if (const int j = number("Repere_"); j >= 1) {
        const Definition_Machine& m = app.machine;
        if (j > frame_count(m)) return false;
        const Repere_Machine& r = m.Reperes[static_cast<std::size_t>(j)];
        const Vecteur3D o{r.X, r.Y, r.Z};
        Placer_Piece(app.workpiece_environment(), app.workpiece, o, r.Angle);
        if (app.program_state.Mode_G59) place_program_origin(app, o, r.Angle);
        return true;
    }
    return false;
}

void new_program(SimulationState& app) {
    app.program_text.clear_all();
    app.program_file.clear();
}

OpenResult open_file(SimulationState& app, const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload keeps filesystem errors from throwing; a missing file or a file that
    // is not regular fails.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return OpenResult::Failed;
    // Uppercasing the extension makes the comparison case-insensitive, so .stl and .STL match
    // alike.
    const std::string extension = to_upper_ascii(path.extension().string());
    if (extension == ".STL")
        return Load_Piece(app.workpiece_environment(), app.workpiece, path, app.program_state.Origine_Programme)
                   ? OpenResult::Workpiece
                   : OpenResult::Failed;
    // A project is only recognised here; nothing is loaded.
    if (extension == ".PRJ") return OpenResult::Project;
    return Load_ISO(app, path) ? OpenResult::Program : OpenResult::Failed;
}

bool save_program(SimulationState& app, const std::filesystem::path& path) {
    if (path.empty()) return false;
    try {
        // Write errors arrive as exceptions; they are logged, and the file name and report are
        // left unchanged.
        app.program_text.save(path);
    } catch (const std::exception& e) {
        Ecrire_Journal(app, e.what(), LogKind::Error);
        return false;
    }
    app.program_file = path;
    app.program_state.report.Fichier = path.filename().string();
    return true;
}

}  // namespace kestrel
