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
    const double v[] = {b.Position.X, b.Position.Y, b.Position.Z, b.Position.A, b.Position.B, b.Position.C,
                        b.Auxiliaire.U, b.Auxiliaire.V, b.Auxiliaire.W, b.IJK.X, b.IJK.Y, b.IJK.Z, b.R};
    for (const double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AppState* app = [] {
        auto* a = new AppState();  // answers every box silently
        a->reglages_machine.CodeIso.Code_NumProg = "%";
        a->reglages_machine.CodeIso.Code_Commentaire_Debut = "(";
        return a;
    }();
    static Lecteur_ISO* lecteur = [] {
        auto* l = new Lecteur_ISO();
        Initialiser_Lecteur(*l, app->reglages);
        return l;
    }();
    static std::string bloc;
    app->journal.effacer();  // the log would otherwise grow with every input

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
        const Couleur_Bloc c = Lire_Bloc(app->nc_environment(), *lecteur, bloc, position, auxiliaire);
        if (c.classe && (*c.classe < 0 || *c.classe >= kNbCouleursLignes)) std::abort();
        if (!etat_sain(lecteur->Etat) || !bloc_fini(lecteur->Bloc)) std::abort();
        if (lecteur->Bloc.Type_Affectation == Affectation::Aucune && lecteur->Bloc.Indice_Variable != 0) std::abort();
    }
    for (const Liste_Points& l : lecteur->Listes_Points)
        if (l.Points.size() > kPointsParListeMaxi) std::abort();
    return 0;
}
