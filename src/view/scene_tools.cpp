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

void build_tool_mesh(const SimulationState& app, int outil, bool rouge, bool monte, ViewMesh& maillage) {
    maillage.clear();
    const Bibliotheque_Outils& bib = app.tool_library;
    if (outil < 1 || outil >= static_cast<int>(bib.Tsets.size())) return;
    const Tset& place = bib.Tsets[static_cast<std::size_t>(outil)];
    if (place.NumTyp == 0) return;
    const ToolColours couleurs = tool_colours_from_settings(app.user_settings);
    const auto adresse = static_cast<std::size_t>(place.Adresse);

    if (place.TypeAssembly == 0) {
        if (place.Adresse < 1 || adresse >= bib.Cutters.size()) return;
        // Drawing may settle two dimensions of the record (a step drill's large diameter, a zero
        // total length), so it works on a copy.
        Cutter fraise = bib.Cutters[adresse];
        maillage = Dessiner_Fraise(fraise, false, rouge, couleurs);
        // In the magazine a cutter hangs with its tip Length below its place.
        if (!monte) decaler(maillage, -static_cast<double>(fraise.Length));
        return;
    }
    if (place.Adresse < 1 || adresse >= bib.Tools.size()) return;
    // A small library of the assembly's own parts, for the same reason.
    Bibliotheque_Outils copie;
    copie.Holders = bib.Holders;
    Tool assemblage = bib.Tools[adresse];
    if (assemblage.Cutter >= 1 && static_cast<std::size_t>(assemblage.Cutter) < bib.Cutters.size()) {
        copie.Cutters.push_back(bib.Cutters[static_cast<std::size_t>(assemblage.Cutter)]);
        assemblage.Cutter = static_cast<std::int16_t>(copie.Cutters.size() - 1);
    } else {
        assemblage.Cutter = 0;
    }
    maillage = Dessiner_Assemblage(copie, assemblage, couleurs, rouge);
    // The assembly is drawn from the spindle's gauge line; mounted, its tip goes to the origin.
    if (monte) decaler(maillage, cutter_offset(copie, assemblage));
}

}  // namespace kestrel
