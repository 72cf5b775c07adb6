// Running the program text, a file of lines, one line at the caret; loading and analysing a
// program.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/reproducible_time.h"
#include "base/text.h"
#include "nc/block_reader.h"
#include "nc/l_constants.h"
#include "simulation/charger_machine.h"
#include "simulation/driver.h"
#include "simulation/near_misses.h"
#include "simulation/program_text.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// The analysis lets the window run every this many lines.
constexpr long kLignesParPause = 1024;

void log_interruption(SimulationState& app) { Ecrire_Journal(app, MyLoadResString(app, 1641), LogKind::Warning); }

// The clock the run's start and end lines show: the time of SOURCE_DATE_EPOCH (UTC) when it is set,
// as reproducible runs set it, so that two runs log the same lines; else the local time.
long long seconds_of_day() {
    if (const auto epoch = source_date_epoch()) return static_cast<long long>(*epoch % 86400);
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
}

// How the run loop reacts to a line's code; none when the run goes on.
std::optional<RunEnd> reaction(const ProgramState& p, int code) {
    switch (code) {
        case kCodeCollision:
            if (p.StopErreur) return RunEnd::Collision;
            break;
        case kCodeContact:
            if (p.StopContact) return RunEnd::Contact;
            break;
        case kCodeLimit:
            if (p.StopErreur) return RunEnd::Limit;
            break;
        case kCodeNoContact:
        case kCodeNoEndStop:
        case kCodeMoveError:
        case kCodeFileError:
        case kCodeToolError:
            if (p.StopErreur) return RunEnd::Error;
            break;
        default: break;
    }
    return std::nullopt;
}

// A line that could not be carried out (out of memory, a collision test that failed): logged, and
// recorded as an error event on its line; the caller stops the run.
void report_line_failure(SimulationState& app, const std::exception& e, std::string_view line, std::size_t indice) {
    const bool memoire = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    const std::string text = memoire ? MyLoadResString(app, 8008) : MyLoadResString(app, 8009) + e.what();
    Ecrire_Journal(app, text, LogKind::Error);
    const Position_Programme& pos = app.program_state.position;
    if (Evenement* ev = Enregistrer_Evenement(app, 0, text, {pos.X, pos.Y, pos.Z}, line)) {
        ev->code = kInternalErrorCode;
        ev->editor_position = static_cast<std::int32_t>(std::min<std::size_t>(indice, INT32_MAX));
    }
}

// The events a line recorded itself (not those of the macro or sub-program it ran) take the line's
// place in the text.
void place_events(ProgramState& p, std::size_t from, std::string_view line, std::size_t indice) {
    const std::string normalised = Normaliser_Bloc(line);
    for (std::size_t k = from; k < p.Evenements.size(); ++k) {
        Evenement& e = p.Evenements[k];
        if (e.editor_position < 0 && (e.Ligne == line || e.Ligne == normalised))
            e.editor_position = static_cast<std::int32_t>(std::min<std::size_t>(indice, INT32_MAX));
    }
}

}  // namespace

bool read_program_file(SimulationState& app, const std::filesystem::path& path, ProgramText& text) {
    try {
        text.load_file(path);
        return true;
    } catch (const std::exception& e) {
        Ecrire_Journal(app, e.what(), LogKind::Error);
        return false;
    }
}

bool nesting_too_deep(SimulationState& app, const std::filesystem::path& path) {
    if (app.program_state.file_depth < kMaxSubProgramDepth) return false;
    Ecrire_Journal(app, Format_Catalogue(app, 8302, path.string(), kMaxSubProgramDepth), LogKind::Error);
    return true;
}

void log_dropped_records(SimulationState& app) {
    const ProgramState& p = app.program_state;
    const auto line = [&](std::int64_t n, int message) {
        if (n > 0) Ecrire_Journal(app, std::to_string(n) + MyLoadResString(app, message), LogKind::Warning);
    };
    line(p.events_dropped, 8005);
    line(p.tool_calls_dropped, 8006);
    line(p.path_points_dropped, 8007);
}

void reset_run(SimulationState& app) {
    ProgramState& p = app.program_state;
    p.clear_paths();
    p.clear_events();
    reset_variables(app.variables);
    clear_point_lists(app.block_reader);
}

bool Executer_Fichier(SimulationState& app, const std::filesystem::path& path, bool arret_collision, bool repaint) {
    ProgramState& p = app.program_state;
    app.Demande_Arret = false;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        Ecrire_Journal(app, MyLoadResString(app, 1690) + path.string(), LogKind::Warning);
        return false;
    }
    ProgramText text;
    if (nesting_too_deep(app, path) || !read_program_file(app, path, text)) return false;
    ++p.file_depth;
    for (const ProgramLine& l : text.lines()) {
        const LineResult r = Executer_Ligne(app, l.text, -1, repaint);
        // A file runs its lines in order: a jump target a G79 of the file set (a G77 H file runs
        // inside G77) is not followed, and must not be taken later by a G77 range or a macro.
        p.jump_target = 0;
        app.ui().yield();
        if (r.code == kCodeCollision && arret_collision) break;
        if (app.Demande_Arret) {
            log_interruption(app);
            break;
        }
        if (r.program_end) break;
    }
    --p.file_depth;
    app.ui().redraw();
    return true;
}

