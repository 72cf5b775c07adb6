// The block reader runs on every line of the program when a file is analysed at load, on programs
// of millions of lines. Lines per second over a generated 1,000,000-line program of typical CAM
// output (numbered feed moves, rapids, arcs with centres, a few tool changes, comments and plane or
// unit lines), generated in memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "session/app_state.h"
#include "nc/bloc_iso.h"
#include "nc/block_reader.h"

namespace {

using namespace kestrel;

// Lines in the generated program, headers included: the loop below stops once the vector holds
// this many, so 999,997 numbered lines follow the three header lines.
constexpr std::size_t kLignes = 1'000'000;

std::string coordonnee(std::mt19937& rng, double mini, double maxi) {
    std::uniform_real_distribution<double> d(mini, maxi);
    char buf[32];
    // Three decimals as a fixed-point string before trimming; for a draw of 12.5 the buffer holds
    // 12.500.
    std::snprintf(buf, sizeof buf, "%.3f", d(rng));
    // CAM output drops trailing zeros; locale-free since "%.3f" on plain numbers here.
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Trailing zeros go first, then a bare point: 12.500 becomes 12.5 and 100.000 becomes 100, the
    // point stopping the trim before any integer zero.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

const std::vector<std::string>& programme() {
    // Built once on first call with a fixed seed, so every benchmark and every run reads the same
    // lines, and the generation happens before any timed loop starts.
    static const std::vector<std::string> lignes = [] {
        std::vector<std::string> p;
        p.reserve(kLignes);
        std::mt19937 rng(2024);
        p.push_back("%");
        p.push_back("(PROGRAMME GENERE - POCHE 1)");
        p.push_back("N10 G90 G17 G71");
        for (std::size_t n = 20; p.size() < kLignes; n += 10) {
            // One draw picks the line kind: 0-69 feed moves (0-19 also carry F1200), 70-79 bare
            // XY, 80-89 arcs (G2 below 85, G3 from 85), 90-95 Z rapids, 96-97 comments, 98-99 tool
            // changes.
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
                // Tool numbers run 1 to 12 and spindle speeds 8000 to 17999.
                l += "T" + std::to_string(1 + rng() % 12) + " M6 S" + std::to_string(8000 + rng() % 10000) + " M3";
            }
            p.push_back(std::move(l));
        }
        return p;
    }();
    return lignes;
}

struct Contexte {
    AppState app;
    BlockReader lecteur;
    // Gives the ISO codes the program-number and comment-start strings the generated lines use,
    // then resets the reader from the user settings; the one reader is then reused across all
    // lines and iterations.
    Contexte() {
        app.machine_settings.CodeIso.Code_NumProg = "%";
        app.machine_settings.CodeIso.Code_Commentaire_Debut = "(";
        reset_block_reader(lecteur, app.user_settings);
    }
};

// What the file analysis does per line: normalise, then read.
void BM_NormaliserEtLire(benchmark::State& state) {
    const auto& lignes = programme();
    Contexte c;
    std::string bloc;
    const Position_Programme position;
    const Position_Auxiliaire auxiliaire;
    const NcEnvironment env = c.app.nc_environment();
    for (auto _ : state) {
        for (const std::string& ligne : lignes) {
            Normaliser_Bloc(ligne, bloc);
            // Empty normalised blocks are not read, yet still count among the items below, so the
            // rate is input lines per second.
            if (bloc.empty()) continue;
            benchmark::DoNotOptimize(Lire_Bloc(env, c.lecteur, bloc, position, auxiliaire));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lignes.size()));
}
BENCHMARK(BM_NormaliserEtLire)->Unit(benchmark::kMillisecond);

void BM_Normaliser(benchmark::State& state) {
    const auto& lignes = programme();
    std::string bloc;
    for (auto _ : state) {
        for (const std::string& ligne : lignes) {
            // The two-argument form fills the same string each time, so its buffer is reused
            // across lines.
            Normaliser_Bloc(ligne, bloc);
            benchmark::DoNotOptimize(bloc.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lignes.size()));
}
BENCHMARK(BM_Normaliser)->Unit(benchmark::kMillisecond);

void BM_Lire(benchmark::State& state) {
    const auto& lignes = programme();
    std::vector<std::string> blocs;
    blocs.reserve(lignes.size());
    // Normalised once, outside timing, so this benchmark times reading alone; here empty blocks
    // are passed to Lire_Bloc too.
    for (const std::string& ligne : lignes) blocs.push_back(Normaliser_Bloc(ligne));
    Contexte c;
    const NcEnvironment env = c.app.nc_environment();
    const Position_Programme position;
    const Position_Auxiliaire auxiliaire;
    for (auto _ : state) {
        for (const std::string& bloc : blocs)
            benchmark::DoNotOptimize(Lire_Bloc(env, c.lecteur, bloc, position, auxiliaire));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocs.size()));
}
BENCHMARK(BM_Lire)->Unit(benchmark::kMillisecond);

}  // namespace
