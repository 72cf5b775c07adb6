#pragma once
// The project file (".prj"): one working state in INI syntax -- the machine, the workpiece, the NC
// program, both origins, the view, the display switches, the sliders, the window's splitters and
// the lights. Written on "Sauver Projet", restored on "Ouvrir Projet" and when a ".prj" file is
// opened as a program.
//
//   [Machine]         Fichier_Machine, Repertoire, Ref_Machine, Outil_Courant, Position_Actuelle
//   [Kestrel]         Xm Ym Zm, Zoom, PosX PosY PosZ, Outil, Transparence, Grille, Collision,
//                     Distance_Approche, Collision_Continue, Voir_Parcours, RTCP, VisuExacte,
//                     VisuManuel, PieceVisible, Increment, Mandrin, AxeOrigineX Y Z, AxeRotation,
//                     ParcoursOrigineX Y Z, RotationParcours, resize_shape_H, resize_shape_H2,
//                     resize_shape_V, WindowState
//   [Piece]           Fichier_Piece, Couleur_Piece_Rouge Vert Bleu, Transparence_Piece
//   [Iso]             Fichier_Iso
//   [COULEUR_OPENGL]  DéfinitionLumières, aflLightAmbient1 Diffuse1 Position1 Specular1, and 2
//
// Numbers are plain decimal text with a point: 32-bit values with up to 7 significant digits,
// 64-bit ones (the origins, the clearance) with up to 15, integers without a blank; flags are 0 or
// 1. Lengths are millimetres, angles degrees.

#include <filesystem>

namespace kestrel {

struct AppState;

// What the main window keeps of its own layout: the splitter positions (window units) and the
// window state (0 normal, 1 minimised, 2 maximised). The window fills it for a save and applies
// it after a restore.
struct WindowLayout {
    int resize_shape_H = 0;   // between the program editor and the 3D view
    int resize_shape_H2 = 0;  // between the file tree and the lower panel
    int resize_shape_V = 0;   // between the upper and lower halves
    int WindowState = 0;
    friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

// What a restore leaves for the window to do beyond what the AppState now holds.
struct ProjectLoadResult {
    // The file could be read. When it could not (missing, a folder, unreadable, oversized) nothing
    // was restored and every other field is as default.
    bool loaded = false;
    // The layout to apply: the window state first, then, when place_splitters is set (the three
    // positions add up to more than 0), the splitters in the order H, H2, V. Missing values and
    // values that are not numbers read as 0; a window state other than 0, 1, 2 reads as 0.
    WindowLayout layout;
    bool place_splitters = false;
    // Another machine was loaded: the window rebuilds the scene, the axis panel and the caption.
    bool machine_changed = false;
    // The workpiece was loaded from the project's file.
    bool Piece_Chargee = false;
    // The NC program was loaded: the program editor shows the new text.
    bool program_loaded = false;
};

// Writes the project into `file_path`, updating the keys in place: keys of an older project that
// this writer does not produce stay, and a new file gets its keys in the order listed above.
// The file is written once, atomically. False when it cannot be read back or written (the caller
// does not report it).
bool Sauver_Projet(const AppState& app, const std::filesystem::path& file_path, const WindowLayout& disposition);

// Restores a project, in this order: collision test, clearance check (clearance_setting 0) and
// continuous mode off; the window layout (returned); the machine when the file names another
// definition file than the current one; workpiece origin; program origin; the tool in the spindle
// (Changer_Outil); the axis values; the view; the switches Collision, Voir_Parcours, Grille, RTCP,
// VisuExacte, VisuManuel, PieceVisible, and the clearance check's Distance_Approche and
// Collision_Continue; the step and chuck sliders; the lights; the workpiece when its file exists
// and is another one or the machine changed; the NC program when its file exists (Load_ISO); a
// redraw.
//
// Each step stands alone: a key that is missing or is not a number, a value outside what its
// target holds, or a file that does not exist leaves that target as it was, without a message; an
// operation that fails leaves it as it was and logs which step failed and why (kind 2). The
// clearance check's two keys alone name a bad value in the log (kind 2) and leave the check off: a
// Distance_Approche that is not a distance of 0 to 10,000 mm, a Collision_Continue that is not a
// number. Values are read as INI reads give them, cut to 254 characters.
ProjectLoadResult Charger_Projet(AppState& app, const std::filesystem::path& file_path);

}  // namespace kestrel
