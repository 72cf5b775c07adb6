#pragma once
// Loading a machine (module ChargerMachine): from a definition file to a ready machine -- the
// model read, every element's mesh read and decomposed for collision tests, the tool library
// read, the magazine laid out, the axis panel described for the main window, and the machine
// brought to its start position.
//
// A load also sets up what lives beside the machine in the SimulationState: the axis panel, the program
// state and block reader it resets, the workpiece it re-seats, the current machine number.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collision/piece.h"
#include "geometry/positions.h"
#include "geometry/repere_programme.h"
#include "machine/definition_machine.h"
#include "nc/bloc_iso.h"
#include "toollib/lecture_xml.h"

namespace kestrel {

struct SimulationState;

// --- The axis panel of the main window ---

// The picture an axis shows, by kind.
enum class AxisImage { Translation, Rotation, Auxiliary, Other };
AxisImage axis_image(int type_axe);

// An integer slider: range, tick step and value.
struct SliderRange {
    int min = 0;
    int max = 0;
    int tick = 0;
    double value = 0.0;
    friend bool operator==(const SliderRange&, const SliderRange&) = default;
};

// One axis of the panel: an axis element 1..NB_axe.
struct AxisDescription {
    int Element = 0;
    std::string Nom;  // the label
    std::int16_t Type_axe = 0;
    AxisImage Image = AxisImage::Other;
    SliderRange slider;
};

// What the main window shows of a loaded machine: its caption, one row per axis, the destination
// fields of the NC letters the axes answer to, the chuck slider and the simulation-step slider.
// Empty (no axis, nothing shown) while no machine is loaded.
struct AxisPanelDescription {
    std::string title;
    std::vector<AxisDescription> Axes;
    // The NC letters among X Y Z A B C U V W named by an axis, in that order ("XYZAC").
    std::string destination_letters;
    bool Avec_Mandrin = false;
    SliderRange Mandrin;
    SliderRange step_slider;
};

// The slider of an axis element: a rotary axis (kinds 1, 3, 4) runs from its limits, each brought
// to ±360 when it lies beyond ±720; an auxiliary rotation (kind 6) from its limits in degrees; any
// other axis from Mini_axe / facteur_unite to Maxi_axe / facteur_unite (the program unit). Ends
// are taken to the nearest integer (within the int range), the tick step is a tenth of the range
// to the nearest integer, the value is the axis value in the same unit as the ends.
SliderRange axis_slider_range(const Element_Machine& e, double facteur_unite);

// The panel of a machine as it stands (values from the elements' current Valeur).
AxisPanelDescription describe_axis_panel(const SimulationState& app, const Definition_Machine& machine,
                                         double facteur_unite);

// --- Load result ---

// How one mesh file of the machine fared.
enum class MeshLoadStatus {
    Read,     // read, with at least one facet
    NoFile,   // the element names no file
    Refused,  // the name leaves the machine folder (absolute, "..", drive): not read
    Missing,  // no such file
    Empty,    // the file was read (or failed to read) and gave no facet
};

struct MeshLoadReport {
    MeshLoadStatus status = MeshLoadStatus::NoFile;
    std::string Fichier;         // the name as the definition gives it
    std::filesystem::path path;  // where it was looked for (empty when refused or none)
    // Facets the reader left out (a coordinate not finite or out of bounds): the collision test
    // would not see them.
    std::int32_t dropped_facets = 0;
};

// What Position_Origine did at load.
struct StartPositionReport {
    bool empty_line = true;      // no start line (nothing to do)
    bool moved = false;          // some axis value changed
    bool out_of_travel = false;  // the line's move was refused by the travel limits
};

struct MachineLoadReport {
    bool definition_exists = false;
    std::vector<MeshLoadReport> Elements;    // 0..Element
    MeshLoadReport Magasin;                  // NoFile when the machine has no magazine
    std::filesystem::path tool_file;         // the tool library looked for
    bool tool_file_exists = false;           // that file exists
    int tool_read_result = 0;                // Lire_Bibliotheque's result (items read, -1 not a library)
    ToolLibraryReadReport tool_read_report;  // faults of the library's structure
    StartPositionReport Position_Origine;
    // Whether some mesh named by the definition is missing, refused or empty.
    bool has_mesh_fault() const;
};

struct MachineLoadOptions {
    // Stamp [CONFIG] Version into the definition file (false for a check, which writes nothing).
    bool write_version = true;
};

// --- The load ---

// The mesh file of an element: `file_path` (a relative path, '\' or '/' separated) inside
// `folder`, each component matched without regard to case when no file has the exact name.
// None when the name is absolute, holds "..", a drive or a control character, or is empty.
std::optional<std::filesystem::path> mesh_path(const std::filesystem::path& folder, std::string_view file_path);

// Reads an element's mesh (ASCII or binary STL) into `mesh` (emptied first); a refused name is
// logged (kind 3) and not read, a missing file is logged by the STL reader.
MeshLoadReport read_machine_mesh(SimulationState& app, const std::filesystem::path& folder, std::string_view file_path,
                                 Maillage& mesh, std::string_view element);

// The magazine places 0..NB_outil in the magazine's frame: a straight rack (Type_axe 0) puts place 1
// at 0 and each next place one Vecteur further; a carousel (Type_axe 1) puts place i at
// (280 sin t, 280 cos t, 0), t = (360 / Maxi_axe)(i - 1) degrees. Other kinds, a machine without a
// magazine, and a carousel without places (Maxi_axe not above 0) leave every place at 0.
std::vector<Vecteur3D> compute_magazine_places(const Definition_Machine& machine);

// Runs the machine's Position_Origine line at load as a program line (Executer_Ligne).
StartPositionReport run_start_position(SimulationState& app);

// The state a load leaves before its start line: programmed position and axis values at zero, no
// tool (tool 1 on a multi-spindle machine), the block reader's modal state from the settings.
void reset_to_zero(SimulationState& app);
// That state, then the start line: where a run from the start begins, so that two runs of a program
// give the same report whatever the previous run left.
void return_to_start(SimulationState& app);

// Loads a machine completely, replacing the current one in `app` (machine, display settings, tool
// library, paths, axis panel, program state); the session's overload (session/app_state.h) also
// makes the machine's base view the camera. `number` is the machine's place in the machine list.
// A mesh that cannot be read leaves its element without one and the load goes on; the result
// tells what was found. The load lets the window run after each element.
MachineLoadReport Charger_Machine(SimulationState& app, int number, const std::filesystem::path& dossier_machine,
                                  const std::filesystem::path& fichier_machine, const MachineLoadOptions& options = {});

}  // namespace kestrel
