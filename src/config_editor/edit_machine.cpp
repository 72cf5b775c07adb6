/*
 * Carries out the machine editor's operations on the live Definition_Machine: building the tree,
 * turning node keys back into numbers, choosing the detail panel, and adding, removing, renaming
 * or re-placing macros and stored frames. Macros and frames are numbered from 1, and slot 0 of
 * m.Macros and m.Reperes is never shown or edited, while elements count from 0. Frame changes are
 * written to app.machine_file at once through write_machine_frame and write_frame_count. A failed
 * write only logs an error through report_write, so the model and the file can then differ.
 */
#include "config_editor/edit_machine.h"

#include <string>

#include "base/catalogue.h"
#include "base/file_names.h"
#include "base/message_log.h"
#include "machine/definition_machine.h"
#include "machine/machine_file.h"
#include "simulation/simulation_state.h"

namespace kestrel {

namespace {

// Node keys are these prefixes followed by a 1-based number ("MACRO_USER_2", "Repere_1"). The two
// group keys name a list as a whole, and its last entry when removing.
constexpr std::string_view kMacroPrefix = "MACRO_USER_";
constexpr std::string_view kFramePrefix = "Repere_";
constexpr std::string_view kFrameGroup = "REPERE_MACHINE";
constexpr std::string_view kMacroGroup = "MACRO";

// A frame's single-key writes: a failure is said in the log, the model keeps the change.
void report_write(SimulationState& app, bool written) {
    // The logged line names the machine file's path (message 8605).
    if (!written) Ecrire_Journal(app, Format_Catalogue(app, 8605, app.machine_file.string()), LogKind::Error);
}

// The frame's first member is left default, so the caller must set the name. The position is the
// workpiece origin and the angle is its Valeur.
Repere_Machine workpiece_frame(const SimulationState& app) {
    const Piece& p = app.workpiece;
    return Repere_Machine{{}, p.Origine_Piece.X, p.Origine_Piece.Y, p.Origine_Piece.Z, p.Valeur};
}

// Writes frames from..n to their keys, then the count.
bool write_frames_from(SimulationState& app, int from) {
    const Definition_Machine& m = app.machine;
    bool written = true;
    // The write is called before `&& written`, so a failure does not short-circuit the later
    // writes. Every key from..n is attempted, then the count, and any failure makes the result
    // false.
    for (int i = from; i <= frame_count(m); ++i)
        written = write_machine_frame(app.machine_file, i, m.Reperes[static_cast<std::size_t>(i)]) && written;
    return write_frame_count(app.machine_file, frame_count(m)) && written;
}

}  // namespace

// Accepts at most six digits, so the value (at most 999999) fits an int. Leading zeros are read
// ("Repere_007" gives 7), and a bare 0 gives 0, which callers reject with their >= 1 checks. The
// key must be longer than the prefix, so "Repere_" alone gives -1, as does "Repere_1a".
int key_number(std::string_view key, std::string_view prefix) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) return -1;
    const std::string_view digits = key.substr(prefix.size());
    if (digits.size() > 6) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

int element_of_key(const Context& ctx, std::string_view key) { return key_number(key, MyLoadResString(ctx, 5190)); }

std::vector<MachineTreeNode> Remplir_Arbre_Machine(const Context& ctx, const Definition_Machine& m) {
    std::vector<MachineTreeNode> nodes;
    nodes.push_back({"MACHINE", "", m.Nom, -1, true});
    nodes.push_back({"ELEMENT", "MACHINE", MyLoadResString(ctx, 5180)});
    const std::string prefix = MyLoadResString(ctx, 5190);
    // Element nodes run from 0 through m.Element, and also stop at the size of m.Elements, so a
    // larger count never reads past the list.
    for (int i = 0; i <= m.Element && i < static_cast<int>(m.Elements.size()); ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        const std::string key = prefix + std::to_string(i);
        // Elements stored as kAxisFixedAsRead show the fixed-axis icon.
        const int type = e.Type_axe == kAxisFixedAsRead ? kAxisFixed : e.Type_axe;
        nodes.push_back({key, "ELEMENT", "(" + key + ") " + e.Nom, type});
    }
    nodes.push_back({"MAGASIN", "MACHINE", MyLoadResString(ctx, 5181)});
    nodes.push_back({"CODEISO", "MACHINE", MyLoadResString(ctx, 5187)});
    nodes.push_back({"COULEUR", "MACHINE", MyLoadResString(ctx, 5183)});
    nodes.push_back({"COLLISION", "MACHINE", MyLoadResString(ctx, 5184)});
    nodes.push_back({"MOUVEMENT", "MACHINE", MyLoadResString(ctx, 5185)});
    for (const char* code : {"M00", "M02", "M06", "M30"}) nodes.push_back({code, "MOUVEMENT", code});
    nodes.push_back({std::string(kMacroGroup), "MACHINE", MyLoadResString(ctx, 5186)});
    for (int j = 1; j <= macro_count(m); ++j)
        nodes.push_back({std::string(kMacroPrefix) + std::to_string(j), std::string(kMacroGroup),
                         m.Macros[static_cast<std::size_t>(j)]});
    return nodes;
}

