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

constexpr int kNormal = static_cast<int>(TypeJournal::Normal);
constexpr int kAvertissement = static_cast<int>(TypeJournal::Avertissement);
constexpr int kErreur = static_cast<int>(TypeJournal::Erreur);
constexpr std::int32_t kRouge = 255;

Vecteur3D vers_vecteur(const Position_Programme& p) { return {p.X, p.Y, p.Z}; }

std::int32_t couleur_classe(const SimulationState& app, Couleur_Ligne classe) {
    return couleur_de_classe(app.reglages_machine, classe);
}

// Records an event and the code its line gives.
void evenement(SimulationState& app, int type, int code, std::string texte, const Vecteur3D& cible, std::string_view ligne) {
    if (Evenement* e = Enregistrer_Evenement(app, type, std::move(texte), cible, ligne))
        e->Code = static_cast<std::int16_t>(code);
}

void journal_interruption(SimulationState& app) { Ecrire_Journal(app, MyLoadResString(app, 1641), kAvertissement); }

// The messages of a failed move, by motion: collision, limit, other.
struct Messages_Mouvement {
    int collision, limite, autre;
};

Messages_Mouvement messages_mouvement(int motion) {
    switch (motion) {
        case 0: return {1643, 1644, 1645};
        case 1: return {1647, 1648, 1649};
        case 2: return {1691, 1692, 1693};
        case 3: return {1694, 1695, 1696};
        case 23: return {1697, 1698, 1699};
        case 52: return {1661, 1662, 1663};
        default: return {1647, 1648, 1649};
    }
}

// A failed move becomes an event carrying the move's result as its type, and a code.
int evenement_echec(SimulationState& app, int motion, int resultat, const Cible& cible, std::string_view ligne) {
    const Messages_Mouvement m = messages_mouvement(motion);
    int message = m.autre, code = kCodeErreurDeplacement;
    if (resultat == kDeplacementCollision) {
        message = m.collision;
        code = kCodeCollision;
    } else if (resultat == kDeplacementLimite) {
        message = m.limite;
        code = kCodeLimite;
    }
    const int type = (resultat >= 0 && resultat <= 3) ? resultat : 0;
    evenement(app, type, code, MyLoadResString(app, message), vers_vecteur(cible.position), ligne);
    return code;
}

// G54 / G59: the programmed X, Y, Z of the block become the program origin (and the workpiece
// origin with Mode_G59).
void changer_origine(SimulationState& app) {
    Etat_Programme& p = app.programme;
    const Bloc_ISO& b = app.lecteur.Bloc;
    const double f = app.lecteur.Facteur_Unite;
    Vecteur3D o = p.Origine_Programme.origine;
    if (b.Presents.X) o.X = f * b.Position.X;
    if (b.Presents.Y) o.Y = f * b.Position.Y;
    if (b.Presents.Z) o.Z = f * b.Position.Z;
    Definir_Repere_Programme(p.Origine_Programme, o, p.Origine_Programme.angle_deg);
    if (p.Mode_G59) {
        Vecteur3D po = app.piece.Origine_Piece;
        if (b.Presents.X) po.X = o.X;
        if (b.Presents.Y) po.Y = o.Y;
        if (b.Presents.Z) po.Z = o.Z;
        Placer_Piece(app.workpiece_environment(), app.piece, po, app.piece.Valeur);
    }
}

// The number after the first occurrence of `lettre` in `texte` from `debut` on; none when absent.
std::optional<double> nombre_apres(std::string_view texte, char lettre, std::size_t& debut) {
    const std::size_t p = texte.find(lettre, debut);
    if (p == std::string_view::npos) return std::nullopt;
    debut = p + 1;
    const std::string_view reste = trim(texte.substr(p + 1));
    if (longueur_nombre(reste) == 0) return std::nullopt;
    return lire_nombre(reste);
}

// --- G77 ---

// A sub-program call nested deeper than kProfondeurSousProgrammesMaxi (a file or a range that
// calls itself) is refused with an error event, and the whole run stops: the calls above it would
// otherwise go on calling again, as many times over as each repeats.
Resultat_Ligne refuser_imbrication(SimulationState& app, std::string_view texte, const std::string& appel) {
    Etat_Programme& p = app.programme;
    const std::string message = Format_Catalogue(app, 8300, appel, kProfondeurSousProgrammesMaxi);
    Ecrire_Journal(app, message, kErreur);
    evenement(app, kDeplacementFait, kCodeErreurDeplacement, message, vers_vecteur(p.Position), texte);
    app.lecteur.Etat.subprogram_code = 0;
    app.Demande_Arret = true;
    return {kRouge, kCodeErreurDeplacement, false};
}

