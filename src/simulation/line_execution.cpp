// Executing one program line: the fixed order of the driver (assignments, target, tool call, M
// codes, origin shifts, sub-programs and jumps, RTCP and overtravel switches, the move).

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "simulation/simulation_state.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/file_names.h"
#include "base/number_text.h"
#include "geometry/rounding.h"
#include "base/text.h"
#include "collision/piece.h"
#include "nc/l_constants.h"
#include "nc/evaluator.h"
#include "nc/block_reader.h"
#include "simulation/block_target.h"
#include "machine/kinematics.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"

namespace kestrel {
namespace {

constexpr std::int32_t kRouge = 255;

Vecteur3D vers_vecteur(const Position_Programme& p) { return {p.X, p.Y, p.Z}; }

std::int32_t couleur_classe(const SimulationState& app, LineColourClass classe) {
    return class_colour(app.machine_settings, classe);
}

// Records an event and the code its line gives.
void evenement(SimulationState& app, int type, int code, std::string texte, const Vecteur3D& cible, std::string_view ligne) {
    if (Evenement* e = Enregistrer_Evenement(app, type, std::move(texte), cible, ligne))
        e->code = static_cast<std::int16_t>(code);
}

void journal_interruption(SimulationState& app) { Ecrire_Journal(app, MyLoadResString(app, 1641), LogKind::Warning); }

// The messages of a failed move, by motion: collision, limit, other.
struct Messages_Mouvement {
    int collision, limite, autre;
};

Messages_Mouvement messages_mouvement(int motion) {
    switch (motion) {
        case gcode::kRapid: return {1643, 1644, 1645};
        case gcode::kLinear: return {1647, 1648, 1649};
        case gcode::kArcClockwise: return {1691, 1692, 1693};
        case gcode::kArcCounterClockwise: return {1694, 1695, 1696};
        case gcode::kArcThroughPoint: return {1697, 1698, 1699};
        case gcode::kMachineValues: return {1661, 1662, 1663};
        default: return {1647, 1648, 1649};
    }
}

// A failed move becomes an event carrying the move's result as its type, and a code.
int evenement_echec(SimulationState& app, int motion, int resultat, const Cible& cible, std::string_view ligne) {
    const Messages_Mouvement m = messages_mouvement(motion);
    int message = m.autre, code = kCodeMoveError;
    if (resultat == kMoveCollision) {
        message = m.collision;
        code = kCodeCollision;
    } else if (resultat == kMoveLimit) {
        message = m.limite;
        code = kCodeLimit;
    }
    const int type = (resultat >= 0 && resultat <= 3) ? resultat : 0;
    evenement(app, type, code, MyLoadResString(app, message), vers_vecteur(cible.position), ligne);
    return code;
}

// G54 / G59: the programmed X, Y, Z of the block become the program origin (and the workpiece
// origin with Mode_G59).
void changer_origine(SimulationState& app) {
    ProgramState& p = app.program_state;
    const Bloc_ISO& b = app.block_reader.block;
    const double f = app.block_reader.Facteur_Unite;
    Vecteur3D o = p.Origine_Programme.origin;
    if (b.present.X) o.X = f * b.position.X;
    if (b.present.Y) o.Y = f * b.position.Y;
    if (b.present.Z) o.Z = f * b.position.Z;
    set_program_frame(p.Origine_Programme, o, p.Origine_Programme.angle_deg);
    if (p.Mode_G59) {
        Vecteur3D po = app.workpiece.Origine_Piece;
        if (b.present.X) po.X = o.X;
        if (b.present.Y) po.Y = o.Y;
        if (b.present.Z) po.Z = o.Z;
        Placer_Piece(app.workpiece_environment(), app.workpiece, po, app.workpiece.Valeur);
    }
}

// The number after the first occurrence of `lettre` in `texte` from `debut` on; none when absent.
std::optional<double> nombre_apres(std::string_view texte, char lettre, std::size_t& debut) {
    const std::size_t p = texte.find(lettre, debut);
    if (p == std::string_view::npos) return std::nullopt;
    debut = p + 1;
    const std::string_view reste = trim(texte.substr(p + 1));
    if (number_length(reste) == 0) return std::nullopt;
    return parse_number(reste);
}

// --- G77 ---

// A sub-program call nested deeper than kMaxSubProgramDepth (a file or a range that
// calls itself) is refused with an error event, and the whole run stops: the calls above it would
// otherwise go on calling again, as many times over as each repeats.
LineResult refuser_imbrication(SimulationState& app, std::string_view texte, const std::string& appel) {
    ProgramState& p = app.program_state;
    const std::string message = Format_Catalogue(app, 8300, appel, kMaxSubProgramDepth);
    Ecrire_Journal(app, message, LogKind::Error);
    evenement(app, kMoveDone, kCodeMoveError, message, vers_vecteur(p.position), texte);
    app.block_reader.modal.subprogram_code = 0;
    app.Demande_Arret = true;
    return {kRouge, kCodeMoveError, false};
}

LineResult sous_programme_fichier(SimulationState& app, std::string_view texte, std::int32_t couleur) {
    ProgramState& p = app.program_state;
    LineResult r{couleur, kCodeNone, false};
    const std::size_t g = texte.find("G77");
    std::size_t debut = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> h = nombre_apres(texte, 'H', debut);
    const long n = h && std::isfinite(*h) ? std::lround(std::trunc(*h)) : 0;
    const std::string nom = std::to_string(n);

    if (p.file_depth >= kMaxSubProgramDepth)
        return refuser_imbrication(app, texte, fmt::format("G77 H{}", n));

    // The file named n, without extension: beside the program, else in the machine folder.
    std::filesystem::path chemin;
    std::error_code ec;
    if (!app.program_file.empty()) chemin = find_file_ignoring_case(app.program_file.parent_path(), nom);
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec))
        chemin = find_file_ignoring_case(app.machine_dir, nom);