bool Analyser_Programme(SimulationState& app, const std::filesystem::path& path, bool pour_chargement) {
    ProgramState& p = app.program_state;
    BlockReader& l = app.block_reader;
    p.clear_paths();
    p.Table_Lignes_N.clear();
    app.Demande_Arret = false;

    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0)
        return false;
    ProgramText text;
    if (!read_program_file(app, path, text)) return false;

    // The analysis reads the program through the block reader, whose assignments and point records
    // take effect; the modal state it passes through does not stay behind for the run.
    const Etat_Modal modal = l.modal;
    const Bloc_ISO block = l.block;
    const std::string unite = l.program_unit;
    const double facteur = l.Facteur_Unite;
    l.modal.motion_code = gcode::kLinear;

    constexpr double inf = std::numeric_limits<double>::infinity();
    Vecteur3D minimum{inf, inf, inf}, maximum{-inf, -inf, -inf};
    std::string normal;
    long number = 0;
    // A load shows each line in the colour the reader gives it, before any run: the editor holds
    // the same file, line for line.
    ProgramText& shown = app.program_text;
    const bool colour_lines = pour_chargement && shown.line_count() == text.line_count();
    for (const ProgramLine& line : text.lines()) {
        ++number;
        if (number % kLignesParPause == 0) {
            app.ui().yield();
            if (app.Demande_Arret) {
                log_interruption(app);
                break;
            }
        }
        Normaliser_Bloc(line.text, normal);
        if (trim(normal).empty()) continue;
        const BlockColour colour = Lire_Bloc(app.nc_environment(), l, normal, p.position, p.auxiliary);
        if (colour_lines && !shown.line(static_cast<std::size_t>(number - 1)).Point_Arret)
            shown.set_line_colour(static_cast<std::size_t>(number - 1), colour.colour);
        const Bloc_ISO& b = l.block;
        if (b.present.N) p.Table_Lignes_N[b.N] = line.text;
        if (b.present.T && b.M != 6 && b.M != 66)
            record_tool_call(app, {tool_call_text(app, b.T), b.T, line.text,
                                   static_cast<std::int32_t>(std::min<long>(number, INT32_MAX))});
        if (b.M == 20) read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir));
        const double f = l.Facteur_Unite;
        auto etendre = [&](bool present, double v, double& bottom, double& top) {
            if (!present || !std::isfinite(v)) return;
            bottom = std::min(bottom, f * v);
            top = std::max(top, f * v);
        };
        etendre(b.present.X, b.position.X, minimum.X, maximum.X);
        etendre(b.present.Y, b.position.Y, minimum.Y, maximum.Y);
        etendre(b.present.Z, b.position.Z, minimum.Z, maximum.Z);
    }
    l.modal = modal;
    l.block = block;
    l.program_unit = unite;
    l.Facteur_Unite = facteur;

    Rapport_Simulation& r = p.report;
    if (minimum.X <= maximum.X) r.min_corner.X = minimum.X, r.max_corner.X = maximum.X;
    if (minimum.Y <= maximum.Y) r.min_corner.Y = minimum.Y, r.max_corner.Y = maximum.Y;
    if (minimum.Z <= maximum.Z) r.min_corner.Z = minimum.Z, r.max_corner.Z = maximum.Z;

    if (pour_chargement) {
        p.clear_events();
        clear_point_lists(l);
    }
    return true;
}

bool Load_ISO(SimulationState& app, const std::filesystem::path& path) {
    if (path.empty()) return false;
    ProgramState& p = app.program_state;
    try {
        app.program_text.load_file(path);
    } catch (const std::exception& e) {
        Ecrire_Journal(app, e.what(), LogKind::Error);
        return false;
    }
    app.program_file = path;
    app.kinematics.rotary_word_programmed = false;
    app.block_reader.rotary_axis_programmed = false;
    // The zone is reset before the analysis fills it in.
    p.report.min_corner = {-1.0, -1.0, -1.0};
    p.report.max_corner = {1.0, 1.0, 1.0};
    p.report.Temps_Deplacement = 0.0f;
    p.Table_Lignes_N.clear();
    if (app.machine.AnalyseFichier != 0) Analyser_Programme(app, path, true);
    p.report.Fichier = path.filename().string();
    p.report.Image_Machine = app.machine.Fichier_Image;
    p.clear_events();
    return true;
}

