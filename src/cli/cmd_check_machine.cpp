// kestrel-cli check-machine: loads a machine definition the way the program does -- every element
// mesh, the magazine, the tool library, the start position -- without writing anything, and
// reports what it found: the elements with their axis kind, travel and mesh, the tool library, and
// the problems, including the modelling mistakes the machine guide warns about.
//
//   kestrel-cli check-machine MACHINE.dat [--json] [--log]
//   kestrel-cli check-machine FOLDER      (every .dat file in the folder)
//
// Exit 0 when every machine checked loads whole and shows no problem (warnings allowed), 1 when a
// file is missing or unreadable or a problem was found.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "machine/machine_check.h"
#include "machine/machine_file.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel::cli {
namespace {
namespace fs = std::filesystem;

// The command's settings, filled in by CLI11 while parsing; path may name one definition file or a
// folder, and an empty write means --write was not given.
struct Options {
    std::string path;
    bool json = false;
    bool log = false;
    std::string write;  // --write: the definition read back out through the writer
};

// Travel limits are printed with seven significant digits in general form, so that a column holds
// both small and large values.
std::string format_number(double v) { return format_general(v, 7); }

// Text for the listing's mesh column: only a mesh that was read shows its facet count, and every
// fault is spelled out in capitals so it stands out among the rows.
std::string mesh_status(const MeshLoadReport& b, const Maillage& m) {
    switch (b.status) {
        case MeshLoadStatus::Read: return fmt::format("{} facets", m.NbFacettes);
        case MeshLoadStatus::NoFile: return "no mesh";
        case MeshLoadStatus::Refused: return "REFUSED (outside the machine folder)";
        case MeshLoadStatus::Missing: return "MISSING";
        case MeshLoadStatus::Empty: return "EMPTY or unreadable";
    }
    return {};
}

// The short codes used in the JSON output, one for each load status.
std::string mesh_status_code(MeshLoadStatus e) {
    switch (e) {
        case MeshLoadStatus::Read: return "read";
        case MeshLoadStatus::NoFile: return "none";
        case MeshLoadStatus::Refused: return "refused";
        case MeshLoadStatus::Missing: return "missing";
        case MeshLoadStatus::Empty: return "empty";
    }
    return {};
}

// The catalogue name of an axis kind (99 shows as fixed).
std::string type_text(const AppState& app, int type) {
    // A fixed axis read as kAxisFixedAsRead is shown as kind 0, so kinds 0 to 10 map to catalogue
    // entries 1980 to 1990: kind 3 gives entry 1983, while kind 12 or an empty catalogue text
    // falls back to the number itself, "12".
    const int t = type == kAxisFixedAsRead ? 0 : type;
    if (t < 0 || t > 10) return std::to_string(type);
    const std::string text = MyLoadResString(app, 1980 + t);
    return text.empty() ? std::to_string(type) : text;
}

// A mesh is in fault only when it was asked for and not read (refused, missing or empty); an
// element with no mesh file is not a fault.
bool defaut(const MeshLoadReport& b) { return b.status != MeshLoadStatus::Read && b.status != MeshLoadStatus::NoFile; }

// What is wrong with a mesh in fault, in the problem list's language.
std::string fault_text(const AppState& app, MeshLoadStatus e) {
    // Missing gives entry 8503 and refused gives 8504; any other status gives 8505, which in
    // practice means empty, since only statuses that defaut reports reach this function.
    return MyLoadResString(app, e == MeshLoadStatus::Missing ? 8503 : e == MeshLoadStatus::Refused ? 8504 : 8505);
}

// Checks one file and returns 0 when it has no problem, 1 otherwise. The report goes into
// sortie_json when that is given and to stdout when it is null. Each call builds its own window
// and session, so nothing from one machine carries into the next.
int check(const fs::path& file_path, const Options& opt, nlohmann::ordered_json* sortie_json) {
    CliUi ui;
    AppState app(ui);
    std::vector<Finding> constats;
    // Problems are collected through this lambda, while warnings come only from check_machine.
    auto probleme = [&](std::string t) { constats.push_back({Severity::Problem, std::move(t)}); };

    std::error_code ec;
    // The error_code keeps the test from throwing; a path that cannot be examined counts as
    // missing, and the report stops here before any load.
    if (!fs::is_regular_file(file_path, ec)) {
        if (sortie_json) {
            (*sortie_json)["file"] = file_path.string();
            (*sortie_json)["problems"] = {"definition file missing"};
            (*sortie_json)["ok"] = false;
        } else {
            fmt::print("machine file: {}\nproblems:\n  - definition file missing\nverdict: 1 problem\n",
                       file_path.string());
        }
        return 1;
    }

    // A file that is not a machine definition at all (empty, binary, another INI file) would
    // otherwise load as a machine of one bare element.
    if (std::string reason; !is_machine_definition(app, file_path, &reason)) probleme(reason);

    // The definition alone: what its reader had to bring within limits is a problem.
    {
        // The definition is read into a throwaway machine so that the reader's own complaints can
        // be told apart from those of the full load below.
        Definition_Machine m;
        MachineFileSettings r;
        Lire_Definition_Machine(app, file_path, m, r, false);
        // Every log line at warning level or above that this read produced becomes a problem.
        for (const LogLine& l : app.message_log.lines())
            if (l.type >= LogKind::Warning) probleme(l.text);
        // Clearing the log here means --log later shows only the lines of the full load, without
        // these repeated.
        clear_log(app);
    }

    // The whole load, writing nothing.
    MachineLoadOptions options;
    options.write_version = false;
    // A bare file name has no parent path, so "mill.dat" is loaded from the current folder ".".
    const fs::path folder = file_path.has_parent_path() ? file_path.parent_path() : fs::path(".");
    const MachineLoadReport bilan = Charger_Machine(app, 0, folder, file_path, options);
    const Definition_Machine& m = app.machine;
    const Bibliotheque_Outils& lib = app.tool_library;

    // A mesh that lost facets while being read gives one problem naming its owner, Element0,
    // Element1, ... or Magasin.
    const auto ecartees = [&](const std::string& qui, const MeshLoadReport& b) {
        if (b.dropped_facets > 0) probleme(Format_Catalogue(app, 8500, qui, b.Fichier, b.dropped_facets));
    };
    for (std::size_t i = 0; i < bilan.Elements.size(); ++i) ecartees(fmt::format("Element{}", i), bilan.Elements[i]);
    ecartees("Magasin", bilan.Magasin);
    for (std::size_t i = 0; i < bilan.Elements.size(); ++i) {
        const MeshLoadReport& b = bilan.Elements[i];
        if (defaut(b)) probleme(Format_Catalogue(app, 8501, i, b.Fichier, fault_text(app, b.status)));
    }
    if (defaut(bilan.Magasin))
        probleme(Format_Catalogue(app, 8502, bilan.Magasin.Fichier, fault_text(app, bilan.Magasin.status)));
    // Only the first tool-library fault that applies is reported: a missing file, then a file that
    // is not a tool library (a negative result), then a library read only in part.
    if (!bilan.tool_file_exists)
        probleme(Format_Catalogue(app, 8506, bilan.tool_file.string()));
    else if (bilan.tool_read_result < 0)
        probleme(Format_Catalogue(app, 8507, bilan.tool_file.string()));
    else if (!bilan.tool_read_report.whole())
        probleme(Format_Catalogue(app, 8508, bilan.tool_file.string(), bilan.tool_read_report.fault_count,
                                  bilan.tool_read_report.structure_faults.front()));
    const StartPositionReport& po = bilan.Position_Origine;
    // A start position lying outside the axes' travel is a problem.
    if (po.out_of_travel) probleme(Format_Catalogue(app, 8509, m.Position_Origine));
    for (Finding& c : check_machine(app, m)) constats.push_back(std::move(c));
    // Problems are moved ahead of warnings; the stable sort keeps the order in which each group
    // was found, which is also the order in which they are printed.
    std::stable_sort(constats.begin(), constats.end(), [](const Finding& a, const Finding& b) {
        return a.severity == Severity::Problem && b.severity != Severity::Problem;
    });
    // This count alone decides the verdict and the exit code.
    const auto nb_problemes = std::count_if(constats.begin(), constats.end(),
                                            [](const Finding& c) { return c.severity == Severity::Problem; });

    if (opt.log)
        for (const LogLine& l : app.message_log.lines()) fmt::print(stderr, "{}\n", l.text);

    if (sortie_json) {
        nlohmann::ordered_json& j = *sortie_json;
        j["file"] = file_path.string();
        j["name"] = m.Nom;
        j["elements"] = nlohmann::ordered_json::array();
        // Each element is paired with its mesh report by index.
        for (std::size_t i = 0; i < m.Elements.size(); ++i) {
            const Element_Machine& e = m.Elements[i];
            const MeshLoadReport& b = bilan.Elements[i];
            j["elements"].push_back({{"index", i},
                                     {"name", e.Nom},
                                     {"axis_type", e.Type_axe},
                                     {"min", e.Mini_axe},
                                     {"max", e.Maxi_axe},
                                     {"file", b.Fichier},
                                     {"mesh", mesh_status_code(b.status)},
                                     {"facets", e.Maillage.NbFacettes}});
        }
        j["axes"] = m.NB_axe;
        j["driven_element"] = m.Element_Pilote;
        j["fixed_element"] = m.Element_Fixe;
        // A zero magazine position means the machine has no magazine, so the key is left out of
        // the JSON.
        if (m.PositionMagasin != 0)
            j["magazine"] = {{"position", m.PositionMagasin},
                             {"type", m.Magasin.Type_axe},
                             {"places", m.NB_outil},
                             {"file", bilan.Magasin.Fichier},
                             {"mesh", mesh_status_code(bilan.Magasin.status)},
                             {"facets", m.Magasin.Maillage.NbFacettes}};
        j["tool_library"] = {{"file", bilan.tool_file.string()},   {"result", bilan.tool_read_result},
                             {"cutters", item_count(lib.Cutters)}, {"holders", item_count(lib.Holders)},
                             {"tools", item_count(lib.Tools)},     {"places", lib.NB_Tset}};
        j["problems"] = nlohmann::ordered_json::array();
        j["warnings"] = nlohmann::ordered_json::array();
        for (const Finding& c : constats)
            j[c.severity == Severity::Problem ? "problems" : "warnings"].push_back(c.text);
        j["ok"] = nb_problemes == 0;
        return nb_problemes == 0 ? 0 : 1;
    }

    // The text report follows the same order as the JSON: identity, elements, magazine, tool
    // library, start position, then the findings.
    fmt::print("machine file: {}\n", file_path.string());
    fmt::print("name: {}\n", m.Nom);
    fmt::print("elements: {} (axes 1..{}, driven element {}, fixed element {})\n", m.Elements.size(), m.NB_axe,
               m.Element_Pilote, m.Element_Fixe);
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        const Element_Machine& e = m.Elements[i];
        const MeshLoadReport& b = bilan.Elements[i];
        fmt::print("  {:>3}  {:<12} {:<28} {:>10} .. {:<10} {:<24} {}\n", i, e.Nom, type_text(app, e.Type_axe),
                   format_number(e.Mini_axe), format_number(e.Maxi_axe), b.Fichier.empty() ? "-" : b.Fichier,
                   mesh_status(b, e.Maillage));
    }
    if (m.PositionMagasin != 0)
        fmt::print("magazine: position {}, {}, {} places, {} {}\n", m.PositionMagasin,
                   m.Magasin.Type_axe == 1 ? "carousel" : "rack", m.NB_outil,
                   bilan.Magasin.Fichier.empty() ? "-" : bilan.Magasin.Fichier,
                   mesh_status(bilan.Magasin, m.Magasin.Maillage));
    else
        fmt::print("magazine: none\n");
    if (!bilan.tool_file_exists)
        fmt::print("tool library: {} missing\n", bilan.tool_file.string());
    else if (bilan.tool_read_result < 0)
        fmt::print("tool library: {} is not a tool library\n", bilan.tool_file.string());
    else
        fmt::print("tool library: {}: {} cutters, {} holders, {} tools, {} places\n",
                   bilan.tool_file.filename().string(), item_count(lib.Cutters), item_count(lib.Holders),
                   item_count(lib.Tools), lib.NB_Tset);
    // A start position that is empty or only blanks is shown as "-".
    fmt::print("start position: {}\n", trim(m.Position_Origine).empty() ? std::string("-") : m.Position_Origine);
    if (nb_problemes > 0) {
        fmt::print("problems:\n");
        for (const Finding& c : constats)
            if (c.severity == Severity::Problem) fmt::print("  - {}\n", c.text);
    }
    // When the findings outnumber the problems, the rest are printed as warnings.
    if (static_cast<std::size_t>(nb_problemes) < constats.size()) {
        fmt::print("warnings:\n");
        for (const Finding& c : constats)
            if (c.severity == Severity::Warning) fmt::print("  - {}\n", c.text);
    }
    if (nb_problemes == 0)
        fmt::print("verdict: ok\n");
    else
        fmt::print("verdict: {} problem{}\n", nb_problemes, nb_problemes > 1 ? "s" : "");
    return nb_problemes == 0 ? 0 : 1;
}