    // The call is made before the file's lines run: the code stays in the modal state, and every
    // line of the file would otherwise be taken for a G77 block (and its moves not made).
    app.block_reader.modal.subprogram_code = 0;
    const bool dans_g77 = p.in_g77;
    p.in_g77 = true;
    app.ui().sub_program_window(true);
    const bool execute = Executer_Fichier(app, chemin, true, true);
    app.ui().sub_program_window(false);
    p.in_g77 = dans_g77;
    // A sub-program that is not there is an error of the program, not a line that ran.
    if (!execute) {
        evenement(app, kEventFileError, kCodeFileError, MyLoadResString(app, 1690) + chemin.string(),
                  vers_vecteur(p.position), texte);
        return {kRouge, kCodeFileError, false};
    }
    return r;
}

LineResult sous_programme_boucle(SimulationState& app, std::string_view texte, std::int32_t couleur) {
    ProgramState& p = app.program_state;
    const std::string ligne_g77(texte);
    const std::size_t g = texte.find("G77");
    std::size_t debut = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> a = nombre_apres(texte, 'N', debut);
    const std::optional<double> b = nombre_apres(texte, 'N', debut);
    std::size_t debut_s = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> s = nombre_apres(texte, 'S', debut_s);
    app.block_reader.modal.subprogram_code = 0;
    if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return {couleur, kCodeNone, false};
    // Without an S word the range runs once.
    const long repetitions = s && std::isfinite(*s) ? std::lround(std::clamp(*s, 0.0, 1e9)) : 1;
    const std::int32_t premier = static_cast<std::int32_t>(std::clamp(*a, -2e9, 2e9));
    const std::int32_t dernier = static_cast<std::int32_t>(std::clamp(*b, -2e9, 2e9));

    // The N numbers of the range that have a line, in order: a wide range (N1 N999999999) costs
    // no more than the lines it holds; numbers without a line are passed over.
    std::vector<std::int32_t> numeros;
    for (const auto& [n, l] : p.Table_Lignes_N)
        if (n >= premier && n <= dernier) numeros.push_back(n);
    std::sort(numeros.begin(), numeros.end());
    if (numeros.empty()) return {couleur, kCodeNone, false};
    // A range holding its own G77 line calls itself: it counts as one more nested sub-program.
    if (p.file_depth >= kMaxSubProgramDepth)
        return refuser_imbrication(app, texte, fmt::format("G77 N{} N{}", premier, dernier));

    const bool dans_g77 = p.in_g77;
    p.in_g77 = true;
    ++p.file_depth;
    // Every way out of the repetitions restores the flag and the depth.
    app.ui().sub_program_window(true);
    struct Sortie {
        SimulationState& app;
        bool dans_g77;
        ~Sortie() {
            app.program_state.in_g77 = dans_g77;
            --app.program_state.file_depth;
            app.ui().sub_program_window(false);
        }
    } sortie{app, dans_g77};
    LineResult r{couleur, kCodeNone, false};
    for (long i = 1; i <= repetitions; ++i) {
        for (std::size_t k = 0; k < numeros.size(); ++k) {
            app.ui().yield();
            if (app.Demande_Arret) {
                journal_interruption(app);
                return {0, kCodeNone, false};
            }
            const auto trouve = p.Table_Lignes_N.find(numeros[k]);
            if (trouve == p.Table_Lignes_N.end()) continue;
            const std::string ligne = trouve->second;
            if (p.Mode_Pas_A_Pas) {
                p.continue_requested = false;
                app.ui().wait_for_user(WaitKind::SubProgramStep, MyLoadResString(app, 1675));
                if (app.Demande_Arret) {
                    journal_interruption(app);
                    return {0, kCodeNone, false};
                }
            }
            const std::size_t evenements = p.Evenements.size();
            const LineResult rl = Executer_Ligne(app, ligne, -1, true);
            app.ui().sub_program_line(ligne, rl.colour);
            if (rl.code != kCodeNone && p.Evenements.size() > evenements) {
                Evenement& e = p.Evenements.back();
                e.in_g77 = true;
                e.repetition = static_cast<std::int16_t>(std::min<long>(i, 32767));
                e.g77_line = ligne_g77;
            }
            if (rl.program_end) {
                Ecrire_Journal(app, MyLoadResString(app, 1676), LogKind::Warning);
                return {0, rl.code, true};
            }
            if (p.jump_target != 0) {
                // Continue at the jump target: the loop's next line is the target itself.
                const std::int32_t cible = p.jump_target;
                p.jump_target = 0;
                const auto c = std::lower_bound(numeros.begin(), numeros.end(), cible);
                if (c != numeros.end() && *c == cible) k = static_cast<std::size_t>(c - numeros.begin()) - 1;
            }
        }
    }
    return r;
}