Resultat_Ligne sous_programme_fichier(SimulationState& app, std::string_view texte, std::int32_t couleur) {
    Etat_Programme& p = app.programme;
    Resultat_Ligne r{couleur, kCodeRien, false};
    const std::size_t g = texte.find("G77");
    std::size_t debut = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> h = nombre_apres(texte, 'H', debut);
    const long n = h && std::isfinite(*h) ? std::lround(std::trunc(*h)) : 0;
    const std::string nom = std::to_string(n);

    if (p.Profondeur_Fichiers >= kProfondeurSousProgrammesMaxi)
        return refuser_imbrication(app, texte, fmt::format("G77 H{}", n));

    // The file named n, without extension: beside the program, else in the machine folder.
    std::filesystem::path chemin;
    std::error_code ec;
    if (!app.fichier_programme.empty()) chemin = fichier_sans_casse(app.fichier_programme.parent_path(), nom);
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec))
        chemin = fichier_sans_casse(app.repertoire_machine, nom);

    // The call is made before the file's lines run: the code stays in the modal state, and every
    // line of the file would otherwise be taken for a G77 block (and its moves not made).
    app.lecteur.Etat.subprogram_code = 0;
    const bool dans_g77 = p.Dans_G77;
    p.Dans_G77 = true;
    app.ui().sub_program_window(true);
    const bool execute = Executer_Fichier(app, chemin, true, true);
    app.ui().sub_program_window(false);
    p.Dans_G77 = dans_g77;
    // A sub-program that is not there is an error of the program, not a line that ran.
    if (!execute) {
        evenement(app, kEvenementFichier, kCodeErreurFichier, MyLoadResString(app, 1690) + chemin.string(),
                  vers_vecteur(p.Position), texte);
        return {kRouge, kCodeErreurFichier, false};
    }
    return r;
}

Resultat_Ligne sous_programme_boucle(SimulationState& app, std::string_view texte, std::int32_t couleur) {
    Etat_Programme& p = app.programme;
    const std::string ligne_g77(texte);
    const std::size_t g = texte.find("G77");
    std::size_t debut = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> a = nombre_apres(texte, 'N', debut);
    const std::optional<double> b = nombre_apres(texte, 'N', debut);
    std::size_t debut_s = g == std::string_view::npos ? 0 : g + 3;
    const std::optional<double> s = nombre_apres(texte, 'S', debut_s);
    app.lecteur.Etat.subprogram_code = 0;
    if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return {couleur, kCodeRien, false};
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
    if (numeros.empty()) return {couleur, kCodeRien, false};
    // A range holding its own G77 line calls itself: it counts as one more nested sub-program.
    if (p.Profondeur_Fichiers >= kProfondeurSousProgrammesMaxi)
        return refuser_imbrication(app, texte, fmt::format("G77 N{} N{}", premier, dernier));

    const bool dans_g77 = p.Dans_G77;
    p.Dans_G77 = true;
    ++p.Profondeur_Fichiers;
    // Every way out of the repetitions restores the flag and the depth.
    app.ui().sub_program_window(true);
    struct Sortie {
        SimulationState& app;
        bool dans_g77;
        ~Sortie() {
            app.programme.Dans_G77 = dans_g77;
            --app.programme.Profondeur_Fichiers;
            app.ui().sub_program_window(false);
        }
    } sortie{app, dans_g77};
    Resultat_Ligne r{couleur, kCodeRien, false};
    for (long i = 1; i <= repetitions; ++i) {
        for (std::size_t k = 0; k < numeros.size(); ++k) {
            app.ui().yield();
            if (app.Demande_Arret) {
                journal_interruption(app);
                return {0, kCodeRien, false};
            }
            const auto trouve = p.Table_Lignes_N.find(numeros[k]);
            if (trouve == p.Table_Lignes_N.end()) continue;
            const std::string ligne = trouve->second;
            if (p.Mode_Pas_A_Pas) {
                p.Continuer = false;
                app.ui().wait_for_user(WaitKind::SubProgramStep, MyLoadResString(app, 1675));
                if (app.Demande_Arret) {
                    journal_interruption(app);
                    return {0, kCodeRien, false};
                }
            }
            const std::size_t evenements = p.Evenements.size();
            const Resultat_Ligne rl = Executer_Ligne(app, ligne, -1, true);
            app.ui().sub_program_line(ligne, rl.Couleur);
            if (rl.Code != kCodeRien && p.Evenements.size() > evenements) {
                Evenement& e = p.Evenements.back();
                e.Dans_G77 = true;
                e.Repetition = static_cast<std::int16_t>(std::min<long>(i, 32767));
                e.Ligne_G77 = ligne_g77;
            }
            if (rl.Fin_Programme) {
                Ecrire_Journal(app, MyLoadResString(app, 1676), kAvertissement);
                return {0, rl.Code, true};
            }
            if (p.Cible_Saut != 0) {
                // Continue at the jump target: the loop's next line is the target itself.
                const std::int32_t cible = p.Cible_Saut;
                p.Cible_Saut = 0;
                const auto c = std::lower_bound(numeros.begin(), numeros.end(), cible);
                if (c != numeros.end() && *c == cible) k = static_cast<std::size_t>(c - numeros.begin()) - 1;
            }
        }
    }
    return r;
}

