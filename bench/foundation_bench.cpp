// The number text and the expression evaluator sit on hot paths: every coordinate written to an
// ASCII STL or a report goes through the formatter, and every "$#" line of a program through the
// evaluator.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/number_text.h"
#include "nc/evaluator.h"
#include "session/app_state.h"

namespace {

// The 1024 values spread over signs and magnitudes. For example, i = 0 gives -512 × 12.3456789 / 1
// = -6320.9875968, and i = 512 gives 0.
std::vector<double> sample_values() {
    std::vector<double> v;
    for (int i = 0; i < 1024; ++i) v.push_back((i - 512) * 12.3456789 / (1 + i % 17));
    return v;
}

void BM_FormatGeneral15(benchmark::State& state) {
    const auto values = sample_values();
    std::size_t i = 0;
    for (auto _ : state) {
        // Masking with 1023 cycles the index through the values. This works only because there are
        // exactly 1024 of them.
        benchmark::DoNotOptimize(kestrel::format_general(values[i++ & 1023], 15, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatGeneral15);

void BM_FormatMasque(benchmark::State& state) {
    const auto values = sample_values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrel::format_mask(values[i++ & 1023], "####0.000"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatMasque);

void BM_ParseNumber(benchmark::State& state) {
    std::vector<std::string> texts;
    // The texts are formatted once, outside the timed loop, so only parse_number is measured.
    for (double v : sample_values()) texts.push_back(kestrel::format_general(v, 15));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrel::parse_number(texts[i++ & 1023]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNumber);

void BM_EvaluerExpression(benchmark::State& state) {
    kestrel::AppState app;
    const std::string expr = "(L1+2.5)*cos(pi/6)-L12/3+7\\2";
    for (auto _ : state) {
        // The same expression is evaluated each iteration against the variables of a default
        // AppState.
        benchmark::DoNotOptimize(kestrel::Evaluer_Expression(app, app.variables, expr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluerExpression);

// A machine-sized INI document: 20 element sections of 17 keys, parsed and queried key by key.
void BM_IniParseAndRead(benchmark::State& state) {
    std::string text = "[Machine]\nNom=Demo\nElement=20\n";
    // Because the bound is inclusive, this writes 21 sections, Element0 to Element20. Each value
    // is std::to_string(e × 1.5), for example "1.500000".
    for (int e = 0; e <= 20; ++e) {
        text += "[Element" + std::to_string(e) + "]\n";
        for (const char* k : {"Nom", "Fichier", "Type_axe", "Couleur", "Mini_axe", "Maxi_axe", "OffsetAxe", "Origine_X",
                              "Origine_Y", "Origine_Z", "Vecteur_X", "Vecteur_Y", "Vecteur_Z", "Visible",
                              "ElementAssocie", "TesteCollision", "Transparence"})
            text += std::string(k) + "=" + std::to_string(e * 1.5) + "\n";
    }
    for (auto _ : state) {
        const auto doc = kestrel::IniDocument::parse(text);
        double sum = 0;
        for (int e = 0; e <= 20; ++e)
            sum += kestrel::parse_number(doc.get("element" + std::to_string(e), "ORIGINE_Z").value_or(""));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IniParseAndRead);

}  // namespace
