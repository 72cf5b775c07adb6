// The block reader runs on every line of the program when a file is analysed at load, on programs
// of millions of lines. Lines per second over a generated 1,000,000-line program of typical CAM
// output (numbered feed moves, rapids, arcs with centres, a few tool changes, comments and plane or
// unit lines), generated in memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "nc/bloc_iso.h"
#include "nc/block_reader.h"
#include "session/app_state.h"

namespace {

using namespace kestrel;

// The generator stops once the vector holds this many lines, so the three header lines count
// toward the total.
constexpr std::size_t kLignes = 1'000'000;

// Draws a uniform value in [minimum, maximum) and writes it with three decimals, then strips
// trailing zeros and a bare dot: 12.500 becomes "12.5", 10.000 becomes "10" and 0.000 becomes "0".
std::string coordonnee(std::mt19937& rng, double minimum, double maximum) {
    std::uniform_real_distribution<double> d(minimum, maximum);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", d(rng));
    // CAM output drops trailing zeros; locale-free since "%.3f" on plain numbers here.
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zero-stripping loop stops at the dot, so integer digits survive; only the dot left
    // behind is dropped here.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

const std::vector<std::string>& program() {
    // Built once, on the first call, by the lambda. Each benchmark calls program() before its
    // timed loop, so generation is never timed, and the fixed seed gives the same program on every
    // run.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> p;
        p.reserve(kLignes);
        std::mt19937 rng(2024);
        p.push_back("%");
        p.push_back("(PROGRAMME GENERE - POCHE 1)");
        p.push_back("N10 G90 G17 G71");
        // Blocks are numbered N20, N30 and so on after the N10 header line.
        for (std::size_t n = 20; p.size() < kLignes; n += 10) {
            // r, from 0 to 99, picks the line kind. 0–69 gives a G1 move (0–19 also carry F1200),
            // 70–79 a move with no G word, 80–84 a G2 arc, 85–89 a G3 arc, 90–95 a G0 rapid on Z,
            // 96–97 a comment, and 98–99 a tool change.
            const unsigned r = rng() % 100;
            std::string l = "N" + std::to_string(n) + " ";
            if (r < 70) {
                l += "G1 X" + coordonnee(rng, -200, 200) + " Y" + coordonnee(rng, -200, 200) + " Z" +
                     coordonnee(rng, -20, 5) + (r < 20 ? " F1200" : "");
            } else if (r < 80) {
                l += "X" + coordonnee(rng, -200, 200) + " Y" + coordonnee(rng, -200, 200);
            } else if (r < 90) {
                l += (r < 85 ? "G2 X" : "G3 X") + coordonnee(rng, -200, 200) + " Y" + coordonnee(rng, -200, 200) +
                     " I" + coordonnee(rng, -20, 20) + " J" + coordonnee(rng, -20, 20);
            } else if (r < 96) {
                l += "G0 Z" + coordonnee(rng, 5, 50);
            } else if (r < 98) {
                l += "(CONTOUR " + std::to_string(n) + ")";
            } else {
                // The tool number falls in 1..12 and the speed in 8000..17999.
                l += "T" + std::to_string(1 + rng() % 12) + " M6 S" + std::to_string(8000 + rng() % 10000) + " M3";
            }
            p.push_back(std::move(l));
        }
        return p;
    }();
    return lines;
}

// Sets the program-number and comment-start codes on the machine settings, then resets the reader
// from the user settings, before any block is read.
struct BenchContext {
    AppState app;
    BlockReader reader;
    BenchContext() {
        app.machine_settings.CodeIso.Code_NumProg = "%";
        app.machine_settings.CodeIso.Code_Commentaire_Debut = "(";
        reset_block_reader(reader, app.user_settings);
    }
};

// What the file analysis does per line: normalise, then read.
void BM_NormaliseAndRead(benchmark::State& state) {
    const auto& lines = program();
    BenchContext c;
    std::string block;
    const Position_Programme position;
    const Position_Auxiliaire aux;
    const NcEnvironment env = c.app.nc_environment();
    for (auto _ : state) {
        for (const std::string& line : lines) {
            // The normalised text goes into the reused block string. Empty results are skipped
            // without reading, yet they still count in the items total.
            Normaliser_Bloc(line, block);
            if (block.empty()) continue;
            benchmark::DoNotOptimize(Lire_Bloc(env, c.reader, block, position, aux));
        }
    }
    // Items are every generated line on every iteration, skipped empty ones included.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_NormaliseAndRead)->Unit(benchmark::kMillisecond);

void BM_Normalise(benchmark::State& state) {
    const auto& lines = program();
    std::string block;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            Normaliser_Bloc(line, block);
            // Handing over the buffer pointer stops the normalisation from being optimised away.
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_Normalise)->Unit(benchmark::kMillisecond);

void BM_ReadBlocks(benchmark::State& state) {
    const auto& lines = program();
    std::vector<std::string> blocs;
    blocs.reserve(lines.size());
    // Normalisation happens once, before timing. Empty blocks are kept here and passed to
    // Lire_Bloc, unlike in BM_NormaliseAndRead.
    for (const std::string& line : lines) blocs.push_back(Normaliser_Bloc(line));
    BenchContext c;
    const NcEnvironment env = c.app.nc_environment();
    const Position_Programme position;
    const Position_Auxiliaire aux;
    for (auto _ : state) {
        for (const std::string& block : blocs) benchmark::DoNotOptimize(Lire_Bloc(env, c.reader, block, position, aux));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocs.size()));
}
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