// --- G79 ---

Resultat_Ligne saut_conditionnel(SimulationState& app, std::string_view texte, std::int32_t couleur) {
    Etat_Programme& p = app.programme;
    app.lecteur.Etat.subprogram_code = 0;
    // The target: the number after the last N that follows the first G, in the text before the
    // condition (names such as TCHANGE in the condition hold an N too).
    const std::string_view avant = texte.substr(0, texte.find('['));
    const std::size_t g = avant.find('G');
    const std::size_t n = avant.rfind('N');
    std::int32_t cible = 0;
    if (g != std::string_view::npos && n != std::string_view::npos && n > g) {
        const double v = lire_nombre(trim(avant.substr(n + 1)));
        if (std::isfinite(v)) cible = static_cast<std::int32_t>(std::clamp(std::trunc(v), -2e9, 2e9));
    }
    // The condition: between the first "[" and the last "]"; none is true.
    bool vrai = true;
    const std::size_t o = texte.find('['), f = texte.rfind(']');
    if (o != std::string_view::npos && f != std::string_view::npos && f > o) {
        Rafraichir_Noms_Machine(app.nc_environment(), app.lecteur, p.Position, p.Auxiliaire);
        vrai = Evaluer_Condition(app, app.variables, texte.substr(o + 1, f - o - 1));
    }
    if (app.Demande_Arret) {
        journal_interruption(app);
        return {0, kCodeRien, false};
    }
    if (p.Dans_Macro_Outil) {
        if (vrai) {
            p.Cible_Saut = cible;
            Ecrire_Journal(app, MyLoadResString(app, 1670) + std::to_string(cible), kNormal);
        } else {
            Ecrire_Journal(app, MyLoadResString(app, 1671), kNormal);
        }
        return {couleur, kCodeRien, false};
    }
    if (!vrai) return {couleur, kCodeRien, false};
    const auto ligne = p.Table_Lignes_N.find(cible);
    if (ligne == p.Table_Lignes_N.end()) return {couleur, kCodeRien, false};
    if (p.Dans_G77) {
        p.Cible_Saut = cible;
    } else {
        // The run goes on at the target line itself: the caret stands before it.
        const std::optional<std::size_t> i = app.texte.chercher_ligne(ligne->second);
        if (!i) return {couleur, kCodeRien, false};
        app.texte.placer_caret(*i);
        p.Saut_Effectue = true;
    }
    Enregistrer_Evenement(app, kEvenementSaut, MyLoadResString(app, 1642) + std::to_string(cible),
                          vers_vecteur(p.Position), texte);
    return {couleur_classe(app, COULEUR_G79), kCodeRien, false};
}

// --- Tool calls ---

