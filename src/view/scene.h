#pragma once
// What one frame of the 3D view draws, worked out without any graphics API: which meshes, under
// which numbers, placed by which matrix, in which colour and style, with which pick name. The
// renderer walks the plan and draws; tests read it.
//
// Mesh numbers (the renderer keeps one GPU mesh under each):
//   1 .. N      element i under its Numero (index + 1), also its pick name
//   100         the workpiece (placed by its own Placement)
//   101         floor grid and workpiece axes marker
//   102         tool path
//   104         the magazine
//   113         the mounted tool (pick name 200 + its number)
//   200 + t     tool t of the magazine, drawn at its place
//
// Every matrix takes element 0's frame — where the workpiece, the grid, the path and programmed
// points live — to the frame the camera looks at: the fixed element is held still, the rest of the
// machine moves around it.

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/matrices.h"
#include "view/view_mesh.h"
#include "view/view_state.h"

namespace kestrel {

struct SimulationState;
struct Definition_Machine;
struct Element_Machine;

inline constexpr int kGridMesh = 101;
inline constexpr int kPathMesh = 102;
inline constexpr int kMagazineMesh = 104;
inline constexpr int kCurrentToolMesh = 113;
inline constexpr int kToolMeshBase = 200;  // + tool number
// Pick names of the workpiece face arrows: 150 + face (1..6).
inline constexpr int kFaceArrowsName = 150;

// A solid drawn from its triangle mesh (an element, the magazine, the workpiece) in one colour.
struct SolidDrawCall {
    const Element_Machine* solid = nullptr;  // its Maillage is uploaded under `mesh`
    int mesh = 0;
    int pick_name = 0;
    Matrice4x4 model = Matrice4x4::identity();
    ViewColour colour;
    bool outline_only = false;    // wireframe element, or render mode 2: outlines in its colour
    bool black_outlines = false;  // render mode 1: black outlines over the facets
};

// A coloured mesh built by the view code (tools, grid, path).
struct MeshDrawCall {
    int mesh = 0;
    int pick_name = 0;
    Matrice4x4 model = Matrice4x4::identity();
};

struct ScenePlan {
    // Keeps the fixed element still: undoes elements Element_Fixe … 1 (see fixed_matrix).
    Matrice4x4 fixed = Matrice4x4::identity();
    std::vector<SolidDrawCall> solids;
    std::vector<MeshDrawCall> meshes;
    // The workpiece call, when drawn, is the last of `solides` (transparent solids after it would
    // otherwise hide it).
    bool grid = false;
    bool path = false;
    // The mounted tool's number (0 none) and whether it collided: its mesh depends on both.
    int current_tool = 0;
    bool tool_red = false;
};

// The transform that holds the fixed element still: for n from Element_Fixe down to 1, a rotation
// axis (types 1, 3, 4) undoes its rotation then its origin; a translation axis (type 2) undoes its
// origin then its travel; other types are left as they are.
Matrice4x4 fixed_matrix(const Definition_Machine& machine);

// Fills `plan` (its vectors are reused) from the machine's current placements (Placer_Elements),
// the workpiece, the tool and the view switches.
void plan_scene(const SimulationState& app, const ViewState& view, ScenePlan& plan);

// The vertices, in view coordinates, of the solids the plan draws (machine elements, magazine,
// workpiece): what a zoom to fit frames. `points` is emptied first.
void visible_points(const ScenePlan& plan, std::vector<Vecteur3D>& points);

// Zooms and pans `view` (its angles stay) so that the solids the plan of `app` draws fill a view
// of width × height pixels, less the margin of fit_view: the view's zoom to fit.
void fit_scene(const SimulationState& app, ViewState& view, int width, int height);

// The alpha of a solid: (100 − Transparence)/100 when it has a transparency, else the global one.
float solid_alpha(int transparence, float alpha_global);

// Floor grid lines (black) and the workpiece axes marker at the workpiece origin, turned by its
// angle, in element 0's frame.
void Construire_Grille(const SimulationState& app, ViewMesh& grille);

// The small things drawn over the machine, built again for each frame (they follow the zoom and
// the mouse). Each is in its own frame: `camera` before the view's translation (the rotation
// point), `view` after it (the zoom rectangle), `monde` in element 0's frame (picked point, program
// origin marker, measure, the workpiece box); `fleches[f]` is the arrow of workpiece face f (1..6),
// pickable under 150 + f, while a face is selected.
struct SceneMarkers {
    ViewMesh camera;
    ViewMesh view;
    ViewMesh world;
    std::array<ViewMesh, 7> arrows;
};
void build_markers(const SimulationState& app, const ViewState& view, SceneMarkers& marqueurs);

// The mesh of tool `tool` (its magazine place number), its axis along +Z, entirely red when
// `rouge`; empty when the place holds nothing. Mounted (`monte`), its tip is at the origin; in the
// magazine a cutter's tip is Length below the origin and an assembly hangs from its gauge line.
void build_tool_mesh(const SimulationState& app, int tool, bool rouge, bool monte, ViewMesh& mesh);

}  // namespace kestrel
