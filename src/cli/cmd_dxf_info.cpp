// kestrel-cli dxf-info: what a DXF file holds once read as the profile editor reads it -- its
// version, its layers, and per drawing (the model space, then the blocks) the entities of each kind.
//
//   kestrel-cli dxf-info drawing.dxf [--json]
//
// The extent is the model space's, its inserts expanded. Exit 0 when the file was read, 1 when it
// cannot be (missing, binary DXF, past the reader's limits), with the reason on stderr. What the
// reader or the insert expansion logged (a cut section, a block that inserts itself) goes to stderr.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/number_text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "drafting/dessin.h"
#include "drafting/dxf_reader.h"

namespace kestrel::cli {
namespace {

using namespace kestrel::drafting;

struct Options {
    std::string file_path;
    bool json = false;
};

struct KindCount {
    const char* key;
    std::size_t count;
};

std::vector<KindCount> counts(const Dessin& d) {
    return {{"points", d.points.size()},     {"lines", d.lines.size()},     {"arcs", d.arcs.size()},
            {"ellipses", d.ellipses.size()}, {"splines", d.splines.size()}, {"polylines", d.polylines.size()},
            {"texts", d.texts.size()},       {"inserts", d.inserts.size()}, {"faces", d.faces.size()}};
}

// Coordinates are kept as 32-bit floats: seven digits say all they hold.
std::string number(double v) { return format_general(v, 7); }

int run(const Options& opt) {
    CliUi ui;
    Context ctx(ui);
    std::vector<Dessin> drawings;
    std::vector<Calque> layers;
    DxfFileInfo info;
    try {
        info = Lire_DXF(ctx, opt.file_path, drawings, layers, [](const std::string&) { return true; });
    } catch (const Error& e) {
        fmt::print(stderr, "dxf-info: {}\n", e.what());
        return 1;
    }
    std::vector<Dessin> expanded = drawings;
    log_expansion(ctx, expand_inserts(expanded, 0));
    const auto box = drawing_extents(expanded[0]);
    for (const auto& l : ctx.message_log.lines()) fmt::print(stderr, "{}\n", l.text);

    if (opt.json) {
        nlohmann::ordered_json j;
        j["version"] = info.version;
        j["layers"] = layers.size();
        j["drawings"] = nlohmann::ordered_json::array();
        for (const Dessin& d : drawings) {
            nlohmann::ordered_json o;
            o["name"] = d.name;
            for (const auto& [key, n] : counts(d)) o[key] = n;
            j["drawings"].push_back(std::move(o));
        }
        if (box)
            j["extents"] = {{"min", {box->min.x, box->min.y}}, {"max", {box->max.x, box->max.y}}};
        else
            j["extents"] = nullptr;
        // Names read from files may hold bytes that are not UTF-8: replace them rather than fail.
        fmt::print("{}\n", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return 0;
    }

    fmt::print("version: {}\n", info.version.empty() ? "-" : info.version);
    fmt::print("layers: {}\n", layers.size());
    for (std::size_t k = 0; k < drawings.size(); ++k) {
        std::string line = fmt::format("drawing {} \"{}\":", k, drawings[k].name);
        for (const auto& [key, n] : counts(drawings[k]))
            if (n > 0) line += fmt::format(" {} {}", n, key);
        fmt::print("{}\n", line);
    }
    if (box)
        fmt::print("extents: {} {} to {} {}\n", number(box->min.x), number(box->min.y), number(box->max.x),
                   number(box->max.y));
    else
        fmt::print("extents: -\n");
    return 0;
}

void add_dxf_info_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("dxf-info", "Describe a DXF drawing: version, layers, entities per drawing, extent");
    auto opt = std::make_shared<Options>();
    cmd->add_option("file", opt->file_path, "DXF file (text form)")->required();
    cmd->add_flag("--json", opt->json, "Print one JSON object");
    cmd->callback([opt] {
        if (const int code = run(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

const CommandRegistration registration{"dxf-info", add_dxf_info_command};

}  // namespace
}  // namespace kestrel::cli
