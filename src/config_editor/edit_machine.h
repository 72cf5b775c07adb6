#pragma once
// The configuration editor's operations on the current machine (module EditMachine): the machine
// tree as plain data, and adding, deleting, renaming and updating what a node names. The window
// routes the user's actions here, and the main window's frame pop-up menu calls the same four
// operations with the key of its selected node.
//
// Every operation acts on the live model. The definition file is written only by Sauver, except
// for the stored frames, whose keys are written at once (single-key updates), and the M-code and
// macro texts (machine_texts.h).

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct Context;
struct Definition_Machine;
struct SimulationState;

// One node of the machine tree. Keys are the editor's identifiers ("MACHINE", "ELEMENT",
// "Element_3", "MAGASIN", "CODEISO", "COULEUR", "COLLISION", "MOUVEMENT", "M00", "MACRO",
// "MACRO_USER_2" ...); labels are for display.
struct MachineTreeNode {
    std::string key;
    std::string parent;  // empty for the root
    std::string label;
    int axis_type = -1;  // element nodes: the Type_axe their icon shows (a stored 99 shows as 0)
    bool expanded = false;
    friend bool operator==(const MachineTreeNode&, const MachineTreeNode&) = default;
};

// The machine tree, parents before their children.
std::vector<MachineTreeNode> Remplir_Arbre_Machine(const Context& ctx, const Definition_Machine& machine);

// The number in a key made of a prefix and a number ("Element_3", "MACRO_USER_2", "Repere_1");
// -1 when the key is not the prefix followed by digits only.
int key_number(std::string_view key, std::string_view prefix);
// The element an element node names (its prefix is message 5190), or -1.
int element_of_key(const Context& ctx, std::string_view key);

// What a click on a machine-tree node shows.
enum class MachinePanel { None, Machine, Element, Magazine, IsoCode, Colours, Collision, Text };
struct MachineDetail {
    MachinePanel panel = MachinePanel::None;
    int element = -1;       // Element: the element shown; Magazine: -1 (Element_Edite)
    std::string text_name;  // Text: the caption, that is the file name without ".txt"
};
// Afficher_Detail: which panel a node shows, and for which element or text.
MachineDetail Afficher_Detail(const Context& ctx, const Definition_Machine& machine, std::string_view key);

// Ajouter_Noeud: "MACRO" appends a macro named "<count> Macro Utilisateur" (no file is made until
// its text is saved); "REPERE_MACHINE" appends a frame "<count> Repere Machine" at the workpiece's
// current origin and angle and writes NB_REPERE_MACHINE and the new frame's key at once. Other keys
// do nothing. False when nothing was added (another key, or the list is full).
bool Ajouter_Noeud(SimulationState& app, std::string_view key);

// Supprimer_Noeud: "MACRO" removes the last macro, "MACRO_USER_k" macro k (text files stay on disk);
// "REPERE_MACHINE" removes the last frame, "Repere_i" frame i, and the frames after it move down one
// key; the new count is written at once. False when nothing was removed.
bool Supprimer_Noeud(SimulationState& app, std::string_view key);

// Mettre_A_Jour_Repere: "Repere_i" takes the workpiece's current origin and angle, keeps its name
// and is written at once. False for any other key.
bool Mettre_A_Jour_Repere(SimulationState& app, std::string_view key);

// Renommer_Noeud: a macro ("MACRO_USER_j") or a frame ("Repere_i") takes the new name; a frame is
// written at once. A macro's name becomes the name of its text file, so a name that is not a plain
// file name (a separator, "..", a control character, empty) is refused with a message. False when
// the key names neither or the name was refused; the caller then shows the old label again.
bool Renommer_Noeud(SimulationState& app, std::string_view key, std::string_view text);

}  // namespace kestrel
