// kestrel-cli simulate: loads a machine (its number in the machine list, its folder or its
// definition file), optionally a workpiece, runs a program from its first line without redrawing,
// prints the message log, and writes the XML report (with its HTML page) and a JSON summary.
//
//   kestrel-cli simulate --machine (N|FOLDER|FILE.dat) --program FILE.nc [--workpiece FILE.stl]
//       [--collision] [--rtcp] [--stop-on-error] [--stop-on-contact] [--report OUT.xml] [--html]
//       [--json OUT.json] [--home DIR] [--max-lines N]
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
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "base/text.h"
#include "simulation/charger_machine.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "collision/piece.h"
#include "simulation/driver.h"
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
    std::string programme;
    std::string piece;
    bool collision = false;
    bool rtcp = false;
    bool stop_erreur = false;
    bool stop_contact = false;
    std::string rapport;
    bool html = false;
    std::string json;
    std::string home;
    long lignes_maxi = 10'000'000;
    bool json_stdout = false;  // analyse
};

// The machine folder and definition file named by --machine: a number of the machine list, a
// folder (its .dat file named after it, else its only .dat file) or a definition file.
std::optional<MachinePaths> trouver_machine(AppState& app, const std::string& texte, int& numero) {
    numero = 0;
    const bool chiffres = !texte.empty() && std::all_of(texte.begin(), texte.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::error_code ec;
    if (chiffres && !fs::exists(texte, ec)) {
        const MachineList liste = read_machine_list(app, machine_list_file(app.home));
        const long n = texte.size() > 6 ? -1 : std::stol(texte);
        if (n < 1 || n > liste.NB_machine) {
            fmt::print(stderr, "kestrel-cli: no machine {} in the machine list {} ({} machines)\n", texte,
                       machine_list_file(app.home).string(), liste.NB_machine);
            return std::nullopt;
        }
        numero = static_cast<int>(n);
        auto c = machine_paths(app, app.home, liste.machines[static_cast<std::size_t>(n)]);
        if (!c) fmt::print(stderr, "kestrel-cli: machine {} of the list has no usable folder\n", n);
        return c;
    }
    const fs::path chemin(texte);
    if (fs::is_directory(chemin, ec)) {
        const fs::path nomme = chemin / (chemin.filename().string() + ".dat");
        if (fs::is_regular_file(nomme, ec)) return MachinePaths{chemin, nomme};
        std::optional<fs::path> seul;
        int nombre = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(chemin, ec)) {
            if (e.is_regular_file(ec) && equals_ignore_case(e.path().extension().string(), ".dat")) {
                seul = e.path();
                ++nombre;
            }
        }
        if (nombre == 1) return MachinePaths{chemin, *seul};
        fmt::print(stderr, "kestrel-cli: {} holds {} machine definition files; name one\n", texte, nombre);
        return std::nullopt;
    }
    if (fs::is_regular_file(chemin, ec))
        return MachinePaths{chemin.has_parent_path() ? chemin.parent_path() : fs::path("."), chemin};
    fmt::print(stderr, "kestrel-cli: machine {} not found\n", texte);
    return std::nullopt;
}

bool charger_machine(AppState& app, const std::string& texte) {
    int numero = 0;
    const std::optional<MachinePaths> c = trouver_machine(app, texte, numero);
    if (!c) return false;
    if (std::string raison; fs::is_regular_file(c->Fichier_Machine) && !is_machine_definition(app, c->Fichier_Machine, &raison)) {
        fmt::print(stderr, "kestrel-cli: {}: {}\n", c->Fichier_Machine.string(), raison);
        return false;
    }
    MachineLoadOptions options;
    options.write_version = false;  // a batch run leaves the user's files as they are
    const MachineLoadReport b = Charger_Machine(app, numero, c->Dossier_Machine, c->Fichier_Machine, options);
    if (!b.definition_exists) {
        fmt::print(stderr, "kestrel-cli: machine definition {} not found\n", c->Fichier_Machine.string());
        return false;
    }
    return true;
}

