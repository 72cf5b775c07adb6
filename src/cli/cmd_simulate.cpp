// kestrel-cli simulate: loads a machine (its number in the machine list, its folder or its
// definition file), optionally a workpiece, runs a program from its first line without redrawing,
// prints the message log, and writes the XML report (with its HTML page) and a JSON summary.
//
//   kestrel-cli simulate --machine (N|FOLDER|FILE.dat) --program FILE.nc [--workpiece FILE.stl]
//       [--collision] [--rtcp] [--stop-on-error] [--stop-on-contact] [--report OUT.xml] [--html]
//       [--json OUT.json] [--home DIR] [--max-lines N] [--clearance MM] [--continuous]
//
// The XML report carries a picture of the view at the first collision, or where the run stopped
// when it met none, drawn on the CPU by the CLI's UI port.
//
// Exit 0 when the run completed without an error event, 1 when it had such events (collision,
// travel limit, move error, a missing sub-program, a tool change the machine cannot make) or
// stopped before the end, 2 when an input could not be read or an output not written (report, HTML
// page, JSON summary). The JSON summary gives the exit code and its reasons.
//
//   kestrel-cli analyse FILE.nc [--machine ...] [--home DIR] [--json]
//
// The analysis a program load makes: the N-line table, the tools called, the zone covered.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "collision/piece.h"
#include "machine/kinematics.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "simulation/collision_pair.h"
#include "simulation/driver.h"
#include "simulation/near_misses.h"
#include "simulation/report_html.h"
#include "simulation/report_xml.h"

