// Whole-program runs on the demo machines, repaint off: a generated 3-axis program of 100,000
// moves (lines and arcs) on Centre_3X with collisions off and on (workpiece loaded, the tool
// passing 0.5 mm above it, so every step runs the full test without contact), the same kind of
// program on Portique_5X with RTCP on and the head tilting, the facing demo with the clearance
// check over a dense workpiece, and the analysis of a 1,000,000-line program. Steps are counted as
// recorded path points (exact path on: one per step).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/file_io.h"
#include "collision/piece.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "simulation/driver.h"
#include "support/collision_fixtures.h"
#include "support/stl_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrel;

const fs::path kSamples = KESTREL_SAMPLES_DIR;

fs::path bench_dir() {
    const fs::path d = fs::temp_directory_path() / "kestrel_simulation_bench";
    fs::create_directories(d);
    return d;
}

// 100,000 moves over a 100 x 80 block whose top is at program Z 0: rows of G1 segments with a
// G3 / G2 half circle at each end, 0.5 mm above the top.
std::string program_3x(int mouvements) {
    std::string t = "%100\nN10 G71 G90 G17\nN20 G59 X0 Y0 Z40\nN30 T1 M6\nG0 X-45 Y-35 Z5\nG1 Z0.5 F2000\n";
    t.reserve(static_cast<std::size_t>(mouvements) * 24);
    double y = -35.0;
    bool move_to = true;
    int n = 0;
    while (n < mouvements) {
        for (int i = 1; i <= 9 && n < mouvements; ++i, ++n) {
            const double x = move_to ? -45.0 + 10.0 * i : 45.0 - 10.0 * i;
            t += fmt::format("G1 X{:.3f} Y{:.3f}\n", x, y);
        }
        if (n >= mouvements) break;
        const double y2 = y + 4.0 > 35.0 ? -35.0 : y + 4.0;
        if (y2 < y) {
            t += fmt::format("G1 Y{:.3f}\n", y2);
        } else {
            t += fmt::format("{} X{:.3f} Y{:.3f} R2\n", move_to ? "G3" : "G2", move_to ? 45.0 : -45.0, y2);
        }
        ++n;
        y = y2;
        move_to = !move_to;
    }
    t += "G0 Z50\nM30\n";
    return t;
}

// The same kind of program on the 5-axis gantry with RTCP on: lines in XY with the head tilting
// between -10 and 10 degrees about A and turning about C.
std::string program_5x(int mouvements) {
    std::string t = "%200\nN10 G71 G90 G17\nN20 G59 X0 Y0 Z40\nN30 T1 M6\nG0 X-50 Y-40 Z30 A0 C0\nG150\n";
    t.reserve(static_cast<std::size_t>(mouvements) * 40);
    for (int n = 0; n < mouvements; ++n) {
        const double s = n * 0.01;
        t += fmt::format("G1 X{:.3f} Y{:.3f} Z5 A{:.3f} C{:.3f} F3000\n", 50.0 * std::sin(s), 40.0 * std::cos(0.7 * s),
                         10.0 * std::sin(3.0 * s), 30.0 * std::sin(0.5 * s));
    }
    t += "G151\nG0 Z80\nM30\n";
    return t;
}

void load(AppState& app, const std::string& machine) {
    const fs::path folder = kSamples / "Machine_def" / machine;
    MachineLoadOptions options;
    options.write_version = false;
    Charger_Machine(app, 0, folder, folder / (machine + ".dat"), options);
}

// A waved block as a binary STL: 100 x 80 x 40 mm, centred in X and Y, whose top is a grid of
// `cells` x 0.8·`cells` squares, two facets each, 0.6 mm deep at most (a finished surface as a
// CAM system tessellates it); the sides and bottom are two facets each.
fs::path waved_block(int cells) {
    const fs::path path = bench_dir() / fmt::format("bloc_ondule_{}.stl", cells);
    if (fs::exists(path)) return path;
    const int rows = cells * 4 / 5;
    std::vector<Facette> f = testing::grid_facets(cells, rows, [&](int i, int j) {
        return Vecteur3D{-50.0 + 100.0 * i / cells, -40.0 + 80.0 * j / rows,
                         40.0 - 0.3 * (1.0 + std::sin(0.05 * i) * std::cos(0.07 * j))};
    });
    const Vecteur3D b[4] = {{-50, -40, 0}, {50, -40, 0}, {50, 40, 0}, {-50, 40, 0}};
    const Vecteur3D t[4] = {{-50, -40, 40}, {50, -40, 40}, {50, 40, 40}, {-50, 40, 40}};
    f.push_back({b[0], b[2], b[1]});
    f.push_back({b[0], b[3], b[2]});
    for (int k = 0; k < 4; ++k) {
        f.push_back({b[k], b[(k + 1) % 4], t[(k + 1) % 4]});
        f.push_back({b[k], t[(k + 1) % 4], t[k]});
    }
    std::vector<testing::NormalFacet> facets;
    facets.reserve(f.size());
    for (const Facette& x : f) facets.push_back({triangle_normal(x.P2, x.P1, x.P3), x});
    write_file_atomic(path, testing::binary_stl(facets, "waved block"));
    return path;
}

