// The tool meshes of the scene: the mounted tool (its tip at the origin, where the kinematics puts
// the driven point) and the tools of the magazine (at their places, as the magazine holds them).

#include "simulation/simulation_state.h"
#include "view/scene.h"
#include "view/tool_solids.h"

namespace kestrel {

namespace {

void decaler(ViewMesh& m, double dz) {
    const float d = static_cast<float>(dz);
    for (ViewVertex& s : m.triangles) s.p[2] += d;
    for (ViewVertex& s : m.lines) s.p[2] += d;
}

}  // namespace

void build_tool_mesh(const SimulationState& app, int tool, bool rouge, bool monte, ViewMesh& mesh) {
    mesh.clear();
    const Bibliotheque_Outils& bib = app.tool_library;
    if (tool < 1 || tool >= static_cast<int>(bib.Tsets.size())) return;
    const Tset& place = bib.Tsets[static_cast<std::size_t>(tool)];
    if (place.NumTyp == 0) return;
    const ToolColours couleurs = tool_colours_from_settings(app.user_settings);
    const auto adresse = static_cast<std::size_t>(place.Adresse);

    if (place.TypeAssembly == 0) {
        if (place.Adresse < 1 || adresse >= bib.Cutters.size()) return;
        // Drawing may settle two dimensions of the record (a step drill's large diameter, a zero
        // total length), so it works on a copy.
        Cutter cutter_element = bib.Cutters[adresse];
        mesh = Dessiner_Fraise(cutter_element, false, rouge, couleurs);
        // In the magazine a cutter hangs with its tip Length below its place.
        if (!monte) decaler(mesh, -static_cast<double>(cutter_element.Length));
        return;
    }
    if (place.Adresse < 1 || adresse >= bib.Tools.size()) return;
    // A small library of the assembly's own parts, for the same reason.
    Bibliotheque_Outils copie;
    copie.Holders = bib.Holders;
    Tool assembly = bib.Tools[adresse];
    if (assembly.Cutter >= 1 && static_cast<std::size_t>(assembly.Cutter) < bib.Cutters.size()) {
        copie.Cutters.push_back(bib.Cutters[static_cast<std::size_t>(assembly.Cutter)]);
        assembly.Cutter = static_cast<std::int16_t>(copie.Cutters.size() - 1);
    } else {
        assembly.Cutter = 0;
    }
    mesh = Dessiner_Assemblage(copie, assembly, couleurs, rouge);
    // The assembly is drawn from the spindle's gauge line; mounted, its tip goes to the origin.
    if (monte) decaler(mesh, cutter_offset(copie, assembly));
}

}  // namespace kestrel
