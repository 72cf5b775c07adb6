#pragma once
// What the clearance check keeps of one tested pair: the least distance between its two solids
// over the run, and over the current block with where it happened, for the blocks that bring them
// closer than the clearance setting.

#include <cstdint>
#include <limits>

#include "collision/contact_solids.h"
#include "collision/step_coherence.h"
#include "geometry/vecteur3d.h"

namespace kestrel {

struct PairNearness {
    ContactSolids solids;  // the pair, as a collision between them would name it
    double run_least = std::numeric_limits<double>::infinity();
    double block_least = std::numeric_limits<double>::infinity();
    // The closest points of the block's least distance, in the machine frame.
    Vecteur3D block_point_first, block_point_second;
    // The last search's finding, for coherence between steps: the distance at the placements it
    // was made at is at least `known` (what the search proved: the distance found, less the
    // search's tolerance above the setting, or the search's limit when it found none).
    bool known_valid = false;
    double known = 0.0;
    PlacementSnapshot known_first, known_second;
    std::uint64_t known_revision = 0;
};

}  // namespace kestrel
