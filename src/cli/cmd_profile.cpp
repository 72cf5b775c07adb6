// kestrel-cli profile: the automatic profile detection of the profile editor, without the window:
// reads a drawing, runs the detection on drawing 0 and prints the profile points in order.
//
//   kestrel-cli profile tool.dxf|tool.geo [--json] [--tolerance MM] [--rotation DEG] [--offset MM]
//                       [--layers A,B | --all-layers] [--explode-polylines]
//
// Each point: X (radius), Y (along the axis) and its kind, "C" (reached by a straight segment) or
// "M" (centre of an arc from the previous point to the next). The settings start as the editor's
// boxes do: tolerance 0.55, rotation 90 (clockwise), kept layers "1" and "SK1", and for a DXF file
// the offset its texts propose (0 for a ".geo" file, which keeps no layers: use --all-layers).
// The detection reads lines and arcs: --explode-polylines cuts polylines (a light polyline's
// straight runs) into lines first, as the editor's "Décompose Polyline" does.
// Exit 0 with a profile, 1 when the file cannot be read or no profile is found (the reason on
// stderr), 2 for settings the detection refuses.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/number_text.h"
#include "base/text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "drafting/dessin.h"
#include "drafting/dxf_reader.h"
#include "drafting/geo_file.h"
#include "drafting/profile_detection.h"

namespace kestrel::cli {
namespace {

using namespace kestrel::drafting;

constexpr int kMsgNoProfile = 8712;

struct Options {
    std::string file_path;
    bool json = false;
    std::optional<double> tolerance;
    std::optional<double> rotation;
    std::optional<double> offset;
    std::vector<std::string> layers;
    bool all_layers = false;
    bool explode = false;
};

// Lengths as the program shows them in millimetres.
std::string number(double v) { return format_mask(v, "0.000"); }

int run(const Options& opt) {
    CliUi ui;
    Context ctx(ui);
    std::vector<Dessin> drawings;
    ProfileSettings settings;
    const bool geo = to_lower_ascii(std::filesystem::path(opt.file_path).extension().string()) == ".geo";
    try {
        if (geo) {
            Line view;
            Lire_Geo(ctx, view, drawings, opt.file_path);
        } else {
            std::vector<Calque> layers;
            Lire_DXF(ctx, opt.file_path, drawings, layers, [](const std::string&) { return true; });
            // As after an import in the editor: the offset the drawing's texts propose.
            if (const auto found = RechercheValeur(drawings).offset) settings.offset = *found;
        }
    } catch (const Error& e) {
        fmt::print(stderr, "profile: {}\n", e.what());
        return 1;
    }
    if (opt.tolerance) settings.tolerance = *opt.tolerance;
    if (opt.rotation) settings.rotation_deg = *opt.rotation;
    if (opt.offset) settings.offset = *opt.offset;
    if (opt.layers.size() == 2) settings.kept_layers = {opt.layers[0], opt.layers[1]};
    if (opt.layers.size() == 1) settings.kept_layers = {opt.layers[0], opt.layers[0]};
    settings.filter_layers = !opt.all_layers;
    settings.explode_polylines = opt.explode;

    std::vector<Point_Profil> profile;
    if (!drawings.empty()) {
        try {
            profile = CmdFull_Click(ctx, drawings[0], settings);
        } catch (const UserCancelled&) {
            throw;
        } catch (const Error& e) {
            fmt::print(stderr, "profile: {}\n", e.what());
            return 2;
        }
    }
    for (const auto& l : ctx.message_log.lines()) fmt::print(stderr, "{}\n", l.text);
    if (profile.size() < 2) {
        fmt::print(stderr, "profile: {}: {}\n", opt.file_path, MyLoadResString(ctx, kMsgNoProfile));
        return 1;
    }

    if (opt.json) {
        nlohmann::ordered_json j;
        j["points"] = nlohmann::ordered_json::array();
        for (std::size_t i = 1; i < profile.size(); ++i)
            j["points"].push_back({{"x", parse_number(number(profile[i].X))},
                                   {"y", parse_number(number(profile[i].Y))},
                                   {"kind", profile[i].Genre}});
        fmt::print("{}\n", j.dump());
        return 0;
    }
    for (std::size_t i = 1; i < profile.size(); ++i)
        fmt::print("{} {} {}\n", number(profile[i].X), number(profile[i].Y), profile[i].Genre);
    return 0;
}

void add_profile_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("profile", "Detect the revolution profile of a tool drawing (DXF or .geo)");
    auto opt = std::make_shared<Options>();
    cmd->add_option("file", opt->file_path, "DXF file, or a .geo drawing file")->required();
    cmd->add_flag("--json", opt->json, "Print one JSON object");
    cmd->add_option("--tolerance", opt->tolerance, "Probe spacing and smallest element size, mm (0.55)");
    cmd->add_option("--rotation", opt->rotation, "Turn the drawing clockwise by this angle first, degrees (90)");
    cmd->add_option("--offset", opt->offset, "Move the drawing along Y by this much (the texts' proposal)");
    auto* layers =
        cmd->add_option("--layers", opt->layers, "The one or two layers kept (1,SK1)")->delimiter(',')->expected(1, 2);
    cmd->add_flag("--all-layers", opt->all_layers, "Keep every layer")->excludes(layers);
    cmd->add_flag("--explode-polylines", opt->explode,
                  "Cut polylines into lines first (the detection reads lines and arcs only)");
    cmd->callback([opt] {
        if (const int code = run(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

const CommandRegistration registration{"profile", add_profile_command};

}  // namespace
}  // namespace kestrel::cli
