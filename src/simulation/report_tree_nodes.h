#pragma once
// The report tree of the main window, as plain data: one record per node, parents before their
// children, each node named by a fixed key so that the window's click handlers can find the
// object a node stands for (a magazine place, a tool call, an event). The window mirrors the list;
// nothing here knows about widgets.
//
// Keys (UTF-8) and parents, root nodes have an empty parent:
//   MACHINE                          the machine name (bold)
//     OriginePièce, OrigineProgramme, Position0
//   FICHIER_ISO                      when a program is loaded
//   FICHIER_STL                      when a workpiece is loaded
//   LISTE_OUTIL
//     Outil_Machine_<place>          place 1..NB_outil; an empty place is bold on light blue
//   MACRO_UTILISATEUR
//     Macro_Utilisateur_<n>
//   REPERE_MACHINE
//     Repere_<n>
//   EVENEMENT
//     EVENEMENTOutil_
//       Outil_<i>                    tool call i (from 1)
//         Outil_<i>_Ligne
//     EVENEMENTEvent_
//       Pt_Event_<j>                 event j (from 1), with an image by event type
//         Pt_Event_<j>_LPoint        the position, except for types 4 and 6
//         Pt_Event_<j>_Ligne
//         Pt_Event_<j>_Paire         a collision: the two solids that met
//         Pt_Event_<j>_Cpt           inside a G77 repetition
//         Pt_Event_<j>_LigneAppel    inside a G77 repetition
//     EVENEMENTApproche_             when the run was checked for clearance, or found near misses
//       Pt_Approche_<j>              near miss j (from 1): the block's least distance
//         Pt_Approche_<j>_Ligne
//         Pt_Approche_<j>_Paire      the two solids
//         Pt_Approche_<j>_Points     their closest points, machine frame
//     EVENEMENTS_NON_CONSERVES, OUTILS_NON_CONSERVES, POINTS_NON_CONSERVES, APPROCHES_NON_CONSERVEES
//                                    what a run that reached its limits left out, when it did
//   TEMPS
//     TEMPS_DEPLACEMENT
//   ZONE
//     PT_Mini, PT_Mini_X, PT_Mini_Y, PT_Mini_Z
//     PT_Maxi, PT_Maxi_X, PT_Maxi_Y, PT_Maxi_Z
//
// Every number shown is rounded to 3 decimals and written without trailing zeros ("12.5", "0",
// "-3.142").

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

struct SimulationState;

struct ReportNode {
    std::string key;
    std::string Parent;  // empty: a root node
    std::string Texte;
    int Image = 0;  // image of the window's image list, 0 for none
    bool bold = false;
    std::int32_t Couleur_Fond = -1;  // packed 0x00BBGGRR, -1 for none
};

// Background of an empty magazine place: light blue.
inline constexpr std::int32_t kEmptyPlaceBackground = 16761024;

// The whole tree, rebuilt from the machine, the workpiece and the report of the run.
std::vector<ReportNode> Remplir_Arbre_Rapport(const SimulationState& app);

// Appends the nodes of the last recorded event under "EVENEMENTEvent_" (used after a single step).
// Nodes of that event already in the tree are replaced, so calling it again after the event was
// marked as made inside a G77 repetition shows the mark. Nothing happens without an event.
void Ajouter_Evenement_Arbre(const SimulationState& app, std::vector<ReportNode>& arbre);

// The text of the "Position0" line: the driven point Point_Pilote, refreshed alone after every move.
std::string position0_text(const SimulationState& app);

// A number as the tree shows it: rounded to 3 decimals, general form without trailing zeros.
std::string report_number_text(double value);

// The image of an event node by event type: 1 → 21, 2 → 19, 3 → 14, 4 → 20, 5 → 35, 6 → 17,
// any other → 18.
int event_image(int type);

}  // namespace kestrel