namespace kestrel::cli {
namespace {
namespace fs = std::filesystem;

constexpr int kSortieOk = 0;
constexpr int kSortieEvenements = 1;
constexpr int kSortieEntree = 2;

struct Options {
    std::string machine;
    std::string program;
    std::string workpiece;
    bool collision = false;
    bool rtcp = false;
    bool stop_on_error = false;
    bool stop_contact = false;
    std::string report;
    std::string date;  // the report's date, YYYY-MM-DD
    bool html = false;
    std::string json;
    std::string home;
    long max_lines = 10'000'000;
    double clearance = 0.0;      // mm; 0: no clearance check
    bool continuous = false;     // test each step over its whole motion
    int lang = kLanguageFrench;  // the messages', the report's and its page's language
    bool json_stdout = false;    // analyse
};

// The machine folder and definition file named by --machine: a number of the machine list, a
// folder (its .dat file named after it, else its only .dat file) or a definition file.
std::optional<MachinePaths> find_machine(AppState& app, const std::string& text, int& number) {
    number = 0;
    const bool all_digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::error_code ec;
    if (all_digits && !fs::exists(text, ec)) {
        const MachineList liste = read_machine_list(app, machine_list_file(app.home));
        const long n = text.size() > 6 ? -1 : std::stol(text);
        if (n < 1 || n > liste.NB_machine) {
            fmt::print(stderr, "kestrel-cli: no machine {} in the machine list {} ({} machines)\n", text,
                       machine_list_file(app.home).string(), liste.NB_machine);
            return std::nullopt;
        }
        number = static_cast<int>(n);
        auto c = machine_paths(app, app.home, liste.machines[static_cast<std::size_t>(n)]);
        if (!c) fmt::print(stderr, "kestrel-cli: machine {} of the list has no usable folder\n", n);
        return c;
    }
    const fs::path path(text);
    if (fs::is_directory(path, ec)) {
        const fs::path nomme = path / (path.filename().string() + ".dat");
        if (fs::is_regular_file(nomme, ec)) return MachinePaths{path, nomme};
        std::optional<fs::path> seul;
        int count = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
            if (e.is_regular_file(ec) && equals_ignore_case(e.path().extension().string(), ".dat")) {
                seul = e.path();
                ++count;
            }
        }
        if (count == 1) return MachinePaths{path, *seul};
        fmt::print(stderr, "kestrel-cli: {} holds {} machine definition files; name one\n", text, count);
        return std::nullopt;
    }
    if (fs::is_regular_file(path, ec))
        return MachinePaths{path.has_parent_path() ? path.parent_path() : fs::path("."), path};
    fmt::print(stderr, "kestrel-cli: machine {} not found\n", text);
    return std::nullopt;
}

bool load_machine(AppState& app, const std::string& text) {
    int number = 0;
    const std::optional<MachinePaths> c = find_machine(app, text, number);
    if (!c) return false;
    if (std::string reason;
        fs::is_regular_file(c->Fichier_Machine) && !is_machine_definition(app, c->Fichier_Machine, &reason)) {
        fmt::print(stderr, "kestrel-cli: {}: {}\n", c->Fichier_Machine.string(), reason);
        return false;
    }
    MachineLoadOptions options;
    options.write_version = false;  // a batch run leaves the user's files as they are
    const MachineLoadReport b = Charger_Machine(app, number, c->Dossier_Machine, c->Fichier_Machine, options);
    if (!b.definition_exists) {
        fmt::print(stderr, "kestrel-cli: machine definition {} not found\n", c->Fichier_Machine.string());
        return false;
    }
    return true;
}

const char* stop_reason(RunEnd f) {
    switch (f) {
        case RunEnd::Collision: return "collision";
        case RunEnd::Limit: return "travel_limit";
        case RunEnd::Contact: return "contact";
        case RunEnd::Error: return "error";
        case RunEnd::Stopped:
        case RunEnd::NoMachine: return "stop";
        case RunEnd::Breakpoint: return "breakpoint";
        case RunEnd::InternalError: return "internal_error";
        default: return nullptr;
    }
}

bool is_error_code(int code) {
    return code == kCodeCollision || code == kCodeLimit || code == kCodeNoContact || code == kCodeNoEndStop ||
           code == kCodeMoveError || code == kCodeFileError || code == kCodeToolError || code == kInternalErrorCode;
}

// Why a run does not exit 0, one text each, for the JSON summary.
struct Verdict {
    int output = kSortieOk;
    std::vector<std::string> raisons;
    void add(int code, std::string reason) {
        output = std::max(output, code);
        raisons.push_back(std::move(reason));
    }
};

nlohmann::ordered_json position_json(const Position_Programme& p, const Position_Auxiliaire& a) {
    return {{"X", p.X}, {"Y", p.Y}, {"Z", p.Z}, {"A", p.A}, {"B", p.B}, {"C", p.C}, {"U", a.U}, {"V", a.V}, {"W", a.W}};
}

nlohmann::ordered_json number_json(std::int32_t n) {
    return n > 0 ? nlohmann::ordered_json(n) : nlohmann::ordered_json();
}

// One solid of a collision: kind, number (null for the workpiece), name.
nlohmann::ordered_json solid_json(const NamedSolid& s) {
    return {{"kind", std::string(solid_kind_key(s.kind))},
            {"number", s.kind == SolidKind::Workpiece ? nlohmann::ordered_json() : nlohmann::ordered_json(s.number)},
            {"name", s.name}};
}

nlohmann::ordered_json resume_json(const AppState& app, const RunReport& bilan, const Verdict& verdict,
                                   double secondes) {
    const ProgramState& p = app.program_state;
    nlohmann::ordered_json j;
    j["machine"] = app.machine.Nom;
    j["program"] = app.program_file.filename().string();
    j["completed"] = bilan.completed();
    const char* reason = bilan.completed() ? nullptr : stop_reason(bilan.end);
    j["stopped_by"] = reason ? nlohmann::ordered_json(reason) : nlohmann::ordered_json();
    j["lines_executed"] = bilan.lines_run;
    nlohmann::ordered_json evenements = nlohmann::ordered_json::array();
    for (const Evenement& e : p.Evenements) {
        nlohmann::ordered_json ev = {{"type", e.Type},
                                     {"code", e.code},
                                     {"text", e.Texte},
                                     {"line", e.Ligne},
                                     {"line_number", number_json(e.editor_position >= 0 ? e.editor_position + 1 : 0)},
                                     {"in_g77", e.in_g77},
                                     {"repetition", e.repetition},
                                     {"g77_line", e.g77_line},
                                     {"position", position_json(e.position, e.auxiliary)}};
        // A collision names the two solids that met.
        if (e.pair) ev["pair"] = {solid_json(e.pair->first), solid_json(e.pair->second)};
        // And, on a straight move, where contact began: the programmed position and the axis
        // values, axis 1 first.
        if (e.contact) {
            nlohmann::ordered_json axes = nlohmann::ordered_json::array();
            for (int k = 1; k <= axis_count(app.machine); ++k) axes.push_back(e.contact->axes[k]);
            ev["contact"] = {{"position", position_json(e.contact->position, e.contact->auxiliary)},
                             {"axes", std::move(axes)}};
        }
        evenements.push_back(std::move(ev));
    }
    j["events"] = std::move(evenements);
    j["events_dropped"] = p.events_dropped;
    // The clearance check, when it ran: the near misses, and the least distance of each pair it
    // measured.
    if (p.clearance_checked > 0.0) {
        const auto point = [](const Vecteur3D& v) { return nlohmann::ordered_json{v.X, v.Y, v.Z}; };
        nlohmann::ordered_json near = nlohmann::ordered_json::array();
        for (const NearMiss& n : p.near_misses)
            near.push_back({{"line", n.Ligne},
                            {"line_number", number_json(n.editor_position >= 0 ? n.editor_position + 1 : 0)},
                            {"distance", n.distance},
                            {"pair", {solid_json(n.pair.first), solid_json(n.pair.second)}},
                            {"points", {point(n.point_first), point(n.point_second)}}});
        j["near_misses"] = std::move(near);
        j["near_misses_dropped"] = p.near_misses_dropped;
        nlohmann::ordered_json least = nlohmann::ordered_json::array();
        for (const PairClearance& c : run_clearances(app))
            least.push_back(
                {{"pair", {solid_json(c.pair.first), solid_json(c.pair.second)}}, {"least_distance", c.least}});
        j["clearance"] = {{"setting", p.clearance_checked},
                          {"search_limit", clearance_search_limit(p.clearance_checked)},
                          {"pairs", std::move(least)}};
    }
    // The continuous mode: how many placements it tested between the steps.
    if (app.collision.continuous) j["continuous"] = {{"placements_tested", app.collision.sweep_tests}};
    nlohmann::ordered_json tools = nlohmann::ordered_json::array();
    for (const ToolCall& o : p.Liste_Outils_Utilises)
        tools.push_back(
            {{"text", o.Texte}, {"tool", o.Outil}, {"line", o.Ligne}, {"line_number", number_json(o.line_number)}});
    j["tools"] = std::move(tools);
    j["tool_calls_dropped"] = p.tool_calls_dropped;
    constexpr double inf = std::numeric_limits<double>::infinity();
    Vecteur3D minimum{inf, inf, inf}, maximum{-inf, -inf, -inf};
    for (const Point_Parcours& q : p.Parcours_Outil) {
        minimum = {std::min(minimum.X, q.Point.X), std::min(minimum.Y, q.Point.Y), std::min(minimum.Z, q.Point.Z)};
        maximum = {std::max(maximum.X, q.Point.X), std::max(maximum.Y, q.Point.Y), std::max(maximum.Z, q.Point.Z)};
    }
    nlohmann::ordered_json path_points = {{"points", p.Parcours_Outil.size()},
                                          {"points_dropped", p.path_points_dropped}};
    if (!p.Parcours_Outil.empty()) {
        path_points["min"] = {minimum.X, minimum.Y, minimum.Z};
        path_points["max"] = {maximum.X, maximum.Y, maximum.Z};
    } else {
        path_points["min"] = nullptr;
        path_points["max"] = nullptr;
    }
    j["path"] = std::move(path_points);
    j["movement_time_s"] = p.report.Temps_Deplacement;
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const LogLine& l : app.message_log.lines()) log.push_back({{"kind", l.type}, {"text", l.text}});
    j["log"] = std::move(log);
    j["log_lines_dropped"] = app.message_log.omitted_lines();
    j["exit_code"] = verdict.output;
    j["reasons"] = verdict.raisons;
    j["elapsed_s"] = secondes;
    return j;
}

