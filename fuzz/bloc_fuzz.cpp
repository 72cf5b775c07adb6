// NC programs from arbitrary bytes, each line normalised and read as the file analysis does, on one
// reader state that lives across inputs (modal state, variables and point lists carry over, as they
// do from line to line of a session). Nothing may crash, hang or grow without bound; the normalised
// text stays within twice the line, the modal state within its codes and every word finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "session/app_state.h"
#include "nc/bloc_iso.h"
#include "nc/block_reader.h"

namespace {

using namespace kestrel;

bool etat_sain(const Etat_Modal& e) {
    switch (e.motion_code) {
        case 0: case 1: case 2: case 3: case 23: case 24: case 52: case 74: break;
        default: return false;
    }
    const int plan = e.plane < 0 ? -e.plane : e.plane;
    return plan >= 17 && plan <= 19 && e.units_code >= 70 && e.units_code <= 72 && e.compensation_code >= 40 &&
           e.compensation_code <= 43;
}

bool bloc_fini(const Bloc_ISO& b) {
    const double v[] = {b.position.X, b.position.Y, b.position.Z, b.position.A, b.position.B, b.position.C,
                        b.auxiliary.U, b.auxiliary.V, b.auxiliary.W, b.ijk.X, b.ijk.Y, b.ijk.Z, b.R};
    for (const double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AppState* app = [] {
        auto* a = new AppState();  // answers every box silently
        a->machine_settings.CodeIso.Code_NumProg = "%";
        a->machine_settings.CodeIso.Code_Commentaire_Debut = "(";
        return a;
    }();
    static BlockReader* lecteur = [] {
        auto* l = new BlockReader();
        reset_block_reader(*l, app->user_settings);
        return l;
    }();
    static std::string bloc;
    app->message_log.clear();  // the log would otherwise grow with every input

    const Position_Programme position{1.5, -2, 3, 90, 0, 45};
    const Position_Auxiliaire auxiliaire{0, 1, 2};
    std::string_view reste(reinterpret_cast<const char*>(data), size);
    while (!reste.empty()) {
        const std::size_t fin = reste.find('\n');
        const std::string_view ligne = reste.substr(0, fin);
        reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);

        Normaliser_Bloc(ligne, bloc);
        if (bloc.size() > 2 * ligne.size() + 1) std::abort();
        if (bloc.empty()) continue;
        const BlockColour c = Lire_Bloc(app->nc_environment(), *lecteur, bloc, position, auxiliaire);
        if (c.colour_class && (*c.colour_class < 0 || *c.colour_class >= kLineColourClassCount)) std::abort();
        if (!etat_sain(lecteur->modal) || !bloc_fini(lecteur->block)) std::abort();
        if (lecteur->block.assignment_kind == AssignmentKind::None && lecteur->block.Indice_Variable != 0) std::abort();
    }
    for (const Liste_Points& l : lecteur->point_lists)
        if (l.points.size() > kMaxPointsPerList) std::abort();
    return 0;
}
