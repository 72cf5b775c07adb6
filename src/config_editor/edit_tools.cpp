/*
 * Backs the tool-library editor: building the library tree, decoding its node keys, tracking a
 * selection, changing holders, cutters, assemblies and magazine places, and showing and editing
 * the selected item's dimensions. select_tool_node sets the shared selection (Holder_Courant,
 * Cutter_Courant and Tool_Courant in the library, Place_Courante in the editor state).
 * rename_tool_node, change_unit, detail_text and set_tool_field then act on whatever it left
 * selected, so the selection must come first. Holders and cutters are keyed by their 1-based
 * position in Liste_LIB_CMP or Liste_LIB_TOOL, which hold record indices, while assemblies and
 * places are keyed by record index.
 */
#include "config_editor/edit_tools.h"

#include <algorithm>
#include <cmath>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/ui_port.h"
#include "geometry/rounding.h"
#include "machine/definition_machine.h"
#include "mesh/import_stl.h"
#include "nc/evaluator.h"
#include "nc/variables.h"
#include "toollib/bibliotheque_outils.h"
#include "toollib/lecture_xml.h"

namespace kestrel {

namespace {

// Millimetres per inch, used to show and read lengths of items whose unit is IN.
constexpr double kInch = 25.4;

template <class T>
bool valid(const std::vector<T>& list, int i) {
    return item_at(list, i) != nullptr;
}

std::string place_label(const Context& ctx, const Bibliotheque_Outils& lib, int i) {
    const Tset& p = lib.Tsets[static_cast<std::size_t>(i)];
    // An empty place (NumTyp 0) shows message 7011 instead of an identifier, after its "(i) "
    // prefix.
    return "(" + std::to_string(i) + ") " + (p.NumTyp == 0 ? MyLoadResString(ctx, 7011) : p.Ident);
}

void clear_selection(Bibliotheque_Outils& lib, ToolEditorState& state) {
    // Resets all three library selections and the place to 0. select_tool_node calls this first,
    // so a new selection never keeps an old one.
    lib.Holder_Courant = lib.Cutter_Courant = lib.Tool_Courant = 0;
    state.Place_Courante = 0;
}

// The cutter whose dimensions the detail shows: the selected cutter, or the selected assembly's.
Cutter* detail_cutter(Bibliotheque_Outils& lib) {
    if (valid(lib.Cutters, lib.Cutter_Courant)) return &lib.Cutters[static_cast<std::size_t>(lib.Cutter_Courant)];
    if (valid(lib.Tools, lib.Tool_Courant)) {
        const int c = lib.Tools[static_cast<std::size_t>(lib.Tool_Courant)].Cutter;
        if (valid(lib.Cutters, c)) return &lib.Cutters[static_cast<std::size_t>(c)];
    }
    return nullptr;
}

// The edge count and the point angle are the only fields not converted between inches and
// millimetres.
bool is_length(ToolField f) { return f != ToolField::EdgeNr && f != ToolField::PointAng; }

}  // namespace

// --- The tree ---

std::vector<ToolTreeNode> Remplir_Arbre_Outils(const Context& ctx, const Bibliotheque_Outils& lib) {
    std::vector<ToolTreeNode> nodes;
    nodes.push_back({"LIB", "", MyLoadResString(ctx, 7006) + lib.Ident});
    nodes.push_back({"LIB_CMP", "LIB", MyLoadResString(ctx, 7007) + std::to_string(lib.Liste_LIB_CMP.size())});
    // A list entry whose record is not valid gets an empty label rather than being skipped, so
    // node keys stay aligned with list positions.
    for (std::size_t k = 0; k < lib.Liste_LIB_CMP.size(); ++k) {
        const int h = lib.Liste_LIB_CMP[k];
        nodes.push_back({"Comp_" + std::to_string(k + 1), "LIB_CMP",
                         valid(lib.Holders, h) ? lib.Holders[static_cast<std::size_t>(h)].Ident : std::string()});
    }
    nodes.push_back({"LIB_TOOL", "LIB", MyLoadResString(ctx, 7008) + std::to_string(lib.Liste_LIB_TOOL.size())});
    for (std::size_t k = 0; k < lib.Liste_LIB_TOOL.size(); ++k) {
        const int c = lib.Liste_LIB_TOOL[k];
        nodes.push_back({"Outil_" + std::to_string(k + 1), "LIB_TOOL",
                         valid(lib.Cutters, c) ? lib.Cutters[static_cast<std::size_t>(c)].Ident : std::string()});
    }
    nodes.push_back({"LIB_ASSEMBLY_TOOL", "LIB", MyLoadResString(ctx, 7009) + std::to_string(item_count(lib.Tools))});
    for (int a = 1; a <= item_count(lib.Tools); ++a) {
        const Tool& t = lib.Tools[static_cast<std::size_t>(a)];
        const std::string key = "Assm_" + std::to_string(a);
        nodes.push_back({key, "LIB_ASSEMBLY_TOOL", t.Ident});
        // An assembly's components are listed from last to first, keyed CmpAssm_a_g with g their
        // 1-based position, and its cutter comes last as CmpAssm_a_0. Because g counts down from
        // the size, an empty component list adds nothing.
        for (std::size_t g = t.Composants.size(); g >= 1; --g) {
            const int h = t.Composants[g - 1];
            nodes.push_back({"Cmp" + key + "_" + std::to_string(g), key,
                             valid(lib.Holders, h) ? lib.Holders[static_cast<std::size_t>(h)].Ident : std::string()});
        }
        nodes.push_back(
            {"Cmp" + key + "_0", key,
             valid(lib.Cutters, t.Cutter) ? lib.Cutters[static_cast<std::size_t>(t.Cutter)].Ident : std::string()});
    }
    nodes.push_back({"LIB_TSET", "LIB", MyLoadResString(ctx, 7010) + std::to_string(lib.NB_Tset)});
    // Places run to NB_Tset but stop at the end of Tsets. The extra value passed is true for empty
    // places.
    for (int i = 1; i <= lib.NB_Tset && i < static_cast<int>(lib.Tsets.size()); ++i)
        nodes.push_back({"Tset_" + std::to_string(i), "LIB_TSET", place_label(ctx, lib, i),
                         lib.Tsets[static_cast<std::size_t>(i)].NumTyp == 0});
    return nodes;
}

ToolNodeRef parse_tool_key(std::string_view key) {
    ToolNodeRef r;
    // The kind is the text before the first underscore, or the whole key when there is none, and
    // the number is the digits after the last underscore. "CmpAssm_3_2" gives kind CmpAssm,
    // assembly 3 and number 2. "LIB_TOOL" gives kind LIB and number -1, because "TOOL" is not
    // digits.
    const std::size_t first = key.find('_');
    r.kind = std::string(key.substr(0, first));
    if (first == std::string_view::npos) return r;
    const std::size_t last = key.rfind('_');
    // At most six digits keeps std::stoi within int range; empty or non-numeric text gives -1.
    const auto number = [](std::string_view digits) {
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return -1;
        return std::stoi(std::string(digits));
    };
    r.number = number(key.substr(last + 1));
    if (r.kind == "CmpAssm" && last > first) r.assembly = number(key.substr(first + 1, last - first - 1));
    return r;
}

void select_tool_node(Bibliotheque_Outils& lib, ToolEditorState& state, std::string_view key) {
    clear_selection(lib, state);
    const ToolNodeRef n = parse_tool_key(key);
    // List positions are 1-based and map to record indices; a position out of range selects record
    // 0.
    const auto entry = [](const std::vector<std::int16_t>& list, int k) {
        return k >= 1 && k <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k - 1)] : std::int16_t{0};
    };
    if (n.kind == "Comp") lib.Holder_Courant = entry(lib.Liste_LIB_CMP, n.number);
    if (n.kind == "Outil") lib.Cutter_Courant = entry(lib.Liste_LIB_TOOL, n.number);
    // An assembly key's number is already the record index, not a list position.
    if (n.kind == "Assm" && valid(lib.Tools, n.number)) lib.Tool_Courant = static_cast<std::int16_t>(n.number);
    if (n.kind == "CmpAssm" && valid(lib.Tools, n.assembly)) {
        const Tool& t = lib.Tools[static_cast<std::size_t>(n.assembly)];
        // Number 0 is the assembly's cutter, and 1..size are its components in order.
        if (n.number == 0)
            lib.Cutter_Courant = t.Cutter;
        else if (n.number >= 1 && n.number <= static_cast<int>(t.Composants.size()))
            lib.Holder_Courant = t.Composants[static_cast<std::size_t>(n.number - 1)];
    }
    if (n.kind == "Tset" && n.number >= 1 && n.number <= lib.NB_Tset && valid(lib.Tsets, n.number)) {
        state.Place_Courante = n.number;
        Tset& p = lib.Tsets[static_cast<std::size_t>(n.number)];
        // Selecting an occupied place also selects what it holds, by TypeAssembly (0 a cutter, 1
        // an assembly). It also copies that record's type number into the place's NumTyp, so
        // selecting can change the place.
        if (p.NumTyp != 0) {
            if (p.TypeAssembly == 0 && valid(lib.Cutters, p.Adresse)) {
                lib.Cutter_Courant = static_cast<std::int16_t>(p.Adresse);
                p.NumTyp = lib.Cutters[static_cast<std::size_t>(p.Adresse)].Numero_Type;
            } else if (p.TypeAssembly == 1 && valid(lib.Tools, p.Adresse)) {
                lib.Tool_Courant = static_cast<std::int16_t>(p.Adresse);
                p.NumTyp = lib.Tools[static_cast<std::size_t>(p.Adresse)].NumType;
            }
        }
    }
}