// --- G79 ---

LineResult saut_conditionnel(SimulationState& app, std::string_view texte, std::int32_t couleur) {
    ProgramState& p = app.program_state;
    app.block_reader.modal.subprogram_code = 0;
    // The target: the number after the last N that follows the first G, in the text before the
    // condition (names such as TCHANGE in the condition hold an N too).
    const std::string_view avant = texte.substr(0, texte.find('['));
    const std::size_t g = avant.find('G');
    const std::size_t n = avant.rfind('N');
    std::int32_t cible = 0;
    if (g != std::string_view::npos && n != std::string_view::npos && n > g) {
        const double v = parse_number(trim(avant.substr(n + 1)));
        if (std::isfinite(v)) cible = static_cast<std::int32_t>(std::clamp(std::trunc(v), -2e9, 2e9));
    }
    // The condition: between the first "[" and the last "]"; none is true.
    bool vrai = true;
    const std::size_t o = texte.find('['), f = texte.rfind(']');
    if (o != std::string_view::npos && f != std::string_view::npos && f > o) {
        refresh_machine_names(app.nc_environment(), app.block_reader, p.position, p.auxiliary);
        vrai = Evaluer_Condition(app, app.variables, texte.substr(o + 1, f - o - 1));
    }
    if (app.Demande_Arret) {
        journal_interruption(app);
        return {0, kCodeNone, false};
    }
    if (p.in_tool_macro) {
        if (vrai) {
            p.jump_target = cible;
            Ecrire_Journal(app, MyLoadResString(app, 1670) + std::to_string(cible), LogKind::Normal);
        } else {
            Ecrire_Journal(app, MyLoadResString(app, 1671), LogKind::Normal);
        }
        return {couleur, kCodeNone, false};
    }
    if (!vrai) return {couleur, kCodeNone, false};
    const auto ligne = p.Table_Lignes_N.find(cible);
    if (ligne == p.Table_Lignes_N.end()) return {couleur, kCodeNone, false};
    if (p.in_g77) {
        p.jump_target = cible;
    } else {
        // The run goes on at the target line itself: the caret stands before it.
        const std::optional<std::size_t> i = app.program_text.find_line(ligne->second);
        if (!i) return {couleur, kCodeNone, false};
        app.program_text.set_caret(*i);
        p.jump_taken = true;
    }
    Enregistrer_Evenement(app, kEventJump, MyLoadResString(app, 1642) + std::to_string(cible),
                          vers_vecteur(p.position), texte);
    return {couleur_classe(app, COULEUR_G79), kCodeNone, false};
}

