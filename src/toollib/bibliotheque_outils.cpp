#include "toollib/bibliotheque_outils.h"

#include "base/text.h"

namespace kestrel {

bool unite_pouce(std::string_view unit) { return unit == "IN"; }

double facteur_unite_outil(std::string_view unit) { return unite_pouce(unit) ? 25.4 : 1.0; }

std::int16_t numero_type_fraise(std::string_view keyword) {
    const std::string mot = to_upper_ascii(trim(keyword));
    if (mot == "BURCUTTER") return 8;
    for (int t = 1; t <= kNbTypesFraise; ++t)
        if (kTypesFraise[t] == mot) return static_cast<std::int16_t>(t);
    return kTypeFraiseSpeciale;
}

std::string_view mot_cle_fraise(int numero_type) {
    if (numero_type < 1 || numero_type > kNbTypesFraise) return {};
    return kTypesFraise[numero_type];
}

std::int16_t numero_type_porte_outil(std::string_view keyword) {
    const std::string mot = to_upper_ascii(trim(keyword));
    for (int t = 1; t < static_cast<int>(kTypesPorteOutil.size()); ++t)
        if (kTypesPorteOutil[t] == mot) return static_cast<std::int16_t>(t);
    return kTypePorteOutilInconnu;
}

std::string_view mot_cle_porte_outil(int numero_type) {
    if (numero_type < 2 || numero_type > 4) return kTypesPorteOutil[1];
    return kTypesPorteOutil[numero_type];
}

void Vider_Bibliotheque(Bibliotheque_Outils& lib) {
    lib.Cutters.assign(1, Cutter{});
    lib.Holders.assign(1, Holder{});
    lib.Tools.assign(1, Tool{});
    lib.Tsets.assign(1, Tset{});
    lib.NB_Tset = 0;
    lib.Liste_LIB_TOOL.clear();
    lib.Liste_LIB_CMP.clear();
    lib.Holder_Courant = 0;
    lib.Cutter_Courant = 0;
    lib.Tool_Courant = 0;
}

}  // namespace kestrel