MachineDetail Afficher_Detail(const Context& ctx, const Definition_Machine& m, std::string_view key) {
    // Fixed keys are checked first, then macro keys, then element keys. An unmatched or
    // out-of-range key gives the default MachineDetail, with panel None. An M-code node's caption
    // is its own key, and a macro's caption is its name.
    if (key == "MACHINE") return {MachinePanel::Machine};
    if (key == "MAGASIN") return {MachinePanel::Magazine, -1};
    if (key == "CODEISO") return {MachinePanel::IsoCode};
    if (key == "COULEUR") return {MachinePanel::Colours};
    if (key == "COLLISION") return {MachinePanel::Collision};
    if (key == "M00" || key == "M02" || key == "M06" || key == "M30") return {MachinePanel::Text, -1, std::string(key)};
    if (const int j = key_number(key, kMacroPrefix); j >= 1 && j <= macro_count(m))
        return {MachinePanel::Text, -1, m.Macros[static_cast<std::size_t>(j)]};
    if (const int i = element_of_key(ctx, key); i >= 0 && i <= m.Element) return {MachinePanel::Element, i};
    return {};
}

bool Ajouter_Noeud(SimulationState& app, std::string_view key) {
    Definition_Machine& m = app.machine;
    if (key == kMacroGroup) {
        if (macro_count(m) >= kMaxMacros) return false;
        // The new macro's number is the count before the push plus one: with two macros it is
        // named "3 " followed by message 1606. Only the model changes.
        m.Macros.push_back(std::to_string(macro_count(m) + 1) + " " + MyLoadResString(app, 1606));
        return true;
    }
    if (key == kFrameGroup) {
        const int n = frame_count(m);
        if (n >= kMaxFrames) return false;
        Repere_Machine r = workpiece_frame(app);
        r.Nom = std::to_string(n + 1) + " " + MyLoadResString(app, 1607);
        m.Reperes.push_back(r);
        // The count is written before the frame and kept in `counted`, so both writes run. The
        // frame stays added and true is returned even if a write failed.
        const bool counted = write_frame_count(app.machine_file, n + 1);
        report_write(app, write_machine_frame(app.machine_file, n + 1, r) && counted);
        return true;
    }
    return false;
}

bool Supprimer_Noeud(SimulationState& app, std::string_view key) {
    Definition_Machine& m = app.machine;
    // A macro key whose number is below 1 (non-numeric or 0) falls through to the frame checks and
    // finally to false.
    if (key == kMacroGroup || key_number(key, kMacroPrefix) >= 1) {
        const int n = macro_count(m);
        // The group key removes the last entry (k = n). With three macros and "MACRO_USER_2",
        // entry 2 is erased and entry 3 becomes 2.
        const int k = key == kMacroGroup ? n : key_number(key, kMacroPrefix);
        if (n == 0 || k > n) return false;
        m.Macros.erase(m.Macros.begin() + k);
        return true;
    }
    if (key == kFrameGroup || key_number(key, kFramePrefix) >= 1) {
        const int n = frame_count(m);
        const int k = key == kFrameGroup ? n : key_number(key, kFramePrefix);
        if (n == 0 || k > n) return false;
        m.Reperes.erase(m.Reperes.begin() + k);
        // The later frames move down one key; the key of the old last frame stays beyond the count.
        report_write(app, write_frames_from(app, k));
        return true;
    }
    return false;
}

bool Mettre_A_Jour_Repere(SimulationState& app, std::string_view key) {
    Definition_Machine& m = app.machine;
    const int k = key_number(key, kFramePrefix);
    // Only an existing frame key 1..count is updated. The name is saved first because
    // workpiece_frame returns an unnamed frame.
    if (k < 1 || k > frame_count(m)) return false;
    Repere_Machine& r = m.Reperes[static_cast<std::size_t>(k)];
    const std::string name = r.Nom;
    r = workpiece_frame(app);
    r.Nom = name;
    report_write(app, write_machine_frame(app.machine_file, k, r));
    return true;
}

bool Renommer_Noeud(SimulationState& app, std::string_view key, std::string_view text) {
    Definition_Machine& m = app.machine;
    if (const int j = key_number(key, kMacroPrefix); j >= 1 && j <= macro_count(m)) {
        // Macro names are checked as file names because they become the text file's name. The
        // warning uses title 5001 and message 8603 with the refused text. A frame name is stored
        // as given, without this check.
        if (!is_plain_file_name(text)) {
            app.ui().message({MyLoadResString(app, 5001), Format_Catalogue(app, 8603, text), MessageIcon::Warning,
                              MessageButtons::Ok});
            return false;
        }
        m.Macros[static_cast<std::size_t>(j)] = std::string(text);
        return true;
    }
    if (const int i = key_number(key, kFramePrefix); i >= 1 && i <= frame_count(m)) {
        Repere_Machine& r = m.Reperes[static_cast<std::size_t>(i)];
        r.Nom = std::string(text);
        report_write(app, write_machine_frame(app.machine_file, i, r));
        return true;
    }
    return false;
}

}  // namespace kestrel