// --date: the day's start (UTC) becomes SOURCE_DATE_EPOCH for this run, so that the report's date
// and the run's clock lines are the same in every run.
void fix_the_date(const std::string& date) {
    if (date.empty()) return;
    std::tm tm{};
    tm.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(date.substr(8, 2));
    const std::time_t t = ::timegm(&tm);
    if (t >= 0) ::setenv("SOURCE_DATE_EPOCH", std::to_string(static_cast<long long>(t)).c_str(), 1);
}

int simulate(const Options& opt) {
    fix_the_date(opt.date);
    CliUi ui;
    AppState app(ui);
    // The report's picture is this session's view, drawn at the first collision, else where the
    // run stopped.
    ui.show_view_of(&app);
    ui.picture_first_collision(!opt.report.empty());
    // Absolute, so that the style sheet's path the report names (made from the home) is not taken
    // relative to the home a second time.
    if (!opt.home.empty()) app.home = fs::absolute(opt.home);
    app.user_settings.MYLangId = opt.lang;
    app.catalogue = Charger_Catalogue(opt.lang);

    if (!load_machine(app, opt.machine)) return kSortieEntree;
    std::error_code ec;
    if (!opt.workpiece.empty()) {
        if (!fs::is_regular_file(opt.workpiece, ec)) {
            fmt::print(stderr, "kestrel-cli: workpiece {} not found\n", opt.workpiece);
            return kSortieEntree;
        }
        Load_Piece(app.workpiece_environment(), app.workpiece, opt.workpiece, app.program_state.Origine_Programme);
        if (!app.workpiece.Piece_Chargee || app.workpiece.Maillage.NbFacettes == 0) {
            fmt::print(stderr, "kestrel-cli: workpiece {} could not be read\n", opt.workpiece);
            return kSortieEntree;
        }
    }
    if (!fs::is_regular_file(opt.program, ec) || !Load_ISO(app, opt.program)) {
        fmt::print(stderr, "kestrel-cli: program {} could not be read\n", opt.program);
        return kSortieEntree;
    }

    ProgramState& p = app.program_state;
    app.collision.Test_Collision_Actif = opt.collision;
    app.kinematics.RTCP = opt.rtcp;
    p.StopErreur = opt.stop_on_error;
    p.StopContact = opt.stop_contact;
    p.repaint = false;
    p.max_lines = opt.max_lines;
    app.collision.clearance_setting = opt.clearance;
    app.collision.continuous = opt.continuous;

    // What the loads logged (a mesh with facets left out, a library that did not read whole): the
    // run starts a new log.
    for (const LogLine& l : app.message_log.lines())
        if (l.type == LogKind::Warning || l.type == LogKind::Error) fmt::print("{}\n", l.text);

    const auto start = std::chrono::steady_clock::now();
    const RunReport bilan = run_from_start(app);
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (const LogLine& l : app.message_log.lines()) fmt::print("{}\n", l.text);

    Verdict verdict;
    if (!bilan.completed()) {
        const char* reason = stop_reason(bilan.end);
        verdict.add(kSortieEvenements, fmt::format("stopped: {}", reason ? reason : "stop"));
    }
    for (const Evenement& e : p.Evenements) {
        if (!is_error_code(e.code)) continue;
        verdict.add(kSortieEvenements, e.editor_position >= 0
                                           ? fmt::format("{} (line {}: {})", e.Texte, e.editor_position + 1, e.Ligne)
                                           : fmt::format("{} ({})", e.Texte, e.Ligne));
    }
    // Error events past the limit of those kept still make the run fail.
    if (p.events_dropped > 0 && verdict.output == kSortieOk)
        verdict.add(kSortieEvenements, fmt::format("{} events not kept: the run may hold errors", p.events_dropped));

    if (!opt.report.empty()) {
        std::string reason;
        // The report names the style sheet its page is made with.
        if (app.user_settings.Fichier_XSL.empty())
            app.user_settings.Fichier_XSL = xsl_file_path(app.home, app.user_settings.Fichier_XSL).string();
        const int r = Ecrire_Rapport_XML(app, opt.report, &reason);
        const std::string message = xml_report_message(app, r) + (reason.empty() ? std::string() : " " + reason);
        fmt::print(stderr, "{}\n", message);
        if (r != kReportWritten) {
            verdict.add(kSortieEntree, "report: " + message);
        } else if (opt.html &&
                   !Afficher_Rapport_HTML(app.home, opt.report, xsl_file_path(app.home, app.user_settings.Fichier_XSL),
                                          report_language(app.user_settings.MYLangId))) {
            const std::string text = fmt::format("the HTML page of {} could not be made with {}", opt.report,
                                                 xsl_file_path(app.home, app.user_settings.Fichier_XSL).string());
            fmt::print(stderr, "kestrel-cli: {}\n", text);
            verdict.add(kSortieEntree, "html: " + text);
        }
    }
    if (!opt.json.empty()) {
        try {
            // Texts read from files may hold bytes that are not UTF-8: replace them rather than fail.
            write_file_atomic(opt.json, resume_json(app, bilan, verdict, secondes)
                                                .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                                            "\n");
        } catch (const std::exception& e) {
            fmt::print(stderr, "kestrel-cli: {}\n", e.what());
            return kSortieEntree;
        }
    }
    return verdict.output;
}

