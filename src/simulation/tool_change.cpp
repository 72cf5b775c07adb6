// The tool change: checks, the machine's M06.TXT macro (M6 mounts, TD unmounts, TRA / TRC turn a
// carousel, other lines are executed, G79 jumps inside it), mounting and unmounting.

#include <cmath>
#include <map>
#include <string>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/file_names.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "collision/controle_collision.h"
#include "geometry/rounding.h"
#include "machine/kinematics.h"
#include "nc/evaluator.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/program_text.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// The length of the mounted tool's solid in the library (cutter, or assembly), mm.
double solid_length(const Bibliotheque_Outils& lib, int tool) {
    if (tool <= 0 || static_cast<std::size_t>(tool) >= lib.Tsets.size()) return 0.0;
    const Tset& t = lib.Tsets[static_cast<std::size_t>(tool)];
    double h = 0.0;
    if (t.TypeAssembly == 0) {
        if (t.Adresse > 0 && static_cast<std::size_t>(t.Adresse) < lib.Cutters.size()) {
            const Cutter& c = lib.Cutters[static_cast<std::size_t>(t.Adresse)];
            h = c.Length > 0.0f ? c.Length : c.TotalLen;
        }
    } else if (t.Adresse > 0 && static_cast<std::size_t>(t.Adresse) < lib.Tools.size()) {
        h = lib.Tools[static_cast<std::size_t>(t.Adresse)].Length;
    }
    return std::isfinite(h) ? h : 0.0;
}

void demonter(SimulationState& app) {
    Definition_Machine& m = app.machine;
    ProgramState& p = app.program_state;
    if (m.Outil_Courant != 0) p.last_tool = m.Outil_Courant;
    p.position.Z += m.Longueur_Outil_Courant;
    m.Outil_Courant = 0;
    m.Longueur_Outil_Courant = 0.0f;
    m.tool_3d_active = false;
    app.kinematics.tool_solid_length = 0.0;
    // TCHANGE stays the tool requested: a macro tests it after putting the old tool back.
    app.block_reader.modal.tool_current = 0;
    Definir_Nom(app, app.variables, "TCUR", 0);
    Placer_Elements(m, app.kinematics);
    app.ui().redraw();
}

void mount(SimulationState& app, int tool) {
    Definition_Machine& m = app.machine;
    ProgramState& p = app.program_state;
    if (m.Outil_Courant != 0) demonter(app);
    if (tool == 0) return;
    m.Outil_Courant = static_cast<std::int16_t>(tool);
    app.block_reader.modal.tool_current = m.Outil_Courant;
    Definir_Nom(app, app.variables, "TCUR", tool);
    mount_3d_tool_element(app, app.mesh_statistics, app.machine, app.tool_library, app.collision, tool);
    const Tset& place = app.tool_library.Tsets[static_cast<std::size_t>(tool)];
    const float L = std::isfinite(place.SettingLen) ? place.SettingLen : 0.0f;
    m.Longueur_Outil_Courant = L;
    app.kinematics.tool_solid_length = solid_length(app.tool_library, tool);
    p.position.Z -= L;
    Placer_Elements(m, app.kinematics);
    if (p.Voir_Parcours) record_path_point(app, path_colour(app, COULEUR_M06));
    Ecrire_Journal(
        app, MyLoadResString(app, 1630) + std::to_string(tool) + MyLoadResString(app, 1631) + format_general(L, 7),
        LogKind::Normal);
    app.ui().redraw();
}

// A carousel turns from its place to `place` in round-half-even(|d|·5) equal steps.
void turn_magazine(SimulationState& app, int place) {
    Definition_Machine& m = app.machine;
    if (m.PositionMagasin == 0 || m.Magasin.Type_axe != 1) return;
    const double depart = m.Magasin.Valeur;
    const double d = place - depart;
    if (d == 0.0) return;
    const int n = static_cast<int>(std::min(round_half_even(std::fabs(d) * 5.0), 100000.0));
    for (int i = 1; i < n; ++i) {
        m.Magasin.Valeur = static_cast<float>(depart + d * i / n);
        Placer_Elements(m, app.kinematics);
        app.ui().redraw();
        app.ui().yield();
    }
    m.Magasin.Valeur = static_cast<float>(place);
    Placer_Elements(m, app.kinematics);
    app.ui().redraw();
}

