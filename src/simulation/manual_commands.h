#pragma once
// The manual commands of the main window, as the window calls them: axis entry and sliders, goto,
// move to a picked point, undo, program and workpiece origins, return to the machine origins,
// workpiece units, the tool menu, the chuck, user macros and the report tree's shortcuts, and the
// program file operations. The window reads its fields back from the SimulationState afterwards.

#include <filesystem>
#include <optional>
#include <string>

#include "geometry/vecteur3d.h"

namespace kestrel {

struct SimulationState;

// Moves every axis from the remembered previous values (previous_axis_values) to the target values
// (target_axis_values) in equal steps, placing the machine, redrawing and testing collisions when
// enabled. Unless `sans_test_limites`, a target outside an axis's travel refuses the move (message
// 2009 / 2010, kind 3). A collision stops at that step (message 2011, kind 3). True when the move
// was made to its end.
bool Execute_mouvement(SimulationState& app, bool sans_test_limites = false);

// The field of axis `axis` (1 .. NB_axe) validated with `value` (degrees for rotary kinds, the
// program unit otherwise). With RTCP on and a rotary axis the driven point stays where it is and
// the linear axes follow. False when nothing moved. `report` false leaves out the log line that
// names the move (a slider being dragged moves at every step of the drag; its release reports).
bool set_axis_value(SimulationState& app, int axis, double value, bool report = true);

// The six destination fields X, Y, Z, A, C, B (X, Y, Z in the program unit).
struct Destination {
    double X = 0, Y = 0, Z = 0, A = 0, C = 0, B = 0;
};
bool go_to(SimulationState& app, const Destination& d);

// "Atteindre Position": a linear move to the last point picked in the view (program coordinates),
// with the current A, B, C and U, V, W.
bool Atteindre_Position(SimulationState& app);

// Undo and Redo (the same operation): back to the remembered previous axis values.
bool undo_move(SimulationState& app);

// The program origin fields (X, Y, Z in the program unit, angle in degrees). With Mode_G59 the
// workpiece origin takes the same values.
void set_program_origin(SimulationState& app, double x, double y, double z, double angle);
// The workpiece origin fields; with Mode_G59 the program origin takes the same values.
void set_workpiece_origin(SimulationState& app, double x, double y, double z, double angle);
// "Origine Selon G59".
void toggle_g59_mode(SimulationState& app);

// "Retour aux Origines Machine": the machine's start line, and the run's records reset.
void return_to_machine_origins(SimulationState& app);
// "reset_position": the same after emptying the path lists.
void reset_position(SimulationState& app);

// "Convertir INCH" (vers_pouces) and "Convertir Metrique": the workpiece mesh scaled.
void convert_workpiece_unit(SimulationState& app, bool vers_pouces);

// The tool menu: "C&harger Outil" (the tool mounted last), "&Décharger Outil" (tool 0).
bool load_last_tool(SimulationState& app);
bool unload_tool(SimulationState& app);
// "Réglage longueur outil": the range of the set-length slider of the mounted tool (none without
// a tool: message box 1561), setting a new length, and the validation's null move.
struct LengthRange {
    double min = 0, max = 0, value = 0;
};
std::optional<LengthRange> tool_length_range(SimulationState& app);
void set_tool_length(SimulationState& app, double len);
void apply_tool_length(SimulationState& app);

// "Mandrin Extérieur" (0) and "Mandrin Intérieur" (1): the jaws close on the workpiece; gives the
// jaw position found.
double chuck_command(SimulationState& app, int direction);

// The report tree's double click on "Outil_Machine_"j, "Macro_Utilisateur_"j or "Repere_"j.
bool report_tree_command(SimulationState& app, const std::string& key);

// Program files: a new empty program; opening a file as a program, a workpiece (.stl) or a
// project (.prj; false: projects are opened by the window); saving the program text.
void new_program(SimulationState& app);
enum class OpenResult { Program, Workpiece, Project, Failed };
OpenResult open_file(SimulationState& app, const std::filesystem::path& path);
bool save_program(SimulationState& app, const std::filesystem::path& path);

}  // namespace kestrel
