// The main window's machine list commands (the machine menu, the tool-bar drop-down, deleting
// the current machine), the report tree's clicks, double clicks and frame pop-up, and the search
// of a block text in the program editor.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

#include "config_editor/edit_machine.h"
#include "gui/cherche.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/scene_view.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/manual_commands.h"
#include "simulation/program_text.h"
#include "simulation/text_search.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

// The number after a key's prefix ("Repere_12" → 12); -1 when the key has another prefix or
// is not followed by digits only.
int key_number(const QString& key, const QString& prefixe) {
    if (!key.startsWith(prefixe) || key.size() == prefixe.size()) return -1;
    bool ok = false;
    const int n = key.mid(prefixe.size()).toInt(&ok);
    for (QChar c : key.mid(prefixe.size()))
        if (!c.isDigit()) return -1;
    return ok ? n : -1;
}

// The magazine's steps from one place to another: the nearest whole number of 5 a place.
int magazine_steps(double from, int vers) { return static_cast<int>(std::lround(5.0 * std::fabs(vers - from))); }

}  // namespace

// --- Machine list ---------------------------------------------------------------------------------

void MainWindow::fill_machines_menu() {
    const std::vector<std::string> noms = GetListeMachine(app_, machine_list_file(app_.home));
    for (int i = 1; i <= kMaxMachinesInMenu; ++i) {
        const bool presente = static_cast<std::size_t>(i) < noms.size();
        const QString name = presente ? QString::fromStdString(noms[static_cast<std::size_t>(i)]) : QString();
        QAction* entree = machine_actions_[i - 1];
        // Entry 1 is always shown, with the menu's own caption while the list is empty.
        entree->setText(presente ? name : catalogue_text(app_, 1014));
        entree->setVisible(presente || i == 1);
        QAction* toolbar_entry = toolbar_machine_actions_[i - 1];
        toolbar_entry->setText(name);
        toolbar_entry->setVisible(presente);
    }
}

void MainWindow::cmd_load_machine(int number, bool depuis_barre) {
    if (!load_machine(number)) return;
    // From the menu the light shows success; from the tool bar it goes back to neutral.
    app_.program_state.Voyant = depuis_barre ? kLampNeutral : kLampSuccess;
    refresh();
}

void MainWindow::cmd_delete_machine() {
    if (running_) return;
    if (!delete_machine(app_, machine_list_file(app_.home), app_.current_machine)) {
        refresh();
        return;
    }
    // The loaded machine stays loaded, but its number now names the machine that moved into its
    // place: it is no longer a machine of the list, so that a second delete cannot remove another.
    app_.current_machine = 0;
    fill_machines_menu();
    refresh();
}

// --- Search in the program editor -----------------------------------------------------------------

bool MainWindow::Cherche_Le_Texte(const QString& text) {
    // The search window's look-up: the program text is searched and the match shown in the editor.
    return gui::Cherche_Le_Texte(app_, *editor_, text);
}

// --- Report tree ----------------------------------------------------------------------------------

void MainWindow::tree_clicked(const QString& key) {
    if (running_) return;
    if (const int k = key_number(key, "Pt_Event_"); k >= 1) {
        if (static_cast<std::size_t>(k) <= app_.program_state.Evenements.size())
            restore_event(static_cast<std::size_t>(k));
        return;
    }
    if (const int k = key_number(key, "Pt_Approche_"); k >= 1) {
        if (static_cast<std::size_t>(k) <= app_.program_state.near_misses.size())
            show_near_miss(static_cast<std::size_t>(k));
        return;
    }
    if (const int n = key_number(key, "Outil_Machine_"); n >= 0) {
        turn_magazine(n);
        return;
    }
    if (const int k = key_number(key, "Outil_"); k >= 1) {
        const auto& tools = app_.program_state.Liste_Outils_Utilises;
        if (static_cast<std::size_t>(k) <= tools.size())
            Cherche_Le_Texte(QString::fromStdString(tools[static_cast<std::size_t>(k - 1)].Ligne));
        return;
    }
}

void MainWindow::restore_event(std::size_t indice) {
    const Evenement e = app_.program_state.Evenements[indice - 1];
    if (!Cherche_Le_Texte(QString::fromStdString(e.Ligne)) || e.Type >= 4) return;
    run_task(
        [this, &e] {
            // The origins the event was recorded with, its tool, then the move to its position.
            Placer_Piece(app_.workpiece_environment(), app_.workpiece, e.Origine_Piece, e.workpiece_angle);
            set_program_frame(app_.program_state.Origine_Programme, e.Origine_Programme, e.program_angle);
            view_command(QStringLiteral("Transformations"));
            if (e.Outil != app_.machine.Outil_Courant) Changer_Outil(app_, e.Outil);
            Position_Programme target = e.position;
            Position_Auxiliaire aux = e.auxiliary;
            std::int16_t nb_pas = 1;
            Deplacement_Lineaire(app_, target, aux, true, app_.collision.Test_Collision_Actif, nb_pas,
                                 app_.program_state.VisuExacte, path_colour(app_, COULEUR_G01), 0);
        },
        false);
}