// --- Tool calls ---

LineResult appel_outil(SimulationState& app, int outil, std::string_view ligne, std::int32_t numero_ligne,
                           std::int32_t couleur, bool par_m06) {
    record_tool_call(
        app, {tool_call_text(app, outil), static_cast<std::int16_t>(outil), std::string(ligne), numero_ligne + 1});
    if (!Changer_Outil(app, outil)) {
        Ecrire_Journal(app, MyLoadResString(app, 1623), par_m06 ? LogKind::Error : LogKind::Warning);
        // A tool change the machine cannot make (M06) is an error of the run, recorded as such.
        if (par_m06) {
            evenement(app, kEventFileError, kCodeToolError, MyLoadResString(app, 1623),
                      vers_vecteur(app.program_state.position), ligne);
            return {0, kCodeToolError, false};
        }
        return {0, kCodeNone, false};
    }
    return {couleur, kCodeToolChange, false};
}

// --- Moves ---

LineResult mouvement_lineaire(SimulationState& app, int motion, Cible& cible, std::string_view ligne,
                                  std::int32_t couleur, bool repaint) {
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    const int r = Deplacement_Lineaire(app, cible.position, cible.auxiliary, repaint,
                                       app.collision.Test_Collision_Actif, nb_pas, p.VisuExacte,
                                       path_colour(app, motion == gcode::kRapid ? COULEUR_G00 : COULEUR_G01), p.Mode_Course);
    if (r == kMoveDone) return {couleur, kCodeNone, false};
    Ecrire_Journal(app, MyLoadResString(app, 1640) + std::string(ligne), LogKind::Error);
    return {kRouge, evenement_echec(app, motion, r, cible, ligne), false};
}

LineResult mouvement_circulaire(SimulationState& app, int motion, Cible& cible, std::string_view ligne,
                                    std::int32_t couleur, bool repaint) {
    ProgramState& p = app.program_state;
    const BlockReader& l = app.block_reader;
    const double f = l.Facteur_Unite;
    const Position_Programme depart = p.position;
    const Vecteur3D ijk = f * l.block.ijk;
    const ArcGeometry c = motion == gcode::kArcThroughPoint ? prepare_three_point_arc(app, cible.position, depart, ijk)
                                  : Preparer_Cercle(app, motion, cible.position, depart, ijk, f * l.block.R);
    const int r = c.valid ? Execute_Deplacement_Circulaire(app, repaint, app.collision.Test_Collision_Actif,
                                                            cible.position, depart, cible.auxiliary, c, motion)
                           : -1;
    if (r == kMoveDone) return {couleur, kCodeNone, false};
    return {couleur, evenement_echec(app, motion, r, cible, ligne), false};
}

LineResult mouvement_machine(SimulationState& app, Cible& cible, std::string_view ligne, std::int32_t couleur,
                                 bool repaint) {
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    app.kinematics.machine_coordinates = true;
    const int r = Deplacement_Machine(app, app.block_reader.block, repaint, app.collision.Test_Collision_Actif, nb_pas,
                                      p.VisuExacte);
    app.kinematics.machine_coordinates = false;
    app.block_reader.modal.machine_coordinates = false;
    app.block_reader.modal.motion_code = gcode::kLinear;
    if (r == kMoveDone) return {couleur, kCodeNone, false};
    Ecrire_Journal(app, MyLoadResString(app, 1640) + std::string(ligne), LogKind::Error);
    return {kRouge, evenement_echec(app, 52, r, cible, ligne), false};
}