Resultat_Ligne appel_outil(SimulationState& app, int outil, std::string_view ligne, std::int32_t numero_ligne,
                           std::int32_t couleur, bool par_m06) {
    Enregistrer_Appel_Outil(
        app, {Texte_Appel_Outil(app, outil), static_cast<std::int16_t>(outil), std::string(ligne), numero_ligne + 1});
    if (!Changer_Outil(app, outil)) {
        Ecrire_Journal(app, MyLoadResString(app, 1623), par_m06 ? kErreur : kAvertissement);
        // A tool change the machine cannot make (M06) is an error of the run, recorded as such.
        if (par_m06) {
            evenement(app, kEvenementFichier, kCodeErreurOutil, MyLoadResString(app, 1623),
                      vers_vecteur(app.programme.Position), ligne);
            return {0, kCodeErreurOutil, false};
        }
        return {0, kCodeRien, false};
    }
    return {couleur, kCodeChangementOutil, false};
}

// --- Moves ---

Resultat_Ligne mouvement_lineaire(SimulationState& app, int motion, Cible& cible, std::string_view ligne,
                                  std::int32_t couleur, bool repaint) {
    Etat_Programme& p = app.programme;
    std::int16_t nb_pas = 1;
    const int r = Deplacement_Lineaire(app, cible.position, cible.auxiliaire, repaint,
                                       app.collision.Test_Collision_Actif, nb_pas, p.Visualisation_Exacte,
                                       Couleur_Parcours(app, motion == 0 ? COULEUR_G00 : COULEUR_G01), p.Mode_Course);
    if (r == kDeplacementFait) return {couleur, kCodeRien, false};
    Ecrire_Journal(app, MyLoadResString(app, 1640) + std::string(ligne), kErreur);
    return {kRouge, evenement_echec(app, motion, r, cible, ligne), false};
}

Resultat_Ligne mouvement_circulaire(SimulationState& app, int motion, Cible& cible, std::string_view ligne,
                                    std::int32_t couleur, bool repaint) {
    Etat_Programme& p = app.programme;
    const Lecteur_ISO& l = app.lecteur;
    const double f = l.Facteur_Unite;
    const Position_Programme depart = p.Position;
    const Vecteur3D ijk = f * l.Bloc.IJK;
    const Cercle c = motion == 23 ? Preparer_Cercle_Trois_Points(app, cible.position, depart, ijk)
                                  : Preparer_Cercle(app, motion, cible.position, depart, ijk, f * l.Bloc.R);
    const int r = c.Valide ? Execute_Deplacement_Circulaire(app, repaint, app.collision.Test_Collision_Actif,
                                                            cible.position, depart, cible.auxiliaire, c, motion)
                           : -1;
    if (r == kDeplacementFait) return {couleur, kCodeRien, false};
    return {couleur, evenement_echec(app, motion, r, cible, ligne), false};
}

Resultat_Ligne mouvement_machine(SimulationState& app, Cible& cible, std::string_view ligne, std::int32_t couleur,
                                 bool repaint) {
    Etat_Programme& p = app.programme;
    std::int16_t nb_pas = 1;
    app.cinematique.Coordonnees_Machine = true;
    const int r = Deplacement_Machine(app, app.lecteur.Bloc, repaint, app.collision.Test_Collision_Actif, nb_pas,
                                      p.Visualisation_Exacte);
    app.cinematique.Coordonnees_Machine = false;
    app.lecteur.Etat.machine_coordinates = false;
    app.lecteur.Etat.motion_code = 1;
    if (r == kDeplacementFait) return {couleur, kCodeRien, false};
    Ecrire_Journal(app, MyLoadResString(app, 1640) + std::string(ligne), kErreur);
    return {kRouge, evenement_echec(app, 52, r, cible, ligne), false};
}

Resultat_Ligne mouvement_butee(SimulationState& app, Cible& cible, std::string_view ligne, bool repaint) {
    Etat_Programme& p = app.programme;
    std::int16_t nb_pas = 1;
    const int r = Deplacement_Lineaire(app, cible.position, cible.auxiliaire, repaint,
                                       app.collision.Test_Collision_Actif, nb_pas, p.Visualisation_Exacte,
                                       Couleur_Parcours(app, COULEUR_G74), kCourseBornee);
    const Vecteur3D c = vers_vecteur(cible.position);
    switch (r) {
        case kDeplacementLimite:
            evenement(app, r, kCodeRien, MyLoadResString(app, 1668), c, ligne);
            return {0, kCodeRien, false};
        case kDeplacementCollision:
            evenement(app, r, kCodeCollision, MyLoadResString(app, 1667), c, ligne);
            return {kRouge, kCodeCollision, false};
        case kDeplacementFait:
            evenement(app, r, kCodeSansButee, MyLoadResString(app, 1666), c, ligne);
            return {kRouge, kCodeSansButee, false};
        default:
            evenement(app, 0, kCodeErreurDeplacement, MyLoadResString(app, 1669), c, ligne);
            return {kRouge, kCodeErreurDeplacement, false};
    }
}

