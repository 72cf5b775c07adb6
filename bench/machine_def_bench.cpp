// Reading and writing a machine definition file: a 20-element machine (the editor's largest is 21)
// and one at the element limit, read from disk (one parse) and from text, and written (text only,
// and the atomic file write with its flush).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "machine/machine_file.h"
#include "session/app_state.h"

namespace {

using namespace kestrel;
namespace fs = std::filesystem;

// A machine with elements 0..element, every key filled, a full collision table, macros and frames.
void construire(int element, Definition_Machine& m, MachineFileSettings& r) {
    // Starts from a default definition so a reused object keeps nothing from an earlier build.
    m = Definition_Machine{};
    m.Nom = "Banc d'essai";
    m.Element = static_cast<std::int16_t>(element);
    // The axis count is capped at 8: 19 gives 8, 5 gives 5.
    m.NB_axe = static_cast<std::int16_t>(std::min(element, 8));
    m.Element_Principaux = m.Element_Pilote = m.Element;
    // Elements are indexed 0..element, one more than the argument: 19 gives 20 elements.
    m.Elements.resize(static_cast<std::size_t>(element) + 1);
    for (int i = 0; i <= element; ++i) {
        Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        e.Nom = "Element " + std::to_string(i);
        e.Fichier = "stl/element_" + std::to_string(i) + ".stl";
        // Every third element, from 0, gets type 99, the others 1 or 2: i = 4 gives 1, i = 5 gives
        // 2, i = 6 gives 99.
        e.Type_axe = static_cast<std::int16_t>(i % 3 == 0 ? 99 : i % 3);
        e.Couleur = unpack_colour(1000 * i + 33023);
        e.Mini_axe = -500.125f - static_cast<float>(i);
        e.Maxi_axe = 500.25f + static_cast<float>(i);
        e.Origine = {10.5 * i, -3.25 * i, 100.0 / (i + 1)};
        e.Vecteur = {0, 0, 1};
        e.Visible = -1;
        e.Transparence = static_cast<std::int16_t>(i % 100);
    }
    // Rows 0..element and columns 0..element + 1 are filled, each with (i + j) % 3, so cell (2, 3)
    // holds 2.
    m.Table_Collision.reset_size(element);
    for (int i = 0; i <= element; ++i)
        for (int j = 0; j <= element + 1; ++j) m.Table_Collision.set_cell(i, j, static_cast<std::int16_t>((i + j) % 3));
    for (int k = 1; k <= 5; ++k) m.Macros.push_back("Macro " + std::to_string(k));
    for (int k = 1; k <= 5; ++k)
        m.Reperes.push_back({"Repere " + std::to_string(k), 1.5 * k, 2.5 * k, 3.5 * k, 15.0 * k});
    m.Increment_Simulation_Mini = 1;
    m.Increment_Simulation_Maxi = 50;
    m.Increment_Simulation = 25.5f;
    r = MachineFileSettings{};
    for (int k = 0; k < kLineColourClassCount; ++k) r.line_colours[static_cast<std::size_t>(k)] = 1000 * k;
}

struct Banc {
    // A random suffix on the folder keeps concurrent runs apart; the definition is written once,
    // then read back as text so the file and text benchmarks parse the same bytes.
    explicit Banc(int element) {
        folder = fs::temp_directory_path() / ("kestrel-bench-machine-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        file_path = folder / "machine.dat";
        construire(element, m, r);
        Ecrire_Definition_Machine(app, file_path, m, r);
        text = read_text_file(file_path);
    }
    ~Banc() {
        // Errors from the removal go into ec and are ignored, so teardown does not throw.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    AppState app;
    fs::path folder, file_path;
    Definition_Machine m;
    MachineFileSettings r;
    std::string text;
};

void BM_ReadFile(benchmark::State& state) {
    Banc b(static_cast<int>(state.range(0)));
    Definition_Machine m;
    MachineFileSettings r;
    for (auto _ : state) {
        Lire_Definition_Machine(b.app, b.file_path, m, r);
        benchmark::DoNotOptimize(m.Elements.data());
    }
    // Reports the file's size in bytes beside the time.
    state.counters["octets"] = static_cast<double>(b.text.size());
}
// Arguments 19 and kMaxElement become the highest element index, so the first machine has 20
// elements.
BENCHMARK(BM_ReadFile)->Arg(19)->Arg(kMaxElement)->Unit(benchmark::kMicrosecond);

void BM_ReadText(benchmark::State& state) {
    Banc b(static_cast<int>(state.range(0)));
    Definition_Machine m;
    MachineFileSettings r;
    for (auto _ : state) {
        // Parsing is inside the loop, so each iteration times text parsing plus reading, without
        // disk access.
        Lire_Definition_Machine(b.app, IniDocument::parse(b.text), "bench", m, r);
        benchmark::DoNotOptimize(m.Elements.data());
    }
}
BENCHMARK(BM_ReadText)->Arg(19)->Arg(kMaxElement)->Unit(benchmark::kMicrosecond);

void BM_DefinitionText(benchmark::State& state) {
    Banc b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Builds the text only, with nothing written to disk.
        std::string t = machine_definition_text(b.m, b.r, {}, {});
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_DefinitionText)->Arg(19)->Arg(kMaxElement)->Unit(benchmark::kMicrosecond);

// Includes reading the old file for the views it carries over, and the flush of the atomic write.
void BM_WriteFile(benchmark::State& state) {
    Banc b(static_cast<int>(state.range(0)));
    // Each iteration overwrites the same file, so from the second one on, the old file read is the
    // previous iteration's output.
    for (auto _ : state) benchmark::DoNotOptimize(Ecrire_Definition_Machine(b.app, b.file_path, b.m, b.r));
}
BENCHMARK(BM_WriteFile)->Arg(19)->Arg(kMaxElement)->Unit(benchmark::kMicrosecond);

}  // namespace
