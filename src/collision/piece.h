#pragma once
// The workpiece: one STL mesh placed on the machine at an origin and an angle, with its box
// decomposition for collision tests, and the measuring state of the "align points" command.
//
// The workpiece is an element of the machine's kind (it is tested and drawn like one), so Piece
// derives from Element_Machine and a copy sliced to Element_Machine is the collision copy:
//
//   Numero      100 (its display mesh; 110 draws it placed)
//   Nom         the solid name the STL reader gave (empty for a binary file or when unloaded)
//   Fichier     the file name without its folder, for the report
//   Visible     set on load
//   Couleur     the machine's Couleur_Piece
//   Type_axe    10 while loaded, 0 after unloading
//   Valeur      the angle about the axis, degrees
//   Vecteur     the axis: element 0's vector, or (0, 0, 1) when that has no length
//   Maillage, Boites
//   Placement   translation by Origine_Piece, then rotation by Valeur about Vecteur
//
// Element_Machine::Origine is not used: the workpiece origin is Origine_Piece (millimetres, in the
// frame of element 0, where programmed points live).
//
// Every operation that changes the mesh or the placement raises Revision, so that what depends on
// them (the collision copy, the display meshes) can tell that it must be built again, and asks the
// view for a redraw.

#include <cstdint>
#include <filesystem>
#include <string>

#include "geometry/repere_programme.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"

namespace kestrel {

struct Context;
struct CollisionState;
struct MeshStats;
struct Reglages_Utilisateur;

// Display-mesh and pick numbers of the workpiece.
inline constexpr std::int16_t kWorkpieceMeshNumber = 100;
inline constexpr std::int16_t kPlacedWorkpieceMeshNumber = 110;
// The mark of a measured point that lies on the workpiece.
inline constexpr int kWorkpieceObject = 100;
// A face drag that moves further than this in one mouse move is ignored (view units).
inline constexpr double kMaxFaceDrag = 100.0;

// Faces of the workpiece box, as the face arrows and the origin fields select them (0 = none).
enum WorkpieceFace : int {
    kFaceNone = 0,
    kFacePlusX = 1,
    kFaceMinusX,
    kFacePlusY,
    kFaceMinusY,
    kFacePlusZ,
    kFaceMinusZ
};

// The measuring state of "Aligner points": two picked points, each marked with the object it was
// picked on (kWorkpieceObject for the workpiece), and their difference oriented from the point on the
// workpiece to the other one.
struct WorkpieceMeasure {
    bool Mode_Alignement = false;
    bool Mesure_Visible = false;
    Vecteur3D Point_Mesure_1;
    Vecteur3D Point_Mesure_2;
    int picked_object_1 = -1;
    int picked_object_2 = -1;
    Vecteur3D Ecart_Mesure;
};

struct Piece : Element_Machine {
    Piece();

