#pragma once
// The camera of the main 3D view: the orthographic projection, the view transform, projecting and
// unprojecting points, the standard and stored views, and the mouse rules (rotate, pan, zoom, zoom
// window, picking, dragging a workpiece face arrow).
//
// Everything here is plain state on ViewState and the SimulationState; what needs the GL context (drawing
// a frame, reading the depth under the cursor, rendering a pick frame) is asked of a GlViewPort,
// which the OpenGL widget implements. Matrices are OpenGL's: column-major, a·b applies b first.
//
// Coordinates. Mouse positions are pixels with y counted from the top, as window events give
// them. "View coordinates" are those of the modelview right after the camera translation (the
// rotation centre is their origin once the translation is undone); "world coordinates" those of
// the modelview at the end of the frame (the machine base).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collision/piece.h"
#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"
#include "view/view_state.h"

namespace kestrel {

struct SimulationState;

// ---- Matrices -------------------------------------------------------------------------------

// The half height (or half width, whichever side is shorter) of the orthographic volume, and its
// depth either side of the eye, in camera units.
inline constexpr double kViewHalfSide = 10.0;
inline constexpr double kViewDepth = 1000.0;

// glOrtho and gluLookAt (translations, scales and rotations: geometry/matrices.h).
Matrice4x4 ortho_matrix(double gauche, double droite, double bottom, double top, double proche, double loin);
Matrice4x4 look_at_matrix(const Vecteur3D& oeil, const Vecteur3D& centre, const Vecteur3D& top);

// The projection of a window of w × h pixels (a size of 0 or less is read as 1): the shorter side
// spans −10..10, the longer one in proportion, depth −1000..1000.
Matrice4x4 projection_matrix(int width, int height);

// The camera before its translation: looking from (0, 0, 1) at the origin with +X up, then the
// scale Zoom, then the rotations Xm about X, Ym about Y, Zm about Z (degrees). The rotation-point
// marker is drawn with it.
Matrice4x4 camera_matrix(const ViewState& view);
// The whole view transform: camera_matrix, then the translation (PosX, PosY, PosZ).
Matrice4x4 view_matrix(const ViewState& view);

// gluPickMatrix: applied before the projection, it maps the box of `width` × `height` pixels
// centred on window point (x, y) (counted from the bottom) onto the whole viewport. A box with no
// size gives the identity.
Matrice4x4 pick_matrix(double x, double y, double width, double height, const ViewportRect& cadre);

// gluProject: the window position of a point (x, y in pixels from the bottom left, z the depth in
// 0..1). False when the point projects to infinity or a matrix is not finite.
bool project_point(const Vecteur3D& point, const Matrice4x4& modelview, const Matrice4x4& projection,
                   const ViewportRect& cadre, Vecteur3D& window);
// gluUnProject: the point at window position (x, y) and depth 0..1. False when projection ×
// modelview cannot be inverted (a zero zoom, say), the viewport has no size, or the result is not
// finite; `point` is then left as it was.
bool unproject_point(double x, double y, double depth, const Matrice4x4& modelview, const Matrice4x4& projection,
                     const ViewportRect& cadre, Vecteur3D& point);

// ---- View commands (each changes the state; the window redraws) ------------------------------

enum class StandardView : int { XPlus, YPlus, ZPlus, XMinus, YMinus, ZMinus };

struct ViewAngles {
    float Xm = 0.0f, Ym = 0.0f, Zm = 0.0f;
    friend bool operator==(const ViewAngles&, const ViewAngles&) = default;
};

// A three-quarter view with Z up, seen from 30° above the XY plane: the demo machines' base view,
// for a picture of a machine whose file stores no camera.
inline constexpr ViewAngles kThreeQuarterView{0.0f, 60.0f, -125.0f};

// "Vue X+" … "Vue Z-": the caption of the command and its rotations. Zoom and position stay.
std::string_view standard_view_title(StandardView v);
ViewAngles standard_view_angles(StandardView v);
void apply_standard_view(ViewState& view, StandardView v);

// The three camera sets stored in section [Machine] of the machine file: "Vue Base" ("_base"),
// "Vue Détail" ("_Auxiliaire") and "Dernière Vue" ("_Last", written when the main window closes).
enum class StoredView : int { Base, Auxiliary, Last };
std::string_view stored_view_suffix(StoredView v);

Vue_Machine current_view(const ViewState& view);
// Takes a stored camera. A value that is not finite reads as 0; a zoom that is not above 0 (a set
// never stored reads as zeros) leaves the current zoom, since a zero scale shows nothing and no
// mouse zoom could bring it back.
void apply_view(ViewState& view, const Vue_Machine& v);

// "Vue Base", "Vue Détail", "Dernière Vue": the set read from the current machine file (missing
// keys read as 0, with the zoom rule of apply_view).
void recall_view(SimulationState& app, ViewState& view, StoredView v);
// Writes the current camera into the keys of the set in the machine file, and into the copy the
// machine settings keep (so that a later rewrite of the whole file keeps it). False when there is
// no machine file or it cannot be written.
bool write_view(SimulationState& app, ViewState& view, StoredView v);
// "Mise-à-jour Info Vue" (Base) and "Mise-à-jour Info Vue Auxiliaire": show_view_info, then write_view.
bool update_view_info(SimulationState& app, ViewState& view, StoredView v);

// "Info &Vue": clears the message log, then logs messages 3001 (kind 4) and 3002, and one line
// each for the zoom, the three rotations and the three positions (kind 0).
void show_view_info(SimulationState& app, ViewState& view);

// Zooms by `factor` (above 1 closer) keeping the point under window pixel (x, y) of a view of
// width × height pixels where it is on the screen (pixels from the top left). The zoom stays at
// kMinZoom or above; a factor that is not finite and above 0 does nothing.
void zoom_about(ViewState& view, double factor, int x, int y, int width, int height);

// One notch of the mouse wheel (120 units of angle) zooms by this factor.
inline constexpr double kWheelZoomStep = 1.2;
// The part of the view's shorter side a zoom to fit leaves to what it frames.
inline constexpr double kFitMargin = 0.9;

// Frames points given in view coordinates (those the translation applies to): as the camera
// turns them now, their extent on the screen goes to the middle of the view and fills it, less
// the margin. No point, or points that are not finite, leave the view as it is.
void fit_view(ViewState& view, std::span<const Vecteur3D> points, int width, int height);

// "Raz position": the translation back to 0.
void reset_view_position(ViewState& view);
// "Centrer Point" and a double click: the last point under the cursor becomes the rotation centre.
void centre_on_point(ViewState& view);
// "Voir Point Rotation".
void toggle_rotation_point(ViewState& view);

// Whether a drag is in progress (the picked-point sphere hides meanwhile), and whether the scene
// shows the rotation-point marker: switched on and no drag, or during a Shift drag.
bool drag_in_progress(const ViewState& view);
bool rotation_marker_visible(const ViewState& view);

// ---- Picking ------------------------------------------------------------------------------

// One hit record of a pick frame: the names on the stack and the depth range, as 32-bit unsigned
// values (0 nearest).
struct PickRecord {
    std::vector<std::uint32_t> names;
    std::uint32_t z_min = 0;
    std::uint32_t z_max = 0;
};

// Picks decode as the pick name − 1: an element index, the workpiece (pick name 100) as 99, the
// grid (101) as 100, the face arrows (151 .. 156) as 150 .. 155.
inline constexpr std::int32_t kPickedWorkpiece = kWorkpieceMeshNumber - 1;
inline constexpr std::int32_t kPickedFaceArrow = 150;  // the arrow of face 1 (+X)

struct PickResult {
    std::int32_t Objet_Pointe = -1;     // −1 nothing picked
    int Face_Selectionnee = kFaceNone;  // the face whose arrow was picked, else kFaceNone
    std::string tooltip;                // the view's tooltip: message 1511 and the number, or empty
};

// The nearest hit among the records that carry a name (smallest minimum depth, compared as
// unsigned), decoded from its first name. No named record gives −1 and no tooltip; a face arrow
// gives its face and no tooltip.
PickResult decode_pick(const SimulationState& app, std::span<const PickRecord> hits);

// ---- Status bar -----------------------------------------------------------------------------

// Panel 2: "Coord Point X " x " Y " y " Z " z, each in the coordinate format (Format_Nombre).
std::string point_coordinates_text(const SimulationState& app, const Vecteur3D& monde);
// Panel 3: "Element (" n ") " and the name of what was picked: an element's name, the workpiece's
// name, or nothing (the grid, the arrows, nothing picked).
std::string picked_element_text(const SimulationState& app, std::int32_t object);

// ---- Mouse ----------------------------------------------------------------------------------

// Buttons as window events give them; a move carries the buttons held.
enum MouseButton : int { kButtonNone = 0, kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

// A pan that would move by this much or more in one step (view units) is a jump onto another
// surface or into the background, and is ignored.
inline constexpr double kMaxViewPan = 10000.0;
// A point under the cursor this far or further from the origin is taken for the background.
inline constexpr double kMaxPointDistance = 10000.0;
// The depth at which the zoom rectangle and the window centre are unprojected.
inline constexpr double kZoomRectangleDepth = 0.01;

// What the OpenGL widget does for the mouse rules.
class GlViewPort {
public:
    virtual ~GlViewPort() = default;
    // Draws one frame now and stores its viewport and matrices in ViewState::Matrices.
    virtual void draw_now() = 0;
    // The depth-buffer value (0 near .. 1 far) the last frame left at pixel column x, row y counted
    // from the bottom; 1 outside the view.
    virtual float depth_at(int x, int y) = 0;
    // Renders a pick frame of the 1 × 1 pixel box at window position (x, y) (y from the top: the
    // projection is pick_matrix(x, height − y, 1, 1) × projection_matrix) and gives its hits.
    virtual std::vector<PickRecord> pick(int x, int y) = 0;
};

// What a mouse event leaves for the window to show. Unset texts are left as they are.
struct MouseResponse {
    std::optional<std::string> coordinates_status;  // status-bar panel 2
    std::optional<std::string> element_status;      // status-bar panel 3
    std::optional<std::string> tooltip;             // the view's tooltip ("" clears it)
    bool release_zoom_button = false;               // the zoom-window tool-bar button pops up
    bool workpiece_origin_changed = false;          // the workpiece (and program) origin fields
};

// The point under the cursor: (x, height − y, depth) unprojected with the view and with the world
// matrices of the last frame. `valide` false when the matrices cannot be inverted.
struct CursorPoint {
    bool valid = false;
    Vecteur3D view;
    Vecteur3D world;
};
CursorPoint unproject_cursor(const ViewMatrices& matrices, int x, int y, double depth);

// The zoom factor of a rectangle of M × N pixels in a viewport of O × P: when the rectangle has
// nearly the window's proportions (|N/M − P/O| < 0.2) the ratio of the diagonals, else O/M for a
// wide one (M > N) and P/N otherwise. Without width (M or O not above 0) there is no factor.
std::optional<double> zoom_rectangle_factor(int M, int N, int O, int P);

// The zoom-window command ("armed" by its tool-bar button; the next two left clicks give the
// corners).
void arm_zoom_window(ViewState& view);

// `Selection_Objet`: renders a pick frame at (x, y) and takes its result: Objet_Pointe, and the
// face of the workpiece box when an arrow was picked (any other pick leaves the face as it is).
PickResult Selection_Objet(SimulationState& app, ViewState& view, GlViewPort& port, int x, int y);

// A button pressed over the view (x, y pixels from the top left).
//  - Left, zoom rectangle placed: the rectangle's centre moves to the window's centre and the zoom
//    grows by its factor; the zoom window ends.
//  - Left, zoom window armed: the first corner is placed.
//  - Shift with any button: a rotation drag starts.
//  - Left without Shift: pick, read the point under the cursor (and measure when measuring), take
//    it as the grab point; a pan drag starts, or a face drag when a workpiece face is selected.
MouseResponse mouse_pressed(SimulationState& app, ViewState& view, GlViewPort& port, int bouton, bool shift, int x,
                            int y);
// A move over the view with `boutons` held.
//  - Pan drag: the grab point follows the cursor (steps of kMaxViewPan or more ignored).
//  - Face drag: the workpiece origin follows along the face's axis (Deplacer_Face).
//  - Zoom rectangle placed: its opposite corner follows the cursor.
//  - Right without Shift: zoom out by Facteur_zoom when moving up, in otherwise, about the point
//    where the button went down; never below kMinZoom.
//  - Left with Shift: Xm (mostly horizontal move) or Ym turns by 0.005 × the cursor coordinate.
//  - Right with Shift: Zm turns by 0.005 × x.
// The view is drawn again when anything changed.
MouseResponse mouse_moved(SimulationState& app, ViewState& view, GlViewPort& port, int boutons, bool shift, int x,
                          int y);
// The mouse wheel over the view: `delta` in eighths of a degree (120 a notch, positive away from
// the user) zooms in by kWheelZoomStep a notch about the point under the cursor.
void mouse_wheel(ViewState& view, GlViewPort& port, int delta, int x, int y);
// A button released: every drag ends; a selected workpiece face is let go (the program origin
// follows the workpiece when Mode_G59 is on).
MouseResponse mouse_released(SimulationState& app, ViewState& view, GlViewPort& port, int bouton, bool shift, int x,
                             int y);
// A double click: centre_on_point, then a frame.
void mouse_double_clicked(SimulationState& app, ViewState& view, GlViewPort& port);

}  // namespace kestrel
