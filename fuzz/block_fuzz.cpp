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

#include "nc/bloc_iso.h"
#include "nc/block_reader.h"
#include "session/app_state.h"

namespace {

using namespace kestrel;

bool state_is_sane(const Etat_Modal& e) {
    switch (e.motion_code) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 23:
        case 24:
        case 52:
        case 74: break;
        default: return false;
    }
    const int plan = e.plane < 0 ? -e.plane : e.plane;
    return plan >= 17 && plan <= 19 && e.units_code >= 70 && e.units_code <= 72 && e.compensation_code >= 40 &&
           e.compensation_code <= 43;
}

bool block_is_finite(const Bloc_ISO& b) {
    const double v[] = {
        b.position.X,  b.position.Y,  b.position.Z, b.position.A, b.position.B, b.position.C, b.auxiliary.U,
        b.auxiliary.V, b.auxiliary.W, b.ijk.X,      b.ijk.Y,      b.ijk.Z,      b.R};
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
    static BlockReader* reader = [] {
        auto* l = new BlockReader();
        reset_block_reader(*l, app->user_settings);
        return l;
    }();
    static std::string block;
    app->message_log.clear();  // the log would otherwise grow with every input

    const Position_Programme position{1.5, -2, 3, 90, 0, 45};
    const Position_Auxiliaire aux{0, 1, 2};
    std::string_view reste(reinterpret_cast<const char*>(data), size);
    while (!reste.empty()) {
        const std::size_t end = reste.find('\n');
        const std::string_view line = reste.substr(0, end);
        reste = end == std::string_view::npos ? std::string_view{} : reste.substr(end + 1);

        Normaliser_Bloc(line, block);
        if (block.size() > 2 * line.size() + 1) std::abort();
        if (block.empty()) continue;
        const BlockColour c = Lire_Bloc(app->nc_environment(), *reader, block, position, aux);
        if (c.colour_class && (*c.colour_class < 0 || *c.colour_class >= kLineColourClassCount)) std::abort();
        if (!state_is_sane(reader->modal) || !block_is_finite(reader->block)) std::abort();
        if (reader->block.assignment_kind == AssignmentKind::None && reader->block.Indice_Variable != 0) std::abort();
    }
    for (const Liste_Points& l : reader->point_lists)
        if (l.points.size() > kMaxPointsPerList) std::abort();
    return 0;
}
