/*
 * Converts cutter and holder keywords to type numbers and back, gives the inch factor shared by
 * reader and writer, and empties a library. Keyword lookups trim and upper-case first, so "
 * endcutter " gives 2.
 */
#include "toollib/bibliotheque_outils.h"

#include "base/text.h"

namespace kestrel {

bool is_inch_unit(std::string_view unit) { return unit == "IN"; }

double tool_unit_factor(std::string_view unit) { return is_inch_unit(unit) ? 25.4 : 1.0; }

std::int16_t cutter_type_number(std::string_view keyword) {
    const std::string mot = to_upper_ascii(trim(keyword));
    // This misspelling is tested before the table and gives 8, the number of BURRCUTTER. An empty
    // or unlisted keyword falls through to 12.
    if (mot == "BURCUTTER") return 8;
    for (int t = 1; t <= kCutterTypeCount; ++t)
        if (kCutterTypes[t] == mot) return static_cast<std::int16_t>(t);
    return kSpecialCutterType;
}

std::string_view cutter_keyword(int numero_type) {
    if (numero_type < 1 || numero_type > kCutterTypeCount) return {};
    return kCutterTypes[numero_type];
}

std::int16_t holder_type_number(std::string_view keyword) {
    const std::string mot = to_upper_ascii(trim(keyword));
    for (int t = 1; t < static_cast<int>(kHolderTypes.size()); ++t)
        if (kHolderTypes[t] == mot) return static_cast<std::int16_t>(t);
    return kUnknownHolderType;
}

std::string_view holder_keyword(int numero_type) {
    // Types 1 and 99, and anything else outside 2..4, give the slot 1 keyword.
    if (numero_type < 2 || numero_type > 4) return kHolderTypes[1];
    return kHolderTypes[numero_type];
}

void clear_library(Bibliotheque_Outils& lib) {
    // Each list keeps its unused slot 0, so item n is still [n] after clearing.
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
