// kestrel-cli mesh-info: what an STL file holds -- its form, counts, extent and solid name -- and,
// with --levels, what its box decomposition costs to build.
//
//   kestrel-cli mesh-info part.stl [--levels N] [--json]
//
// N is 0 to 5, the depths a machine file may ask for. Exit 0 when the file was read, 1 when it is
// not a readable STL (the reason on stderr). Facets the reader left out are counted.

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "session/app_state.h"
#include "base/number_text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"

namespace kestrel::cli {
namespace {


struct Options {
    std::string fichier;
    std::optional<int> niveaux;
    bool json = false;
};

struct Etendue {
    bool vide = true;
    double mini[3] = {0, 0, 0};
    double maxi[3] = {0, 0, 0};
};

// The box of the facets' vertices (not the origin entry); non-finite coordinates are left out.
Etendue etendue(const Maillage& m) {
    Etendue e;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(m.NbVertex, 0)), m.Vertex.size());
    bool premier[3] = {true, true, true};
    for (std::size_t i = 0; i < n; ++i) {
        const double c[3] = {m.Vertex[i].X, m.Vertex[i].Y, m.Vertex[i].Z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k])) continue;
            e.mini[k] = premier[k] ? c[k] : std::min(e.mini[k], c[k]);
            e.maxi[k] = premier[k] ? c[k] : std::max(e.maxi[k], c[k]);
            premier[k] = false;
        }
    }
    e.vide = premier[0] || premier[1] || premier[2];
    return e;
}

struct Hierarchie {
    int niveaux = 0;
    std::size_t boites = 0;
    std::vector<std::size_t> par_niveau;  // boxes at depth 0 (the root), 1, ...
    std::size_t copies_feuilles = 0;      // facet copies held by the leaves
    std::int32_t triangles_maxi = 0;
    double duree_ms = 0;
    std::size_t octets = 0;  // approximate memory of the boxes and their facets
};

Hierarchie decomposer(AppState& app, const Maillage& m, const std::string& nom, int niveaux) {
    Hierarchie h;
    h.niveaux = niveaux;
    Boites boites;
    const auto debut = std::chrono::steady_clock::now();
    Decomposer_Maillage(app, app.mesh_statistics, m, boites, nom, niveaux);
    h.duree_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();

    // Parents come before their children, so one pass gives every box its depth.
    h.boites = boites.size() - 1;
    std::vector<int> profondeur(boites.size(), 0);
    h.octets = boites.capacity() * sizeof(Boite_Decomposition);
    for (std::size_t i = 0; i < h.boites; ++i) {
        const Boite_Decomposition& b = boites[i];
        if (i > 0) profondeur[i] = profondeur[static_cast<std::size_t>(b.Parent)] + 1;
        const auto d = static_cast<std::size_t>(profondeur[i]);
        if (h.par_niveau.size() <= d) h.par_niveau.resize(d + 1, 0);
        ++h.par_niveau[d];
        if (b.NbFils == 0) h.copies_feuilles += b.Facettes.size();
        h.octets += b.Fils.capacity() * sizeof(std::int32_t) + b.Facettes.capacity() * sizeof(Facette);
    }
    h.triangles_maxi = app.mesh_statistics.Triangles_Maxi;
    return h;
}

std::string nombre(double v) { return format_general(v, 15); }

int executer(const Options& opt) {
    CliUi ui;
    AppState app(ui);
    Maillage m;
    const bool binaire = is_binary_stl_file(opt.fichier);
    StlReadReport lecture;
    const std::string lu = LireFichierSTL(app, opt.fichier, m, &lecture);
    if (lu.empty()) {
        // Boxes went to stderr already; a missing file only left log lines.
        for (const auto& l : app.message_log.lines())
            if (l.type == LogKind::Error) fmt::print(stderr, "{}\n", l.text);
        fmt::print(stderr, "mesh-info: {} is not a readable STL file\n", opt.fichier);
        return 1;
    }
    const std::string nom = binaire ? std::string() : lu;
    const Etendue e = etendue(m);
    std::optional<Hierarchie> h;
    if (opt.niveaux) h = decomposer(app, m, binaire ? opt.fichier : nom, *opt.niveaux);

    if (opt.json) {
        nlohmann::ordered_json j;
        j["format"] = binaire ? "binary" : "ascii";
        j["facets"] = m.NbFacettes;
        j["vertices"] = m.NbVertex;
        j["dropped_facets"] = lecture.dropped_facets;
        if (e.vide) {
            j["min"] = nullptr;
            j["max"] = nullptr;
        } else {
            j["min"] = {e.mini[0], e.mini[1], e.mini[2]};
            j["max"] = {e.maxi[0], e.maxi[1], e.maxi[2]};
        }
        j["name"] = nom;
        if (h) {
            j["levels"] = h->niveaux;
            j["boxes"] = h->boites;
            j["boxes_per_level"] = h->par_niveau;
            j["leaf_facets"] = h->copies_feuilles;
            j["triangles_maxi"] = h->triangles_maxi;
            j["build_ms"] = h->duree_ms;
            j["memory_bytes"] = h->octets;
        }
        // Names read from files may hold bytes that are not UTF-8: replace them rather than fail.
        fmt::print("{}\n", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return 0;
    }

    fmt::print("format: {}\n", binaire ? "binary" : "ascii");
    fmt::print("facets: {}\n", m.NbFacettes);
    fmt::print("vertices: {}\n", m.NbVertex);
    if (lecture.dropped_facets > 0)
        fmt::print("dropped facets: {} (a coordinate not finite or more than {} mm from the origin)\n",
                   lecture.dropped_facets, nombre(kMaxMeshCoordinate));
    if (e.vide) {
        fmt::print("min: -\nmax: -\n");
    } else {
        fmt::print("min: {} {} {}\n", nombre(e.mini[0]), nombre(e.mini[1]), nombre(e.mini[2]));
        fmt::print("max: {} {} {}\n", nombre(e.maxi[0]), nombre(e.maxi[1]), nombre(e.maxi[2]));
    }
    fmt::print("name: {}\n", nom);
    if (h) {
        fmt::print("levels: {}\n", h->niveaux);
        fmt::print("boxes: {}\n", h->boites);
        std::string par_niveau;
        for (const std::size_t n : h->par_niveau) par_niveau += (par_niveau.empty() ? "" : " ") + std::to_string(n);
        fmt::print("boxes per level: {}\n", par_niveau);
        fmt::print("leaf facets: {}\n", h->copies_feuilles);
        fmt::print("Triangles_Maxi: {}\n", h->triangles_maxi);
        fmt::print("build time: {:.3f} ms\n", h->duree_ms);
        fmt::print("memory: {} bytes\n", h->octets);
    }
    return 0;
}

void add_mesh_info_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("mesh-info", "Describe an STL mesh and, with --levels, its box decomposition");
    auto opt = std::make_shared<Options>();
    cmd->add_option("file", opt->fichier, "STL file, ASCII or binary")->required();
    cmd->add_option("--levels", opt->niveaux, "Build the box decomposition with this many levels below the first split")
        ->check(CLI::Range(0, kMaxDecompositionLevel));
    cmd->add_flag("--json", opt->json, "Print one JSON object");
    cmd->callback([opt] {
        if (const int code = executer(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

const CommandRegistration registration{"mesh-info", add_mesh_info_command};

}  // namespace
}  // namespace kestrel::cli
