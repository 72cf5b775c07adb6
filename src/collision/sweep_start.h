#pragma once
// Where the continuous mode's next swept step starts: the axis values of the last placement it
// tested clear, what it proved there, and the test that placed the machine there (a placement or
// test since makes it stale).

#include <cstdint>

#include "geometry/positions.h"

namespace kestrel {

struct SweepStart {
    bool valid = false;
    Valeurs_Axes axes;
    double gap = 0.0;            // a lower bound on every tested pair's gap there, per moving solid (mm)
    double reach = 0.0;          // how far a tested solid reaches from a rotary axis's pivot there (mm)
    std::uint64_t call = 0;      // CollisionState::call_count after that test
    std::uint64_t revision = 0;  // CollisionState::coherence_revision then
};

}  // namespace kestrel
