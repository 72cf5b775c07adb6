// The main window's dialogs and tool windows: search and replace, options, the variables, adding
// a machine, and the project file commands.

#include <QAction>
#include <QFileDialog>
#include <QSplitter>

#include "session/project_file.h"
#include "gui/add_machine_dialog.h"
#include "gui/axis_panel.h"
#include "gui/main_window.h"
#include "gui/form_option.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/cherche.h"
#include "gui/frm_variable.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

// Project files keep the splitter positions in twips, 15 to a pixel at the usual 96 dots an inch.
constexpr int kTwipsParPixel = 15;

}  // namespace

void MainWindow::cmd_recherche(int operation) {
    if (!recherche_) {
        recherche_ = new FenetreRecherche(app_, editeur_, this);
        connect(recherche_, &FenetreRecherche::menus_recherche, this, [this] { mettre_a_jour_commandes(); });
    }
    switch (operation) {
        case 1: recherche_->ouvrir(); break;
        case 2: recherche_->chercher_suivant(); break;
        default:
            if (!en_cours_) recherche_->remplacer_tout_menu();
            break;
    }
    mettre_a_jour_commandes();
    rafraichir();
}

void MainWindow::cmd_options() {
    if (!dialogue_options_) {
        dialogue_options_ = new DialogueOptions(app_, this);
        connect(dialogue_options_, &DialogueOptions::affichage_modifie, this, [this] {
            commande_vue(QStringLiteral("Scene"));
            commande_vue(QStringLiteral("Repeindre"));
        });
        connect(dialogue_options_, &DialogueOptions::unite_modifiee, this, [this] { rafraichir(); });
        // A language chosen in the dialog shows in this window's texts once it closes.
        connect(dialogue_options_, &QDialog::finished, this, [this] { traductions(); });
    }
    dialogue_options_->ouvrir();
}

void MainWindow::cmd_variables() {
    if (!variables_) variables_ = new FenetreVariables(app_, this);
    variables_->ouvrir();
}

void MainWindow::cmd_ajouter_machine() {
    if (en_cours_) return;
    if (!ajout_machine_) {
        ajout_machine_ = new DialogueAjoutMachine(app_, this);
        connect(ajout_machine_, &DialogueAjoutMachine::liste_machines_modifiee, this,
                [this] { remplir_menu_machines(); });
    }
    ajout_machine_->ouvrir();
}

void MainWindow::cmd_projet(bool sauver) {
    if (en_cours_) return;
    const QString filtre = filtre_qt(texte_catalogue(app_, 1402));
    const QString nom = sauver ? QFileDialog::getSaveFileName(this, texte_catalogue(app_, 1461), QString(), filtre)
                               : QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), QString(), filtre);
    if (nom.isEmpty()) return;
    if (sauver)
        sauver_projet(chemin_std(nom));
    else
        ouvrir_projet(chemin_std(nom));
}

bool MainWindow::sauver_projet(const fs::path& chemin) {
    Disposition_Fenetre d;
    d.resize_shape_H = partage_h_->sizes().value(0) * kTwipsParPixel;
    d.resize_shape_H2 = partage_h2_->sizes().value(0) * kTwipsParPixel;
    d.resize_shape_V = partage_v_->sizes().value(0) * kTwipsParPixel;
    d.WindowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    return Sauver_Projet(app_, chemin, d);
}

bool MainWindow::ouvrir_projet(const fs::path& chemin) {
    if (en_cours_) return false;
    Resultat_Projet r;
    texte_en_chargement_ = true;
    executer([&] { r = Charger_Projet(app_, chemin); });
    texte_en_chargement_ = false;
    if (!r.Lu) {
        rafraichir();
        return false;
    }
    // The window state, then the splitters in the order H, H2, V.
    switch (r.Disposition.WindowState) {
        case 1: showMinimized(); break;
        case 2: showMaximized(); break;
        default:
            if (isMinimized() || isMaximized()) showNormal();
            break;
    }
    if (r.Placer_Separateurs) {
        const std::pair<QSplitter*, int> partages[] = {{partage_h_, r.Disposition.resize_shape_H},
                                                       {partage_h2_, r.Disposition.resize_shape_H2},
                                                       {partage_v_, r.Disposition.resize_shape_V}};
        for (const auto& [partage, twips] : partages) {
            const QList<int> t = partage->sizes();
            const int total = t.value(0) + t.value(1);
            const int premier = twips / kTwipsParPixel;
            if (premier > 0 && total > 0) partage->setSizes({premier, std::max(1, total - premier)});
        }
    }
    if (r.Machine_Changee) {
        commande_vue(QStringLiteral("Scene"));
        panneau_->construire();
        app_.programme.Voyant = kVoyantSucces;
        traductions();
    } else if (r.Piece_Chargee) {
        commande_vue(QStringLiteral("Scene"));
    }
    if (r.Programme_Charge) temps_editeur_ms_ = editeur_->recharger();
    synchroniser_interrupteurs();
    remplir_arbre();
    commande_vue(QStringLiteral("Repeindre"));
    rafraichir();
    return true;
}

}  // namespace kestrel::gui