Resultat_Ligne mouvement_palpage(SimulationState& app, Cible& cible, std::string_view ligne, bool repaint) {
    Etat_Programme& p = app.programme;
    const Position_Programme depart = p.Position;
    const Position_Auxiliaire depart_aux = p.Auxiliaire;
    std::int16_t nb_pas = 1;
    const int r = Cycle_Palpage(app, cible.position, cible.auxiliaire, repaint, nb_pas, p.Visualisation_Exacte);
    const Vecteur3D c = vers_vecteur(cible.position);
    if (r == kDeplacementContact || r == kDeplacementLimite) {
        const Vecteur3D pp = machine_vers_programme(p.Origine_Programme, app.cinematique.Point_Pilote);
        Ecrire_Journal(app,
                       MyLoadResString(app, 1605) + " " + MyLoadResString(app, 1650) + " : X" +
                           format_general(arrondi(pp.X, 3), 15) + " Y" + format_general(arrondi(pp.Y, 3), 15) + " Z" +
                           format_general(arrondi(pp.Z, 3), 15),
                       kNormal);
        p.Voyant = kVoyantEchec;
        if (r == kDeplacementContact) {
            evenement(app, r, kCodeContact, MyLoadResString(app, 1653), c, ligne);
            return {kRouge, kCodeContact, false};
        }
        evenement(app, r, kCodeLimite, MyLoadResString(app, 1652), c, ligne);
        return {kRouge, kCodeLimite, false};
    }
    if (r != kDeplacementFait) {
        evenement(app, r == kDeplacementCollision ? r : 0,
                  r == kDeplacementCollision ? kCodeCollision : kCodeErreurDeplacement,
                  MyLoadResString(app, r == kDeplacementCollision ? 1651 : 1654), c, ligne);
        return {kRouge, r == kDeplacementCollision ? kCodeCollision : kCodeErreurDeplacement, false};
    }
    // No contact: with a workpiece the machine stays at the target; without, it goes back.
    if (app.piece.Piece_Chargee) return {kRouge, kCodeRien, false};
    Position_Programme retour = depart;
    Position_Auxiliaire retour_aux = depart_aux;
    nb_pas = 1;
    const int rr = Deplacement_Lineaire(app, retour, retour_aux, repaint, app.collision.Test_Collision_Actif, nb_pas,
                                        p.Visualisation_Exacte, Couleur_Parcours(app, COULEUR_CYCLE_MESURE),
                                        kCourseTestee);
    switch (rr) {
        case kDeplacementFait:
            evenement(app, r, kCodeSansContact, MyLoadResString(app, 1655), c, ligne);
            return {kRouge, kCodeSansContact, false};
        case kDeplacementCollision:
            evenement(app, rr, kCodeCollision, MyLoadResString(app, 1651), c, ligne);
            return {kRouge, kCodeCollision, false};
        case kDeplacementLimite:
            evenement(app, rr, kCodeLimite, MyLoadResString(app, 1652), c, ligne);
            return {kRouge, kCodeLimite, false};
        default:
            evenement(app, 0, kCodeErreurDeplacement, MyLoadResString(app, 1654), c, ligne);
            return {kRouge, kCodeErreurDeplacement, false};
    }
}