// --- Items ---

std::int16_t Supprimer_Article(Bibliotheque_Outils& lib, int kind, int index) {
    // Kinds 1 and 2 take a 1-based position in the holder or cutter list, kind 3 an assembly
    // record index, and kind 4 a place index. Every handled kind returns 0, even when the index
    // matched nothing, and any other kind returns -1.
    switch (kind) {
        case 1:
        case 2: {
            std::vector<std::int16_t>& list = kind == 1 ? lib.Liste_LIB_CMP : lib.Liste_LIB_TOOL;
            if (index < 1 || index > static_cast<int>(list.size())) return 0;
            const int item = list[static_cast<std::size_t>(index - 1)];
            list.erase(list.begin() + (index - 1));
            // The record stays, so that indices stay valid, and is no longer written.
            if (kind == 1 && valid(lib.Holders, item)) lib.Holders[static_cast<std::size_t>(item)].Numero_Type = -1;
            if (kind == 2 && valid(lib.Cutters, item)) lib.Cutters[static_cast<std::size_t>(item)].Numero_Type = -1;
            return 0;
        }
        case 3: {
            if (!valid(lib.Tools, index)) return 0;
            lib.Tools.erase(lib.Tools.begin() + index);
            // Places follow the renumbering; the place that held the removed assembly is emptied.
            for (std::size_t i = 1; i < lib.Tsets.size(); ++i) {
                Tset& p = lib.Tsets[i];
                if (p.NumTyp == 0 || p.TypeAssembly != 1) continue;
                if (p.Adresse == index) {
                    p = Tset{};
                    p.Number = static_cast<std::int16_t>(i);
                } else if (p.Adresse > index) {
                    --p.Adresse;
                }
            }
            // The assembly selection is clamped to the new count, so it never points past the
            // list.
            if (lib.Tool_Courant > item_count(lib.Tools))
                lib.Tool_Courant = static_cast<std::int16_t>(item_count(lib.Tools));
            return 0;
        }
        case 4: {
            if (!valid(lib.Tsets, index)) return 0;
            // Unlike kind 3, the emptied place's Number also returns to the default.
            lib.Tsets[static_cast<std::size_t>(index)] = Tset{};
            return 0;
        }
        default: return -1;
    }
}

