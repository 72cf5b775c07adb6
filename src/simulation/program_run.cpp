// Running the program text, a file of lines, one line at the caret; loading and analysing a
// program.

#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <new>
#include <string>

#include <fmt/format.h>

#include "simulation/simulation_state.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "nc/l_constants.h"
#include "nc/block_reader.h"
#include "simulation/driver.h"
#include "simulation/program_text.h"

namespace kestrel {
namespace {

constexpr int kNormal = static_cast<int>(TypeJournal::Normal);
constexpr int kInformation = static_cast<int>(TypeJournal::Information);
constexpr int kAvertissement = static_cast<int>(TypeJournal::Avertissement);
constexpr int kErreur = static_cast<int>(TypeJournal::Erreur);
// The analysis lets the window run every this many lines.
constexpr long kLignesParPause = 1024;

void journal_interruption(SimulationState& app) { Ecrire_Journal(app, MyLoadResString(app, 1641), kAvertissement); }

long long secondes_du_jour() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
}

// How the run loop reacts to a line's code; none when the run goes on.
std::optional<Fin_Execution> reaction(const Etat_Programme& p, int code) {
    switch (code) {
        case kCodeCollision:
            if (p.StopErreur) return Fin_Execution::Collision;
            break;
        case kCodeContact:
            if (p.StopContact) return Fin_Execution::Contact;
            break;
        case kCodeLimite:
            if (p.StopErreur) return Fin_Execution::Limite;
            break;
        case kCodeSansContact:
        case kCodeSansButee:
        case kCodeErreurDeplacement:
        case kCodeErreurFichier:
        case kCodeErreurOutil:
            if (p.StopErreur) return Fin_Execution::Erreur;
            break;
        default: break;
    }
    return std::nullopt;
}

// A line that could not be carried out (out of memory, a collision test that failed): logged, and
// recorded as an error event on its line; the caller stops the run.
void echec_de_ligne(SimulationState& app, const std::exception& e, std::string_view ligne, std::size_t indice) {
    const bool memoire = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    const std::string texte = memoire ? MyLoadResString(app, 8008) : MyLoadResString(app, 8009) + e.what();
    Ecrire_Journal(app, texte, kErreur);
    const Position_Programme& pos = app.programme.Position;
    if (Evenement* ev = Enregistrer_Evenement(app, 0, texte, {pos.X, pos.Y, pos.Z}, ligne)) {
        ev->Code = kCodeErreurInterne;
        ev->Position_Editeur = static_cast<std::int32_t>(std::min<std::size_t>(indice, INT32_MAX));
    }
}

// The events a line recorded itself (not those of the macro or sub-program it ran) take the line's
// place in the text.
void placer_evenements(Etat_Programme& p, std::size_t depuis, std::string_view ligne, std::size_t indice) {
    const std::string normale = Normaliser_Bloc(ligne);
    for (std::size_t k = depuis; k < p.Evenements.size(); ++k) {
        Evenement& e = p.Evenements[k];
        if (e.Position_Editeur < 0 && (e.Ligne == ligne || e.Ligne == normale))
            e.Position_Editeur = static_cast<std::int32_t>(std::min<std::size_t>(indice, INT32_MAX));
    }
}

}  // namespace

bool Lire_Fichier_Programme(SimulationState& app, const std::filesystem::path& chemin, Texte_Programme& texte) {
    try {
        texte.charger_fichier(chemin);
        return true;
    } catch (const std::exception& e) {
        Ecrire_Journal(app, e.what(), kErreur);
        return false;
    }
}

bool Profondeur_Depassee(SimulationState& app, const std::filesystem::path& chemin) {
    if (app.programme.Profondeur_Fichiers < kProfondeurSousProgrammesMaxi) return false;
    Ecrire_Journal(app, Format_Catalogue(app, 8302, chemin.string(), kProfondeurSousProgrammesMaxi), kErreur);
    return true;
}

