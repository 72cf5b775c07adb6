// The main window's machine list commands (the machine menu, the tool-bar drop-down, deleting
// the current machine), the report tree's clicks, double clicks and frame pop-up, and the search
// of a block text in the program editor.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/cherche.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "simulation/manual_commands.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

// The number after a key's prefix ("Repere_12" → 12); -1 when the key has another prefix or
// is not followed by digits only.
int numero_cle(const QString& cle, const QString& prefixe) {
    if (!cle.startsWith(prefixe) || cle.size() == prefixe.size()) return -1;
    bool ok = false;
    const int n = cle.mid(prefixe.size()).toInt(&ok);
    for (QChar c : cle.mid(prefixe.size()))
        if (!c.isDigit()) return -1;
    return ok ? n : -1;
}

// The magazine's steps from one place to another: the nearest whole number of 5 a place.
int pas_magasin(double depuis, int vers) { return static_cast<int>(std::lround(5.0 * std::fabs(vers - depuis))); }

}  // namespace

// --- Machine list ---------------------------------------------------------------------------------

void MainWindow::remplir_menu_machines() {
    const std::vector<std::string> noms = GetListeMachine(app_, fichier_liste_machines(app_.home));
    for (int i = 1; i <= kMachinesMenuMaxi; ++i) {
        const bool presente = static_cast<std::size_t>(i) < noms.size();
        const QString nom = presente ? QString::fromStdString(noms[static_cast<std::size_t>(i)]) : QString();
        QAction* entree = actions_machines_[i - 1];
        // Entry 1 is always shown, with the menu's own caption while the list is empty.
        entree->setText(presente ? nom : texte_catalogue(app_, 1014));
        entree->setVisible(presente || i == 1);
        QAction* barre = actions_machines_barre_[i - 1];
        barre->setText(nom);
        barre->setVisible(presente);
    }
}

void MainWindow::cmd_charger_machine(int numero, bool depuis_barre) {
    if (!charger_machine(numero)) return;
    // From the menu the light shows success; from the tool bar it goes back to neutral.
    app_.programme.Voyant = depuis_barre ? kVoyantNeutre : kVoyantSucces;
    rafraichir();
}

void MainWindow::cmd_supprimer_machine() {
    if (en_cours_) return;
    if (!Supprimer_Machine(app_, fichier_liste_machines(app_.home), app_.machine_courante)) {
        rafraichir();
        return;
    }
    // The loaded machine stays loaded, but its number now names the machine that moved into its
    // place: it is no longer a machine of the list, so that a second delete cannot remove another.
    app_.machine_courante = 0;
    remplir_menu_machines();
    rafraichir();
}

// --- Search in the program editor -----------------------------------------------------------------

bool MainWindow::Cherche_Le_Texte(const QString& texte) {
    // The search window's look-up: the program text is searched and the match shown in the editor.
    return gui::Cherche_Le_Texte(app_, *editeur_, texte);
}

// --- Report tree ----------------------------------------------------------------------------------

void MainWindow::arbre_clic(const QString& cle) {
    if (en_cours_) return;
    if (const int k = numero_cle(cle, "Pt_Event_"); k >= 1) {
        if (static_cast<std::size_t>(k) <= app_.programme.Evenements.size()) restaurer_evenement(static_cast<std::size_t>(k));
        return;
    }
    if (const int n = numero_cle(cle, "Outil_Machine_"); n >= 0) {
        tourner_magasin(n);
        return;
    }
    if (const int k = numero_cle(cle, "Outil_"); k >= 1) {
        const auto& outils = app_.programme.Liste_Outils_Utilises;
        if (static_cast<std::size_t>(k) <= outils.size())
            Cherche_Le_Texte(QString::fromStdString(outils[static_cast<std::size_t>(k - 1)].Ligne));
        return;
    }
}

void MainWindow::restaurer_evenement(std::size_t indice) {
    const Evenement e = app_.programme.Evenements[indice - 1];
    if (!Cherche_Le_Texte(QString::fromStdString(e.Ligne)) || e.Type >= 4) return;
    executer(
        [this, &e] {
            // The origins the event was recorded with, its tool, then the move to its position.
            Placer_Piece(app_.workpiece_environment(), app_.piece, e.Origine_Piece, e.Angle_Piece);
            Definir_Repere_Programme(app_.programme.Origine_Programme, e.Origine_Programme, e.Angle_Programme);
            commande_vue(QStringLiteral("Transformations"));
            if (e.Outil != app_.machine.Outil_Courant) Changer_Outil(app_, e.Outil);
            Position_Programme cible = e.Position;
            Position_Auxiliaire auxiliaire = e.Auxiliaire;
            std::int16_t nb_pas = 1;
            Deplacement_Lineaire(app_, cible, auxiliaire, true, app_.collision.Test_Collision_Actif, nb_pas,
                                 app_.programme.Visualisation_Exacte, Couleur_Parcours(app_, COULEUR_G01), 0);
        },
        false);
}

