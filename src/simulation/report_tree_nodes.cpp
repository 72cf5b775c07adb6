#include "simulation/report_tree_nodes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "base/text.h"
#include "geometry/rounding.h"
#include "simulation/collision_pair.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// The parents of the event and tool-call nodes: "EVENEMENT" followed by "Event_" / "Outil_".
constexpr std::string_view kCleEvenements = "EVENEMENTEvent_";
constexpr std::string_view kCleOutils = "EVENEMENTOutil_";
// The parent of the near-miss nodes, beside them.
constexpr std::string_view kCleApproches = "EVENEMENTApproche_";

class TreeBuilder {
public:
    explicit TreeBuilder(std::vector<ReportNode>& noeuds) : nodes_(noeuds) {}

    ReportNode& add(std::string_view parent, std::string key, std::string text) {
        ReportNode& n = nodes_.emplace_back();
        n.key = std::move(key);
        n.Parent = std::string(parent);
        n.Texte = std::move(text);
        return n;
    }

private:
    std::vector<ReportNode>& nodes_;
};

std::string r3(double v) { return report_number_text(v); }

// " X" x " Y" y " Z" z after a caption that ends with "X": the three lines of origins and position.
std::string xyz_text(const SimulationState& app, int message_x, const Vecteur3D& p) {
    return MyLoadResString(app, message_x) + r3(p.X) + MyLoadResString(app, 1531) + r3(p.Y) +
           MyLoadResString(app, 1532) + r3(p.Z);
}

// The nodes of event j (from 1).
void add_event_nodes(const SimulationState& app, TreeBuilder& arbre, std::size_t j) {
    const Evenement& e = app.program_state.Evenements[j - 1];
    const std::string key = "Pt_Event_" + std::to_string(j);
    arbre.add(kCleEvenements, key, e.Texte).Image = event_image(e.Type);
    // An assignment and a jump happen at no particular place: no position line.
    if (e.Type != kEventAssignment && e.Type != kEventJump) {
        const Position_Programme& p = e.position;
        arbre.add(key, key + "_LPoint",
                  "X" + r3(p.X) + " Y" + r3(p.Y) + " Z" + r3(p.Z) + " A" + r3(p.A) + " B" + r3(p.B) + " C" + r3(p.C));
    }
    arbre.add(key, key + "_Ligne", e.Ligne);
    // A collision: the two solids that met.
    if (e.pair) arbre.add(key, key + "_Paire", pair_tree_text(app, *e.pair));
    if (e.in_g77) {
        arbre.add(key, key + "_Cpt", MyLoadResString(app, 1548) + std::to_string(e.repetition));
        arbre.add(key, key + "_LigneAppel", e.g77_line);
    }
}

// A point of the machine frame: "X1.5 Y0 Z6.5".
std::string point_text(const Vecteur3D& p) { return "X" + r3(p.X) + " Y" + r3(p.Y) + " Z" + r3(p.Z); }

// The nodes of near miss j (from 1): its distance, then its line, the two solids and where they
// came closest, as a collision's nodes give its line and pair.
void add_near_miss_nodes(const SimulationState& app, TreeBuilder& arbre, std::size_t j) {
    const NearMiss& n = app.program_state.near_misses[j - 1];
    const std::string key = "Pt_Approche_" + std::to_string(j);
    arbre.add(kCleApproches, key, Format_Catalogue(app, 8755, r3(n.distance)));
    arbre.add(key, key + "_Ligne", n.Ligne);
    arbre.add(key, key + "_Paire", pair_tree_text(app, n.pair));
    arbre.add(key, key + "_Points", Format_Catalogue(app, 8768, point_text(n.point_first), point_text(n.point_second)));
}

// The text of an occupied magazine place: the identifier of what sits there, with its remark.
std::string description_place(const Tset& place) {
    if (place.Remark.empty()) return place.Ident;
    return place.Ident + " - " + place.Remark;
}

}  // namespace

std::string report_number_text(double value) { return format_general(round_decimals(value, 3), 15); }

int event_image(int type) {
    switch (type) {
        case 1: return 21;
        case 2: return 19;
        case 3: return 14;
        case 4: return 20;
        case 5: return 35;
        case 6: return 17;
        default: return 18;
    }
}

std::string position0_text(const SimulationState& app) {
    const Vecteur3D& p = app.kinematics.Point_Pilote;
    return MyLoadResString(app, 1535) + r3(p.X) + " Y" + r3(p.Y) + " Z" + r3(p.Z);
}