const char* raison_arret(RunEnd f) {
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

bool code_erreur(int code) {
    return code == kCodeCollision || code == kCodeLimit || code == kCodeNoContact || code == kCodeNoEndStop ||
           code == kCodeMoveError || code == kCodeFileError || code == kCodeToolError ||
           code == kCodeErreurInterne;
}

// Why a run does not exit 0, one text each, for the JSON summary.
struct Verdict {
    int sortie = kSortieOk;
    std::vector<std::string> raisons;
    void ajouter(int code, std::string raison) {
        sortie = std::max(sortie, code);
        raisons.push_back(std::move(raison));
    }
};

nlohmann::ordered_json position_json(const Position_Programme& p, const Position_Auxiliaire& a) {
    return {{"X", p.X}, {"Y", p.Y}, {"Z", p.Z}, {"A", p.A}, {"B", p.B},
            {"C", p.C}, {"U", a.U}, {"V", a.V}, {"W", a.W}};
}

nlohmann::ordered_json numero_json(std::int32_t n) { return n > 0 ? nlohmann::ordered_json(n) : nlohmann::ordered_json(); }

nlohmann::ordered_json resume_json(const AppState& app, const RunReport& bilan, const Verdict& verdict,
                                   double secondes) {
    const ProgramState& p = app.program_state;
    nlohmann::ordered_json j;
    j["machine"] = app.machine.Nom;
    j["program"] = app.program_file.filename().string();
    j["completed"] = bilan.completed();
    const char* raison = bilan.completed() ? nullptr : raison_arret(bilan.end);
    j["stopped_by"] = raison ? nlohmann::ordered_json(raison) : nlohmann::ordered_json();
    j["lines_executed"] = bilan.lines_run;
    nlohmann::ordered_json evenements = nlohmann::ordered_json::array();
    for (const Evenement& e : p.Evenements)
        evenements.push_back({{"type", e.Type},
                              {"code", e.code},
                              {"text", e.Texte},
                              {"line", e.Ligne},
                              {"line_number", numero_json(e.editor_position >= 0 ? e.editor_position + 1 : 0)},
                              {"in_g77", e.in_g77},
                              {"repetition", e.repetition},
                              {"g77_line", e.g77_line},
                              {"position", position_json(e.position, e.auxiliary)}});
    j["events"] = std::move(evenements);
    j["events_dropped"] = p.events_dropped;
    nlohmann::ordered_json outils = nlohmann::ordered_json::array();
    for (const ToolCall& o : p.Liste_Outils_Utilises)
        outils.push_back({{"text", o.Texte}, {"tool", o.Outil}, {"line", o.Ligne}, {"line_number", numero_json(o.line_number)}});
    j["tools"] = std::move(outils);
    j["tool_calls_dropped"] = p.tool_calls_dropped;
    constexpr double inf = std::numeric_limits<double>::infinity();
    Vecteur3D mini{inf, inf, inf}, maxi{-inf, -inf, -inf};
    for (const Point_Parcours& q : p.Parcours_Outil) {
        mini = {std::min(mini.X, q.Point.X), std::min(mini.Y, q.Point.Y), std::min(mini.Z, q.Point.Z)};
        maxi = {std::max(maxi.X, q.Point.X), std::max(maxi.Y, q.Point.Y), std::max(maxi.Z, q.Point.Z)};
    }
    nlohmann::ordered_json parcours = {{"points", p.Parcours_Outil.size()}, {"points_dropped", p.path_points_dropped}};
    if (!p.Parcours_Outil.empty()) {
        parcours["min"] = {mini.X, mini.Y, mini.Z};
        parcours["max"] = {maxi.X, maxi.Y, maxi.Z};
    } else {
        parcours["min"] = nullptr;
        parcours["max"] = nullptr;
    }
    j["path"] = std::move(parcours);
    j["movement_time_s"] = p.report.Temps_Deplacement;
    nlohmann::ordered_json journal = nlohmann::ordered_json::array();
    for (const LogLine& l : app.message_log.lines()) journal.push_back({{"kind", l.type}, {"text", l.text}});
    j["log"] = std::move(journal);
    j["log_lines_dropped"] = app.message_log.omitted_lines();
    j["exit_code"] = verdict.sortie;
    j["reasons"] = verdict.raisons;
    j["elapsed_s"] = secondes;
    return j;
}

int simuler(const Options& opt) {
    CliUi ui;
    AppState app(ui);
    if (!opt.home.empty()) app.home = opt.home;

    if (!charger_machine(app, opt.machine)) return kSortieEntree;
    std::error_code ec;
    if (!opt.piece.empty()) {
        if (!fs::is_regular_file(opt.piece, ec)) {
            fmt::print(stderr, "kestrel-cli: workpiece {} not found\n", opt.piece);
            return kSortieEntree;
        }
        Load_Piece(app.workpiece_environment(), app.workpiece, opt.piece, app.program_state.Origine_Programme);
        if (!app.workpiece.Piece_Chargee || app.workpiece.Maillage.NbFacettes == 0) {
            fmt::print(stderr, "kestrel-cli: workpiece {} could not be read\n", opt.piece);
            return kSortieEntree;
        }
    }
    if (!fs::is_regular_file(opt.programme, ec) || !Load_ISO(app, opt.programme)) {
        fmt::print(stderr, "kestrel-cli: program {} could not be read\n", opt.programme);
        return kSortieEntree;
    }

    ProgramState& p = app.program_state;
    app.collision.Test_Collision_Actif = opt.collision;
    app.kinematics.RTCP = opt.rtcp;
    p.StopErreur = opt.stop_erreur;
    p.StopContact = opt.stop_contact;
    p.repaint = false;
    p.max_lines = opt.lignes_maxi;

    // What the loads logged (a mesh with facets left out, a library that did not read whole): the
    // run starts a new log.
    for (const LogLine& l : app.message_log.lines())
        if (l.type == LogKind::Warning || l.type == LogKind::Error)
            fmt::print("{}\n", l.text);

    const auto debut = std::chrono::steady_clock::now();
    const RunReport bilan = run_from_start(app);
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();

    for (const LogLine& l : app.message_log.lines()) fmt::print("{}\n", l.text);

    Verdict verdict;
    if (!bilan.completed()) {
        const char* raison = raison_arret(bilan.end);
        verdict.ajouter(kSortieEvenements, fmt::format("stopped: {}", raison ? raison : "stop"));
    }
    for (const Evenement& e : p.Evenements) {
        if (!code_erreur(e.code)) continue;
        verdict.ajouter(kSortieEvenements, e.editor_position >= 0
                                               ? fmt::format("{} (line {}: {})", e.Texte, e.editor_position + 1, e.Ligne)
                                               : fmt::format("{} ({})", e.Texte, e.Ligne));
    }
    // Error events past the limit of those kept still make the run fail.
    if (p.events_dropped > 0 && verdict.sortie == kSortieOk)
        verdict.ajouter(kSortieEvenements, fmt::format("{} events not kept: the run may hold errors", p.events_dropped));

    if (!opt.rapport.empty()) {
        std::string raison;
        const int r = Ecrire_Rapport_XML(app, opt.rapport, &raison);
        const std::string message = xml_report_message(app, r) + (raison.empty() ? std::string() : " " + raison);
        fmt::print(stderr, "{}\n", message);
        if (r != kReportWritten) {
            verdict.ajouter(kSortieEntree, "report: " + message);
        } else if (opt.html && !Afficher_Rapport_HTML(app.home, opt.rapport, xsl_file_path(app.home, app.user_settings.Fichier_XSL))) {
            const std::string texte = fmt::format("the HTML page of {} could not be made with {}", opt.rapport,
                                                  xsl_file_path(app.home, app.user_settings.Fichier_XSL).string());
            fmt::print(stderr, "kestrel-cli: {}\n", texte);
            verdict.ajouter(kSortieEntree, "html: " + texte);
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
    return verdict.sortie;
}

int analyser(const Options& opt) {
    CliUi ui;
    AppState app(ui);
    if (!opt.home.empty()) app.home = opt.home;
    if (!opt.machine.empty() && !charger_machine(app, opt.machine)) return kSortieEntree;
    std::error_code ec;
    if (!fs::is_regular_file(opt.programme, ec)) {
        fmt::print(stderr, "kestrel-cli: program {} not found\n", opt.programme);
        return kSortieEntree;
    }
    const auto debut = std::chrono::steady_clock::now();
    if (!Analyser_Programme(app, opt.programme, false)) {
        fmt::print(stderr, "kestrel-cli: program {} is empty or could not be read\n", opt.programme);
        return kSortieEntree;
    }
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    const ProgramState& p = app.program_state;
    const Rapport_Simulation& r = p.report;
    if (opt.json_stdout) {
        nlohmann::ordered_json j;
        j["program"] = fs::path(opt.programme).filename().string();
        j["n_lines"] = p.Table_Lignes_N.size();
        nlohmann::ordered_json outils = nlohmann::ordered_json::array();
        for (const ToolCall& o : p.Liste_Outils_Utilises)
            outils.push_back({{"text", o.Texte}, {"tool", o.Outil}, {"line", o.Ligne}, {"line_number", o.line_number}});
        j["tools"] = std::move(outils);
        j["min"] = {r.min_corner.X, r.min_corner.Y, r.min_corner.Z};
        j["max"] = {r.max_corner.X, r.max_corner.Y, r.max_corner.Z};
        j["elapsed_s"] = secondes;
        fmt::print("{}\n", j.dump(2));
        return kSortieOk;
    }
    fmt::print("program: {}\nN lines: {}\ntools called: {}\n", opt.programme, p.Table_Lignes_N.size(),
               p.Liste_Outils_Utilises.size());
    for (const ToolCall& o : p.Liste_Outils_Utilises) fmt::print("  line {}: {}\n", o.line_number, o.Texte);
    fmt::print("zone: X {} .. {}  Y {} .. {}  Z {} .. {}\ntime: {:.3f} s\n", r.min_corner.X, r.max_corner.X, r.min_corner.Y, r.max_corner.Y,
               r.min_corner.Z, r.max_corner.Z, secondes);
    return kSortieOk;
}

void add_simulate_command(CLI::App& app) {
    auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("simulate", "Run an NC program on a machine and report what happened");
    cmd->add_option("--machine", opt->machine, "Machine: its number in the machine list, its folder or its .dat file")
        ->required();
    cmd->add_option("--program", opt->programme, "NC program file")->required();
    cmd->add_option("--workpiece", opt->piece, "Workpiece STL file, placed at the program origin");
    cmd->add_flag("--collision", opt->collision, "Test collisions at every step");
    cmd->add_flag("--rtcp", opt->rtcp, "Start with RTCP on");
    cmd->add_flag("--stop-on-error", opt->stop_erreur, "Stop at the first error line (collision, limit, move error)");
    cmd->add_flag("--stop-on-contact", opt->stop_contact, "Stop at each probing contact");
    cmd->add_option("--report", opt->rapport, "Write the XML report here");
    cmd->add_flag("--html", opt->html, "Also make the report's HTML page (with the settings' style sheet)");
    cmd->add_option("--json", opt->json, "Write a JSON summary here");
    cmd->add_option("--home", opt->home, "Kestrel home (machine list, Machine_def/, Config/)");
    cmd->add_option("--max-lines", opt->lignes_maxi,
                    "Stop after this many executed lines, loops and sub-programs included (0: no limit)")
        ->capture_default_str();
    cmd->callback([opt] {
        if (const int code = simuler(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

void add_analyse_command(CLI::App& app) {
    auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("analyse", "Analyse an NC program: N lines, tools called, zone covered");
    cmd->add_option("program", opt->programme, "NC program file")->required();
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
