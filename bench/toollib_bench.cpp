// Reading and writing a tool library of 500 items: 200 standalone cutters (ten of them 3D cutters
// with a 200-facet mesh), 150 holders with a profile, 150 assemblies of a cutter and two holders,
// and a magazine of 150 places.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/file_io.h"
#include "session/app_state.h"
#include "toollib/cutting_conditions.h"
#include "toollib/ecriture_xml.h"
#include "toollib/lecture_xml.h"

namespace {

using namespace kestrel;

// Cutting data varies with k: k = 7 gives Aluminium, Ebauche, Vc 150 and Fz 0.08; Vc spans 80 to
// 270 and Fz 0.01 to 0.10.
Param data(int k) {
    Param p;
    p.WorkMat = k % 2 == 0 ? "Acier" : "Aluminium";
    p.WorkMethod = k % 3 == 0 ? "Finition" : "Ebauche";
    p.Vc = 80 + 10 * (k % 20);
    p.Fz = 0.01 * (1 + k % 10);
    p.Pc_F2 = 0.5;
    p.Pc_F3 = 1.2;
    p.Pc_F4 = 0.3;
    p.Lubrif = static_cast<std::int16_t>(k % 3);
    return p;
}

Cutter cutter_element(int k, std::int16_t dans_assemblage) {
    Cutter c;
    c.Dans_Assemblage = dans_assemblage;
    // Types run 1 to 20 except 12: k % 20 == 11, which would give 12, is mapped to 2.
    c.Numero_Type = static_cast<std::int16_t>(k % 20 == 11 ? 2 : 1 + k % 20);  // no special cutter
    c.Type = std::string(cutter_keyword(c.Numero_Type));
    c.Ident = "Fraise n°" + std::to_string(k);
    c.Remark = k % 4 == 0 ? "carbure revêtu" : "";
    c.Unit = k % 5 == 0 ? "IN" : "MM";
    c.Length = 50.0f + static_cast<float>(k % 70);
    c.Diameter = 1.0f + static_cast<float>(k % 25);
    c.ShankDiam = c.Diameter;
    c.CutEdgeLen = c.Length / 3;
    c.UseableLen = c.Length / 2;
    c.TotalLen = c.Length;
    c.SettingLen = c.Length;
    c.EdgeNr = static_cast<std::int16_t>(2 + k % 4);
    c.Radius = 0.5f;
    c.PointAng = 118;
    // Three sets of cutting data, from data(k), data(k + 1) and data(k + 2).
    for (int p = 0; p < 3; ++p) c.Params.push_back(data(k + p));
    // Type 15 comes from k % 20 == 14: ten of the standalone cutters 1..200 and seven of the
    // assembly cutters 1001..1150.
    if (c.Numero_Type == 15) {  // 3D cutter: a mesh
        const int n = 200;
        c.Solide.NbFacettes = n;
        c.Solide.NbVertex = 3 * n;
        // Normals and vertices are one element longer than the 200 facets and 600 vertices set.
        c.Solide.Normales.assign(n + 1, {0, 0, 1});
        c.Solide.Vertex.assign(3 * n + 1, {});
        for (int v = 0; v < 3 * n; ++v) c.Solide.Vertex[v] = {v * 0.1, v * 0.2, v * 0.3};
    }
    return c;
}

Holder holder_element(int k, std::int16_t dans_assemblage) {
    Holder h;
    h.Dans_Assemblage = dans_assemblage;
    // Types cycle through 1..3 and index kHolderTypes directly, so that table must reach index 3.
    h.Numero_Type = static_cast<std::int16_t>(1 + k % 3);
    h.Type = std::string(kHolderTypes[h.Numero_Type]);
    h.Ident = "Porte-outil " + std::to_string(k);
    h.Unit = "MM";
    h.Length = 40.0f + static_cast<float>(k % 60);
    // Six profile points running from (0, 0) out and up to the holder's length and back to (0,
    // Length).
    h.Profil.push_back({0, 0, "C"});
    h.Profil.push_back({16, 0, "C"});
    h.Profil.push_back({16, 10, "M"});
    h.Profil.push_back({26, 10, "C"});
    h.Profil.push_back({26, h.Length, "C"});
    h.Profil.push_back({0, h.Length, "C"});
    h.Couplage_Haut = {"FORM", "HSK63", 63, 0, 0};
    h.Couplage_Bas = {"CLAMP", "ER32", 32, 3, 20};
    return h;
}

const Bibliotheque_Outils& library() {
    // Built once on first call; text() and every benchmark use this same library.
    static const Bibliotheque_Outils lib = [] {
        Bibliotheque_Outils b;
        b.Ident = "/machines/M1/Tool.xml";
        b.Version = "1.0";
        b.Date = "13/12/2024";
        for (int k = 1; k <= 200; ++k) {
            b.Cutters.push_back(cutter_element(k, 0));
            // Standalone items are listed by their 1-based index: cutters 1..200 here, holders
            // 1..150 below.
            b.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(k));
        }
        for (int k = 1; k <= 150; ++k) {
            b.Holders.push_back(holder_element(k, 0));
            b.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(k));
        }
        for (int t = 1; t <= 150; ++t) {
            Tool a;
            a.Ident = "Assemblage " + std::to_string(t);
            a.Number = static_cast<std::int16_t>(t);
            a.Unit = "MM";
            a.Length = 150;
            a.SettingLen = 150;
            b.Cutters.push_back(cutter_element(1000 + t, 1));
            // Taken after the push, so it is the count, and thus the 1-based number, of the cutter
            // just added; the holders below are referenced the same way.
            a.Cutter = static_cast<std::int16_t>(item_count(b.Cutters));
            a.NumType = b.Cutters.back().Numero_Type;
            for (int h = 0; h < 2; ++h) {
                b.Holders.push_back(holder_element(1000 + 2 * t + h, 1));
                a.Composants.push_back(static_cast<std::int16_t>(item_count(b.Holders)));
            }
            a.Params.push_back(data(t));
            b.Tools.push_back(a);
        }
        b.NB_Tset = 150;
        // Sized 151 and filled from index 1 only, each place taking the identity and type of
        // Tools[k].
        b.Tsets.resize(151);
        for (int k = 1; k <= 150; ++k) {
            const Tool& a = b.Tools[k];
            b.Tsets[k] = {a.Ident, "", a.NumType, 1, static_cast<std::int16_t>(k), k, 1, 0, 150.0f};
        }
        // Run once at build time, so no benchmark times it.
        compute_library_cutting_conditions(b);
        return b;
    }();
    return lib;
}

