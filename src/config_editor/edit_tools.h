#pragma once
// The configuration editor's operations on the machine's tool library (the tool page): the tool
// tree as plain data, the selection a node makes, removing, copying, pasting into magazine places,
// adding, renaming, changing an item's unit, clearing the library, importing a library or a 3D
// mesh, and the tool detail's edits (numbers typed as expressions, inch items converted). The
// window routes the user's actions here; the library reaches Tool.xml only through Sauver.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config_editor/machine_panels.h"

namespace kestrel {

struct Context;
struct Bibliotheque_Outils;
struct Definition_Machine;
struct NcVariables;

struct ToolTreeNode {
    std::string key;
    std::string parent;  // empty for the root
    std::string label;
    bool empty_place = false;  // a magazine place without a tool: shown quieter than the tools
    friend bool operator==(const ToolTreeNode&, const ToolTreeNode&) = default;
};

// The tool tree, parents before their children: LIB, LIB_CMP with Comp_k, LIB_TOOL with Outil_k,
// LIB_ASSEMBLY_TOOL with Assm_a (its holders CmpAssm_a_g from the last down to 1, then its cutter
// CmpAssm_a_0), LIB_TSET with Tset_i.
std::vector<ToolTreeNode> Remplir_Arbre_Outils(const Context& ctx, const Bibliotheque_Outils& lib);

// A node key's kind (the part before the first "_": "Comp", "Outil", "Assm", "CmpAssm", "Tset",
// "LIB") and number (after the last "_"); for "CmpAssm" also the assembly (between them).
struct ToolNodeRef {
    std::string kind;
    int number = -1;
    int assembly = -1;
};
ToolNodeRef parse_tool_key(std::string_view key);

// The page's state beside the library's own selection (Holder_Courant, Cutter_Courant, Tool_Courant).
struct ToolEditorState {
    int Place_Courante = 0;
    int clipboard_kind = 0;  // Presse_Papiers: 0 empty, 1 holder, 2 cutter, 3 assembly
    int clipboard_index = 0;
};

// Selecting a node: the item it designates becomes the library's selection (the others cleared);
// a place also makes the item sitting there current.
void select_tool_node(Bibliotheque_Outils& lib, ToolEditorState& state, std::string_view key);

// Supprimer_Article: kind 1 holder list entry, 2 cutter list entry (the record stays, with
// Numero_Type -1, and is no longer written), 3 assembly (later ones move down and the places that
// hold them follow; a place that held the removed one is emptied), 4 place (emptied). 0, or -1 for
// another kind.
std::int16_t Supprimer_Article(Bibliotheque_Outils& lib, int kind, int index);

// Copier_Article: the clipboard takes kind 1, 2 or 3 and the index; an index of 0 or below stores
// nothing and gives 0.
int Copier_Article(ToolEditorState& state, int kind, int index);

// "Coller" on place `place`: a cutter or an assembly in the clipboard is placed there (a reference:
// later edits of the item show through the place); the clipboard is emptied. False when nothing
// was placed (empty clipboard, a holder, a place out of range).
bool paste_into_place(Bibliotheque_Outils& lib, ToolEditorState& state, int place);

// "Ajouter" on a node: a default cutter (Outil_, LIB_TOOL), a default cone (Comp_, LIB_CMP) or one
// more magazine place (Tset_, LIB_TSET: NB_outil, the magazine's Maxi_axe and NB_Tset grow). False
// for other nodes or a full list.
bool add_tool_item(Bibliotheque_Outils& lib, Definition_Machine& machine, std::string_view key);

// "Renommer": the label becomes the selected holder's, cutter's or assembly's Ident; for a place,
// the text after the first ")" without its leading blanks becomes the place's Ident.
void rename_tool_node(Bibliotheque_Outils& lib, const ToolEditorState& state, std::string_view key,
                      std::string_view label);

// "Changer unité": the selected holder's, cutter's or assembly's cutter's Unit goes MM <-> IN; no
// stored length changes.
void change_unit(Bibliotheque_Outils& lib);

// "RAZ Librairie".
void clear_library(Bibliotheque_Outils& lib, ToolEditorState& state);

// "Importer XML": the file's items appended (Lire_Bibliotheque). The reader's result: -1 not a
// library, 0 no item, above 0 items read; `message` the text to show for -1 and 0.
int import_library_xml(Context& ctx, Bibliotheque_Outils& lib, const std::filesystem::path& path, std::string* message);

// "Importer STL3D" on a holder node (a 3DCOMP holder) or a cutter node (a 3DCUTTER cutter): the
// mesh read, the item appended and listed. Refused (the library unchanged) when the file gives no
// facet.
EditOutcome import_stl3d(Context& ctx, Bibliotheque_Outils& lib, std::string_view key,
                         const std::filesystem::path& path);

// --- The tool detail ---

enum class ToolField {
    Length,
    SettingLen,
    Diameter,
    ShankDiam,
    Radius,
    CornerRadius,
    CutEdgeLen,
    TotalLen,
    PointDiam,
    EdgeNr,
    PointAng
};

// Whether the selected item (for an assembly: its cutter) is an inch item.
bool detail_in_inches(const Bibliotheque_Outils& lib);
// The text a detail box shows for a stored value: lengths of an inch item divided by 25.4 as
// "0.000", otherwise "0.00"; the tooth count and the angle as stored.
std::string detail_text(const Bibliotheque_Outils& lib, ToolField field, double stored);

// A numeric box left: the text is evaluated as an expression and stored by the field's rule (inch
// lengths × 25.4; an assembly's dimensions go to its cutter but its Length, after which its
// LengthOuput follows; a place takes SettingLen as typed). Gives the text the box shows afterwards
// (the result), or refuses a text that does not evaluate.
struct DetailEdit {
    bool accepted = true;
    std::string shown;    // the box's text after the edit
    std::string message;  // why it was refused
};
DetailEdit set_tool_field(Context& ctx, NcVariables& variables, Bibliotheque_Outils& lib, const ToolEditorState& state,
                          ToolField field, std::string_view text);

}  // namespace kestrel
