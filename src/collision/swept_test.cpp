#include "collision/swept_test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "collision/controle_collision.h"
#include "geometry/angle_constants.h"
#include "geometry/matrices.h"
#include "machine/definition_machine.h"
#include "machine/kinematics.h"

namespace kestrel {
namespace {

// Degrees per unit of an axis value: a carousel magazine turns by places.
double degrees_per_unit(const Definition_Machine& m, int axis) {
    const Element_Machine& e = m.Elements[static_cast<std::size_t>(axis)];
    if (axis == m.PositionMagasin && e.Type_axe == kAxisRotary && e.Maxi_axe >= 1.0f) return 360.0 / e.Maxi_axe;
    return 1.0;
}

Vecteur3D origin_of(const Matrice4x4& p) { return {p.m[12], p.m[13], p.m[14]}; }

double half_diagonal(const Boite_Decomposition& b) {
    return std::sqrt(b.DemiTailles[0] * b.DemiTailles[0] + b.DemiTailles[1] * b.DemiTailles[1] +
                     b.DemiTailles[2] * b.DemiTailles[2]);
}

// Whether the machine still stands where the sweep's start was tested: no test since, no change
// of machine, workpiece or tool, and every axis at the stored value (to its stored precision).
bool start_current(const Definition_Machine& m, const CollisionState& s) {
    if (!s.sweep.valid || s.sweep.call != s.call_count || s.sweep.revision != s.coherence_revision) return false;
    const int n = axis_count(m);
    for (int i = 1; i <= n; ++i)
        if (static_cast<float>(s.sweep.axes[i]) != m.Elements[static_cast<std::size_t>(i)].Valeur) return false;
    return true;
}

// A part of the step, between the fractions ta and tb, with what is proven at its two ends.
struct Span {
    double ta, tb;
    double gap_a, gap_b;
    double reach_a, reach_b;
    int depth;
};

// Deeper halvings than this leave motions far below kSweepResolution on any real step.
constexpr int kMaxDepth = 60;
// Placements one step may need tested: a pair that stays within a hundredth of a millimetre over
// a metre of rapid move needs 10^5.
constexpr std::uint64_t kMaxTestsPerStep = 1u << 18;

// The gap worth proving for a motion: all of it, or, for one too large to bound, any gap at all.
double wanted_for(double motion) { return std::isfinite(motion) ? motion : 1e9; }

bool finite(const Valeurs_Axes& v) {
    return std::all_of(v.v.begin(), v.v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

Valeurs_Axes axes_between(const Valeurs_Axes& a, const Valeurs_Axes& b, double t) {
    Valeurs_Axes v = b;
    if (t >= 1.0) return v;
    for (std::size_t i = 0; i < v.v.size(); ++i) v.v[i] = a.v[i] + t * (b.v[i] - a.v[i]);
    return v;
}

double rotary_reach(const Definition_Machine& m, const KinematicsState& cinematique) {
    const int n = axis_count(m);
    std::array<Vecteur3D, kMaxAxisValues + 1> pivots{};
    int count = 0;
    for (int i = 1; i <= n; ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        if (is_rotary_kind(e.Type_axe)) pivots[static_cast<std::size_t>(count++)] = origin_of(e.Placement);
    }
    if (count == 0) return 0.0;
    double reach = 0.0;
    const auto take = [&](const Vecteur3D& centre, double radius) {
        for (int p = 0; p < count; ++p)
            reach = std::max(reach, length(centre - pivots[static_cast<std::size_t>(p)]) + radius);
    };
    for (int p = 0; p < count; ++p) take(pivots[static_cast<std::size_t>(p)], 0.0);
    for (const Element_Machine& e : m.Elements)
        if (!e.Boites.empty()) take(apply(e.Placement, e.Boites[0].Centre), half_diagonal(e.Boites[0]));
    if (m.tool_3d_active && !m.Element_Outil_3D.Boites.empty()) {
        const Boite_Decomposition& root = m.Element_Outil_3D.Boites[0];
        take(apply(cinematique.tool_placement, root.Centre), half_diagonal(root));
    }
    return reach;
}

double motion_bound(const Definition_Machine& m, const Valeurs_Axes& from, const Valeurs_Axes& to, double reach) {
    const int n = axis_count(m);
    double straight = 0.0, turn = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double change = std::fabs(to[i] - from[i]);
        if (is_rotary_kind(m.Elements[static_cast<std::size_t>(i)].Type_axe))
            turn += change * degrees_per_unit(m, i) * radians_per_degree();
        else
            straight += change;
    }
    // A point's speed is at most the linear axes' speeds plus each turn's rate times the point's
    // distance from its pivot, which grows by at most the paths of the point and of the pivot.
    if (!(turn < 0.5)) return std::numeric_limits<double>::infinity();
    return (straight + turn * reach) / (1.0 - 2.0 * turn);
}

SweptStep test_swept_step(Context& ctx, Definition_Machine& m, KinematicsState& cinematique, CollisionState& s,
                          const Valeurs_Axes& to) {
    // A motion that cannot be bounded cannot be proven clear: the run stops on an error.
    if (!finite(to)) throw Error(MyLoadResString(ctx, 8780));

    // The start: where the last swept step ended, or the machine as it stands, tested first.
    if (!start_current(m, s)) {
        const Valeurs_Axes here = current_axis_values(m);
        Placer_Elements(m, here, cinematique);
        if (Tester_Collisions(ctx, m, cinematique, s)) return {true, 0.0};
        s.sweep.axes = here;
        s.sweep.reach = rotary_reach(m, cinematique);
        s.sweep.gap = proven_gap(m, cinematique, s, wanted_for(motion_bound(m, here, to, s.sweep.reach)));
    }
    s.sweep.valid = false;
    const Valeurs_Axes from = s.sweep.axes;

    // The end. A contact there may not be the first along the step: the search below goes on
    // before it.
    Placer_Elements(m, to, cinematique);
    double hit = Tester_Collisions(ctx, m, cinematique, s) ? 1.0 : 2.0;
    const double reach_to = rotary_reach(m, cinematique);
    const double whole = std::min(motion_bound(m, from, to, s.sweep.reach), motion_bound(m, from, to, reach_to));
    const double gap_to = hit <= 1.0 ? 0.0 : proven_gap(m, cinematique, s, wanted_for(whole));

    // What lies between, halved while the gaps at the ends of a part do not cover its motion. The
    // first half is looked at first; a contact drops whatever lies after it (all of it still
    // waiting) and the search goes on before it, so that the contact found is the first along the
    // step to within kSweepResolution.
    std::array<Span, kMaxDepth + 2> spans;
    std::size_t open = 0;
    spans[open++] = {0.0, 1.0, s.sweep.gap, gap_to, s.sweep.reach, reach_to, 0};
    bool moved = false;
    std::uint64_t tests = 0;
    while (open > 0) {
        const Span p = spans[--open];
        const Valeurs_Axes a = axes_between(from, to, p.ta), b = axes_between(from, to, p.tb);
        const double motion = std::min(motion_bound(m, a, b, p.reach_a), motion_bound(m, a, b, p.reach_b));
        if (p.gap_a + p.gap_b > motion) continue;
        if (motion <= kSweepResolution || p.depth >= kMaxDepth) continue;
        if (++tests > kMaxTestsPerStep) throw Error(Format_Catalogue(ctx, 8781, kMaxTestsPerStep));
        const double tm = 0.5 * (p.ta + p.tb);
        Placer_Elements(m, axes_between(from, to, tm), cinematique);
        moved = true;
        ++s.sweep_tests;
        const double reach_m = rotary_reach(m, cinematique);
        if (Tester_Collisions(ctx, m, cinematique, s)) {
            hit = tm;
            open = 0;
            spans[open++] = {p.ta, tm, p.gap_a, 0.0, p.reach_a, reach_m, p.depth + 1};
            continue;
        }
        const double gap_m = proven_gap(m, cinematique, s, wanted_for(motion));
        spans[open++] = {tm, p.tb, gap_m, p.gap_b, reach_m, p.reach_b, p.depth + 1};
        spans[open++] = {p.ta, tm, p.gap_a, gap_m, p.reach_a, reach_m, p.depth + 1};
    }

    // The machine where the first contact was found, or at the end, tested there as a step test
    // leaves it.
    const double at = std::min(hit, 1.0);
    if (moved) {
        Placer_Elements(m, axes_between(from, to, at), cinematique);
        const bool contact = Tester_Collisions(ctx, m, cinematique, s);
        if (hit > 1.0 && contact) return {true, 1.0};
    }
    if (hit <= 1.0) return {true, at};
    s.sweep = {true, to, gap_to, reach_to, s.call_count, s.coherence_revision};
    return {false, 1.0};
}

}  // namespace kestrel
