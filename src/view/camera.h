#pragma once
// The camera of the main 3D view: the orthographic projection, the view transform, projecting and
// unprojecting points, the standard and stored views, and the mouse rules (rotate, pan, zoom, zoom
// window, picking, dragging a workpiece face arrow).
//
// Everything here is plain state on Etat_Vue and the SimulationState; what needs the GL context (drawing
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

#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"
#include "collision/piece.h"
#include "view/view_state.h"

namespace kestrel {

struct SimulationState;

// ---- Matrices -------------------------------------------------------------------------------

// The half height (or half width, whichever side is shorter) of the orthographic volume, and its
// depth either side of the eye, in camera units.
inline constexpr double kDemiCoteVue = 10.0;
inline constexpr double kProfondeurVue = 1000.0;

// glOrtho and gluLookAt (translations, scales and rotations: geometry/matrices.h).
Matrice4x4 Matrice_Ortho(double gauche, double droite, double bas, double haut, double proche, double loin);
Matrice4x4 Matrice_Regard(const Vecteur3D& oeil, const Vecteur3D& centre, const Vecteur3D& haut);

// The projection of a window of w × h pixels (a size of 0 or less is read as 1): the shorter side
// spans −10..10, the longer one in proportion, depth −1000..1000.
Matrice4x4 Matrice_Projection(int largeur, int hauteur);

// The camera before its translation: looking from (0, 0, 1) at the origin with +X up, then the
// scale Zoom, then the rotations Xm about X, Ym about Y, Zm about Z (degrees). The rotation-point
// marker is drawn with it.
Matrice4x4 Matrice_Camera(const Etat_Vue& vue);
// The whole view transform: Matrice_Camera, then the translation (PosX, PosY, PosZ).
Matrice4x4 Matrice_Vue(const Etat_Vue& vue);

// gluPickMatrix: applied before the projection, it maps the box of `largeur` × `hauteur` pixels
// centred on window point (x, y) (counted from the bottom) onto the whole viewport. A box with no
// size gives the identity.
Matrice4x4 Matrice_Selection(double x, double y, double largeur, double hauteur, const Cadre_Vue& cadre);

// gluProject: the window position of a point (x, y in pixels from the bottom left, z the depth in
// 0..1). False when the point projects to infinity or a matrix is not finite.
bool Projeter(const Vecteur3D& point, const Matrice4x4& modelview, const Matrice4x4& projection,
              const Cadre_Vue& cadre, Vecteur3D& fenetre);
// gluUnProject: the point at window position (x, y) and depth 0..1. False when projection ×
// modelview cannot be inverted (a zero zoom, say), the viewport has no size, or the result is not
// finite; `point` is then left as it was.
bool Deprojeter(double x, double y, double profondeur, const Matrice4x4& modelview, const Matrice4x4& projection,
                const Cadre_Vue& cadre, Vecteur3D& point);

// ---- View commands (each changes the state; the window redraws) ------------------------------

enum class Vue_Standard : int { X_Plus, Y_Plus, Z_Plus, X_Moins, Y_Moins, Z_Moins };

struct Angles_Vue {
    float Xm = 0.0f, Ym = 0.0f, Zm = 0.0f;
    friend bool operator==(const Angles_Vue&, const Angles_Vue&) = default;
};

// "Vue X+" … "Vue Z-": the caption of the command and its rotations. Zoom and position stay.
std::string_view Titre_Vue_Standard(Vue_Standard v);
Angles_Vue Angles_Vue_Standard(Vue_Standard v);
void Appliquer_Vue_Standard(Etat_Vue& vue, Vue_Standard v);

// The three camera sets stored in section [Machine] of the machine file: "Vue Base" ("_base"),
// "Vue Détail" ("_Auxiliaire") and "Dernière Vue" ("_Last", written when the main window closes).
enum class Vue_Memorisee : int { Base, Auxiliaire, Derniere };
std::string_view Suffixe_Vue(Vue_Memorisee v);

Vue_Machine Vue_Courante(const Etat_Vue& vue);
// Takes a stored camera. A value that is not finite reads as 0; a zoom that is not above 0 (a set
// never stored reads as zeros) leaves the current zoom, since a zero scale shows nothing and no
// mouse zoom could bring it back.
void Appliquer_Vue(Etat_Vue& vue, const Vue_Machine& v);

// "Vue Base", "Vue Détail", "Dernière Vue": the set read from the current machine file (missing
// keys read as 0, with the zoom rule of Appliquer_Vue).
void Rappeler_Vue(SimulationState& app, Etat_Vue& vue, Vue_Memorisee v);
// Writes the current camera into the keys of the set in the machine file, and into the copy the
// machine settings keep (so that a later rewrite of the whole file keeps it). False when there is
// no machine file or it cannot be written.
bool Ecrire_Vue(SimulationState& app, Etat_Vue& vue, Vue_Memorisee v);
// "Mise-à-jour Info Vue" (Base) and "Mise-à-jour Info Vue Auxiliaire": Info_Vue, then Ecrire_Vue.
bool Mise_A_Jour_Info_Vue(SimulationState& app, Etat_Vue& vue, Vue_Memorisee v);

// "Info &Vue": clears the message log, then logs messages 3001 (kind 4) and 3002, and one line
// each for the zoom, the three rotations and the three positions (kind 0).
void Info_Vue(SimulationState& app, Etat_Vue& vue);

// "Raz position": the translation back to 0.
void Raz_Position_Vue(Etat_Vue& vue);
// "Centrer Point" and a double click: the last point under the cursor becomes the rotation centre.
void Centrer_Point(Etat_Vue& vue);
// "Voir Point Rotation".
void Basculer_Point_Rotation(Etat_Vue& vue);

// Whether a drag is in progress (the picked-point sphere hides meanwhile), and whether the scene
// shows the rotation-point marker: switched on and no drag, or during a Shift drag.
bool Glissement_En_Cours(const Etat_Vue& vue);
bool Marqueur_Rotation_Visible(const Etat_Vue& vue);

// ---- Picking ------------------------------------------------------------------------------

// One hit record of a pick frame: the names on the stack and the depth range, as 32-bit unsigned
// values (0 nearest).
struct Enregistrement_Selection {
    std::vector<std::uint32_t> Noms;
    std::uint32_t Z_Min = 0;
    std::uint32_t Z_Max = 0;
};

// Picks decode as the pick name − 1: an element index, the workpiece (pick name 100) as 99, the
// grid (101) as 100, the face arrows (151 .. 156) as 150 .. 155.
inline constexpr std::int32_t kObjetPointePiece = kNumeroPiece - 1;
inline constexpr std::int32_t kObjetPointeFleche = 150;  // the arrow of face 1 (+X)

struct Resultat_Selection {
    std::int32_t Objet_Pointe = -1;  // −1 nothing picked
    int Face_Selectionnee = kFaceAucune;  // the face whose arrow was picked, else kFaceAucune
    std::string Info_Bulle;  // the view's tooltip: message 1511 and the number, or empty
};

// The nearest hit among the records that carry a name (smallest minimum depth, compared as
// unsigned), decoded from its first name. No named record gives −1 and no tooltip; a face arrow
// gives its face and no tooltip.
Resultat_Selection Decoder_Selection(const SimulationState& app, std::span<const Enregistrement_Selection> hits);

// ---- Status bar -----------------------------------------------------------------------------

// Panel 2: "Coord Point X " x " Y " y " Z " z, each in the coordinate format (Format_Nombre).
std::string Texte_Coordonnees_Point(const SimulationState& app, const Vecteur3D& monde);
// Panel 3: "Element (" n ") " and the name of what was picked: an element's name, the workpiece's
// name, or nothing (the grid, the arrows, nothing picked).
std::string Texte_Element_Pointe(const SimulationState& app, std::int32_t objet);

// ---- Mouse ----------------------------------------------------------------------------------

// Buttons as window events give them; a move carries the buttons held.
enum Bouton_Souris : int { kBoutonAucun = 0, kBoutonGauche = 1, kBoutonDroit = 2, kBoutonMilieu = 4 };

// A pan that would move by this much or more in one step (view units) is a jump onto another
// surface or into the background, and is ignored.
inline constexpr double kDeplacementVueMaxi = 10000.0;
// A point under the cursor this far or further from the origin is taken for the background.
inline constexpr double kDistancePointMaxi = 10000.0;
// The depth at which the zoom rectangle and the window centre are unprojected.
inline constexpr double kProfondeurRectangle = 0.01;

// What the OpenGL widget does for the mouse rules.
class GlViewPort {
public:
    virtual ~GlViewPort() = default;
    // Draws one frame now and stores its viewport and matrices in Etat_Vue::Matrices.
    virtual void draw_now() = 0;
    // The depth-buffer value (0 near .. 1 far) the last frame left at pixel column x, row y counted
    // from the bottom; 1 outside the view.
    virtual float depth_at(int x, int y) = 0;
    // Renders a pick frame of the 1 × 1 pixel box at window position (x, y) (y from the top: the
    // projection is Matrice_Selection(x, height − y, 1, 1) × Matrice_Projection) and gives its hits.
    virtual std::vector<Enregistrement_Selection> pick(int x, int y) = 0;
};

// What a mouse event leaves for the window to show. Unset texts are left as they are.
struct Reponse_Souris {
    std::optional<std::string> Statut_Coordonnees;  // status-bar panel 2
    std::optional<std::string> Statut_Element;      // status-bar panel 3
    std::optional<std::string> Info_Bulle;          // the view's tooltip ("" clears it)
    bool Relacher_Bouton_Zoom = false;              // the zoom-window tool-bar button pops up
    bool Origine_Piece_Modifiee = false;            // the workpiece (and program) origin fields
};

// The point under the cursor: (x, height − y, depth) unprojected with the view and with the world
// matrices of the last frame. `valide` false when the matrices cannot be inverted.
struct Point_Curseur {
    bool valide = false;
    Vecteur3D Vue;
    Vecteur3D Monde;
};
Point_Curseur Deprojeter_Curseur(const Matrices_Vue& matrices, int x, int y, double profondeur);

// The zoom factor of a rectangle of M × N pixels in a viewport of O × P: when the rectangle has
// nearly the window's proportions (|N/M − P/O| < 0.2) the ratio of the diagonals, else O/M for a
// wide one (M > N) and P/N otherwise. Without width (M or O not above 0) there is no factor.
std::optional<double> Facteur_Rectangle_Zoom(int M, int N, int O, int P);

// The zoom-window command ("armed" by its tool-bar button; the next two left clicks give the
// corners).
void Armer_Fenetre_Zoom(Etat_Vue& vue);

// `Selection_Objet`: renders a pick frame at (x, y) and takes its result: Objet_Pointe, and the
// face of the workpiece box when an arrow was picked (any other pick leaves the face as it is).
Resultat_Selection Selection_Objet(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int x, int y);

// A button pressed over the view (x, y pixels from the top left).
//  - Left, zoom rectangle placed: the rectangle's centre moves to the window's centre and the zoom
//    grows by its factor; the zoom window ends.
//  - Left, zoom window armed: the first corner is placed.
//  - Shift with any button: a rotation drag starts.
//  - Left without Shift: pick, read the point under the cursor (and measure when measuring), take
//    it as the grab point; a pan drag starts, or a face drag when a workpiece face is selected.
Reponse_Souris Bouton_Enfonce(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int bouton, bool shift, int x, int y);
// A move over the view with `boutons` held.
//  - Pan drag: the grab point follows the cursor (steps of kDeplacementVueMaxi or more ignored).
//  - Face drag: the workpiece origin follows along the face's axis (Deplacer_Face).
//  - Zoom rectangle placed: its opposite corner follows the cursor.
//  - Right without Shift: zoom out by Facteur_zoom when moving up, in otherwise; never below
//    kZoomMini.
//  - Left with Shift: Xm (mostly horizontal move) or Ym turns by 0.005 × the cursor coordinate.
//  - Right with Shift: Zm turns by 0.005 × x.
// The view is drawn again when anything changed.
Reponse_Souris Deplacement_Souris(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int boutons, bool shift, int x, int y);
// A button released: every drag ends; a selected workpiece face is let go (the program origin
// follows the workpiece when Mode_G59 is on).
Reponse_Souris Bouton_Relache(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int bouton, bool shift, int x, int y);
// A double click: Centrer_Point, then a frame.
void Double_Clic(SimulationState& app, Etat_Vue& vue, GlViewPort& port);

}  // namespace kestrel