void Journal_Elements_Non_Conserves(SimulationState& app) {
    const Etat_Programme& p = app.programme;
    const auto ligne = [&](std::int64_t n, int message) {
        if (n > 0) Ecrire_Journal(app, std::to_string(n) + MyLoadResString(app, message), kAvertissement);
    };
    ligne(p.events_dropped, 8005);
    ligne(p.tool_calls_dropped, 8006);
    ligne(p.path_points_dropped, 8007);
}

void Remettre_A_Zero_Execution(SimulationState& app) {
    Etat_Programme& p = app.programme;
    p.Effacer_Parcours();
    p.Effacer_Evenements();
    Remettre_A_Zero_Variables(app.variables);
    Vider_Listes_Points(app.lecteur);
}

bool Executer_Fichier(SimulationState& app, const std::filesystem::path& chemin, bool arret_collision, bool repaint) {
    Etat_Programme& p = app.programme;
    app.Demande_Arret = false;
    std::error_code ec;
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec)) {
        Ecrire_Journal(app, MyLoadResString(app, 1690) + chemin.string(), kAvertissement);
        return false;
    }
    Texte_Programme texte;
    if (Profondeur_Depassee(app, chemin) || !Lire_Fichier_Programme(app, chemin, texte)) return false;
    ++p.Profondeur_Fichiers;
    for (const Ligne_Programme& l : texte.lignes()) {
        const Resultat_Ligne r = Executer_Ligne(app, l.texte, -1, repaint);
        // A file runs its lines in order: a jump target a G79 of the file set (a G77 H file runs
        // inside G77) is not followed, and must not be taken later by a G77 range or a macro.
        p.Cible_Saut = 0;
        app.ui().yield();
        if (r.Code == kCodeCollision && arret_collision) break;
        if (app.Demande_Arret) {
            journal_interruption(app);
            break;
        }
        if (r.Fin_Programme) break;
    }
    --p.Profondeur_Fichiers;
    app.ui().redraw();
    return true;
}

bool Analyser_Programme(SimulationState& app, const std::filesystem::path& chemin, bool pour_chargement) {
    Etat_Programme& p = app.programme;
    Lecteur_ISO& l = app.lecteur;
    p.Effacer_Parcours();
    p.Table_Lignes_N.clear();
    app.Demande_Arret = false;

    std::error_code ec;
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec) || std::filesystem::file_size(chemin, ec) == 0)
        return false;
    Texte_Programme texte;
    if (!Lire_Fichier_Programme(app, chemin, texte)) return false;

    // The analysis reads the program through the block reader, whose assignments and point records
    // take effect; the modal state it passes through does not stay behind for the run.
    const Etat_Modal modal = l.Etat;
    const Bloc_ISO bloc = l.Bloc;
    const std::string unite = l.Unite_Programme;
    const double facteur = l.Facteur_Unite;
    l.Etat.motion_code = 1;

    constexpr double inf = std::numeric_limits<double>::infinity();
    Vecteur3D mini{inf, inf, inf}, maxi{-inf, -inf, -inf};
    std::string normal;
    long numero = 0;
    for (const Ligne_Programme& ligne : texte.lignes()) {
        ++numero;
        if (numero % kLignesParPause == 0) {
            app.ui().yield();
            if (app.Demande_Arret) {
                journal_interruption(app);
                break;
            }
        }
        Normaliser_Bloc(ligne.texte, normal);
        if (trim(normal).empty()) continue;
        Lire_Bloc(app.nc_environment(), l, normal, p.Position, p.Auxiliaire);
        const Bloc_ISO& b = l.Bloc;
        if (b.Presents.N) p.Table_Lignes_N[b.N] = ligne.texte;
        if (b.Presents.T && b.M != 6 && b.M != 66)
            Enregistrer_Appel_Outil(app, {Texte_Appel_Outil(app, b.T), b.T, ligne.texte,
                                          static_cast<std::int32_t>(std::min<long>(numero, INT32_MAX))});
        if (b.M == 20) Lire_Constantes_L(app.variables, chemin_constantes_l(app.fichier_programme, app.repertoire_machine));
        const double f = l.Facteur_Unite;
        auto etendre = [&](bool present, double v, double& bas, double& haut) {
            if (!present || !std::isfinite(v)) return;
            bas = std::min(bas, f * v);
            haut = std::max(haut, f * v);
        };
        etendre(b.Presents.X, b.Position.X, mini.X, maxi.X);
        etendre(b.Presents.Y, b.Position.Y, mini.Y, maxi.Y);
        etendre(b.Presents.Z, b.Position.Z, mini.Z, maxi.Z);
    }
    l.Etat = modal;
    l.Bloc = bloc;
    l.Unite_Programme = unite;
    l.Facteur_Unite = facteur;

    Rapport_Simulation& r = p.Rapport;
    if (mini.X <= maxi.X) r.Mini.X = mini.X, r.Maxi.X = maxi.X;
    if (mini.Y <= maxi.Y) r.Mini.Y = mini.Y, r.Maxi.Y = maxi.Y;
    if (mini.Z <= maxi.Z) r.Mini.Z = mini.Z, r.Maxi.Z = maxi.Z;

    if (pour_chargement) {
        p.Effacer_Evenements();
        Vider_Listes_Points(l);
    }
    return true;
}

