#pragma once
// The target of a read block, as the driver makes it from the block words and the current
// programmed position.

#include <cstdint>

#include "geometry/positions.h"
#include "machine/definition_machine.h"
#include "nc/bloc_iso.h"

namespace kestrel {

struct Cible {
    Position_Programme position;
    Position_Auxiliaire auxiliaire;
};

// Linear words times the unit factor (not in machine-coordinates mode); incremental or
// relative-this-block adds the programmed words to the current position; otherwise each
// programmed word replaces its coordinate, rotary words resolved first against the current value
// by their axis's kind (Resoudre_Angle).
Cible cible_du_bloc(const Definition_Machine& machine, const Lecteur_ISO& lecteur, const Position_Programme& position,
                    const Position_Auxiliaire& auxiliaire);

// The axis words present in the block (Mot_Axe bits), for machine-coordinates mode.
std::uint16_t mots_du_bloc(const Presence_Mots& p);

}  // namespace kestrel