LineResult mouvement_butee(SimulationState& app, Cible& cible, std::string_view ligne, bool repaint) {
    ProgramState& p = app.program_state;
    std::int16_t nb_pas = 1;
    const int r = Deplacement_Lineaire(app, cible.position, cible.auxiliary, repaint,
                                       app.collision.Test_Collision_Actif, nb_pas, p.VisuExacte,
                                       path_colour(app, COULEUR_G74), kTravelClamped);
    const Vecteur3D c = vers_vecteur(cible.position);
    switch (r) {
        case kMoveLimit:
            evenement(app, r, kCodeNone, MyLoadResString(app, 1668), c, ligne);
            return {0, kCodeNone, false};
        case kMoveCollision:
            evenement(app, r, kCodeCollision, MyLoadResString(app, 1667), c, ligne);
            return {kRouge, kCodeCollision, false};
        case kMoveDone:
            evenement(app, r, kCodeNoEndStop, MyLoadResString(app, 1666), c, ligne);
            return {kRouge, kCodeNoEndStop, false};
        default:
            evenement(app, 0, kCodeMoveError, MyLoadResString(app, 1669), c, ligne);
            return {kRouge, kCodeMoveError, false};
    }
}

LineResult mouvement_palpage(SimulationState& app, Cible& cible, std::string_view ligne, bool repaint) {
    ProgramState& p = app.program_state;
    const Position_Programme depart = p.position;
    const Position_Auxiliaire depart_aux = p.auxiliary;
    std::int16_t nb_pas = 1;
    const int r = Cycle_Palpage(app, cible.position, cible.auxiliary, repaint, nb_pas, p.VisuExacte);
    const Vecteur3D c = vers_vecteur(cible.position);
    if (r == kMoveContact || r == kMoveLimit) {
        const Vecteur3D pp = machine_to_program(p.Origine_Programme, app.kinematics.Point_Pilote);
        Ecrire_Journal(app,
                       MyLoadResString(app, 1605) + " " + MyLoadResString(app, 1650) + " : X" +
                           format_general(round_decimals(pp.X, 3), 15) + " Y" + format_general(round_decimals(pp.Y, 3), 15) + " Z" +
                           format_general(round_decimals(pp.Z, 3), 15),
                       LogKind::Normal);
        p.Voyant = kLampFailure;
        if (r == kMoveContact) {
            evenement(app, r, kCodeContact, MyLoadResString(app, 1653), c, ligne);
            return {kRouge, kCodeContact, false};
        }
        evenement(app, r, kCodeLimit, MyLoadResString(app, 1652), c, ligne);
        return {kRouge, kCodeLimit, false};
    }
    if (r != kMoveDone) {
        evenement(app, r == kMoveCollision ? r : 0,
                  r == kMoveCollision ? kCodeCollision : kCodeMoveError,
                  MyLoadResString(app, r == kMoveCollision ? 1651 : 1654), c, ligne);
        return {kRouge, r == kMoveCollision ? kCodeCollision : kCodeMoveError, false};
    }
    // No contact: with a workpiece the machine stays at the target; without, it goes back.
    if (app.workpiece.Piece_Chargee) return {kRouge, kCodeNone, false};
    Position_Programme retour = depart;
    Position_Auxiliaire retour_aux = depart_aux;
    nb_pas = 1;
    const int rr = Deplacement_Lineaire(app, retour, retour_aux, repaint, app.collision.Test_Collision_Actif, nb_pas,
                                        p.VisuExacte, path_colour(app, COULEUR_CYCLE_MESURE),
                                        kTravelChecked);
    switch (rr) {
        case kMoveDone:
            evenement(app, r, kCodeNoContact, MyLoadResString(app, 1655), c, ligne);
            return {kRouge, kCodeNoContact, false};
        case kMoveCollision:
            evenement(app, rr, kCodeCollision, MyLoadResString(app, 1651), c, ligne);
            return {kRouge, kCodeCollision, false};
        case kMoveLimit:
            evenement(app, rr, kCodeLimit, MyLoadResString(app, 1652), c, ligne);
            return {kRouge, kCodeLimit, false};
        default:
            evenement(app, 0, kCodeMoveError, MyLoadResString(app, 1654), c, ligne);
            return {kRouge, kCodeMoveError, false};
    }
}