bool Load_ISO(SimulationState& app, const std::filesystem::path& chemin) {
    if (chemin.empty()) return false;
    Etat_Programme& p = app.programme;
    try {
        app.texte.charger_fichier(chemin);
    } catch (const std::exception& e) {
        Ecrire_Journal(app, e.what(), kErreur);
        return false;
    }
    app.fichier_programme = chemin;
    app.cinematique.Mot_Rotatif_Programme = false;
    app.lecteur.Axe_Rotatif_Programme = false;
    // The zone is reset before the analysis fills it in.
    p.Rapport.Mini = {-1.0, -1.0, -1.0};
    p.Rapport.Maxi = {1.0, 1.0, 1.0};
    p.Rapport.Temps_Deplacement = 0.0f;
    p.Table_Lignes_N.clear();
    if (app.machine.AnalyseFichier != 0) Analyser_Programme(app, chemin, true);
    p.Rapport.Fichier = chemin.filename().string();
    p.Rapport.Image_Machine = app.machine.Fichier_Image;
    p.Effacer_Evenements();
    return true;
}

Bilan_Execution Executer_Programme(SimulationState& app, bool premiere_exemptee) {
    Bilan_Execution bilan;
    Etat_Programme& p = app.programme;
    Texte_Programme& texte = app.texte;
    if (!app.machine_chargee) {
        Ecrire_Journal(app, MyLoadResString(app, 2012), kNormal);
        bilan.Fin = Fin_Execution::Sans_Machine;
        return bilan;
    }
    Effacer_Journal(app);
    p.Compteur_Lignes = 0;
    const long long debut = secondes_du_jour();
    Ecrire_Journal(app, format_heure(debut) + " " + MyLoadResString(app, 1462), kInformation);

    app.Demande_Arret = false;
    if (texte.caret_a_la_fin()) {
        texte.aller_au_debut();
        texte.effacer_mise_en_forme();
        p.Effacer_Parcours();
    }

    bool premiere = true;
    while (const std::optional<std::size_t> i = texte.ligne_au_caret()) {
        const Ligne_Programme& l = texte.ligne(*i);
        if (l.Point_Arret && !(premiere && premiere_exemptee)) {
            Ecrire_Journal(app, MyLoadResString(app, 1677), kAvertissement);
            bilan.Fin = Fin_Execution::Point_Arret;
            break;
        }
        premiere = false;
        p.Saut_Effectue = false;
        const std::string ligne = l.texte;  // the line may change while it runs (renumbering, edits)
        const std::size_t evenements = p.Evenements.size();
        Resultat_Ligne r;
        try {
            r = Executer_Ligne(app, ligne, static_cast<std::int32_t>(std::min<std::size_t>(*i, INT32_MAX)), p.Repaint);
        } catch (const std::exception& e) {
            echec_de_ligne(app, e, ligne, *i);
            bilan.Fin = Fin_Execution::Erreur_Interne;
            break;
        }
        ++bilan.Lignes_Executees;
        if (*i < texte.nombre_lignes()) texte.colorer_ligne(*i, r.Couleur);
        placer_evenements(p, evenements, ligne, *i);
        if (!p.Saut_Effectue) texte.placer_caret(*i + 1);
        if (app.Demande_Arret) {
            bilan.Fin = Fin_Execution::Arret;
            break;
        }
        if (const std::optional<Fin_Execution> fin = reaction(p, r.Code)) {
            bilan.Fin = *fin;
            break;
        }
        if (r.Fin_Programme) {
            bilan.Fin = Fin_Execution::Fin_Programme;
            break;
        }
        app.ui().yield();
        if (app.Demande_Arret) {
            journal_interruption(app);
            bilan.Fin = Fin_Execution::Arret;
            break;
        }
    }

    Journal_Elements_Non_Conserves(app);
    const long long fin = secondes_du_jour();
    Ecrire_Journal(app, format_heure(fin) + " " + MyLoadResString(app, 1463), kNormal);
    Ecrire_Journal(app, format_heure(fin >= debut ? fin - debut : fin + 86400 - debut) + " " + MyLoadResString(app, 1464),
                   kNormal);
    return bilan;
}

