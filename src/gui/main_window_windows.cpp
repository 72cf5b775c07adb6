// The main window's dialogs and tool windows: search and replace, options, the variables, adding
// a machine, and the project file commands.

#include <QAction>
#include <QFileDialog>
#include <QSplitter>

#include "gui/add_machine_dialog.h"
#include "gui/axis_panel.h"
#include "gui/cherche.h"
#include "gui/form_config.h"
#include "gui/form_option.h"
#include "gui/frm_variable.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "session/project_file.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

// Project files keep the splitter positions in twips, 15 to a pixel at the usual 96 dots an inch.
constexpr int kTwipsParPixel = 15;

}  // namespace

void MainWindow::cmd_search(int operation) {
    if (!search_) {
        search_ = new Cherche(app_, editor_, this);
        connect(search_, &Cherche::search_menus_enabled, this, [this] { update_commands(); });
    }
    switch (operation) {
        case 1: search_->open_dialog(); break;
        case 2: search_->find_next(); break;
        default:
            if (!running_) search_->replace_all_from_menu();
            break;
    }
    update_commands();
    refresh();
}

// Does nothing during a run or when no machine is loaded. The editor is made once as a top-level
// window (Qt::Window) and is only shown, raised and activated on later calls.
void MainWindow::cmd_edit_machine() {
    if (running_ || !app_.machine_loaded) return;
    if (!config_editor_) {
        config_editor_ = new FormConfig(app_, this);
        config_editor_->setWindowFlag(Qt::Window);
        // The axis panel description is recomputed from the machine and the unit factor before the
        // panel is rebuilt and the title is read from it. "Scene" and "Repeindre" match no branch
        // of view_command, so each of them only asks for a new frame.
        connect(config_editor_, &FormConfig::machine_edited, this, [this] {
            app_.axis_panel = describe_axis_panel(app_, app_.machine, app_.user_settings.Facteur_Unite);
            axis_panel_->build();
            setWindowTitle(QString::fromStdString(app_.axis_panel.title));
            view_command(QStringLiteral("Scene"));
            view_command(QStringLiteral("Repeindre"));
            fill_report_tree();
            refresh();
        });
    }
    config_editor_->show();
    config_editor_->raise();
    config_editor_->activateWindow();
}

// The dialog is made once, with its signals connected once. set_running is called before every
// opening because a run can start or stop between two openings.
void MainWindow::cmd_options() {
    if (!options_dialog_) {
        options_dialog_ = new FormOption(app_, this);
        connect(options_dialog_, &FormOption::display_changed, this, [this] {
            view_command(QStringLiteral("Scene"));
            view_command(QStringLiteral("Repeindre"));
        });
        connect(options_dialog_, &FormOption::unit_changed, this, [this] { refresh(); });
        // A language chosen in the dialog shows in this window's texts once it closes; the report
        // tree shows the near-miss group while the clearance check is on.
        connect(options_dialog_, &QDialog::finished, this, [this] {
            apply_translations();
            if (!running_) fill_report_tree();
        });
    }
    options_dialog_->set_running(running_);
    options_dialog_->open_dialog();
}

// The variables window is made on first use and reused after that.
void MainWindow::cmd_variables() {
    if (!variables_) variables_ = new frmVariable(app_, this);
    variables_->open_window();
}

// Refused during a run. A change to the machine list refills the machines menu.
void MainWindow::cmd_add_machine() {
    if (running_) return;
    if (!add_machine_) {
        add_machine_ = new AddMachineDialog(app_, this);
        connect(add_machine_, &AddMachineDialog::machine_list_changed, this, [this] { fill_machines_menu(); });
    }
    add_machine_->open_dialog();
}

// sauver picks the save dialog over the open dialog. A cancelled dialog returns an empty name, and
// then nothing happens. The bool that save_project or open_project returns is not used here.
void MainWindow::cmd_project(bool sauver) {
    if (running_) return;
    const QString filtre = qt_filter(catalogue_text(app_, 1402));
    const QString name = sauver ? QFileDialog::getSaveFileName(this, catalogue_text(app_, 1461), QString(), filtre)
                                : QFileDialog::getOpenFileName(this, catalogue_text(app_, 1460), QString(), filtre);
    if (name.isEmpty()) return;
    if (sauver)
        save_project(std_path(name));
    else
        open_project(std_path(name));
}

// Each splitter's first pane is stored in twips: 200 px gives 3000. Minimized is tested before
// maximized and coded 1, maximized 2, and anything else 0.
bool MainWindow::save_project(const fs::path& path) {
    WindowLayout d;
    d.resize_shape_H = splitter_h_->sizes().value(0) * kTwipsParPixel;
    d.resize_shape_H2 = splitter_h2_->sizes().value(0) * kTwipsParPixel;
    d.resize_shape_V = splitter_v_->sizes().value(0) * kTwipsParPixel;
    d.WindowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    return Sauver_Projet(app_, path, d);
}

// Refused during a run, returning false. text_loading_ is true only while run_task runs the load,
// which fills r through the reference capture. A failed load still refreshes the window before
// returning false.
bool MainWindow::open_project(const fs::path& path) {
    if (running_) return false;
    ProjectLoadResult r;
    text_loading_ = true;
    run_task([&] { r = Charger_Projet(app_, path); });
    text_loading_ = false;
    if (!r.loaded) {
        refresh();
        return false;
    }
    // The window state, then the splitters in the order H, H2, V.
    switch (r.layout.WindowState) {
        case 1: showMinimized(); break;
        case 2: showMaximized(); break;
        default:
            // A window that is already normal keeps its geometry.
            if (isMinimized() || isMaximized()) showNormal();
            break;
    }
    // Each splitter keeps the sum of its first two panes and gives the first pane the saved size.
    // For example, 3000 twips gives 200 px, and panes of 300 and 500 become 200 and 600. The
    // second pane gets at least 1. A saved value under 15 twips, or a splitter with no size, is
    // left alone.
    if (r.place_splitters) {
        const std::pair<QSplitter*, int> partages[] = {{splitter_h_, r.layout.resize_shape_H},
                                                       {splitter_h2_, r.layout.resize_shape_H2},
                                                       {splitter_v_, r.layout.resize_shape_V}};
        for (const auto& [partage, twips] : partages) {
            const QList<int> t = partage->sizes();
            const int total = t.value(0) + t.value(1);
            const int first = twips / kTwipsParPixel;
            if (first > 0 && total > 0) partage->setSizes({first, std::max(1, total - first)});
        }
    }
    // A new machine rebuilds the scene and the axis panel, sets the lamp and re-applies
    // translations. A part loaded on its own only rebuilds the scene.
    if (r.machine_changed) {
        view_command(QStringLiteral("Scene"));
        axis_panel_->build();
        app_.program_state.Voyant = kLampSuccess;
        apply_translations();
    } else if (r.Piece_Chargee) {
        view_command(QStringLiteral("Scene"));
    }
    if (r.program_loaded) editor_load_ms_ = editor_->reload();
    // These steps run on every successful load, whichever parts it brought.
    sync_toggles();
    fill_report_tree();
    view_command(QStringLiteral("Repeindre"));
    refresh();
    return true;
}

}  // namespace kestrel::gui