// G150 / G151: RTCP on or off, and the move that makes the programmed position follow.
LineResult changer_rtcp(SimulationState& app, bool actif, std::int32_t couleur) {
    ProgramState& p = app.program_state;
    app.block_reader.modal.rtcp_request = 0;
    app.kinematics.RTCP = actif;
    Cible c{p.position, p.auxiliary};
    const Vecteur3D point = actif ? machine_to_program(p.Origine_Programme, app.kinematics.Point_Pilote)
                                  : machine_to_program(p.Origine_Programme, Position_Chaine(app.machine));
    c.position.X = point.X;
    c.position.Y = point.Y;
    c.position.Z = point.Z;
    std::int16_t nb_pas = 1;
    Deplacement_Lineaire(app, c.position, c.auxiliary, false, app.collision.Test_Collision_Actif, nb_pas, false,
                         path_colour(app, actif ? COULEUR_RTCP_ON : COULEUR_RTCP_OFF), kTravelChecked);
    return {couleur, kCodeNone, false};
}

}  // namespace

Evenement* Enregistrer_Evenement(SimulationState& app, int type, std::string texte, const Vecteur3D& cible,
                                 std::string_view ligne, bool dans_g77, int repetition, std::string_view ligne_g77) {
    ProgramState& p = app.program_state;
    if (p.Evenements.size() >= p.record_limits.events) {
        if (p.events_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8002) + std::to_string(p.record_limits.events), LogKind::Warning);
        return nullptr;
    }
    Evenement e;
    e.Type = static_cast<std::int16_t>(type);
    e.target = cible;
    e.Outil = app.machine.Outil_Courant;
    e.Origine_Piece = app.workpiece.Origine_Piece;
    e.workpiece_angle = app.workpiece.Valeur;
    e.Origine_Programme = p.Origine_Programme.origin;
    e.program_angle = p.Origine_Programme.angle_deg;
    e.Texte = std::move(texte);
    e.Ligne = std::string(ligne);
    e.position = p.position;
    e.auxiliary = p.auxiliary;
    e.in_g77 = dans_g77;
    e.repetition = static_cast<std::int16_t>(repetition);
    e.g77_line = std::string(ligne_g77);
    p.Evenements.push_back(std::move(e));
    return &p.Evenements.back();
}

bool record_tool_call(SimulationState& app, ToolCall appel) {
    ProgramState& p = app.program_state;
    if (p.Liste_Outils_Utilises.size() >= p.record_limits.tool_calls) {
        if (p.tool_calls_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8003) + std::to_string(p.record_limits.tool_calls),
                           LogKind::Warning);
        return false;
    }
    p.Liste_Outils_Utilises.push_back(std::move(appel));
    return true;
}

