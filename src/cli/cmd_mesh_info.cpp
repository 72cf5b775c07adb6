// kestrel-cli mesh-info: what an STL file holds -- its form, counts, extent and solid name -- and,
// with --levels, what its box decomposition costs to build.
//
//   kestrel-cli mesh-info part.stl [--levels N] [--json]
//
// N is 0 to 5, the depths a machine file may ask for. Exit 0 when the file was read, 1 when it is
// not a readable STL (the reason on stderr). Facets the reader left out are counted.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"

namespace kestrel::cli {
namespace {

struct Options {
    std::string file_path;
    std::optional<int> niveaux;
    bool json = false;
};

struct Etendue {
    bool empty = true;
    double minimum[3] = {0, 0, 0};
    double maximum[3] = {0, 0, 0};
};

// The box of the facets' vertices (not the origin entry); non-finite coordinates are left out.
Etendue etendue(const Maillage& m) {
    Etendue e;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(m.NbVertex, 0)), m.Vertex.size());
    bool first[3] = {true, true, true};
    for (std::size_t i = 0; i < n; ++i) {
        const double c[3] = {m.Vertex[i].X, m.Vertex[i].Y, m.Vertex[i].Z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k])) continue;
            e.minimum[k] = first[k] ? c[k] : std::min(e.minimum[k], c[k]);
            e.maximum[k] = first[k] ? c[k] : std::max(e.maximum[k], c[k]);
            first[k] = false;
        }
    }
    e.empty = first[0] || first[1] || first[2];
    return e;
}

struct Hierarchy {
    int niveaux = 0;
    std::size_t boxes = 0;
    std::vector<std::size_t> per_level;  // boxes at depth 0 (the root), 1, ...
    std::size_t copies_feuilles = 0;     // facet copies held by the leaves
    std::int32_t max_triangles = 0;
    double duration_ms = 0;
    std::size_t bytes = 0;  // approximate memory of the boxes and their facets
};

Hierarchy decompose(AppState& app, const Maillage& m, const std::string& name, int niveaux) {
    Hierarchy h;
    h.niveaux = niveaux;
    Boites boxes;
    const auto start = std::chrono::steady_clock::now();
    Decomposer_Maillage(app, app.mesh_statistics, m, boxes, name, niveaux);
    h.duration_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // Parents come before their children, so one pass gives every box its depth.
    h.boxes = boxes.size() - 1;
    std::vector<int> depth(boxes.size(), 0);
    h.bytes = boxes.capacity() * sizeof(Boite_Decomposition);
    for (std::size_t i = 0; i < h.boxes; ++i) {
        const Boite_Decomposition& b = boxes[i];
        if (i > 0) depth[i] = depth[static_cast<std::size_t>(b.Parent)] + 1;
        const auto d = static_cast<std::size_t>(depth[i]);
        if (h.per_level.size() <= d) h.per_level.resize(d + 1, 0);
        ++h.per_level[d];
        if (b.NbFils == 0) h.copies_feuilles += b.Facettes.size();
        h.bytes += b.Fils.capacity() * sizeof(std::int32_t) + b.Facettes.capacity() * sizeof(Facette);
    }
    h.max_triangles = app.mesh_statistics.Triangles_Maxi;
    return h;
}

std::string format_number(double v) { return format_general(v, 15); }

int run(const Options& opt) {
    CliUi ui;
    AppState app(ui);
    Maillage m;
    const bool binary = is_binary_stl_file(opt.file_path);
    StlReadReport lecture;
    const std::string lu = LireFichierSTL(app, opt.file_path, m, &lecture);
    if (lu.empty()) {
        // Boxes went to stderr already; a missing file only left log lines.
        for (const auto& l : app.message_log.lines())
            if (l.type == LogKind::Error) fmt::print(stderr, "{}\n", l.text);
        fmt::print(stderr, "mesh-info: {} is not a readable STL file\n", opt.file_path);
        return 1;
    }
    const std::string name = binary ? std::string() : lu;
    const Etendue e = etendue(m);
    std::optional<Hierarchy> h;
    if (opt.niveaux) h = decompose(app, m, binary ? opt.file_path : name, *opt.niveaux);

    if (opt.json) {
        nlohmann::ordered_json j;
        j["format"] = binary ? "binary" : "ascii";
        j["facets"] = m.NbFacettes;
        j["vertices"] = m.NbVertex;
        j["dropped_facets"] = lecture.dropped_facets;
        if (e.empty) {
            j["min"] = nullptr;
            j["max"] = nullptr;
        } else {
            j["min"] = {e.minimum[0], e.minimum[1], e.minimum[2]};
            j["max"] = {e.maximum[0], e.maximum[1], e.maximum[2]};
        }
        j["name"] = name;
        if (h) {
            j["levels"] = h->niveaux;
            j["boxes"] = h->boxes;
            j["boxes_per_level"] = h->per_level;
            j["leaf_facets"] = h->copies_feuilles;
            j["triangles_maxi"] = h->max_triangles;
            j["build_ms"] = h->duration_ms;
            j["memory_bytes"] = h->bytes;
        }
        // Names read from files may hold bytes that are not UTF-8: replace them rather than fail.
        fmt::print("{}\n", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return 0;
    }

    fmt::print("format: {}\n", binary ? "binary" : "ascii");
    fmt::print("facets: {}\n", m.NbFacettes);
    fmt::print("vertices: {}\n", m.NbVertex);
    if (lecture.dropped_facets > 0)
        fmt::print("dropped facets: {} (a coordinate not finite or more than {} mm from the origin)\n",
                   lecture.dropped_facets, format_number(kMaxMeshCoordinate));
    if (e.empty) {
        fmt::print("min: -\nmax: -\n");
    } else {
        fmt::print("min: {} {} {}\n", format_number(e.minimum[0]), format_number(e.minimum[1]),
                   format_number(e.minimum[2]));
        fmt::print("max: {} {} {}\n", format_number(e.maximum[0]), format_number(e.maximum[1]),
                   format_number(e.maximum[2]));
    }
    fmt::print("name: {}\n", name);
    if (h) {
        fmt::print("levels: {}\n", h->niveaux);
        fmt::print("boxes: {}\n", h->boxes);
        std::string per_level;
        for (const std::size_t n : h->per_level) per_level += (per_level.empty() ? "" : " ") + std::to_string(n);
        fmt::print("boxes per level: {}\n", per_level);
        fmt::print("leaf facets: {}\n", h->copies_feuilles);
        fmt::print("Triangles_Maxi: {}\n", h->max_triangles);
        fmt::print("build time: {:.3f} ms\n", h->duration_ms);
        fmt::print("memory: {} bytes\n", h->bytes);
    }
    return 0;
}

void add_mesh_info_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("mesh-info", "Describe an STL mesh and, with --levels, its box decomposition");
    auto opt = std::make_shared<Options>();
    cmd->add_option("file", opt->file_path, "STL file, ASCII or binary")->required();
    cmd->add_option("--levels", opt->niveaux, "Build the box decomposition with this many levels below the first split")
        ->check(CLI::Range(0, kMaxDecompositionLevel));
    cmd->add_flag("--json", opt->json, "Print one JSON object");
    cmd->callback([opt] {
        if (const int code = run(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

const CommandRegistration registration{"mesh-info", add_mesh_info_command};

}  // namespace
}  // namespace kestrel::cli
