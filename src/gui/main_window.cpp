#include "gui/main_window.h"
#include "gui/frm_g77.h"
#include "gui/qt_translations.h"
#include "gui/scene_view.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplashScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/user_settings.h"
#include "gui/axis_panel.h"
#include "gui/log_view.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/small_windows.h"
#include "gui/status_lamp.h"
#include "gui/user_action_dialog.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "simulation/report_tree_nodes.h"

namespace kestrel::gui {

namespace {

// Refreshes of the panels during a run are coalesced to at most one per this many milliseconds.
constexpr int kIntervalleRafraichissementMs = 50;

// The splitter limits, 1000, 3000 and 300 twips at 15 twips a pixel.
constexpr int kBordGauchePx = 67;
constexpr int kBordDroitPx = 200;
constexpr int kBordVerticalPx = 20;

}  // namespace

MainWindow::MainWindow(const MainWindowOptions& options) : ui_(this), app_(ui_), options_(options) {
    setObjectName("Kestrel_FRM");
    if (!options.home.empty()) app_.home = options.home;
    if (!options.settings_file.empty()) app_.settings_file = options.settings_file;
    Charger_Reglages(app_, app_.user_settings, app_.settings_file, app_.home);
    install_qt_translations(app_.user_settings.MYLangId);

    frame_clock_.start();
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(kIntervalleRafraichissementMs);
    connect(&refresh_timer_, &QTimer::timeout, this, &MainWindow::refresh);
    ui_.set_hooks({
        .redraw =
            [this] {
                if (scene_) scene_->update();
                schedule_refresh();
                if (running_) pace_frame();
            },
        .log_changed =
            [this] {
                if (log_view_) log_view_->note_change(app_.message_log);
                schedule_refresh();
            },
        .progress = [this](const std::string& t, double f) { show_progress(t, f); },
        .wait_for_user = [this](WaitKind k, const std::string& t) { wait_for_user(k, t); },
        .save_view_picture = [this](const std::filesystem::path& jpeg,
                                    int qualite) { return scene_ && scene_->save_jpeg(jpeg, qualite); },
        .sub_program_window =
            [this](bool montree) {
                if (montree)
                    g77_->show_window();
                else
                    g77_->hide_window();
            },
        .sub_program_line = [this](const std::string& line,
                                   int colour) { g77_->add_line(QString::fromStdString(line), colour); },
    });

    // The switches start as a new session has them: the axis frame, the workpiece and the manual
    // moves not drawn, the tool path drawn, shaded rendering.
    app_.view.show_frame = false;
    app_.view.PieceVisible = false;
    app_.program_state.VisuManuel = false;
    app_.view.Mode_Rendu = kRenderShaded;

    setWindowTitle(catalogue_text(app_, 2));
    create_widgets();
    create_actions();
    create_menus();
    create_toolbar();
    create_status_bar();
    connect_commands();
    connect_tree();
    m00_ = new UserActionDialog(app_, this);
    g77_ = new frmG77(app_, this);
    apply_translations();
    sync_toggles();
    update_commands();
    resize(1280, 800);
    restore_layout();
}

MainWindow::~MainWindow() {
    // The core must not call back into widgets that are going away.
    ui_.set_hooks({});
}

void MainWindow::create_widgets() {
    editor_ = new ProgramEditor(this);
    editor_->attach(&app_.program_text);
    log_view_ = new LogView(this);
    log_view_->setToolTip(catalogue_text(app_, 1301));
    log_view_->setProperty("bulle_catalogue", 1301);
    report_tree_ = new ReportTree(this);
    axis_panel_ = new AxisPanel(app_, this);
    axis_panel_->set_runner([this](const std::function<void()>& f) { run_task(f); });
    connect(axis_panel_, &AxisPanel::move_requested, this, [this] {
        fill_report_tree();
        view_command(QStringLiteral("Repeindre"));
    });
    connect(axis_panel_, &AxisPanel::face_selected, this, [this] { view_command(QStringLiteral("Repeindre")); });

    scene_ = new SceneView(app_, this);
    scene_->setObjectName("Vue3D");
    view_ = scene_;
    connect_view();

    // Upper half: the program editor, splitter H, the 3D view.
    splitter_h_ = new QSplitter(Qt::Horizontal, this);
    splitter_h_->setObjectName("resize_shape_H");
    splitter_h_->addWidget(editor_);
    splitter_h_->addWidget(view_);
    splitter_h_->setStretchFactor(0, 2);
    splitter_h_->setStretchFactor(1, 5);

    // Lower half: the report tree, splitter H2, and the panel of the manual controls and the log.
    auto* panneau_bas = new QWidget(this);
    panneau_bas->setObjectName("PanneauBas");
    auto* disposition_bas = new QHBoxLayout(panneau_bas);
    disposition_bas->setContentsMargins(0, 0, 0, 0);
    // The manual controls keep their natural height and scroll when the lower half is short.
    auto* defilement = new QScrollArea(panneau_bas);
    defilement->setObjectName("DefilementPanneau");
    defilement->setWidget(axis_panel_);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    disposition_bas->addWidget(defilement);
    disposition_bas->addWidget(log_view_, 1);
    splitter_h2_ = new QSplitter(Qt::Horizontal, this);
    splitter_h2_->setObjectName("resize_shape_H2");
    splitter_h2_->addWidget(report_tree_);
    splitter_h2_->addWidget(panneau_bas);
    splitter_h2_->setStretchFactor(0, 1);
    splitter_h2_->setStretchFactor(1, 4);

    splitter_v_ = new QSplitter(Qt::Vertical, this);
    splitter_v_->setObjectName("resize_shape_V");
    splitter_v_->addWidget(splitter_h_);
    splitter_v_->addWidget(splitter_h2_);
    splitter_v_->setStretchFactor(0, 3);
    splitter_v_->setStretchFactor(1, 2);
    setCentralWidget(splitter_v_);

    // The bars stop where the window's proportions say: H and H2 at least kBordGauchePx from the
    // left and kBordDroitPx from the right, V at least kBordVerticalPx from the top and the bottom.
    for (QSplitter* s : {splitter_h_, splitter_h2_, splitter_v_}) s->setChildrenCollapsible(false);
    editor_->setMinimumWidth(kBordGauchePx);
    view_->setMinimumWidth(kBordDroitPx);
    report_tree_->setMinimumWidth(kBordGauchePx);
    panneau_bas->setMinimumWidth(kBordDroitPx);
    splitter_h_->setMinimumHeight(kBordVerticalPx);
    splitter_h2_->setMinimumHeight(kBordVerticalPx);
    splitter_h_->setSizes({400, 880});
    splitter_h2_->setSizes({300, 980});
    splitter_v_->setSizes({520, 280});
}

void MainWindow::schedule_refresh() {
    if (!refresh_timer_.isActive()) refresh_timer_.start();
}

void MainWindow::refresh() {
    refresh_timer_.stop();
    log_view_->sync(app_.message_log);
    if (!text_loading_) editor_->sync();
    axis_panel_->refresh();
    status_lamp_->set_state(app_.program_state.Voyant);
    show_status();
    if (point_info_ && point_info_->isVisible()) point_info_->refresh();
}

void MainWindow::fill_report_tree() { report_tree_->fill(Remplir_Arbre_Rapport(app_)); }

void MainWindow::show_progress(const std::string& text, double fraction) {
    if (splash_ && splash_->isVisible()) {
        splash_->showMessage(QString::fromStdString(text), Qt::AlignBottom | Qt::AlignHCenter);
    }
    const bool visible = fraction >= 0.0 && fraction < 1.0;
    progress_bar_->setVisible(visible);
    if (visible) progress_bar_->setValue(static_cast<int>(fraction * 1000.0));
    progress_bar_->setFormat(QString::fromStdString(text));
    progress_bar_->setTextVisible(true);
}

void MainWindow::wait_for_user(WaitKind type, const std::string& text) {
    refresh();
    if (type == WaitKind::ProgrammedStop) {
        wait_for_user_action(app_, *m00_, text);
    } else {
        status_text_->setText(QString::fromStdString(text));
        wait_step_by_step(app_);
        status_text_->setText(QString::fromStdString(app_.message_log.status_text()));
    }
}

void MainWindow::pace_frame() {
    const SliderRange& vitesse = app_.axis_panel.step_slider;
    if (!paced_ || !scene_ || !scene_->isVisible() || app_.Demande_Arret) return;
    if (vitesse.max > vitesse.min && vitesse.value >= vitesse.max) return;  // as fast as it goes
    // This step's frame now, then the rest of the frame's time with the window live: Stop, the
    // step button and the view's mouse work meanwhile. A stop request ends the wait at once, and
    // the rest of the line runs unpaced.
    scene_->repaint();
    const qint64 reste = kPacedFrameMs - frame_clock_.elapsed();
    if (reste > 0) {
        QEventLoop attente;
        QTimer fin;
        fin.setSingleShot(true);
        connect(&fin, &QTimer::timeout, &attente, &QEventLoop::quit);
        QTimer sonde;
        connect(&sonde, &QTimer::timeout, &attente, [&] {
            if (app_.Demande_Arret) attente.quit();
        });
        fin.start(static_cast<int>(reste));
        sonde.start(5);
        attente.exec();
    }
    frame_clock_.restart();
}

void MainWindow::run_task(const std::function<void()>& travail, bool reconstruire_arbre) {
    if (running_) return;
    running_ = true;
    update_commands();
    editor_->set_running(true);
    axis_panel_->set_running(true);
    travail();
    running_ = false;
    editor_->set_running(false);
    axis_panel_->set_running(false);
    refresh();
    if (reconstruire_arbre) fill_report_tree();
    sync_toggles();
    update_commands();
    if (close_requested_) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The run ends at its next step; the window closes once it has.
        app_.Demande_Arret = true;
        close_requested_ = true;
        event->ignore();
        return;
    }
    // Typed lines are never thrown away silently.
    if (!keep_or_save_changes()) {
        event->ignore();
        return;
    }
    m00_->hide();
    // The last view goes into the machine definition file, the window's layout into the settings.
    if (!app_.machine_file.empty()) {
        const ViewState& v = app_.view;
        write_machine_view(app_.machine_file, "_Last", {v.Xm, v.Ym, v.Zm, v.Zoom, v.PosX, v.PosY, v.PosZ});
    }
    save_layout();
    // The other windows go with the main one.
    for (QWidget* w : QList<QWidget*>{point_info_, xml_viewer_, about_})
        if (w) w->close();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the controls leave to the window: Enter releases a step wait, the arrows move the view,
    // "w" arms the zoom window; the view is repainted after each.
    ViewState& v = app_.view;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: app_.program_state.continue_requested = true; break;
        case Qt::Key_Down: v.PosX += 1.0f; break;
        case Qt::Key_Up: v.PosX -= 1.0f; break;
        case Qt::Key_Right: v.PosY += 1.0f; break;
        case Qt::Key_Left: v.PosY -= 1.0f; break;
        default:
            if (event->text() == QStringLiteral("w")) {
                cmd_zoom_window();
                return;
            }
            QMainWindow::keyPressEvent(event);
            return;
    }
    view_command(QStringLiteral("Repeindre"));
}

}  // namespace kestrel::gui