LineResult Executer_Ligne(SimulationState& app, std::string_view ligne, std::int32_t numero_ligne, bool repaint) {
    ProgramState& p = app.program_state;
    BlockReader& l = app.block_reader;

    // 1. The block text.
    app.Demande_Arret = false;
    if (p.max_lines > 0 && ++p.line_counter > p.max_lines) {
        if (p.line_counter == p.max_lines + 1)
            Ecrire_Journal(app, Format_Catalogue(app, 8301, p.max_lines), LogKind::Error);
        app.Demande_Arret = true;
        return {};
    }
    const std::string texte = Normaliser_Bloc(ligne);
    if (trim(texte).empty()) return {};

    // 2. Read.
    const BlockColour cb = Lire_Bloc(app.nc_environment(), l, texte, p.position, p.auxiliary);
    const Bloc_ISO& b = l.block;
    Etat_Modal& modal = l.modal;
    const std::int32_t couleur = cb.colour;

    // 3. Assignments.
    if (b.assignment_kind != AssignmentKind::None) {
        const bool diese = b.assignment_kind == AssignmentKind::Hash;
        const int n = diese ? b.Indice_Variable : -b.Indice_Variable;
        const bool valide = diese ? (n >= 0 && n < kHashVariableCount) : (n >= 0 && n < kLVariableCount);
        if (!valide) return {couleur, kCodeNone, false};
        const double v = diese ? app.variables.hash[static_cast<std::size_t>(n)]
                               : app.variables.L[static_cast<std::size_t>(n)];
        evenement(app, kEventAssignment, kCodeAssignment,
                              MyLoadResString(app, diese ? 1632 : 1633) + std::to_string(n) + "=" +
                                  format_general(v, 15),
                              vers_vecteur(p.position), ligne);
        return {couleur, kCodeAssignment, false};
    }

    // 4, 5. The target.
    Cible cible = block_target(app.machine, l, p.position, p.auxiliary);

    // 6. A tool call without M6 changes the tool and does nothing else.
    if (b.present.T && b.M != 6 && b.M != 66) return appel_outil(app, b.T, ligne, numero_ligne, couleur, false);

    // 7. M codes.
    switch (b.M) {
        case 0: {
            evenement(app, kEventStop, kCodeProgramStop, MyLoadResString(app, 1624),
                      vers_vecteur(cible.position), ligne);
            app.ui().wait_for_user(WaitKind::ProgrammedStop, std::string(ligne));
            if (app.Demande_Arret) {
                Ecrire_Journal(app, MyLoadResString(app, 1625), LogKind::Warning);
                return {couleur, kCodeProgramStop, false};
            }
            break;
        }
        case 2:
        case 30: {
            const bool m02 = b.M == 2;
            Executer_Fichier(app, find_file_ignoring_case(app.machine_dir, m02 ? "M02.txt" : "M30.txt"), m02, false);
            return {couleur_classe(app, m02 ? COULEUR_M02 : COULEUR_M30), kCodeNone, true};
        }
        case 20: {
            const std::string chemin = read_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir));
            if (chemin.empty()) {
                evenement(app, kEventFileError, kCodeFileError, MyLoadResString(app, 1627),
                          vers_vecteur(cible.position), ligne);
                return {0, kCodeFileError, false};
            }
            evenement(app, kEventAssignment, kCodeAssignment, MyLoadResString(app, 1626) + chemin,
                      vers_vecteur(cible.position), ligne);
            return {couleur_classe(app, COULEUR_M20), kCodeAssignment, false};
        }
        case 21: {
            if (!write_l_constants(app.variables, l_constants_path(app.program_file, app.machine_dir))) {
                evenement(app, kEventFileError, kCodeFileError, MyLoadResString(app, 1628),
                          vers_vecteur(cible.position), ligne);
                return {0, kCodeFileError, false};
            }
            return {couleur_classe(app, COULEUR_M21), kCodeNone, false};
        }
        case 6:
        case 66: return appel_outil(app, modal.tool_current, ligne, numero_ligne, couleur, true);
        default: break;
    }

    // 8. Origin shifts.
    if (modal.origin_code == gcode::kOriginG54 || modal.origin_code == gcode::kOriginG59) changer_origine(app);
    modal.origin_code = 0;

    // 9. Sub-programs and jumps.
    if (modal.subprogram_code == gcode::kCallSubprogram) {
        const bool forme_h = texte.find('H', texte.find("G77")) != std::string::npos;
        return forme_h ? sous_programme_fichier(app, texte, couleur) : sous_programme_boucle(app, texte, couleur);
    }
    if (modal.subprogram_code == gcode::kConditionalJump) return saut_conditionnel(app, texte, couleur);

    // 10. RTCP and overtravel switches.
    if (modal.rtcp_request == gcode::kRtcpOn || modal.rtcp_request == gcode::kRtcpOff)
        return changer_rtcp(app, modal.rtcp_request == gcode::kRtcpOn, couleur);
    if (modal.overtravel_request == gcode::kTravelTestsOff) p.Mode_Course = kTravelFree;
    if (modal.overtravel_request == gcode::kTravelTestsOn) p.Mode_Course = kTravelChecked;
    modal.overtravel_request = 0;

    // 11. The move.
    LineResult r{couleur, kCodeNone, false};
    const bool machine = modal.machine_coordinates || modal.motion_code == gcode::kMachineValues;
    if (b.present.axis_word && (b.present.motion_g || machine)) {
        if (machine) {
            r = mouvement_machine(app, cible, ligne, couleur, repaint);
        } else {
            switch (modal.motion_code) {
                case gcode::kRapid:
                case gcode::kLinear: r = mouvement_lineaire(app, modal.motion_code, cible, ligne, couleur, repaint); break;
                case gcode::kArcClockwise:
                case gcode::kArcCounterClockwise:
                case gcode::kArcThroughPoint: r = mouvement_circulaire(app, modal.motion_code, cible, ligne, couleur, repaint); break;
                case gcode::kProbe: r = mouvement_palpage(app, cible, ligne, repaint); break;
                case gcode::kToTheStops: r = mouvement_butee(app, cible, ligne, repaint); break;
                default: break;
            }
        }
    }
    modal.relative_this_block = false;
    if (app.Demande_Arret) {
        journal_interruption(app);
        r.colour = 0;
    }
    return r;
}

}  // namespace kestrel