// A folder gives every .dat file in it (any letter case), in name order.
std::vector<fs::path> files_to_check(const fs::path& path) {
    // A path that is not a folder, including one that does not exist, is checked as a single file,
    // so a missing file is reported by check rather than as an empty folder.
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return {path};
    std::vector<fs::path> files;
    // The error_code overloads keep the walk from throwing; it stops at the first error.
    // Extensions are compared ignoring case, so "LATHE.DAT" is listed too.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (equals_ignore_case(it->path().extension().string(), ".dat")) files.push_back(it->path());
    }
    // Sorting the full paths gives name order, because every entry shares the same folder.
    std::sort(files.begin(), files.end());
    return files;
}

// --write: the definition as the reader gives it (with its repairs), written through the machine
// writer; the auxiliary and last views, which only the file holds, come from the file read.
int write_definition(const fs::path& source, const fs::path& target) {
    // Only the definition is read, so a plain Context is enough. A failed write gives exit code 2,
    // kept apart from the 1 that a failed check gives.
    CliUi ui;
    Context ctx(ui);
    Definition_Machine machine;
    MachineFileSettings settings;
    Lire_Definition_Machine(ctx, source, machine, settings, false);
    try {
        write_text_file_cp1252(target,
                               machine_definition_text(machine, settings, read_machine_view(source, "_Auxiliaire"),
                                                       read_machine_view(source, "_Last")));
    } catch (const std::exception& e) {
        fmt::print(stderr, "check-machine: {} could not be written: {}\n", target.string(), e.what());
        return 2;
    }
    return 0;
}

