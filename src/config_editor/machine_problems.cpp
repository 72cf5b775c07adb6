#include "config_editor/machine_problems.h"

#include "base/catalogue.h"
#include "collision/controle_collision.h"
#include "machine/definition_machine.h"
#include "simulation/simulation_state.h"

namespace kestrel {

namespace {

std::string element_label(const Definition_Machine& m, int i) {
    if (i < 0 || i >= static_cast<int>(m.Elements.size())) return "Element" + std::to_string(i);
    return "Element" + std::to_string(i) + " (" + m.Elements[static_cast<std::size_t>(i)].Nom + ")";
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
