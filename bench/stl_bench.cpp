// STL reading and box decomposition at the sizes of real machine meshes.
//
//   BM_LireBinaire / BM_LireAscii   a 1,000,000-facet sphere read through LireFichierSTL; facets/s
//                                   is items_per_second
//   BM_Decomposer/L                 Decomposer_Maillage with L = 1..5 levels on a 200,000-facet
//                                   sphere; counters: boxes built, facet copies in the leaves
//
// The files are written once into a temporary folder removed at exit, or into $KESTREL_BENCH_DIR,
// where they are kept (to time other readers on the same files).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mesh/decomposition.h"
#include "mesh/import_stl.h"
#include "mesh/maillage.h"
#include "session/app_state.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A UV sphere of radius 100 mm centred at (150, -40, 120): 2 × nu × nv facets.
Maillage sphere(int nu, int nv) {
    constexpr double kPi = 3.14159265358979323846;
    const auto point = [&](int i, int j) {
        // t runs round the axis over i and p from pole to pole over j; i = nu gives t = 2π, so the
        // last column meets the first.
        const double t = 2 * kPi * i / nu, p = kPi * j / nv;
        return Vecteur3D{150 + 100 * std::sin(p) * std::cos(t), -40 + 100 * std::sin(p) * std::sin(t),
                         120 + 100 * std::cos(p)};
    };
    Maillage m;
    // Two triangles per grid cell: 1000 × 500 gives 1,000,000 facets and 3,000,000 vertices.
    m.NbFacettes = 2 * nu * nv;
    m.NbVertex = 3 * m.NbFacettes;
    // Both arrays are one element longer than the facets and vertices the loop fills.
    m.Normales.assign(static_cast<std::size_t>(m.NbFacettes) + 1, {});
    m.Vertex.assign(static_cast<std::size_t>(m.NbVertex) + 1, {});
    std::size_t f = 0;
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            const Vecteur3D a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            // Each cell a-b-c-d splits along a-c into (a, b, c) and (a, c, d); facet f owns
            // vertices 3f to 3f + 2.
            for (const auto& [p, q, r] : {std::array{a, b, c}, std::array{a, c, d}}) {
                // The normal is the normalised cross product of the two edges from p, so it
                // follows the vertex order.
                m.Normales[f] = normalise(cross(q - p, r - p));
                m.Vertex[3 * f] = p;
                m.Vertex[3 * f + 1] = q;
                m.Vertex[3 * f + 2] = r;
                ++f;
            }
        }
    }
    return m;
}

void append_float(std::string& s, double v) {
    const float f = static_cast<float>(v);
    char b[4];
    // Copies the float's four bytes in the host's byte order.
    std::memcpy(b, &f, 4);
    s.append(b, 4);
}

// The bytes as common exporters write them: binary with float32, ASCII with "%e"-like numbers.
std::string to_binary(const Maillage& m) {
    // Layout: 80 zero bytes of header, a 32-bit facet count, then 50 bytes per facet (normal and
    // three vertices as 12 floats, then a 2-byte zero field), so 1,000,000 facets give 50,000,084
    // bytes.
    std::string s(80, '\0');
    const auto n = static_cast<std::uint32_t>(m.NbFacettes);
    s.append(reinterpret_cast<const char*>(&n), 4);
    for (std::size_t i = 0; i < n; ++i) {
        for (const Vecteur3D* p : {&m.Normales[i], &m.Vertex[3 * i], &m.Vertex[3 * i + 1], &m.Vertex[3 * i + 2]}) {
            append_float(s, p->X);
            append_float(s, p->Y);
            append_float(s, p->Z);
        }
        s.append(2, '\0');
    }
    return s;
}

void append_numbers(std::string& s, const Vecteur3D& v) {
    for (const double c : {v.X, v.Y, v.Z}) {
        char b[32];
        // Scientific with six fraction digits: 150 is written 1.500000e+02.
        const auto r = std::to_chars(b, b + sizeof b, c, std::chars_format::scientific, 6);
        s += ' ';
        s.append(b, r.ptr);
    }
    s += '\n';
}