int Copier_Article(ToolEditorState& state, int kind, int index) {
    // Only the kind and index are remembered; nothing is copied. A kind outside 1..3 or an index
    // of 0 or less leaves the clipboard as it was and returns 0.
    if (index <= 0 || kind < 1 || kind > 3) return 0;
    state.clipboard_kind = kind;
    state.clipboard_index = index;
    return kind;
}

bool paste_into_place(Bibliotheque_Outils& lib, ToolEditorState& state, int place) {
    // Only places up to NB_Tset can take an item, and only a copied cutter (kind 2) or assembly
    // (kind 3) can be pasted, so a copied holder makes this return false.
    if (!valid(lib.Tsets, place) || place > lib.NB_Tset) return false;
    Tset& p = lib.Tsets[static_cast<std::size_t>(place)];
    const int i = state.clipboard_index;
    if (state.clipboard_kind == 2 && valid(lib.Cutters, i)) {
        Cutter& c = lib.Cutters[static_cast<std::size_t>(i)];
        p.TypeAssembly = 0;
        p.NumTyp = c.Numero_Type;
        p.Ident = c.Ident;
        p.SettingLen = static_cast<float>(c.SettingLen);
        // The cutter's Number records the place it now sits in, as the assembly's does below.
        c.Number = static_cast<std::int16_t>(place);
    } else if (state.clipboard_kind == 3 && valid(lib.Tools, i)) {
        Tool& t = lib.Tools[static_cast<std::size_t>(i)];
        p.TypeAssembly = 1;
        p.NumTyp = t.NumType;
        p.Ident = t.Ident;
        p.SettingLen = static_cast<float>(t.SettingLen);
        t.Number = static_cast<std::int16_t>(place);
    } else {
        return false;
    }
    p.Number = static_cast<std::int16_t>(place);
    p.En_Place = 1;
    // Adresse is the record index, read back by select_tool_node and renumbered by
    // Supprimer_Article.
    p.Adresse = i;
    // The clipboard is emptied only after a successful paste; a refused paste keeps it.
    state.clipboard_kind = state.clipboard_index = 0;
    return true;
}

bool add_tool_item(Bibliotheque_Outils& lib, Definition_Machine& machine, std::string_view key) {
    const std::string kind = parse_tool_key(key).kind;
    // The cutter branch key, or a key of any of its entries, adds a default cutter. The new list
    // entry is item_count after the push, which is taken as the new record's index.
    if (kind == "Outil" || key == "LIB_TOOL") {
        if (item_count(lib.Cutters) >= kMaxLibraryItems) return false;
        Cutter c;
        c.Numero_Type = 1;
        c.Type = "SPHERECUTTER";
        c.Unit = "MM";
        c.Length = 100;
        c.Diameter = 10;
        c.CutEdgeLen = 50;
        c.ShankDiam = 10;
        c.EdgeNr = 2;
        lib.Cutters.push_back(std::move(c));
        lib.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(item_count(lib.Cutters)));
        return true;
    }
    if (kind == "Comp" || key == "LIB_CMP") {
        if (item_count(lib.Holders) >= kMaxLibraryItems) return false;
        Holder h;
        h.Numero_Type = 1;
        h.Type = "BASICHOLDER";
        h.Length = 100;
        h.Unit = "MM";
        lib.Holders.push_back(std::move(h));
        lib.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(item_count(lib.Holders)));
        return true;
    }
    if (kind == "Tset" || key == "LIB_TSET") {
        // The new place number is one past the larger of the machine's tool count and the
        // library's place count: NB_outil 12 and NB_Tset 10 give 13. The machine's tool count and
        // magazine axis maximum grow with it.
        const int n = std::max<int>(machine.NB_outil, lib.NB_Tset) + 1;
        if (n > kMaxMagazinePlaces) return false;
        machine.NB_outil = static_cast<std::int16_t>(n);
        machine.Magasin.Maxi_axe = static_cast<float>(n);
        lib.NB_Tset = static_cast<std::int16_t>(n);
        // The resize makes Tsets exactly n + 1 long so that index n exists; only that last slot
        // has its Number set.
        lib.Tsets.resize(static_cast<std::size_t>(n) + 1);
        lib.Tsets.back().Number = static_cast<std::int16_t>(n);
        return true;
    }
    return false;
}

