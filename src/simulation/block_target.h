#pragma once
// The target of a read block, as the driver makes it from the block words and the current
// programmed position.

#include <cstdint>

#include "geometry/positions.h"
#include "machine/definition_machine.h"
#include "nc/bloc_iso.h"

namespace kestrel {

struct BlockTarget {
    Position_Programme position;
    Position_Auxiliaire auxiliary;
};

// Linear words times the unit factor (not in machine-coordinates mode); incremental or
// relative-this-block adds the programmed words to the current position; otherwise each
// programmed word replaces its coordinate, rotary words resolved first against the current value
// by their axis's kind (Resoudre_Angle).
BlockTarget block_target(const Definition_Machine& machine, const BlockReader& reader,
                         const Position_Programme& position, const Position_Auxiliaire& aux);

// The axis words present in the block (AxisWordMask bits), for machine-coordinates mode.
std::uint16_t block_axis_words(const WordPresence& p);

}  // namespace kestrel