std::string to_ascii(const Maillage& m) {
    std::string s = "solid sphere\n";
    // About 260 bytes per facet is reserved so the string is not regrown while appending.
    s.reserve(static_cast<std::size_t>(m.NbFacettes) * 260);
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.NbFacettes); ++i) {
        s += "  facet normal";
        append_numbers(s, m.Normales[i]);
        s += "    outer loop\n";
        for (std::size_t k = 0; k < 3; ++k) {
            s += "      vertex";
            append_numbers(s, m.Vertex[3 * i + k]);
        }
        s += "    endloop\n  endfacet\n";
    }
    s += "endsolid sphere\n";
    return s;
}

class SampleFiles {
public:
    SampleFiles() {
        // A non-empty KESTREL_BENCH_DIR is used and kept; otherwise a per-process temporary folder
        // is made and removed in the destructor.
        if (const char* d = std::getenv("KESTREL_BENCH_DIR"); d && *d) {
            folder_ = d;
            garder_ = true;
        } else {
            folder_ = fs::temp_directory_path() / ("kestrel-stl-bench-" + std::to_string(::getpid()));
        }
        fs::create_directories(folder_);
        // The 1,000,000-facet sphere is built once and written in both formats; the facet count is
        // kept to check each read.
        const Maillage m = sphere(1000, 500);
        facets_ = m.NbFacettes;
        write(binary(), to_binary(m));
        write(ascii(), to_ascii(m));
    }
    ~SampleFiles() {
        std::error_code ec;
        if (!garder_) fs::remove_all(folder_, ec);
    }
    fs::path binary() const { return folder_ / "sphere_1M_binary.stl"; }
    fs::path ascii() const { return folder_ / "sphere_1M_ascii.stl"; }
    std::int64_t facets() const { return facets_; }

private:
    static void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path folder_;
    bool garder_ = false;
    std::int64_t facets_ = 0;
};

const SampleFiles& files() {
    // Built on first call, which comes from BM_ReadBinary or BM_ReadAscii before read() enters its
    // timed loop, and destroyed at exit.
    static const SampleFiles f;
    return f;
}

void read(benchmark::State& state, const fs::path& path) {
    AppState app;
    for (auto _ : state) {
        Maillage m;
        const std::string r = LireFichierSTL(app, path.string(), m);
        // An empty returned string or a facet count other than the written one marks the run as
        // failed.
        if (r.empty() || m.NbFacettes != files().facets()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(m.Vertex.data());
        // Cleared each iteration so messages from the reads do not pile up across iterations.
        app.message_log.clear();
    }
    // Items are facets and bytes the file's size, giving facets and bytes per second.
    state.SetItemsProcessed(state.iterations() * files().facets());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_ReadBinary(benchmark::State& state) { read(state, files().binary()); }
void BM_ReadAscii(benchmark::State& state) { read(state, files().ascii()); }

void BM_Decompose(benchmark::State& state) {
    // 200,000 facets (400 × 250 × 2), built once and shared by all five level counts.
    static const Maillage m = sphere(400, 250);
    AppState app;
    const int niveaux = static_cast<int>(state.range(0));
    std::size_t boites_construites = 0, copies = 0;
    for (auto _ : state) {
        Boites boxes;
        Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "sphere", niveaux);
        // Counting is kept out of timing; the box count leaves out one entry of boxes, while
        // copies sums facets over every entry.
        state.PauseTiming();
        boites_construites = boxes.size() - 1;
        copies = 0;
        for (const auto& b : boxes) copies += b.Facettes.size();
        app.message_log.clear();
        state.ResumeTiming();
    }
    state.counters["facets"] = m.NbFacettes;
    state.counters["boxes"] = static_cast<double>(boites_construites);
    state.counters["leaf_facets"] = static_cast<double>(copies);
    state.SetItemsProcessed(state.iterations() * m.NbFacettes);
}

BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAscii)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// DenseRange runs levels 1, 2, 3, 4 and 5.
BENCHMARK(BM_Decompose)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel
