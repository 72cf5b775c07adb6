#pragma once
// The edits of the configuration editor's machine page: the machine panel, the element and
// magazine panel, the ISO-code panel, the colours of program lines, the lights and the collision
// grid, and Sauver. Each takes effect on the live model at once; the view sees it through
// SimulationState::machine_generation (meshes, colours) and the placements computed again.
//
// An edit the model cannot take (an index beyond the last element, a zero axis vector, limits the
// wrong way round, a mesh that does not read, a pure red line colour) is refused: the model is left
// as it was and the outcome carries the message the panel shows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/vecteur3d.h"

namespace kestrel {

struct SimulationState;
struct Element_Machine;
struct ViewState;
struct Eclairage;

struct EditOutcome {
    bool accepted = true;
    std::string message;  // why it was refused, in the catalogue's language
};

// The element an element-panel edit writes: 0..Element, or -1 for the magazine (Element_Edite).
Element_Machine* edited_element(SimulationState& app, int element);

// --- Machine panel ---

// "Nombre éléments": 0..20. The element list is resized keeping the existing elements (new ones
// all zero, type 0, no mesh), the collision table keeps the cells both sizes share, and an index
// that would fall beyond the new last element (piloted, pivot, fixed, first main element, axis
// count, associated elements) is brought to it.
EditOutcome set_element_count(SimulationState& app, int count);
// "Eléments principaux": refused with message 2008 beyond the last element.
EditOutcome set_main_elements(SimulationState& app, int index);
// "Elément Piloté" and "Pilotage Non RTCP": refused with message 2032 beyond the last element.
EditOutcome set_piloted_element(SimulationState& app, int index);
EditOutcome set_pivot_element(SimulationState& app, int index);
// "Elément fixe", "Nombre Axe" (0..20, at most the last element), "Niveau décomposition" (0..5).
EditOutcome set_fixed_element(SimulationState& app, int index);
EditOutcome set_axis_count(SimulationState& app, int count);
EditOutcome set_decomposition_level(SimulationState& app, int level);
// "Plage incrément de simulation": the typed value in the program unit, stored in millimetres.
// A minimum below 1 mm becomes 1. Returns the value the box shows afterwards (program unit).
double set_increment_min(SimulationState& app, double typed);
double set_increment_max(SimulationState& app, double typed);
// "Couleur Pièce": the workpiece takes the colour at once.
void set_workpiece_colour(SimulationState& app, std::int32_t colour);

// --- Element and magazine panel (element -1: the magazine) ---

// Lengths are typed in the program unit and stored in millimetres, except the limits and offset of
// rotary axes (types 1, 3, 4, 6), which are degrees, and every value of the magazine.
bool is_degree_axis(int type_axe);
// The value a length box shows for a stored value (the reverse of the rule above).
double shown_length(const SimulationState& app, int element, double stored, bool limit_or_offset);

EditOutcome set_element_name(SimulationState& app, int element, std::string_view name);
EditOutcome set_element_flags(SimulationState& app, int element, bool visible, bool wireframe, bool collision_tested);
EditOutcome set_element_transparency(SimulationState& app, int element, int percent);
EditOutcome set_element_colour(SimulationState& app, int element, std::int32_t colour);
EditOutcome set_element_type(SimulationState& app, int element, int type_axe);
// Origin component 0, 1, 2 (X, Y, Z) as typed.
EditOutcome set_element_origin(SimulationState& app, int element, int component, double typed);
// The axis vector as its three boxes hold it. A zero vector is refused for an element that moves
// (every type but 0 "Fixe").
EditOutcome set_element_vector(SimulationState& app, int element, const Vecteur3D& vector);
// "Mini axe", "Maxi axe": refused when the minimum would lie above the maximum. For the magazine,
// "Maxi axe" also sets the number of places (to the nearest integer, halves to even; at most the
// largest magazine) and lays them out again.
EditOutcome set_element_min(SimulationState& app, int element, double typed);
EditOutcome set_element_max(SimulationState& app, int element, double typed);
EditOutcome set_element_offset(SimulationState& app, int element, double typed);
// "Elément associé" for an element, "Position magasin" for the magazine.
EditOutcome set_element_association(SimulationState& app, int element, int index);
// "Fichier STL": the chosen file's name without its folder becomes Fichier and the mesh is read
// again from the machine folder (decomposed when the element is collision-tested). A name that
// is not plain or a file that gives no facet is refused; the element keeps its mesh.
EditOutcome set_element_mesh(SimulationState& app, int element, std::string_view chosen_file);

// --- ISO-code panel ---

// The arc-convention list: Type_G02G03 = index + 1 (so "Inconnu", index 3, stores 4).
void set_arc_convention(SimulationState& app, int list_index);

// --- Colours of program lines and lights ---

// Pure red (255) is reserved for errors: refused with its message.
EditOutcome set_line_colour(SimulationState& app, int line_class, std::int32_t colour);
// "Lampe": the 24 boxes (lights 1 and 2: position, ambient, diffuse, specular, each X Y Z) read
// back with the leading-number rule; the light mode becomes 2 when "Lampe 2" is ticked, else 1.
void set_lights(SimulationState& app, const std::array<std::string, 24>& boxes, bool lamp_2);
// The 24 boxes' values as the lights panel shows them, in the order set_lights reads them.
std::array<double, 24> light_values(const Eclairage& lights);
// "Transparence Globale" 0..100: the global drawing alpha (100 - value) / 100.
void set_global_transparency(ViewState& view, int value);

// --- Collision grid ---

// The grid as the window shows it: rows 0..Element, columns 0..Element + 1 (the last is the part).
std::vector<std::vector<std::string>> collision_grid(const SimulationState& app);
// Reads every cell back (leading-number rule, to the nearest integer, within 16 bits) and stores
// it. An element whose column holds a value above 0, or whose row adds up to more than 0, becomes
// collision-tested (and its mesh is decomposed); none is cleared. Cells beyond the grid are ignored.
void apply_collision_grid(SimulationState& app, const std::vector<std::vector<std::string>>& cells);

// --- Sauver ---

// Writes the definition file and Tool.xml beside it, atomically. False (with the reason in the
// log and the error box) when either could not be written; the previous files stay whole.
bool save_machine(SimulationState& app);

}  // namespace kestrel