// The macro's lines by index: a line whose first "N" is its first or second character goes to
// index N, any other to the index after the previous line's.
std::map<long, std::string> read_macro(SimulationState& app, const std::filesystem::path& path) {
    std::map<long, std::string> table;
    ProgramText text;
    if (!read_program_file(app, path, text)) return table;
    long indice = 0;
    for (const ProgramLine& l : text.lines()) {
        const std::string& line = l.text;
        const std::size_t n = line.find('N');
        long number = indice + 1;
        if (n != std::string::npos && n <= 1) {
            const std::string_view reste = std::string_view(line).substr(n + 1);
            if (number_length(reste) > 0) {
                const double v = parse_number(reste);
                if (std::isfinite(v) && v >= 1 && v <= 1e7) number = static_cast<long>(v);
            }
        }
        indice = number;
        table[indice] = line;
    }
    return table;
}

// The macro words: a line that is only "M6" (or "M06"), "TD", "TRA" or "TRC", case and blanks
// aside, after an optional leading N number.
std::string macro_word(std::string_view line) {
    std::string_view t = trim(line);
    if (!t.empty() && (t[0] == 'N' || t[0] == 'n')) {
        const std::size_t l = number_length(t.substr(1));
        if (l > 0) t = trim(t.substr(1 + l));
    }
    std::string u = to_upper_ascii(t);
    if (u == "M06") u = "M6";
    return u;
}

bool run_macro(SimulationState& app, const std::filesystem::path& path, int tool) {
    ProgramState& p = app.program_state;
    Definition_Machine& m = app.machine;
    if (nesting_too_deep(app, path)) return false;
    const std::map<long, std::string> table = read_macro(app, path);
    ++p.file_depth;
    const bool dans_macro = p.in_tool_macro;
    p.in_tool_macro = true;
    long executees = 0;
    for (auto it = table.begin(); it != table.end();) {
        auto suivant = std::next(it);
        if (++executees > kMaxMacroLines) {
            Ecrire_Journal(app, Format_Catalogue(app, 8303, kMaxMacroLines), LogKind::Error);
            break;
        }
        const std::string mot = macro_word(it->second);
        if (mot == "M6") {
            mount(app, tool);
        } else if (mot == "TD") {
            demonter(app);
        } else if (mot == "TRA") {
            if (m.Outil_Courant != 0) turn_magazine(app, m.Outil_Courant);
        } else if (mot == "TRC") {
            turn_magazine(app, tool);
        } else if (!mot.empty()) {
            Executer_Ligne(app, it->second, -1, true);
            if (p.jump_target != 0) {
                // A G79 in the macro: go on at the line of that index, when there is one.
                if (const auto target = table.find(p.jump_target); target != table.end()) suivant = target;
                p.jump_target = 0;
            }
        }
        app.ui().yield();
        if (app.Demande_Arret) break;
        it = suivant;
    }
    p.in_tool_macro = dans_macro;
    --p.file_depth;
    return true;
}

}  // namespace

std::string tool_call_text(const SimulationState& app, int tool) {
    const std::size_t places = static_cast<std::size_t>(std::max<int>(app.machine.NB_outil, 0));
    if (tool < 0 || static_cast<std::size_t>(tool) > places ||
        static_cast<std::size_t>(tool) >= app.tool_library.Tsets.size())
        return "T" + std::to_string(tool) + MyLoadResString(app, 1619);
    return "T" + std::to_string(tool) + " - (" + app.tool_library.Tsets[static_cast<std::size_t>(tool)].Ident + ")";
}

bool Changer_Outil(SimulationState& app, int tool) {
    Definition_Machine& m = app.machine;
    // The reader's tool fields feed the names TCUR and TCHANGE whenever a "$#" line refreshes
    // them: during the change they are the mounted tool and the requested one.
    app.block_reader.modal.tool_current = m.Outil_Courant;
    app.block_reader.modal.tool_next = static_cast<std::int16_t>(tool);
    Definir_Nom(app, app.variables, "TCUR", m.Outil_Courant);
    Definir_Nom(app, app.variables, "TCHANGE", tool);
    if (tool == m.Outil_Courant) {
        Ecrire_Journal(app, MyLoadResString(app, 1620), LogKind::Warning);
        return true;
    }
    if (tool < 0 || tool > m.NB_outil || static_cast<std::size_t>(tool) >= app.tool_library.Tsets.size()) {
        Ecrire_Journal(app, MyLoadResString(app, 1621), LogKind::Error);
        return false;
    }
    if (tool != 0 && app.tool_library.Tsets[static_cast<std::size_t>(tool)].NumTyp == 0) {
        Ecrire_Journal(app, MyLoadResString(app, 1622), LogKind::Error);
        return false;
    }
    std::error_code ec;
    const std::filesystem::path macro =
        app.machine_dir.empty() ? std::filesystem::path() : find_file_ignoring_case(app.machine_dir, "M06.TXT");
    if (!macro.empty() && std::filesystem::is_regular_file(macro, ec)) return run_macro(app, macro, tool);
    mount(app, tool);
    return true;
}

}  // namespace kestrel
