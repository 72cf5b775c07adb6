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

// Moves every axis from the remembered previous values (Valeurs_Precedentes) to the target values
// (Valeurs_Cible) in equal steps, placing the machine, redrawing and testing collisions when
// enabled. Unless `sans_test_limites`, a target outside an axis's travel refuses the move (message
// 2009 / 2010, kind 3). A collision stops at that step (message 2011, kind 3). True when the move
// was made to its end.
bool Execute_mouvement(SimulationState& app, bool sans_test_limites = false);

// The field of axis `axe` (1 .. NB_axe) validated with `valeur` (degrees for rotary kinds, the
// program unit otherwise). With RTCP on and a rotary axis the driven point stays where it is and
// the linear axes follow. False when nothing moved.
bool Valider_Axe(SimulationState& app, int axe, double valeur);

// The six destination fields X, Y, Z, A, C, B (X, Y, Z in the program unit).
struct Destination {
    double X = 0, Y = 0, Z = 0, A = 0, C = 0, B = 0;
};
bool Aller_A(SimulationState& app, const Destination& d);

// "Atteindre Position": a linear move to the last point picked in the view (program coordinates),
// with the current A, B, C and U, V, W.
bool Atteindre_Position(SimulationState& app);

// Undo and Redo (the same operation): back to the remembered previous axis values.
bool Annuler_Deplacement(SimulationState& app);

// The program origin fields (X, Y, Z in the program unit, angle in degrees). With Mode_G59 the
// workpiece origin takes the same values.
void Valider_Origine_Programme(SimulationState& app, double x, double y, double z, double angle);
// The workpiece origin fields; with Mode_G59 the program origin takes the same values.
void Valider_Origine_Piece(SimulationState& app, double x, double y, double z, double angle);
// "Origine Selon G59".
void Basculer_Mode_G59(SimulationState& app);

// "Retour aux Origines Machine": the machine's start line, and the run's records reset.
void Retour_Origines_Machine(SimulationState& app);
// "RAZ_Position": the same after emptying the path lists.
void RAZ_Position(SimulationState& app);

// "Convertir INCH" (vers_pouces) and "Convertir Metrique": the workpiece mesh scaled.
void Convertir_Unite_Piece(SimulationState& app, bool vers_pouces);

// The tool menu: "C&harger Outil" (the tool mounted last), "&Décharger Outil" (tool 0).
bool Charger_Dernier_Outil(SimulationState& app);
bool Decharger_Outil(SimulationState& app);
// "Réglage longueur outil": the range of the set-length slider of the mounted tool (none without
// a tool: message box 1561), setting a new length, and the validation's null move.
struct Plage_Longueur {
    double Mini = 0, Maxi = 0, Valeur = 0;
};
std::optional<Plage_Longueur> Plage_Longueur_Outil(SimulationState& app);
void Regler_Longueur_Outil(SimulationState& app, double longueur);
void Valider_Longueur_Outil(SimulationState& app);

// "Mandrin Extérieur" (0) and "Mandrin Intérieur" (1): the jaws close on the workpiece; gives the
// jaw position found.
double Commande_Mandrin(SimulationState& app, int direction);

// The report tree's double click on "Outil_Machine_"j, "Macro_Utilisateur_"j or "Repere_"j.
bool Commande_Arbre_Rapport(SimulationState& app, const std::string& cle);

// Program files: a new empty program; opening a file as a program, a workpiece (.stl) or a
// project (.prj; false: projects are opened by the window); saving the program text.
void Nouveau_Programme(SimulationState& app);
enum class Ouverture { Programme, Piece, Projet, Echec };
Ouverture Ouvrir_Fichier(SimulationState& app, const std::filesystem::path& chemin);
bool Sauver_Programme(SimulationState& app, const std::filesystem::path& chemin);

}  // namespace kestrel