int analyser(const Options& opt) {
    CliUi ui;
    AppState app(ui);
    if (!opt.home.empty()) app.home = opt.home;
    if (!opt.machine.empty() && !load_machine(app, opt.machine)) return kSortieEntree;
    std::error_code ec;
    if (!fs::is_regular_file(opt.program, ec)) {
        fmt::print(stderr, "kestrel-cli: program {} not found\n", opt.program);
        return kSortieEntree;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!Analyser_Programme(app, opt.program, false)) {
        fmt::print(stderr, "kestrel-cli: program {} is empty or could not be read\n", opt.program);
        return kSortieEntree;
    }
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ProgramState& p = app.program_state;
    const Rapport_Simulation& r = p.report;
    if (opt.json_stdout) {
        nlohmann::ordered_json j;
        j["program"] = fs::path(opt.program).filename().string();
        j["n_lines"] = p.Table_Lignes_N.size();
        nlohmann::ordered_json tools = nlohmann::ordered_json::array();
        for (const ToolCall& o : p.Liste_Outils_Utilises)
            tools.push_back({{"text", o.Texte}, {"tool", o.Outil}, {"line", o.Ligne}, {"line_number", o.line_number}});
        j["tools"] = std::move(tools);
        j["min"] = {r.min_corner.X, r.min_corner.Y, r.min_corner.Z};
        j["max"] = {r.max_corner.X, r.max_corner.Y, r.max_corner.Z};
        j["elapsed_s"] = secondes;
        fmt::print("{}\n", j.dump(2));
        return kSortieOk;
    }
    fmt::print("program: {}\nN lines: {}\ntools called: {}\n", opt.program, p.Table_Lignes_N.size(),
               p.Liste_Outils_Utilises.size());
    for (const ToolCall& o : p.Liste_Outils_Utilises) fmt::print("  line {}: {}\n", o.line_number, o.Texte);
    fmt::print("zone: X {} .. {}  Y {} .. {}  Z {} .. {}\ntime: {:.3f} s\n", r.min_corner.X, r.max_corner.X,
               r.min_corner.Y, r.max_corner.Y, r.min_corner.Z, r.max_corner.Z, secondes);
    return kSortieOk;
}