    bool Piece_Chargee = false;
    // The workpiece origin in millimetres; the angle is Valeur.
    Vecteur3D Origine_Piece;
    // The full path of the STL file, for the project file; empty when none is loaded.
    std::filesystem::path file_path;
    // The face whose arrow is selected (WorkpieceFace).
    int Face_Selectionnee = kFaceNone;
    WorkpieceMeasure measure;
    // Raised by every change of the mesh or the placement.
    std::uint64_t revision = 0;
    // Raised only when the mesh itself changes (load, unload, turn over, units): the view uploads
    // it again then, and follows placement changes with a matrix.
    std::uint64_t mesh_revision = 0;
};

// What the workpiece operations work with: the context they report through, the decomposition
// figures, the machine (its decomposition depth, workpiece colour and axis), the user settings (the
// unit the origin is shown in), and the session's workpiece with the collision test's copy of it:
// an operation on that workpiece rebuilds the copy at once.
struct WorkpieceEnvironment {
    Context& ctx;
    MeshStats& stats;
    const Definition_Machine& machine;
    const Reglages_Utilisateur& settings;
    const Piece& session_workpiece;
    CollisionState& collision;
};

// The axis the workpiece turns about on a machine: element 0's vector, or (0, 0, 1) when that
// has no length (or is not finite).
Vecteur3D workpiece_axis(const Definition_Machine& machine);

// Loads an STL file as the workpiece at the program origin (origin and angle of
// `origine_programme`), with the machine's Couleur_Piece and Niveau_Decomposition and element 0's
// axis. A file that does not exist is not loaded (logged, false) and the workpiece stays as it
// was; a file the STL reader cannot read leaves an empty workpiece loaded, as the reader reports.
bool Load_Piece(const WorkpieceEnvironment& env, Piece& workpiece, const std::filesystem::path& path,
                const Repere_Programme& origine_programme);

// Unloads: empty mesh, type 0, no name, angle 0, origin 0, the decomposition a single empty root
// box, no path. The message log is cleared first.
void Decharger_Piece(const WorkpieceEnvironment& env, Piece& workpiece);

// Turns the workpiece over, 180 degrees about X, and lifts it by the height of its root box, so
// that a workpiece lying on Z = 0 still lies on it: every normal (x, y, z) becomes (x, -y, -z),
// every vertex (the origin entry included) (x, -y, 2 hz - z), hz being the root box's half extent
// in Z. Without a workpiece logs message 2021 (kind 2) and changes nothing.
void Retourne_Piece(const WorkpieceEnvironment& env, Piece& workpiece);

// Scales the mesh by `facteur` (1 / 25.4 to inches, 25.4 back) and decomposes it again; the
// origin is not scaled. Without a workpiece nothing happens.
void Changer_Unite_Piece(const WorkpieceEnvironment& env, Piece& workpiece, double facteur);

// The placement matrix of the workpiece: translation by Origine_Piece, then rotation by Valeur
// degrees about Vecteur (right-handed; a zero or non-finite axis turns nothing).
Matrice4x4 workpiece_placement(const Piece& workpiece);

// Recomputes Placement after a change of origin or angle.
void Placer_Piece(const WorkpieceEnvironment& env, Piece& workpiece);
// Sets the origin (millimetres) and the angle (degrees), then places the workpiece: the origin
// fields' validation, with the typed X, Y, Z already multiplied by Facteur_Unite.
void Placer_Piece(const WorkpieceEnvironment& env, Piece& workpiece, const Vecteur3D& origin, double angle_deg);

// "Origine Pièce : X" x " Y" y " Z" z " ED" angle: the file tree's workpiece line, the lengths in
// display units (divided by Facteur_Unite, formatted with Format_Nombre), the angle as it is.
std::string workpiece_origin_text(const WorkpieceEnvironment& env, const Piece& workpiece);

// With Mode_G59 on, the program origin follows the workpiece: its origin and angle become the
// workpiece's, and the program frame is recomputed.
void program_origin_from_workpiece(const Piece& workpiece, Repere_Programme& origine_programme);

// One mouse move while a face arrow is dragged: `d` is the grab point minus the point under the
// cursor, in view coordinates. When |d| < kMaxFaceDrag, faces +X/-X move the origin X by
// -d.X, +Y/-Y Y by -d.Y, +Z/-Z Z by -d.Z, and the workpiece is placed again. Gives whether the
// origin moved; a larger jump, no face or a non-finite d changes nothing.
bool Deplacer_Face(const WorkpieceEnvironment& env, Piece& workpiece, int face, const Vecteur3D& d);

// "Aligner points" on or off. On: Point_Mesure_2 is the workpiece origin marked as lying on the
// workpiece, and message 1560 is logged (kind 0). Off: the measure is hidden.
void toggle_alignment_mode(const WorkpieceEnvironment& env, Piece& workpiece);

// A point picked in the view while measuring, marked with the picked object (kWorkpieceObject for the
// workpiece). The older point becomes Point_Mesure_1; when one of the two lies on the workpiece,
// Ecart_Mesure runs from it to the other, and the measure is shown when that is not zero.
void measure_point(Piece& workpiece, const Vecteur3D& point, int object);

// The align button of axis k (1 X, 2 Y, 3 Z), only while the measure is shown: the workpiece
// origin moves by that component of Ecart_Mesure, which becomes 0 (Point_Mesure_1 takes
// Point_Mesure_2's component). When all three are 0 the measure is hidden and measuring ends.
// Then the workpiece is placed again. Gives whether anything was done.
bool Aligner_Axe(const WorkpieceEnvironment& env, Piece& workpiece, int k);

}  // namespace kestrel
