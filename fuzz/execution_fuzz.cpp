// NC programs from arbitrary bytes run through the driver on a small 3-axis machine built here:
// every line executed with moves, arcs, probing, tool calls, sub-program calls, jumps and
// assignments. Files the driver may look for (sub-programs, macros, L.CFG) are looked for in a
// folder of its own. Nothing may crash or hang; a run is bounded by the executed-line limit, and
// the programmed position and the axis values stay finite, and what the run keeps (events, tool
// calls, path, log) stays within its limits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/message_log.h"
#include "machine/kinematics.h"
#include "nc/block_reader.h"
#include "session/app_state.h"
#include "simulation/driver.h"
#include "support/test_machines.h"

namespace {

using namespace kestrel;

void set_up_machine(AppState& app) {
    Definition_Machine& m = app.machine;
    m = testing::machine_from_rows({{"Table", kAxisFixedAsRead, {0, 0, 0}, {0, 0, 1}, 0, 0},
                                    {"X", kAxisLinear, {0, 0, 0}, {1, 0, 0}, -500, 500},
                                    {"Y", kAxisLinear, {0, 0, 0}, {0, 1, 0}, -400, 400},
                                    {"Z", kAxisLinear, {0, 0, 600}, {0, 0, 1}, -550, 0},
                                    {"Broche", kAxisFixedAsRead, {0, 0, 0}, {0, 0, 1}, 0, 0}},
                                   0, 4, 3);
    m.NB_outil = 3;
    m.AnalyseFichier = 1;
    app.tool_library.NB_Tset = 3;
    app.tool_library.Tsets.resize(4);
    for (int i = 1; i <= 2; ++i) {
        app.tool_library.Tsets[static_cast<std::size_t>(i)].NumTyp = 2;
        app.tool_library.Tsets[static_cast<std::size_t>(i)].SettingLen = 50.0f * static_cast<float>(i);
    }
    app.machine_loaded = true;
    Placer_Elements(m, app.kinematics);
}

bool position_finie(const Position_Programme& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) && std::isfinite(p.A) && std::isfinite(p.B) &&
           std::isfinite(p.C);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        const auto d = std::filesystem::temp_directory_path() / "kestrel-fuzz-execution";
        std::filesystem::create_directories(d);
        return d;
    }();
    if (size > 4096) return 0;

    AppState app;  // answers every box silently
    set_up_machine(app);
    app.machine_dir = folder;
    app.program_file = folder / "programme.nc";
    app.program_state.repaint = false;
    app.program_state.simulation_step = 25.0;
    app.program_state.max_lines = 400;
    // Small limits, so that the fuzzer reaches them: what a run keeps stays within them however
    // many lines it executes.
    app.program_state.record_limits = {16, 16, 2000};

    std::string_view reste(reinterpret_cast<const char*>(data), size);
    std::string text;
    while (!reste.empty()) {
        const std::size_t end = reste.find('\n');
        text.append(reste.substr(0, end)).append("\n");
        reste = end == std::string_view::npos ? std::string_view{} : reste.substr(end + 1);
    }
    // Loaded from a file as a user would: the analysis fills the N table for G77 and G79.
    write_file_atomic(app.program_file, text);
    if (!Load_ISO(app, app.program_file)) return 0;
    const RunReport b = run_from_start(app);
    if (b.lines_run > app.program_state.max_lines + 1) std::abort();
    const ProgramState& p = app.program_state;
    if (p.Evenements.size() > p.record_limits.events || p.Liste_Outils_Utilises.size() > p.record_limits.tool_calls ||
        p.Parcours_Outil.size() > p.record_limits.path_points ||
        p.Parcours_Bout_Outil.size() > p.record_limits.path_points || app.message_log.lines().size() > kMaxLogLines)
        std::abort();
    // What was left out is counted only once the list is full.
    if ((p.events_dropped > 0 && p.Evenements.size() != p.record_limits.events) ||
        (p.tool_calls_dropped > 0 && p.Liste_Outils_Utilises.size() != p.record_limits.tool_calls) ||
        (p.path_points_dropped > 0 && p.Parcours_Outil.size() != p.record_limits.path_points))
        std::abort();
    if (!position_finie(app.program_state.position)) std::abort();
    for (int a = 1; a <= 3; ++a)
        if (!std::isfinite(app.machine.Elements[static_cast<std::size_t>(a)].Valeur)) std::abort();
    return 0;
}