const std::string& text() {
    // Generated once with the same arguments as BM_LibraryText; it is the input of the read
    // benchmarks and the byte count they report.
    static const std::string t = library_text(library(), true, "fiche_ref.xsl");
    return t;
}

void BM_LibraryText(benchmark::State& state) {
    for (auto _ : state) {
        std::string t = library_text(library(), true, "fiche_ref.xsl");
        benchmark::DoNotOptimize(t);
    }
    // Bytes per second are counted against the cached text's size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
    state.counters["bytes"] = static_cast<double>(text().size());
}
BENCHMARK(BM_LibraryText)->Unit(benchmark::kMillisecond);

void BM_ReadLibraryText(benchmark::State& state) {
    SilentUi ui;
    // Each read and write benchmark builds its AppState on a SilentUi.
    AppState app(ui);
    for (auto _ : state) {
        Bibliotheque_Outils lib;
        const auto n = read_library_text(app, lib, text(), "/machines/M1/Tool.xml", true, "");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_ReadLibraryText)->Unit(benchmark::kMillisecond);

// From and to disk: decoding on reading, the temporary file, fsync and rename on writing.
void BM_ReadLibraryFile(benchmark::State& state) {
    SilentUi ui;
    AppState app(ui);
    const auto path = std::filesystem::temp_directory_path() / "kestrel_bench_Tool.xml";
    // Written once before the loop and removed after it, so only reading is timed.
    write_file_atomic(path, text());
    for (auto _ : state) {
        Bibliotheque_Outils lib;
        const auto n = Lire_Bibliotheque(app, lib, path, true, "");
        benchmark::DoNotOptimize(n);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_ReadLibraryFile)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary(benchmark::State& state) {
    SilentUi ui;
    AppState app(ui);
    app.user_settings.Fichier_XSL = "fiche_ref.xsl";
    const auto path = std::filesystem::temp_directory_path() / "kestrel_bench_Tool_out.xml";
    for (auto _ : state)
        benchmark::DoNotOptimize(Ecrire_Bibliotheque(app, library(), path, true, app.user_settings.Fichier_XSL));
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