void rename_tool_node(Bibliotheque_Outils& lib, const ToolEditorState& state, std::string_view key,
                      std::string_view label) {
    const ToolNodeRef n = parse_tool_key(key);
    if (n.kind == "Tset") {
        if (!valid(lib.Tsets, state.Place_Courante)) return;
        std::string_view name = label;
        // A place label carries the "(i) " prefix from place_label, so the text through the first
        // ')' and the spaces after it are dropped: "(4) Drill 6" becomes "Drill 6". The name goes
        // to the selected place, not to the number in the key.
        if (const std::size_t close = name.find(')'); close != std::string_view::npos) name.remove_prefix(close + 1);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        lib.Tsets[static_cast<std::size_t>(state.Place_Courante)].Ident = std::string(name);
        return;
    }
    if (n.kind != "Comp" && n.kind != "Outil" && n.kind != "Assm") return;
    // Every valid selection takes the label. select_tool_node on one of these keys sets at most
    // one of the three.
    if (valid(lib.Holders, lib.Holder_Courant)) lib.Holders[static_cast<std::size_t>(lib.Holder_Courant)].Ident = label;
    if (valid(lib.Cutters, lib.Cutter_Courant)) lib.Cutters[static_cast<std::size_t>(lib.Cutter_Courant)].Ident = label;
    if (valid(lib.Tools, lib.Tool_Courant)) lib.Tools[static_cast<std::size_t>(lib.Tool_Courant)].Ident = label;
}

void change_unit(Bibliotheque_Outils& lib) {
    // Any unit other than "MM", not only "IN", becomes "MM".
    const auto flip = [](std::string& unit) { unit = unit == "MM" ? "IN" : "MM"; };
    // Only the unit text changes and stored values stay in millimetres, so the detail then shows
    // the same size in the other unit. A selected holder and the detail cutter are both flipped
    // when both are valid.
    if (valid(lib.Holders, lib.Holder_Courant)) flip(lib.Holders[static_cast<std::size_t>(lib.Holder_Courant)].Unit);
    if (Cutter* c = detail_cutter(lib)) flip(c->Unit);
}

void clear_library(Bibliotheque_Outils& lib, ToolEditorState& state) {
    // Each record list keeps one default record at index 0, while both position lists and the
    // place count become empty.
    lib.Holders.assign(1, Holder{});
    lib.Cutters.assign(1, Cutter{});
    lib.Tools.assign(1, Tool{});
    lib.Tsets.assign(1, Tset{});
    lib.Liste_LIB_CMP.clear();
    lib.Liste_LIB_TOOL.clear();
    lib.NB_Tset = 0;
    lib.Ident.clear();
    clear_selection(lib, state);
}

int import_library_xml(Context& ctx, Bibliotheque_Outils& lib, const std::filesystem::path& path,
                       std::string* message) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;  // a missing file reads nothing, silently
    Normaliser_Fins_De_Ligne(ctx, path);
    const int r = Lire_Bibliotheque(ctx, lib, path, false, "");
    // A negative result gives message 1263, zero gives message 1262, and a positive result gives
    // an empty message. When the file is missing, the message is left untouched.
    if (message != nullptr) *message = r < 0 ? MyLoadResString(ctx, 1263) : r == 0 ? MyLoadResString(ctx, 1262) : "";
    return r;
}