Bilan_Execution Executer_Depuis_Debut(SimulationState& app) {
    Etat_Programme& p = app.programme;
    Remettre_A_Zero_Execution(app);
    p.Rapport.Temps_Deplacement = 0.0f;
    p.Mode_Pas_A_Pas = false;
    p.Continuer = true;
    app.texte.effacer_mise_en_forme();
    app.texte.aller_au_debut();
    return Executer_Programme(app, false);
}

Bilan_Execution Continuer_Execution(SimulationState& app) {
    Etat_Programme& p = app.programme;
    if (!app.machine_chargee) {
        Ecrire_Journal(app, MyLoadResString(app, 2012), kAvertissement);
        Bilan_Execution b;
        b.Fin = Fin_Execution::Sans_Machine;
        return b;
    }
    if (app.texte.vide()) {
        Ecrire_Journal(app, MyLoadResString(app, 2014), kAvertissement);
        return {};
    }
    p.Continuer = true;
    return Executer_Programme(app, true);
}

Resultat_Ligne Executer_Ligne_Suivante(SimulationState& app) {
    Etat_Programme& p = app.programme;
    if (!app.machine_chargee) {
        Ecrire_Journal(app, MyLoadResString(app, 2012), kNormal);
        return {};
    }
    p.Mode_Pas_A_Pas = true;
    p.Continuer = true;
    app.Demande_Arret = false;
    Texte_Programme& texte = app.texte;
    const std::optional<std::size_t> i = texte.ligne_au_caret();
    if (!i) return {};
    p.Saut_Effectue = false;
    const std::string ligne = texte.ligne(*i).texte;
    const std::size_t evenements = p.Evenements.size();
    Resultat_Ligne r;
    try {
        r = Executer_Ligne(app, ligne, static_cast<std::int32_t>(std::min<std::size_t>(*i, INT32_MAX)), p.Repaint);
    } catch (const std::exception& e) {
        echec_de_ligne(app, e, ligne, *i);
        r = {0, kCodeErreurInterne, false};
    }
    if (*i < texte.nombre_lignes()) texte.colorer_ligne(*i, r.Couleur);
    placer_evenements(p, evenements, ligne, *i);
    if (!p.Saut_Effectue) texte.placer_caret(*i + 1);
    return r;
}

}  // namespace kestrel
