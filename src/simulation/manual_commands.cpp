#include "simulation/manual_commands.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "simulation/simulation_state.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/file_names.h"
#include "base/number_text.h"
#include "geometry/rounding.h"
#include "base/text.h"
#include "collision/controle_collision.h"
#include "collision/piece.h"
#include "nc/block_reader.h"
#include "machine/kinematics.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/program_text.h"

namespace kestrel {
namespace {

constexpr int kNormal = static_cast<int>(TypeJournal::Normal);
constexpr int kInformation = static_cast<int>(TypeJournal::Information);
constexpr int kAvertissement = static_cast<int>(TypeJournal::Avertissement);
constexpr int kErreur = static_cast<int>(TypeJournal::Erreur);

double facteur(const SimulationState& app) {
    const double f = app.lecteur.Facteur_Unite;
    return std::isfinite(f) && f != 0.0 ? f : 1.0;
}

bool sans_machine(SimulationState& app, int type) {
    if (app.machine_chargee) return false;
    Ecrire_Journal(app, MyLoadResString(app, 2012), type);
    return true;
}

// After a manual move: placement, the names of the evaluator, and the programmed X Y Z following
// the driven point.
void apres_mouvement(SimulationState& app) {
    Placer_Elements(app.machine, app.cinematique);
    const Vecteur3D q = machine_vers_programme(app.programme.Origine_Programme, app.cinematique.Point_Pilote);
    app.programme.Position.X = q.X;
    app.programme.Position.Y = q.Y;
    app.programme.Position.Z = q.Z;
    Rafraichir_Noms_Machine(app.nc_environment(), app.lecteur, app.programme.Position, app.programme.Auxiliaire);
    Afficher_Axes(app);
}

int deplacement_manuel(SimulationState& app, Position_Programme cible, Position_Auxiliaire aux, Couleur_Ligne couleur) {
    Etat_Programme& p = app.programme;
    std::int16_t nb_pas = 1;
    return Deplacement_Lineaire(app, cible, aux, p.Repaint, app.collision.Test_Collision_Actif, nb_pas,
                                p.Voir_Deplacement_Manuel, Couleur_Parcours(app, couleur), kCourseTestee);
}

void placer_origine_programme(SimulationState& app, const Vecteur3D& o, double angle) {
    Definir_Repere_Programme(app.programme.Origine_Programme, o, angle);
}

}  // namespace

bool Execute_mouvement(SimulationState& app, bool sans_test_limites) {
    Definition_Machine& m = app.machine;
    Etat_Programme& p = app.programme;
    const int nb = Nombre_Axes(m);
    const Valeurs_Axes& cible = p.Valeurs_Cible;
    const Valeurs_Axes& avant = p.Valeurs_Precedentes;
    if (!sans_test_limites) {
        bool refuse = false;
        for (int i = 1; i <= nb; ++i) {
            const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
            if (cible[i] < e.Mini_axe || cible[i] > e.Maxi_axe) {
                Ecrire_Journal(app, MyLoadResString(app, 2009) + std::to_string(i) + MyLoadResString(app, 2010),
                               kErreur);
                refuse = true;
            }
        }
        if (refuse) return false;
    }
    const double pas = p.Pas_Simulation > 0.0 ? p.Pas_Simulation : 1.0;
    auto compter = [&](bool translations_seules) {
        double n = 0.0;
        for (int i = 1; i <= nb; ++i) {
            if (translations_seules && m.Elements[static_cast<std::size_t>(i)].Type_axe != kAxeTranslation) continue;
            const double d = std::fabs(cible[i] - avant[i]);
            if (std::isfinite(d)) n = std::max(n, arrondi_pair(d / pas));
        }
        return n;
    };
    double n = compter(true);
    if (n <= 1.0) n = compter(false);
    const int pas_nb = static_cast<int>(std::clamp(n, 1.0, 1e6));
    Valeurs_Axes v = avant;
    for (int j = 1; j <= pas_nb; ++j) {
        for (int i = 1; i <= nb; ++i) v[i] = j == pas_nb ? cible[i] : avant[i] + (cible[i] - avant[i]) * j / pas_nb;
        app.ui().yield();
        Placer_Elements(m, v, app.cinematique);
        if (p.Repaint) app.ui().redraw();
        bool collision = false;
        try {
            collision = app.collision.Test_Collision_Actif &&
                        Tester_Collisions(app, app.machine, app.cinematique, app.collision);
        } catch (const std::exception& e) {
            // A test that could not be made stops the move where it is, as a collision would.
            Ecrire_Journal(app, MyLoadResString(app, 8009) + e.what(), kErreur);
            p.Voyant = kVoyantEchec;
            Afficher_Axes(app);
            return false;
        }
        if (collision) {
            Ecrire_Journal(app, MyLoadResString(app, 2011), kErreur);
            app.ui().redraw();
            p.Voyant = kVoyantEchec;
            Afficher_Axes(app);
            return false;
        }
    }
    Afficher_Axes(app);
    p.Voyant = kVoyantSucces;
    return true;
}

bool Valider_Axe(SimulationState& app, int axe, double valeur) {
    if (!app.machine_chargee) return false;
    Definition_Machine& m = app.machine;
    Etat_Programme& p = app.programme;
    if (axe < 1 || axe > Nombre_Axes(m) || !std::isfinite(valeur)) return false;
    const Element_Machine& e = m.Elements[static_cast<std::size_t>(axe)];
    const std::string numero = std::to_string(axe);
    if (app.cinematique.RTCP && Axe_Angulaire(e.Type_axe)) {
        Ecrire_Journal(app, MyLoadResString(app, 1505) + numero + MyLoadResString(app, 1506) + e.Nom, kInformation);
        // The driven point stays: the angle of the axis's letter changes, the linear axes follow.
        Position_Programme cible = p.Position;
        switch (Lettre_Axe(e)) {
            case 'A': cible.A = static_cast<float>(valeur); break;
            case 'B': cible.B = static_cast<float>(valeur); break;
            case 'C': cible.C = static_cast<float>(valeur); break;
            default: return false;
        }
        p.Valeurs_Precedentes = Valeurs_Courantes(m);
        return deplacement_manuel(app, cible, p.Auxiliaire, COULEUR_G01) == kDeplacementFait;
    }
    Ecrire_Journal(app,
                   MyLoadResString(app, 1505) + numero +
                       MyLoadResString(app, app.cinematique.RTCP ? 1507 : 1508) + e.Nom,
                   kInformation);
    p.Valeurs_Precedentes = Valeurs_Courantes(m);
    // The slider's range bounds what may be typed.
    for (const Description_Axe& d : app.panneau_axes.Axes) {
        if (d.Element != axe) continue;
        if (valeur < d.Curseur_Axe.Mini) {
            valeur = d.Curseur_Axe.Mini;
            Ecrire_Journal(app, MyLoadResString(app, 1508) + numero + MyLoadResString(app, 1509) + format_general(valeur, 7),
                           kAvertissement);
        } else if (valeur > d.Curseur_Axe.Maxi) {
            valeur = d.Curseur_Axe.Maxi;
            Ecrire_Journal(app, MyLoadResString(app, 1508) + numero + MyLoadResString(app, 1510) + format_general(valeur, 7),
                           kAvertissement);
        }
    }
    p.Valeurs_Cible = p.Valeurs_Precedentes;
    p.Valeurs_Cible[axe] = Axe_Angulaire(e.Type_axe) ? valeur : valeur * facteur(app);
    const bool ok = Execute_mouvement(app, false);
    apres_mouvement(app);
    return ok;
}

bool Aller_A(SimulationState& app, const Destination& d) {
    if (sans_machine(app, kAvertissement)) return false;
    Etat_Programme& p = app.programme;
    p.Valeurs_Precedentes = Valeurs_Courantes(app.machine);
    const double f = facteur(app);
    Position_Programme cible{d.X * f, d.Y * f, d.Z * f, static_cast<float>(d.A), static_cast<float>(d.B),
                             static_cast<float>(d.C)};
    p.Voyant = kVoyantNeutre;
    const int r = deplacement_manuel(app, cible, p.Auxiliaire, COULEUR_G01);
    if (r == kDeplacementFait) p.Voyant = kVoyantSucces;
    return r == kDeplacementFait;
}

bool Atteindre_Position(SimulationState& app) {
    if (sans_machine(app, kAvertissement)) return false;
    Etat_Programme& p = app.programme;
    Position_Programme cible = p.Position;
    cible.X = app.lecteur.Point_Clique.X;
    cible.Y = app.lecteur.Point_Clique.Y;
    cible.Z = app.lecteur.Point_Clique.Z;
    p.Valeurs_Precedentes = Valeurs_Courantes(app.machine);
    p.Voyant = kVoyantNeutre;
    const int r = deplacement_manuel(app, cible, p.Auxiliaire, COULEUR_G01);
    p.Voyant = r == kDeplacementFait ? kVoyantSucces : kVoyantEchec;
    return r == kDeplacementFait;
}

bool Annuler_Deplacement(SimulationState& app) {
    if (sans_machine(app, kNormal)) return false;
    Etat_Programme& p = app.programme;
    const Valeurs_Axes courant = Valeurs_Courantes(app.machine);
    p.Valeurs_Cible = p.Valeurs_Precedentes;
    // Axes past the sixth keep their previous value as the way back.
    for (int i = 1; i <= std::min(6, kNbAxesMaxi); ++i) p.Valeurs_Precedentes[i] = courant[i];
    const bool ok = Execute_mouvement(app, false);
    apres_mouvement(app);
    return ok;
}

void Valider_Origine_Programme(SimulationState& app, double x, double y, double z, double angle) {
    const double f = facteur(app);
    const Vecteur3D o{x * f, y * f, z * f};
    placer_origine_programme(app, o, angle);
    if (app.programme.Mode_G59) Placer_Piece(app.workpiece_environment(), app.piece, o, angle);
}

void Valider_Origine_Piece(SimulationState& app, double x, double y, double z, double angle) {
    const double f = facteur(app);
    const Vecteur3D o{x * f, y * f, z * f};
    Placer_Piece(app.workpiece_environment(), app.piece, o, angle);
    if (app.programme.Mode_G59) placer_origine_programme(app, o, angle);
}

void Basculer_Mode_G59(SimulationState& app) { app.programme.Mode_G59 = !app.programme.Mode_G59; }

void Retour_Origines_Machine(SimulationState& app) {
    if (sans_machine(app, kNormal)) return;
    Executer_Ligne(app, app.machine.Position_Origine, -1, true);
    Etat_Programme& p = app.programme;
    p.Effacer_Evenements();
    Remettre_A_Zero_Variables(app.variables);
    Vider_Listes_Points(app.lecteur);
}

void RAZ_Position(SimulationState& app) {
    app.programme.Effacer_Parcours();
    Retour_Origines_Machine(app);
}

void Convertir_Unite_Piece(SimulationState& app, bool vers_pouces) {
    Changer_Unite_Piece(app.workpiece_environment(), app.piece, vers_pouces ? 1.0 / 25.4 : 25.4);
}

bool Charger_Dernier_Outil(SimulationState& app) {
    if (sans_machine(app, kNormal)) return false;
    return Changer_Outil(app, app.programme.Dernier_Outil);
}

bool Decharger_Outil(SimulationState& app) {
    if (sans_machine(app, kNormal)) return false;
    return Changer_Outil(app, 0);
}

std::optional<Plage_Longueur> Plage_Longueur_Outil(SimulationState& app) {
    const Definition_Machine& m = app.machine;
    if (m.Outil_Courant == 0) {
        MessageBoxRequest box;
        box.text = MyLoadResString(app, 1561);
        box.icon = MessageIcon::Warning;
        app.ui().message(box);
        return std::nullopt;
    }
    // From no length to the solid's length plus a holder's reach, and never below the setting.
    Plage_Longueur r;
    r.Valeur = m.Longueur_Outil_Courant;
    r.Mini = 0.0;
    r.Maxi = std::max({r.Valeur * 2.0, app.cinematique.Longueur_Solide_Outil + 100.0, 100.0});
    return r;
}

void Regler_Longueur_Outil(SimulationState& app, double longueur) {
    Definition_Machine& m = app.machine;
    if (m.Outil_Courant == 0 || !std::isfinite(longueur)) return;
    // The programmed Z keeps describing the driven point: it moves with the length.
    app.programme.Position.Z += m.Longueur_Outil_Courant - longueur;
    m.Longueur_Outil_Courant = static_cast<float>(longueur);
    Placer_Elements(m, app.cinematique);
    app.ui().redraw();
}

void Valider_Longueur_Outil(SimulationState& app) {
    if (!app.machine_chargee) return;
    Etat_Programme& p = app.programme;
    std::int16_t nb_pas = 1;
    Position_Programme cible = p.Position;
    Position_Auxiliaire aux = p.Auxiliaire;
    Deplacement_Lineaire(app, cible, aux, p.Repaint, app.collision.Test_Collision_Actif, nb_pas, false,
                         Couleur_Parcours(app, COULEUR_G00), kCourseTestee);
}

double Commande_Mandrin(SimulationState& app, int direction) {
    const double position = Serrer_Mandrin(app, app.machine, app.cinematique, app.collision, direction);
    Ecrire_Journal(app, MyLoadResString(app, 1465) + format_general(position, 7), kInformation);
    app.panneau_axes.Mandrin.Valeur = position;
    return position;
}

bool Commande_Arbre_Rapport(SimulationState& app, const std::string& cle) {
    auto numero = [&](std::string_view prefixe) -> int {
        if (cle.size() <= prefixe.size() || cle.compare(0, prefixe.size(), prefixe) != 0) return -1;
        const std::string_view reste = std::string_view(cle).substr(prefixe.size());
        if (longueur_nombre(reste) != reste.size()) return -1;
        const double v = lire_nombre(reste);
        return (std::isfinite(v) && v >= 0 && v < 1e6) ? static_cast<int>(v) : -1;
    };
    if (const int j = numero("Outil_Machine_"); j >= 0) return Changer_Outil(app, j);
    if (const int j = numero("Macro_Utilisateur_"); j >= 1) {
        const Definition_Machine& m = app.machine;
        if (j > nb_macros(m)) return false;
        const std::optional<std::filesystem::path> f =
            fichier_macro(app.repertoire_machine, m.Macros[static_cast<std::size_t>(j)]);
        return f && Executer_Fichier(app, *f, true, true);
    }
    if (const int j = numero("Repere_"); j >= 1) {
        const Definition_Machine& m = app.machine;
        if (j > nb_reperes(m)) return false;
        const Repere_Machine& r = m.Reperes[static_cast<std::size_t>(j)];
        const Vecteur3D o{r.X, r.Y, r.Z};
        Placer_Piece(app.workpiece_environment(), app.piece, o, r.Angle);
        if (app.programme.Mode_G59) placer_origine_programme(app, o, r.Angle);
        return true;
    }
    return false;
}

void Nouveau_Programme(SimulationState& app) {
    app.texte.nouveau();
    app.fichier_programme.clear();
}

Ouverture Ouvrir_Fichier(SimulationState& app, const std::filesystem::path& chemin) {
    std::error_code ec;
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec)) return Ouverture::Echec;
    const std::string extension = to_upper_ascii(chemin.extension().string());
    if (extension == ".STL")
        return Load_Piece(app.workpiece_environment(), app.piece, chemin, app.programme.Origine_Programme) ? Ouverture::Piece : Ouverture::Echec;
    if (extension == ".PRJ") return Ouverture::Projet;
    return Load_ISO(app, chemin) ? Ouverture::Programme : Ouverture::Echec;
}

bool Sauver_Programme(SimulationState& app, const std::filesystem::path& chemin) {
    if (chemin.empty()) return false;
    try {
        app.texte.sauver(chemin);
    } catch (const std::exception& e) {
        Ecrire_Journal(app, e.what(), kErreur);
        return false;
    }
    app.fichier_programme = chemin;
    app.programme.Rapport.Fichier = chemin.filename().string();
    return true;
}

}  // namespace kestrel