RunReport Executer_Programme(SimulationState& app, bool premiere_exemptee) {
    RunReport bilan;
    ProgramState& p = app.program_state;
    ProgramText& text = app.program_text;
    if (!app.machine_loaded) {
        Ecrire_Journal(app, MyLoadResString(app, 2012), LogKind::Normal);
        bilan.end = RunEnd::NoMachine;
        return bilan;
    }
    clear_log(app);
    p.line_counter = 0;
    // A new run (from the caret or the start) shows only its own collisions; a continued run keeps
    // the marks of the part before its stop.
    if (!premiere_exemptee) clear_collision_marks(app.collision);
    start_clearance_check(app, premiere_exemptee);
    const long long start = seconds_of_day();
    Ecrire_Journal(app, format_time(start) + " " + MyLoadResString(app, 1462), LogKind::Information);

    app.Demande_Arret = false;
    if (text.caret_at_end()) {
        text.caret_to_start();
        text.clear_formatting();
        p.clear_paths();
    }
    if (!premiere_exemptee) apply_state_above_caret(app, text.caret());

    bool first = true;
    while (const std::optional<std::size_t> i = text.line_at_caret()) {
        const ProgramLine& l = text.line(*i);
        if (l.Point_Arret && !(first && premiere_exemptee)) {
            Ecrire_Journal(app, MyLoadResString(app, 1677), LogKind::Warning);
            bilan.end = RunEnd::Breakpoint;
            break;
        }
        first = false;
        p.jump_taken = false;
        const std::string line = l.text;  // the line may change while it runs (renumbering, edits)
        const std::size_t evenements = p.Evenements.size();
        LineResult r;
        try {
            r = Executer_Ligne(app, line, static_cast<std::int32_t>(std::min<std::size_t>(*i, INT32_MAX)), p.repaint);
        } catch (const std::exception& e) {
            report_line_failure(app, e, line, *i);
            bilan.end = RunEnd::InternalError;
            break;
        }
        ++bilan.lines_run;
        if (*i < text.line_count()) text.set_line_colour(*i, r.colour);
        place_events(p, evenements, line, *i);
        record_near_misses(app, line, *i);
        if (!p.jump_taken) text.set_caret(*i + 1);
        if (app.Demande_Arret) {
            bilan.end = RunEnd::Stopped;
            break;
        }
        if (const std::optional<RunEnd> end = reaction(p, r.code)) {
            bilan.end = *end;
            break;
        }
        if (r.program_end) {
            bilan.end = RunEnd::ProgramEnd;
            break;
        }
        app.ui().yield();
        if (app.Demande_Arret) {
            log_interruption(app);
            bilan.end = RunEnd::Stopped;
            break;
        }
    }

    log_dropped_records(app);
    const long long end = seconds_of_day();
    Ecrire_Journal(app, format_time(end) + " " + MyLoadResString(app, 1463), LogKind::Normal);
    Ecrire_Journal(app,
                   format_time(end >= start ? end - start : end + 86400 - start) + " " + MyLoadResString(app, 1464),
                   LogKind::Normal);
    return bilan;
}

RunReport run_from_start(SimulationState& app) {
    ProgramState& p = app.program_state;
    return_to_start(app);
    reset_run(app);
    p.report.Temps_Deplacement = 0.0f;
    p.Mode_Pas_A_Pas = false;
    p.continue_requested = true;
    app.program_text.clear_formatting();
    app.program_text.caret_to_start();
    return Executer_Programme(app, false);
}

RunReport continue_run(SimulationState& app) {
    ProgramState& p = app.program_state;
    if (!app.machine_loaded) {
        Ecrire_Journal(app, MyLoadResString(app, 2012), LogKind::Warning);
        RunReport b;
        b.end = RunEnd::NoMachine;
        return b;
    }
    if (app.program_text.empty()) {
        Ecrire_Journal(app, MyLoadResString(app, 2014), LogKind::Warning);
        return {};
    }
    p.continue_requested = true;
    return Executer_Programme(app, true);
}

LineResult Executer_Ligne_Suivante(SimulationState& app) {
    ProgramState& p = app.program_state;
    if (!app.machine_loaded) {
        Ecrire_Journal(app, MyLoadResString(app, 2012), LogKind::Normal);
        return {};
    }
    p.Mode_Pas_A_Pas = true;
    p.continue_requested = true;
    app.Demande_Arret = false;
    ProgramText& text = app.program_text;
    const std::optional<std::size_t> i = text.line_at_caret();
    if (!i) return {};
    p.jump_taken = false;
    const std::string line = text.line(*i).text;
    const std::size_t evenements = p.Evenements.size();
    LineResult r;
    try {
        r = Executer_Ligne(app, line, static_cast<std::int32_t>(std::min<std::size_t>(*i, INT32_MAX)), p.repaint);
    } catch (const std::exception& e) {
        report_line_failure(app, e, line, *i);
        r = {0, kInternalErrorCode, false};
    }
    if (*i < text.line_count()) text.set_line_colour(*i, r.colour);
    place_events(p, evenements, line, *i);
    record_near_misses(app, line, *i);
    if (!p.jump_taken) text.set_caret(*i + 1);
    return r;
}

}  // namespace kestrel
