#include "nc/bloc_iso.h"

#include "base/user_settings.h"

namespace kestrel {

Etat_Modal initial_modal_state(const Reglages_Utilisateur& reglages) {
    Etat_Modal e;
    e.units_code = reglages.UniteTravail == "IN" ? gcode::kInch : gcode::kMillimetre;
    return e;
}

void clear_point_lists(BlockReader& lecteur) {
    for (Liste_Points& liste : lecteur.point_lists) {
        // Give the memory back: a list may have held thousands of entries.
        std::vector<RecordedPoint>().swap(liste.points);
        liste.count = 0;
        liste.sums.fill(0.0);
    }
}

void reset_block_reader(BlockReader& lecteur, const Reglages_Utilisateur& reglages) {
    lecteur.modal = initial_modal_state(reglages);
    lecteur.block = Bloc_ISO{};
    clear_point_lists(lecteur);
    const bool pouces = reglages.UniteTravail == "IN";
    lecteur.program_unit = pouces ? "IN" : "MM";
    lecteur.Facteur_Unite = pouces ? 25.4 : 1.0;
    lecteur.rotary_axis_programmed = false;
    lecteur.last_ijk = {};
    lecteur.f_word_cache.clear();
    lecteur.f_text_cache.clear();
}

}  // namespace kestrel