EditOutcome import_stl3d(Context& ctx, Bibliotheque_Outils& lib, std::string_view key,
                         const std::filesystem::path& path) {
    const std::string kind = parse_tool_key(key).kind;
    // Only holder and cutter entry keys import. Branch keys parse as kind LIB and return false
    // with no message.
    if (kind != "Comp" && kind != "Outil") return {false, {}};
    Maillage mesh;
    const std::string remark = LireFichierSTL(ctx, path.string(), mesh);
    // A mesh with no facets is refused with message 8602 naming the path. The read's remark is
    // kept as the new item's Remark.
    if (mesh.NbFacettes <= 0) return {false, Format_Catalogue(ctx, 8602, path.string())};
    if (kind == "Comp") {
        // The list-full check comes after the file is read, so a full list reads the mesh and then
        // refuses without a message.
        if (item_count(lib.Holders) >= kMaxLibraryItems) return {false, {}};
        Holder h;
        h.Type = "3DCOMP";
        h.Numero_Type = 4;
        h.Ident = path.stem().string();
        h.Origine_Fichier = path.string();
        h.Solide = std::move(mesh);
        h.Remark = remark;
        lib.Holders.push_back(std::move(h));
        lib.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(item_count(lib.Holders)));
    } else {
        if (item_count(lib.Cutters) >= kMaxLibraryItems) return {false, {}};
        Cutter c;
        c.Type = "3DCUTTER";
        c.Numero_Type = 15;
        c.Ident = path.stem().string();
        c.Origine_Fichier = path.string();
        c.Solide = std::move(mesh);
        c.Remark = remark;
        lib.Cutters.push_back(std::move(c));
        lib.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(item_count(lib.Cutters)));
    }
    return {};
}

// --- The detail ---

bool detail_in_inches(const Bibliotheque_Outils& lib) {
    // The unit compares case-insensitively, so "IN", "in" and "In" all mean inches. A selected
    // holder decides before the detail cutter.
    const auto inch = [](const std::string& unit) {
        std::string u = unit;
        std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::tolower(c); });
        return u == "in";
    };
    if (valid(lib.Holders, lib.Holder_Courant))
        return inch(lib.Holders[static_cast<std::size_t>(lib.Holder_Courant)].Unit);
    // detail_cutter takes a non-const library but only reads it here.
    if (const Cutter* c = detail_cutter(const_cast<Bibliotheque_Outils&>(lib))) return inch(c->Unit);
    return false;
}

std::string detail_text(const Bibliotheque_Outils& lib, ToolField field, double stored) {
    // Non-lengths go through format_general with 15. Lengths show three decimals in inches and two
    // in millimetres: a stored 25.4 in an IN item shows "1.000".
    if (!is_length(field)) return format_general(stored, 15);
    return detail_in_inches(lib) ? format_mask(stored / kInch, "0.000") : format_mask(stored, "0.00");
}