void MainWindow::tourner_magasin(int place) {
    Definition_Machine& m = app_.machine;
    if (!app_.machine_chargee || m.PositionMagasin == 0 || place < 1 || place > m.NB_outil) return;
    const double depuis = m.Magasin.Valeur;
    const int n = pas_magasin(depuis, place);
    executer(
        [&] {
            for (int i = 1; i <= n && !app_.Demande_Arret; ++i) {
                m.Magasin.Valeur = static_cast<float>(depuis + (place - depuis) * i / n);
                commande_vue(QStringLiteral("Repeindre"));
                app_.ui().yield();
            }
            m.Magasin.Valeur = static_cast<float>(place);
        },
        false);
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::arbre_double_clic(const QString& cle) {
    if (en_cours_) return;
    const std::string k = cle.toStdString();
    if (numero_cle(cle, "Outil_Machine_") >= 0 || numero_cle(cle, "Macro_Utilisateur_") >= 1) {
        executer([this, k] { Commande_Arbre_Rapport(app_, k); });
        return;
    }
    if (numero_cle(cle, "Repere_") >= 1) {
        Commande_Arbre_Rapport(app_, k);
        commande_vue(QStringLiteral("Repeindre"));
        rafraichir();
        remplir_arbre();
    }
}

void MainWindow::arbre_menu(const QPoint& position) {
    QTreeWidgetItem* item = arbre_->itemAt(position);
    const QString cle = ReportTree::cle(item);
    if (cle != "REPERE_MACHINE" && numero_cle(cle, "Repere_") < 1) return;
    arbre_->setCurrentItem(item);
    action("mnuRenomer")->setEnabled(cle != "REPERE_MACHINE" && !en_cours_);
    menu_arbre_->popup(arbre_->viewport()->mapToGlobal(position));
}

void MainWindow::arbre_relache() {
    if (repere_surligne_ == 0) return;
    repere_surligne_ = 0;
    commande_vue(QStringLiteral("Repeindre"));
}

// --- Machine frames (the tree's pop-up) --------------------------------------------------------

void MainWindow::connecter_arbre() {
    connect(arbre_, &ReportTree::noeud_clique, this, &MainWindow::arbre_clic);
    connect(arbre_, &ReportTree::noeud_double_clique, this, &MainWindow::arbre_double_clic);
    arbre_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(arbre_, &QWidget::customContextMenuRequested, this, &MainWindow::arbre_menu);
    // A frame is highlighted in the view while the left button is held on its node.
    connect(arbre_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton)) return;
        const int k = numero_cle(ReportTree::cle(item), "Repere_");
        if (k < 1 || k > nb_reperes(app_.machine)) return;
        repere_surligne_ = k;
        commande_vue(QStringLiteral("Repeindre"));
    });
    arbre_->viewport()->installEventFilter(this);

    connect(action("mnuAjouter"), &QAction::triggered, this, [this] { cmd_repere(0); });
    connect(action("mnuSupprimer"), &QAction::triggered, this, [this] { cmd_repere(1); });
    connect(action("mnuUpdate"), &QAction::triggered, this, [this] { cmd_repere(2); });
    connect(action("mnuRenomer"), &QAction::triggered, this, [this] {
        QTreeWidgetItem* item = arbre_->currentItem();
        if (numero_cle(ReportTree::cle(item), "Repere_") < 1 || en_cours_) return;
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        arbre_->editItem(item, 0);
    });
    connect(arbre_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        const int k = numero_cle(ReportTree::cle(item), "Repere_");
        if (k < 1 || k > nb_reperes(app_.machine)) return;
        Repere_Machine& r = app_.machine.Reperes[static_cast<std::size_t>(k)];
        const QString nom = item->text(0).trimmed();
        const QSignalBlocker bloque(arbre_);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // An empty name is refused: the label shows the frame's name again.
        if (nom.isEmpty()) {
            item->setText(0, QString::fromStdString(r.Nom));
            return;
        }
        r.Nom = nom.toStdString();
        item->setText(0, nom);
        Ecrire_Repere_Machine(app_.fichier_machine, k, r);
    });
}

void MainWindow::cmd_repere(int operation) {
    if (en_cours_ || !app_.machine_chargee) return;
    const QString cle = ReportTree::cle(arbre_->currentItem());
    const bool groupe = cle == "REPERE_MACHINE";
    const int k = numero_cle(cle, "Repere_");
    if (!groupe && k < 1) return;
    Definition_Machine& m = app_.machine;
    const int n = nb_reperes(m);
    const fs::path& fichier = app_.fichier_machine;
    const auto placement_piece = [this] {
        const Piece& p = app_.piece;
        return Repere_Machine{{}, p.Origine_Piece.X, p.Origine_Piece.Y, p.Origine_Piece.Z, p.Valeur};
    };
    switch (operation) {
        case 0:  // add: only the group adds, a new frame at the workpiece's placement
            if (!groupe || n >= kNbReperesMaxi) return;
            {
                Repere_Machine r = placement_piece();
                r.Nom = std::to_string(n + 1) + " " + MyLoadResString(app_, 1607);
                m.Reperes.push_back(r);
                Ecrire_Nb_Reperes(fichier, n + 1);
                Ecrire_Repere_Machine(fichier, n + 1, r);
            }
            break;
        case 1:  // delete: the group removes the last frame, a frame node that frame
            if (n == 0) return;
            if (groupe) {
                m.Reperes.pop_back();
            } else {
                if (k > n) return;
                m.Reperes.erase(m.Reperes.begin() + k);
                for (int i = k; i < n; ++i) Ecrire_Repere_Machine(fichier, i, m.Reperes[static_cast<std::size_t>(i)]);
            }
            Ecrire_Nb_Reperes(fichier, n - 1);
            break;
        default:  // update: the frame takes the workpiece's placement and keeps its name
            if (groupe || k > n) return;
            {
                Repere_Machine& r = m.Reperes[static_cast<std::size_t>(k)];
                const std::string nom = r.Nom;
                r = placement_piece();
                r.Nom = nom;
                Ecrire_Repere_Machine(fichier, k, r);
            }
            break;
    }
    remplir_arbre();
    commande_vue(QStringLiteral("Repeindre"));
}

}  // namespace kestrel::gui