// Checks every file, prints the JSON at the end when asked for, then writes --write's file. The
// exit code is 1 when any machine has a problem and 2 when the options are misused or the write
// fails.
int run(const Options& opt) {
    const std::vector<fs::path> files = files_to_check(opt.path);
    if (files.empty()) {
        fmt::print(stderr, "check-machine: no .dat file in {}\n", opt.path);
        return 1;
    }
    // --write is refused before anything is checked when the folder holds several definition
    // files.
    if (!opt.write.empty() && files.size() != 1) {
        fmt::print(stderr, "check-machine: --write takes one machine; {} holds {} definition files\n", opt.path,
                   files.size());
        return 2;
    }
    int code = 0;
    nlohmann::ordered_json tout = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < files.size(); ++k) {
        // In text form, reports on successive machines are separated by a blank line.
        if (k > 0 && !opt.json) fmt::print("\n");
        nlohmann::ordered_json j;
        if (check(files[k], opt, opt.json ? &j : nullptr) != 0) code = 1;
        if (opt.json) tout.push_back(std::move(j));
    }
    if (opt.json) {
        // One machine gives a bare object and several give an array, as the --json help says.
        const nlohmann::ordered_json& output = tout.size() == 1 ? tout[0] : tout;
        // Names read from files may hold bytes that are not UTF-8: replace them rather than fail.
        fmt::print("{}\n", output.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (!opt.write.empty())
        if (const int written = write_definition(files[0], opt.write); written != 0) return written;
    return code;
}

void add_check_machine_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("check-machine",
                                   "Load a machine definition with its meshes and tool library, writing nothing, and "
                                   "report what is missing or wrong");
    // The options live in a shared_ptr so they outlive this function and are still there when the
    // callback runs after parsing.
    auto opt = std::make_shared<Options>();
    cmd->add_option("path", opt->path, "Machine definition file (.dat), or a folder: every .dat file in it")
        ->required();
    cmd->add_flag("--json", opt->json, "Print one JSON object per machine (an array for several)");
    cmd->add_flag("--log", opt->log, "Print the message log of the load on stderr");
    cmd->add_option("--write", opt->write,
                    "Write the definition as read (with the reader's repairs) to this file, through the machine "
                    "writer, atomically");
    cmd->callback([opt] {
        // A nonzero code is thrown as CLI::RuntimeError so that CLI11 ends the program with that
        // exit status.
        if (const int code = run(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

// A namespace-scope object that hands the command's name and setup function to CommandRegistration
// before main runs.
const CommandRegistration registration{"check-machine", add_check_machine_command};

}  // namespace
}  // namespace kestrel::cli