void add_simulate_command(CLI::App& app) {
    auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("simulate", "Run an NC program on a machine and report what happened");
    cmd->add_option("--machine", opt->machine, "Machine: its number in the machine list, its folder or its .dat file")
        ->required();
    cmd->add_option("--program", opt->program, "NC program file")->required();
    cmd->add_option("--workpiece", opt->workpiece, "Workpiece STL file, placed at the program origin");
    cmd->add_flag("--collision", opt->collision, "Test collisions at every step");
    cmd->add_flag("--rtcp", opt->rtcp, "Start with RTCP on");
    cmd->add_flag("--stop-on-error", opt->stop_on_error, "Stop at the first error line (collision, limit, move error)");
    cmd->add_flag("--stop-on-contact", opt->stop_contact, "Stop at each probing contact");
    cmd->add_option("--report", opt->report, "Write the XML report here");
    cmd->add_option("--date", opt->date,
                    "The report's date, YYYY-MM-DD (default: SOURCE_DATE_EPOCH when set, else today), so that two "
                    "runs of the same inputs give the same report")
        ->check([](const std::string& d) -> std::string {
            const bool form =
                d.size() == 10 && d[4] == '-' && d[7] == '-' &&
                std::all_of(d.begin(), d.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
            const int month = form ? std::stoi(d.substr(5, 2)) : 0, day = form ? std::stoi(d.substr(8, 2)) : 0;
            return form && month >= 1 && month <= 12 && day >= 1 && day <= 31 ? "" : "a date is YYYY-MM-DD";
        });
    cmd->add_flag("--html", opt->html, "Also make the report's HTML page (with the settings' style sheet)");
    cmd->add_option("--lang", opt->lang, "Language of the messages and the report: 1036 French (default), 1033 English")
        ->check(CLI::IsMember({kLanguageFrench, kLanguageEnglish, kLanguageDebug}));
    cmd->add_option("--json", opt->json, "Write a JSON summary here");
    cmd->add_option("--home", opt->home, "Kestrel home (machine list, Machine_def/, Config/)");
    cmd->add_option("--clearance", opt->clearance,
                    "With --collision, report the tested pairs that come closer than this many mm, once per block, "
                    "and each tested pair's least distance (0: off; at most 10000)")
        ->check([](const std::string& t) -> std::string {
            // The same bounds as the options dialog and the project file.
            const std::optional<double> v = parse_typed_number(t, 0.0, kMaxClearanceSetting);
            return v ? "" : fmt::format("a length in mm, from 0 to {}", kMaxClearanceSetting);
        });
    cmd->add_flag("--continuous", opt->continuous,
                  "With --collision, test each step over its whole motion, so that no contact passes between two "
                  "steps whatever their length");
    cmd->add_option("--max-lines", opt->max_lines,
                    "Stop after this many executed lines, loops and sub-programs included (0: no limit)")
        ->capture_default_str();
    cmd->callback([opt] {
        if (const int code = simulate(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

void add_analyse_command(CLI::App& app) {
    auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("analyse", "Analyse an NC program: N lines, tools called, zone covered");
    cmd->add_option("program", opt->program, "NC program file")->required();
    cmd->add_option("--machine", opt->machine, "Machine whose tool list names the tools");
    cmd->add_option("--home", opt->home, "Kestrel home (machine list, Machine_def/, Config/)");
    cmd->add_flag("--json", opt->json_stdout, "Print a JSON object");
    cmd->callback([opt] {
        if (const int code = analyser(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

const CommandRegistration registration_simulate{"simulate", add_simulate_command};
const CommandRegistration registration_analyse{"analyse", add_analyse_command};

}  // namespace
}  // namespace kestrel::cli