void MainWindow::show_near_miss(std::size_t indice) {
    // The block's own line while the text still holds it there (the same block may stand on
    // several lines); else the first line with its text, as for an event.
    const NearMiss& n = app_.program_state.near_misses[indice - 1];
    const ProgramText& text = app_.program_text;
    const auto line = static_cast<std::size_t>(n.editor_position);
    if (n.editor_position >= 0 && line < text.line_count() && text.line(line).text == n.Ligne) {
        editor_->sync();
        select_match(*editor_, app_, TextMatch{line, 0, n.Ligne.size()});
        return;
    }
    Cherche_Le_Texte(QString::fromStdString(n.Ligne));
}

void MainWindow::turn_magazine(int place) {
    Definition_Machine& m = app_.machine;
    if (!app_.machine_loaded || m.PositionMagasin == 0 || place < 1 || place > m.NB_outil) return;
    const double from = m.Magasin.Valeur;
    const int n = magazine_steps(from, place);
    run_task(
        [&] {
            for (int i = 1; i <= n && !app_.Demande_Arret; ++i) {
                m.Magasin.Valeur = static_cast<float>(from + (place - from) * i / n);
                view_command(QStringLiteral("Repeindre"));
                app_.ui().yield();
            }
            m.Magasin.Valeur = static_cast<float>(place);
        },
        false);
    view_command(QStringLiteral("Repeindre"));
}

void MainWindow::tree_double_clicked(const QString& key) {
    if (running_) return;
    const std::string k = key.toStdString();
    if (key_number(key, "Outil_Machine_") >= 0 || key_number(key, "Macro_Utilisateur_") >= 1) {
        run_task([this, k] { report_tree_command(app_, k); });
        return;
    }
    if (key_number(key, "Repere_") >= 1) {
        report_tree_command(app_, k);
        view_command(QStringLiteral("Repeindre"));
        refresh();
        fill_report_tree();
    }
}

void MainWindow::tree_context_menu(const QPoint& position) {
    QTreeWidgetItem* item = report_tree_->itemAt(position);
    const QString key = ReportTree::key_of(item);
    if (key != "REPERE_MACHINE" && key_number(key, "Repere_") < 1) return;
    report_tree_->setCurrentItem(item);
    action("mnuRenomer")->setEnabled(key != "REPERE_MACHINE" && !running_);
    tree_menu_->popup(report_tree_->viewport()->mapToGlobal(position));
}

void MainWindow::tree_released() {
    if (highlighted_frame_ == 0) return;
    highlighted_frame_ = 0;
    scene_->set_highlighted_frame(0);
    view_command(QStringLiteral("Repeindre"));
}

// --- Machine frames (the tree's pop-up) --------------------------------------------------------

void MainWindow::connect_tree() {
    connect(report_tree_, &ReportTree::node_clicked, this, &MainWindow::tree_clicked);
    connect(report_tree_, &ReportTree::node_double_clicked, this, &MainWindow::tree_double_clicked);
    report_tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(report_tree_, &QWidget::customContextMenuRequested, this, &MainWindow::tree_context_menu);
    // A frame is highlighted in the view while the left button is held on its node.
    connect(report_tree_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton)) return;
        const int k = key_number(ReportTree::key_of(item), "Repere_");
        if (k < 1 || k > frame_count(app_.machine)) return;
        highlighted_frame_ = k;
        scene_->set_highlighted_frame(k);
        view_command(QStringLiteral("Repeindre"));
    });
    report_tree_->viewport()->installEventFilter(this);

    connect(action("mnuAjouter"), &QAction::triggered, this, [this] { cmd_machine_frame(0); });
    connect(action("mnuSupprimer"), &QAction::triggered, this, [this] { cmd_machine_frame(1); });
    connect(action("mnuUpdate"), &QAction::triggered, this, [this] { cmd_machine_frame(2); });
    connect(action("mnuRenomer"), &QAction::triggered, this, [this] {
        QTreeWidgetItem* item = report_tree_->currentItem();
        if (key_number(ReportTree::key_of(item), "Repere_") < 1 || running_) return;
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        report_tree_->editItem(item, 0);
    });
    connect(report_tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        const QString key = ReportTree::key_of(item);
        const int k = key_number(key, "Repere_");
        if (k < 1 || k > frame_count(app_.machine)) return;
        const QSignalBlocker bloque(report_tree_);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // A name the model refuses shows the frame's name again.
        if (!Renommer_Noeud(app_, key.toStdString(), item->text(0).toStdString()))
            item->setText(0, QString::fromStdString(app_.machine.Reperes[static_cast<std::size_t>(k)].Nom));
    });
}

void MainWindow::cmd_machine_frame(int operation) {
    if (running_ || !app_.machine_loaded) return;
    const std::string key = ReportTree::key_of(report_tree_->currentItem()).toStdString();
    // The same operations as the configuration editor's, with the selected node's key.
    switch (operation) {
        case 0: Ajouter_Noeud(app_, key); break;
        case 1: Supprimer_Noeud(app_, key); break;
        default: Mettre_A_Jour_Repere(app_, key); break;
    }
    fill_report_tree();
    view_command(QStringLiteral("Repeindre"));
}

}  // namespace kestrel::gui