std::vector<ReportNode> Remplir_Arbre_Rapport(const SimulationState& app) {
    std::vector<ReportNode> noeuds;
    TreeBuilder arbre(noeuds);
    const Definition_Machine& m = app.machine;
    const ProgramState& prog = app.program_state;
    const Rapport_Simulation& report = prog.report;

    // The machine and where things stand on it.
    arbre.add("", "MACHINE", m.Nom).bold = true;
    arbre.add("MACHINE", "OriginePièce",
              xyz_text(app, 1530, app.workpiece.Origine_Piece) + " ED" + r3(app.workpiece.Valeur));
    arbre.add("MACHINE", "OrigineProgramme",
              xyz_text(app, 1534, prog.Origine_Programme.origin) + " ED" + r3(prog.Origine_Programme.angle_deg));
    arbre.add("MACHINE", "Position0", position0_text(app));

    // The files.
    if (!app.program_file.empty()) {
        arbre.add("", "FICHIER_ISO", report.Fichier.empty() ? app.program_file.filename().string() : report.Fichier);
    }
    if (app.workpiece.Piece_Chargee) {
        arbre.add("", "FICHIER_STL", report.stl.empty() ? app.workpiece.Fichier : report.stl);
    }

    // The magazine: one node per place, empty places marked.
    const int places = std::max<int>(m.NB_outil, 0);
    arbre.add("", "LISTE_OUTIL", MyLoadResString(app, 1536) + std::to_string(places) + MyLoadResString(app, 1537));
    const auto& tsets = app.tool_library.Tsets;
    for (int k = 1; k <= places; ++k) {
        const std::string number = "(" + std::to_string(k) + ") ";
        const bool occupee = k < static_cast<int>(tsets.size()) && tsets[static_cast<std::size_t>(k)].NumTyp != 0;
        if (occupee) {
            arbre.add("LISTE_OUTIL", "Outil_Machine_" + std::to_string(k),
                      number + description_place(tsets[static_cast<std::size_t>(k)]));
        } else {
            ReportNode& n =
                arbre.add("LISTE_OUTIL", "Outil_Machine_" + std::to_string(k), MyLoadResString(app, 7011) + number);
            n.bold = true;
            n.Couleur_Fond = kEmptyPlaceBackground;
        }
    }

    // User macros and stored frames.
    const int macros = macro_count(m);
    arbre.add("", "MACRO_UTILISATEUR",
              MyLoadResString(app, 1538) + std::to_string(macros) + MyLoadResString(app, 1539));
    for (int k = 1; k <= macros; ++k)
        arbre.add("MACRO_UTILISATEUR", "Macro_Utilisateur_" + std::to_string(k), m.Macros[static_cast<std::size_t>(k)]);
    const int reperes = frame_count(m);
    arbre.add("", "REPERE_MACHINE", MyLoadResString(app, 1549) + std::to_string(reperes) + ")");
    for (int k = 1; k <= reperes; ++k)
        arbre.add("REPERE_MACHINE", "Repere_" + std::to_string(k), m.Reperes[static_cast<std::size_t>(k)].Nom);

    // What the run met: tool calls, then events.
    arbre.add("", "EVENEMENT", MyLoadResString(app, 1540));
    arbre.add("EVENEMENT", std::string(kCleOutils), MyLoadResString(app, 1541));
    for (std::size_t i = 1; i <= prog.Liste_Outils_Utilises.size(); ++i) {
        const ToolCall& o = prog.Liste_Outils_Utilises[i - 1];
        const std::string key = "Outil_" + std::to_string(i);
        arbre.add(kCleOutils, key, o.Texte);
        arbre.add(key, key + "_Ligne", o.Ligne);
    }
    arbre.add("EVENEMENT", std::string(kCleEvenements), MyLoadResString(app, 1542));
    for (std::size_t j = 1; j <= prog.Evenements.size(); ++j) add_event_nodes(app, arbre, j);
    // The clearance check's near misses, when the run was checked or found some.
    if (prog.clearance_checked > 0.0 || !prog.near_misses.empty() || prog.near_misses_dropped > 0) {
        arbre.add("EVENEMENT", std::string(kCleApproches), MyLoadResString(app, 8766));
        for (std::size_t j = 1; j <= prog.near_misses.size(); ++j) add_near_miss_nodes(app, arbre, j);
    }
    // What a run that reached its limits left out.
    const auto non_conserves = [&](std::string_view key, std::int64_t n, int message) {
        if (n > 0) arbre.add("EVENEMENT", std::string(key), std::to_string(n) + MyLoadResString(app, message));
    };
    non_conserves("EVENEMENTS_NON_CONSERVES", prog.events_dropped, 8005);
    non_conserves("OUTILS_NON_CONSERVES", prog.tool_calls_dropped, 8006);
    non_conserves("POINTS_NON_CONSERVES", prog.path_points_dropped, 8007);
    non_conserves("APPROCHES_NON_CONSERVEES", prog.near_misses_dropped, 8767);

    // Movement time; a value that is not a sensible duration shows as none.
    arbre.add("", "TEMPS", MyLoadResString(app, 1543));
    const double temps = static_cast<double>(report.Temps_Deplacement);
    const double secondes = std::isfinite(temps) ? std::clamp(temps, 0.0, 1e12) : 0.0;
    arbre.add("TEMPS", "TEMPS_DEPLACEMENT", spaced(MyLoadResString(app, 1544)) + duration_text(secondes));

    // The zone the program covers.
    arbre.add("", "ZONE", MyLoadResString(app, 1545));
    arbre.add("ZONE", "PT_Mini", MyLoadResString(app, 1546));
    arbre.add("PT_Mini", "PT_Mini_X", "X " + r3(report.min_corner.X));
    arbre.add("PT_Mini", "PT_Mini_Y", "Y " + r3(report.min_corner.Y));
    arbre.add("PT_Mini", "PT_Mini_Z", "Z " + r3(report.min_corner.Z));
    arbre.add("ZONE", "PT_Maxi", MyLoadResString(app, 1547));
    arbre.add("PT_Maxi", "PT_Maxi_X", "X " + r3(report.max_corner.X));
    arbre.add("PT_Maxi", "PT_Maxi_Y", "Y " + r3(report.max_corner.Y));
    arbre.add("PT_Maxi", "PT_Maxi_Z", "Z " + r3(report.max_corner.Z));
    return noeuds;
}

void Ajouter_Evenement_Arbre(const SimulationState& app, std::vector<ReportNode>& arbre) {
    const std::size_t j = app.program_state.Evenements.size();
    if (j == 0) return;
    // Drop the nodes this event already has (the event node and its children).
    const std::string key = "Pt_Event_" + std::to_string(j);
    std::erase_if(arbre, [&](const ReportNode& n) { return n.key == key || n.Parent == key; });
    TreeBuilder a(arbre);
    add_event_nodes(app, a, j);
}

}  // namespace kestrel
