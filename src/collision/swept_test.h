#pragma once
// The continuous mode of the collision test. A step test looks only at where each step ends: a
// thin wall can pass between two steps unseen. In this mode each step is tested over its whole
// motion, as the axes move linearly from where the last step ended to where this one ends.
//
// Two bounds make that cheap. Every tested pair keeps a lower bound on its gap (coherence between
// steps, or worked out again when that falls short), and the motion of any point of any solid
// along the step is bounded from the axis changes: a linear axis moves a point by its change, a
// rotary axis by its change in radians times the point's distance from the axis's pivot. While
// the gaps at the two ends together exceed that motion, no point can have met between them (at
// every moment, a point is closer to one end of its path than that end's gap). Otherwise the step
// is halved, its middle placed and tested, and each half checked the same way, down to motions of
// kSweepResolution.

#include <cstdint>

#include "geometry/positions.h"

namespace kestrel {

struct Context;
struct Definition_Machine;
struct KinematicsState;
struct CollisionState;

// Below this motion (mm) a part of a step between two clear placements is taken as clear.
inline constexpr double kSweepResolution = 0.01;

// What the test of one step found: a contact, and where along the step (0 at the start, 1 at its
// end). After a contact the machine stays placed where it was found.
struct SweptStep {
    bool collision = false;
    double at = 1.0;
};

// The axis values at the fraction t of the way from `a` to `b`, as a swept step moves them (`b`
// itself from t = 1 on).
Valeurs_Axes axes_between(const Valeurs_Axes& a, const Valeurs_Axes& b, double t);

// The collision test of the step from the current placement to `to` in the continuous mode
// (CollisionState::continuous). Leaves the machine placed at `to` when the step is clear. A
// failure inside the test propagates, as from Tester_Collisions.
SweptStep test_swept_step(Context& ctx, Definition_Machine& machine, KinematicsState& cinematique,
                          CollisionState& engine_state, const Valeurs_Axes& to);

// The farthest any point of a moving solid (an element with a box hierarchy, the 3D tool) or a
// rotary axis's pivot lies from the pivot of a rotary axis, at the current placements (mm): the
// lever arm of the axes' turns. 0 on a machine without rotary axes.
double rotary_reach(const Definition_Machine& machine, const KinematicsState& cinematique);

// A bound on the path of any point of a moving solid while the axes move linearly from `from` to
// `to`, with `reach` the rotary_reach at either end. Infinite when the rotary axes turn by half a
// radian or more between them (the bound then needs a shorter motion).
double motion_bound(const Definition_Machine& machine, const Valeurs_Axes& from, const Valeurs_Axes& to, double reach);

// A lower bound, at the current placements, on the gap of every pair the collision table tests,
// divided by the number of its solids that move (the workpiece stands still), proven up to
// `wanted` (a result of `wanted` means at least that much): from each pair's memory where it
// suffices, else worked out again from the boxes and, where contact means facets meeting, from
// the least facet distance. Call right after a Tester_Collisions that found no contact here.
double proven_gap(Definition_Machine& machine, const KinematicsState& cinematique, CollisionState& engine_state,
                  double wanted);

}  // namespace kestrel
