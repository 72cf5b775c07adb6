/*
 * Follows how close the tested solid pairs come compared with the clearance setting.
 * start_clearance_check runs when a run starts, record_near_misses runs after each block and reads
 * each pair's block_least from collision.nearness, and run_clearances collects each pair's
 * run_least for the report.
 */
#include "simulation/near_misses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "collision/controle_collision.h"
#include "simulation/collision_pair.h"
#include "simulation/simulation_state.h"

namespace kestrel {

void start_clearance_check(SimulationState& app, bool continued) {
    ProgramState& p = app.program_state;
    if (!continued) {
        reset_clearance(app.collision);
        p.clearance_checked = 0.0;
    }
    // Without continued the figure was just reset to 0, so it becomes the current setting.
    p.clearance_checked = std::max(p.clearance_checked, app.collision.clearance_setting);
}

void record_near_misses(SimulationState& app, std::string_view line, std::size_t indice) {
    CollisionState& c = app.collision;
    // The negated test also returns on NaN.
    if (!(c.clearance_setting > 0.0)) return;
    ProgramState& p = app.program_state;
    for (PairNearness& n : c.nearness) {
        // Skips pairs at or beyond the setting, and NaN distances as well.
        if (!(n.block_least < c.clearance_setting)) continue;
        NearMiss r;
        r.pair = named_pair(app, n.solids);
        r.distance = n.block_least;
        r.point_first = n.block_point_first;
        r.point_second = n.block_point_second;
        r.Ligne = std::string(line);
        // Clamped so an index beyond INT32_MAX cannot overflow.
        r.editor_position = static_cast<std::int32_t>(std::min<std::size_t>(indice, INT32_MAX));
        Ecrire_Journal(app, Format_Catalogue(app, 8755, format_general(r.distance, 4)) + pair_log_suffix(app, r.pair),
                       LogKind::Warning);
        // Past the record limit, near misses are still logged but only counted.
        if (p.near_misses.size() < p.record_limits.events)
            p.near_misses.push_back(std::move(r));
        else
            ++p.near_misses_dropped;
        // Only reported pairs restart their block minimum.
        n.block_least = std::numeric_limits<double>::infinity();
    }
}

std::vector<PairClearance> run_clearances(const SimulationState& app) {
    std::vector<PairClearance> out;
    for (const PairNearness& n : app.collision.nearness)
        if (n.solids.found() && std::isfinite(n.run_least)) out.push_back({named_pair(app, n.solids), n.run_least});
    return out;
}

}  // namespace kestrel