// G150 / G151: RTCP on or off, and the move that makes the programmed position follow.
Resultat_Ligne changer_rtcp(SimulationState& app, bool actif, std::int32_t couleur) {
    Etat_Programme& p = app.programme;
    app.lecteur.Etat.rtcp_request = 0;
    app.cinematique.RTCP = actif;
    Cible c{p.Position, p.Auxiliaire};
    const Vecteur3D point = actif ? machine_vers_programme(p.Origine_Programme, app.cinematique.Point_Pilote)
                                  : machine_vers_programme(p.Origine_Programme, Position_Chaine(app.machine));
    c.position.X = point.X;
    c.position.Y = point.Y;
    c.position.Z = point.Z;
    std::int16_t nb_pas = 1;
    Deplacement_Lineaire(app, c.position, c.auxiliaire, false, app.collision.Test_Collision_Actif, nb_pas, false,
                         Couleur_Parcours(app, actif ? COULEUR_RTCP_ON : COULEUR_RTCP_OFF), kCourseTestee);
    return {couleur, kCodeRien, false};
}

}  // namespace

Evenement* Enregistrer_Evenement(SimulationState& app, int type, std::string texte, const Vecteur3D& cible,
                                 std::string_view ligne, bool dans_g77, int repetition, std::string_view ligne_g77) {
    Etat_Programme& p = app.programme;
    if (p.Evenements.size() >= p.record_limits.events) {
        if (p.events_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8002) + std::to_string(p.record_limits.events), kAvertissement);
        return nullptr;
    }
    Evenement e;
    e.Type = static_cast<std::int16_t>(type);
    e.Cible = cible;
    e.Outil = app.machine.Outil_Courant;
    e.Origine_Piece = app.piece.Origine_Piece;
    e.Angle_Piece = app.piece.Valeur;
    e.Origine_Programme = p.Origine_Programme.origine;
    e.Angle_Programme = p.Origine_Programme.angle_deg;
    e.Texte = std::move(texte);
    e.Ligne = std::string(ligne);
    e.Position = p.Position;
    e.Auxiliaire = p.Auxiliaire;
    e.Dans_G77 = dans_g77;
    e.Repetition = static_cast<std::int16_t>(repetition);
    e.Ligne_G77 = std::string(ligne_g77);
    p.Evenements.push_back(std::move(e));
    return &p.Evenements.back();
}

bool Enregistrer_Appel_Outil(SimulationState& app, Outil_Utilise appel) {
    Etat_Programme& p = app.programme;
    if (p.Liste_Outils_Utilises.size() >= p.record_limits.tool_calls) {
        if (p.tool_calls_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8003) + std::to_string(p.record_limits.tool_calls),
                           kAvertissement);
        return false;
    }
    p.Liste_Outils_Utilises.push_back(std::move(appel));
    return true;
}