// Reads the typed text as an expression and either refuses it with message 8640 and a reason, or
// stores it in the one target the selection names. On success it returns the value reformatted as
// the text to show.
DetailEdit set_tool_field(Context& ctx, NcVariables& variables, Bibliotheque_Outils& lib, const ToolEditorState& state,
                          ToolField field, std::string_view text) {
    // The evaluator reports what it cannot read in a box and reads on: here the box's text becomes
    // the refusal's reason instead, and nothing is stored.
    struct Capture : UiPort {
        std::vector<std::string> texts;
        MessageResult message(const MessageBoxRequest& box) override {
            texts.push_back(box.text);
            return MessageResult::Ok;
        }
    } capture;
    // Restore puts the previous UI back when the function leaves, even if the evaluation throws.
    // The explicit set_ui after the evaluation restores it before the later steps.
    struct Restore {
        Context& ctx;
        UiPort& previous;
        ~Restore() { ctx.set_ui(previous); }
    } restore{ctx, ctx.ui()};
    ctx.set_ui(capture);
    // Log lines added during the evaluation are those past this count; any at Warning or above
    // refuses the value, with its text as the reason.
    const std::size_t before = ctx.message_log.lines().size();
    const double v = Evaluer_Expression(ctx, variables, text);
    ctx.set_ui(restore.previous);
    if (!capture.texts.empty()) return {false, {}, Format_Catalogue(ctx, 8640, text, capture.texts.front())};
    const auto& lines = ctx.message_log.lines();
    for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].type >= LogKind::Warning) return {false, {}, Format_Catalogue(ctx, 8640, text, lines[i].text)};
    // A value that is infinite or NaN is refused with reason 8609.
    if (!std::isfinite(v)) return {false, {}, Format_Catalogue(ctx, 8640, text, MyLoadResString(ctx, 8609))};
    const std::string shown = format_general(v, 15);

    // A place takes its setting length as typed, and nothing else.
    if (state.Place_Courante > 0) {
        if (field == ToolField::SettingLen && valid(lib.Tsets, state.Place_Courante))
            lib.Tsets[static_cast<std::size_t>(state.Place_Courante)].SettingLen = static_cast<float>(v);
        return {true, shown, {}};
    }
    // Example: in an IN item, typing 2 for the diameter stores 50.8. The edge count and point
    // angle are never scaled.
    const double mm = is_length(field) && detail_in_inches(lib) ? v * kInch : v;
    // A selected holder takes only its length; any other field is accepted and ignored.
    if (valid(lib.Holders, lib.Holder_Courant)) {
        if (field == ToolField::Length)
            lib.Holders[static_cast<std::size_t>(lib.Holder_Courant)].Length = static_cast<float>(mm);
        return {true, shown, {}};
    }
    Tool* assembly =
        valid(lib.Tools, lib.Tool_Courant) ? &lib.Tools[static_cast<std::size_t>(lib.Tool_Courant)] : nullptr;
    if (assembly != nullptr && field == ToolField::Length) {
        assembly->Length = static_cast<float>(mm);
        // The assembly's output length follows its new length, less the holder's length.
        assembly->LengthOuput = assembly->Length - assembly->LengthToolHolder;
        return {true, shown, {}};
    }
    if (assembly != nullptr && field == ToolField::SettingLen) {
        assembly->SettingLen = mm;
        return {true, shown, {}};
    }
    // Other fields of a selected assembly reach its cutter through detail_cutter. With nothing
    // selected, the value is accepted without being stored.
    Cutter* c = detail_cutter(lib);
    if (c == nullptr) return {true, shown, {}};
    const float f = static_cast<float>(mm);
    switch (field) {
        case ToolField::Length: c->Length = f; break;
        case ToolField::SettingLen: c->SettingLen = mm; break;
        case ToolField::Diameter: c->Diameter = f; break;
        case ToolField::ShankDiam: c->ShankDiam = f; break;
        case ToolField::Radius: c->Radius = f; break;
        case ToolField::CornerRadius: c->CornerRadius = f; break;
        case ToolField::CutEdgeLen: c->CutEdgeLen = f; break;
        case ToolField::TotalLen: c->TotalLen = f; break;
        case ToolField::PointDiam: c->PointDiam = f; break;
        case ToolField::EdgeNr:
            // The edge count is rounded by round_half_even and clamped to the int16 range, so
            // 40000 gives 32767.
            c->EdgeNr = static_cast<std::int16_t>(std::clamp(round_half_even(v), -32768.0, 32767.0));
            break;
        case ToolField::PointAng: c->PointAng = static_cast<float>(v); break;
    }
    return {true, shown, {}};
}

}  // namespace kestrel
