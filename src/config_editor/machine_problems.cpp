#include "config_editor/machine_problems.h"

#include <cctype>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "collision/controle_collision.h"
#include "machine/definition_machine.h"
#include "machine/kinematics.h"
#include "simulation/simulation_state.h"

namespace kestrel {

namespace {

std::string element_label(const Definition_Machine& m, int i) {
    if (i < 0 || i >= static_cast<int>(m.Elements.size())) return "Element" + std::to_string(i);
    return "Element" + std::to_string(i) + " (" + m.Elements[static_cast<std::size_t>(i)].Nom + ")";
}

// The start line's axis words beyond their axis's travel. The line holds machine values ("G52 X0
// Y0 Z0 A0 C0"): each letter is compared with the limits of the axis it drives. Rotary axes that
// roll over or run modulo have no travel to leave.
void start_line_travel(SimulationState& app, std::vector<MachineProblem>& problems) {
    const Definition_Machine& m = app.machine;
    std::string line = m.Position_Origine;
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 1; i <= m.NB_axe && i <= m.Element && i < static_cast<int>(m.Elements.size()); ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        if (e.Type_axe != kAxisLinear && e.Type_axe != kAxisRotary) continue;
        const char letter = axis_letter(e);
        if (letter == 0) continue;
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            if (line[k] != letter || (k > 0 && std::isalpha(static_cast<unsigned char>(line[k - 1])))) continue;
            const std::string_view word = std::string_view(line).substr(k + 1);
            if (number_length(word) == 0) continue;
            const double v = parse_number(word);
            if (v < e.Mini_axe - 1e-6 || v > e.Maxi_axe + 1e-6)
                problems.push_back(
                    {Severity::Problem,
                     Format_Catalogue(app, 8618, m.Position_Origine, std::string(1, letter), format_general(v, 7),
                                      format_general(e.Mini_axe, 7), format_general(e.Maxi_axe, 7)),
                     "The definition file"});
            break;
        }
    }
}

}  // namespace

std::vector<MachineProblem> machine_problems(SimulationState& app) {
    std::vector<MachineProblem> problems;
    const Definition_Machine& m = app.machine;
    for (const Finding& f : check_machine(app, m))
        problems.push_back({f.severity, f.text, std::string(guide_section(f.message))});

    // A mesh the definition names but that gave no facet: the element is invisible and never collides.
    for (int i = 0; i <= m.Element && i < static_cast<int>(m.Elements.size()); ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        if (!e.Fichier.empty() && e.Maillage.NbFacettes == 0)
            problems.push_back({Severity::Problem,
                                Format_Catalogue(app, 8501, i, e.Fichier, MyLoadResString(app, 8505)),
                                "The definition file"});
    }

    start_line_travel(app, problems);

    // Solids that touch where the machine stands: every run would start with a collision.
    if (app.machine_loaded) {
        CollisionState& c = app.collision;
        Effacer_Collision(app, c);
        const bool touch = Tester_Collisions(app, app.machine, app.kinematics, c);
        const ElementPair pair = c.Paire_Collision;
        Effacer_Collision(app, c);
        if (touch && pair.found != 0) {
            const std::string second =
                pair.second > m.Element ? MyLoadResString(app, 5191) : element_label(m, pair.second);
            problems.push_back({Severity::Warning, Format_Catalogue(app, 8615, element_label(m, pair.first), second),
                                "The collision table"});
        }
    }
    return problems;
}

}  // namespace kestrel