void run(benchmark::State& state, const std::string& machine, const std::string& text, bool collisions,
         const char* workpiece, double clearance = 0.0, bool continuous = false) {
    const fs::path program = bench_dir() / (machine + ".nc");
    write_file_atomic(program, text);
    long step = 0;
    std::uint64_t tested = 0, passed_over = 0, swept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AppState app;
        app.home = kSamples;
        load(app, machine);
        // A bare name is one of the sample workpieces; an absolute path is taken as it is.
        if (workpiece)
            Load_Piece(app.workpiece_environment(), app.workpiece, kSamples / "Pieces" / workpiece,
                       app.program_state.Origine_Programme);
        app.collision.Test_Collision_Actif = collisions;
        app.collision.clearance_setting = clearance;
        app.collision.continuous = continuous;
        app.program_state.repaint = false;
        Load_ISO(app, program);
        state.ResumeTiming();
        const RunReport b = run_from_start(app);
        state.PauseTiming();
        if (!b.completed()) state.SkipWithError("the run did not complete");
        for (const Evenement& e : app.program_state.Evenements)
            if (e.code != kCodeNone && e.code != kCodeAssignment) state.SkipWithError(e.Texte.c_str());
        step += static_cast<long>(app.program_state.Parcours_Outil.size());
        tested += app.collision.pairs_tested;
        passed_over += app.collision.pairs_passed_over;
        swept += app.collision.sweep_tests;
        state.ResumeTiming();
    }
    state.counters["steps"] = benchmark::Counter(static_cast<double>(step) / state.iterations());
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(step), benchmark::Counter::kIsRate);
    // Pair tests made from scratch and passed over by coherence between steps, per step.
    if (collisions && step > 0) {
        state.counters["pair_tests"] = static_cast<double>(tested) / static_cast<double>(step);
        state.counters["passed_over"] = static_cast<double>(passed_over) / static_cast<double>(step);
    }
    // Placements the continuous mode tested between the steps, per step.
    if (continuous && step > 0) state.counters["between"] = static_cast<double>(swept) / static_cast<double>(step);
}

void BM_Run3X_CollisionsOff(benchmark::State& state) { run(state, "Centre_3X", program_3x(100000), false, nullptr); }
void BM_Run3X_CollisionsOn(benchmark::State& state) {
    run(state, "Centre_3X", program_3x(100000), true, "Bloc_100x80x40.stl");
}
void BM_Run5X_Rtcp_CollisionsOff(benchmark::State& state) {
    run(state, "Portique_5X", program_5x(100000), false, nullptr);
}
void BM_Run5X_Rtcp_CollisionsOn(benchmark::State& state) {
    run(state, "Portique_5X", program_5x(100000), true, "Bloc_Poche_120x100x40.stl");
}
// The same with the clearance check at 2 mm: near misses and each pair's least distance.
void BM_Run5X_Rtcp_Clearance2mm(benchmark::State& state) {
    run(state, "Portique_5X", program_5x(100000), true, "Bloc_Poche_120x100x40.stl", 2.0);
}

// The same in the continuous mode: every step tested over its whole motion.
void BM_Run5X_Rtcp_Continuous(benchmark::State& state) {
    run(state, "Portique_5X", program_5x(100000), true, "Bloc_Poche_120x100x40.stl", 0.0, true);
}
void BM_Run3X_Continuous(benchmark::State& state) {
    run(state, "Centre_3X", program_3x(100000), true, "Bloc_100x80x40.stl", 0.0, true);
}
// The facing, contour and pocket demo with the clearance check at 20 mm over a waved block of
// 200,000 facets: the spindle and its slide pass 40 to 140 mm over a dense face, within the
// check's 200 mm search limit, at every step.
void BM_Demo3X_Clearance20mm_DenseWorkpiece(benchmark::State& state) {
    const std::string block = waved_block(354).string();
    run(state, "Centre_3X", read_file(kSamples / "Programmes" / "Surfacage_Contour_Poche.nc"), true, block.c_str(),
        20.0);
}
void BM_Analyse_1M(benchmark::State& state) {
    const fs::path program = bench_dir() / "analyse.nc";
    std::string t;
    t.reserve(40'000'000);
    for (int n = 1; n <= 1'000'000; ++n)
        t += fmt::format("N{} G1 X{:.3f} Y{:.3f} Z-1 F800\n", n, (n % 1000) * 0.1, (n / 1000) * 0.1);
    write_file_atomic(program, t);
    for (auto _ : state) {
        AppState app;
        if (!Analyser_Programme(app, program, true)) state.SkipWithError("analysis failed");
        benchmark::DoNotOptimize(app.program_state.Table_Lignes_N.size());
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(1'000'000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Run3X_CollisionsOff)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Run3X_CollisionsOn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Run5X_Rtcp_CollisionsOff)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Run5X_Rtcp_CollisionsOn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Run5X_Rtcp_Clearance2mm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Run5X_Rtcp_Continuous)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Run3X_Continuous)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Demo3X_Clearance20mm_DenseWorkpiece)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Analyse_1M)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