Resultat_Ligne Executer_Ligne(SimulationState& app, std::string_view ligne, std::int32_t numero_ligne, bool repaint) {
    Etat_Programme& p = app.programme;
    Lecteur_ISO& l = app.lecteur;

    // 1. The block text.
    app.Demande_Arret = false;
    if (p.Lignes_Maxi > 0 && ++p.Compteur_Lignes > p.Lignes_Maxi) {
        if (p.Compteur_Lignes == p.Lignes_Maxi + 1)
            Ecrire_Journal(app, Format_Catalogue(app, 8301, p.Lignes_Maxi), kErreur);
        app.Demande_Arret = true;
        return {};
    }
    const std::string texte = Normaliser_Bloc(ligne);
    if (trim(texte).empty()) return {};

    // 2. Read.
    const Couleur_Bloc cb = Lire_Bloc(app.nc_environment(), l, texte, p.Position, p.Auxiliaire);
    const Bloc_ISO& b = l.Bloc;
    Etat_Modal& modal = l.Etat;
    const std::int32_t couleur = cb.couleur;

    // 3. Assignments.
    if (b.Type_Affectation != Affectation::Aucune) {
        const bool diese = b.Type_Affectation == Affectation::Diese;
        const int n = diese ? b.Indice_Variable : -b.Indice_Variable;
        const bool valide = diese ? (n >= 0 && n < kNbVariablesDiese) : (n >= 0 && n < kNbVariablesL);
        if (!valide) return {couleur, kCodeRien, false};
        const double v = diese ? app.variables.Diese[static_cast<std::size_t>(n)]
                               : app.variables.L[static_cast<std::size_t>(n)];
        evenement(app, kEvenementAffectation, kCodeAffectation,
                              MyLoadResString(app, diese ? 1632 : 1633) + std::to_string(n) + "=" +
                                  format_general(v, 15),
                              vers_vecteur(p.Position), ligne);
        return {couleur, kCodeAffectation, false};
    }

    // 4, 5. The target.
    Cible cible = cible_du_bloc(app.machine, l, p.Position, p.Auxiliaire);

    // 6. A tool call without M6 changes the tool and does nothing else.
    if (b.Presents.T && b.M != 6 && b.M != 66) return appel_outil(app, b.T, ligne, numero_ligne, couleur, false);

    // 7. M codes.
    switch (b.M) {
        case 0: {
            evenement(app, kEvenementArret, kCodeArretProgramme, MyLoadResString(app, 1624),
                      vers_vecteur(cible.position), ligne);
            app.ui().wait_for_user(WaitKind::ProgrammedStop, std::string(ligne));
            if (app.Demande_Arret) {
                Ecrire_Journal(app, MyLoadResString(app, 1625), kAvertissement);
                return {couleur, kCodeArretProgramme, false};
            }
            break;
        }
        case 2:
        case 30: {
            const bool m02 = b.M == 2;
            Executer_Fichier(app, fichier_sans_casse(app.repertoire_machine, m02 ? "M02.txt" : "M30.txt"), m02, false);
            return {couleur_classe(app, m02 ? COULEUR_M02 : COULEUR_M30), kCodeRien, true};
        }
        case 20: {
            const std::string chemin = Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine));
            if (chemin.empty()) {
                evenement(app, kEvenementFichier, kCodeErreurFichier, MyLoadResString(app, 1627),
                          vers_vecteur(cible.position), ligne);
                return {0, kCodeErreurFichier, false};
            }
            evenement(app, kEvenementAffectation, kCodeAffectation, MyLoadResString(app, 1626) + chemin,
                      vers_vecteur(cible.position), ligne);
            return {couleur_classe(app, COULEUR_M20), kCodeAffectation, false};
        }
        case 21: {
            if (!Ecrire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine))) {
                evenement(app, kEvenementFichier, kCodeErreurFichier, MyLoadResString(app, 1628),
                          vers_vecteur(cible.position), ligne);
                return {0, kCodeErreurFichier, false};
            }
            return {couleur_classe(app, COULEUR_M21), kCodeRien, false};
        }
        case 6:
        case 66: return appel_outil(app, modal.tool_current, ligne, numero_ligne, couleur, true);
        default: break;
    }

    // 8. Origin shifts.
    if (modal.origin_code == 54 || modal.origin_code == 59) changer_origine(app);
    modal.origin_code = 0;

    // 9. Sub-programs and jumps.
    if (modal.subprogram_code == 77) {
        const bool forme_h = texte.find('H', texte.find("G77")) != std::string::npos;
        return forme_h ? sous_programme_fichier(app, texte, couleur) : sous_programme_boucle(app, texte, couleur);
    }
    if (modal.subprogram_code == 79) return saut_conditionnel(app, texte, couleur);

    // 10. RTCP and overtravel switches.
    if (modal.rtcp_request == 150 || modal.rtcp_request == 151)
        return changer_rtcp(app, modal.rtcp_request == 150, couleur);
    if (modal.overtravel_request == 152) p.Mode_Course = kCourseLibre;
    if (modal.overtravel_request == 153) p.Mode_Course = kCourseTestee;
    modal.overtravel_request = 0;

    // 11. The move.
    Resultat_Ligne r{couleur, kCodeRien, false};
    const bool machine = modal.machine_coordinates || modal.motion_code == 52;
    if (b.Presents.axis_word && (b.Presents.motion_g || machine)) {
        if (machine) {
            r = mouvement_machine(app, cible, ligne, couleur, repaint);
        } else {
            switch (modal.motion_code) {
                case 0:
                case 1: r = mouvement_lineaire(app, modal.motion_code, cible, ligne, couleur, repaint); break;
                case 2:
                case 3:
                case 23: r = mouvement_circulaire(app, modal.motion_code, cible, ligne, couleur, repaint); break;
                case 24: r = mouvement_palpage(app, cible, ligne, repaint); break;
                case 74: r = mouvement_butee(app, cible, ligne, repaint); break;
                default: break;
            }
        }
    }
    modal.relative_this_block = false;
    if (app.Demande_Arret) {
        journal_interruption(app);
        r.Couleur = 0;
    }
    return r;
}

}  // namespace kestrel
