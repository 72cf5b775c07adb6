/*
 * Builds and resets a block reader's starting state from the user settings, with working units
 * inch only for the exact text "IN".
 */
#include "nc/bloc_iso.h"

#include "base/user_settings.h"

namespace kestrel {

Etat_Modal initial_modal_state(const Reglages_Utilisateur& settings) {
    Etat_Modal e;
    e.units_code = settings.UniteTravail == "IN" ? gcode::kInch : gcode::kMillimetre;
    return e;
}

void clear_point_lists(BlockReader& reader) {
    for (Liste_Points& liste : reader.point_lists) {
        // Give the memory back: a list may have held thousands of entries.
        std::vector<RecordedPoint>().swap(liste.points);
        liste.count = 0;
        liste.sums.fill(0.0);
    }
}

void reset_block_reader(BlockReader& reader, const Reglages_Utilisateur& settings) {
    reader.modal = initial_modal_state(settings);
    reader.block = Bloc_ISO{};
    clear_point_lists(reader);
    const bool pouces = settings.UniteTravail == "IN";
    reader.program_unit = pouces ? "IN" : "MM";
    // Inch programs are scaled by 25.4 into the millimetres meshes use.
    reader.Facteur_Unite = pouces ? 25.4 : 1.0;
    reader.rotary_axis_programmed = false;
    reader.last_ijk = {};
    reader.f_word_cache.clear();
    reader.f_text_cache.clear();
}

}  // namespace kestrel
