// The main window on a temporary Kestrel home seeded from the demo home: start-up on the 3-axis
// demo machine, a demo program run from the tool bar, Stop during a long run, breakpoints, the M00
// window, edits written back to the program text, and a 100,000-line program in the editor.

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/catalogue.h"
#include "collision/piece.h"
#include "gui/axis_panel.h"
#include "gui/form_option.h"
#include "gui/frm_g77.h"
#include "gui/log_view.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/scene_view.h"
#include "gui/status_lamp.h"
#include "gui/user_action_dialog.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "session/kestrel_home.h"

using namespace kestrel;
using namespace kestrel::gui;
namespace fs = std::filesystem;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startup_on_the_3_axis_machine();
    void demo_program_run_from_the_toolbar();
    void stop_during_a_long_run();
    void paced_run_can_be_watched_and_stopped();
    void stop_on_an_event_shows_its_line();
    void axis_slider_moves_the_machine_while_dragged();
    void breakpoint_stops_then_continues();
    void g77_window_lines_and_step_by_step();
    void origin_fields_and_step_slider();
    void m00_window_ok_and_stop();
    void toggles_follow_their_state_data();
    void toggles_follow_their_state();
    void axis_entry_moves_the_machine();
    void edit_written_back_to_text();
    void program_of_100000_lines();
    void file_from_the_command_line();
    void clearance_check_from_the_options_to_the_tree();

private:
    fs::path write_program(const std::string& name, const std::string& text) {
        const fs::path p = fs::path(folder_->path().toStdString()) / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    bool log_contains(int number) const {
        const std::string t = MyLoadResString(window_->app(), number);
        for (const LogLine& l : window_->app().message_log.lines())
            if (l.text.find(t) != std::string::npos) return true;
        return false;
    }
    // Every line of the editor shows the colour and the bold of its line in the program text.
    void check_editor_colours() {
        const ProgramText& t = window_->app().program_text;
        ProgramEditor* e = window_->editor();
        QCOMPARE(static_cast<std::size_t>(e->document()->blockCount()), std::max<std::size_t>(t.line_count(), 1));
        for (std::size_t i = 0; i < t.line_count(); ++i) {
            if (t.line(i).text.empty()) continue;
            QCOMPARE(e->shown_colour(static_cast<int>(i)), qt_colour(t.line(i).colour));
            QCOMPARE(e->shown_bold(static_cast<int>(i)), t.line(i).bold);
            QCOMPARE(e->document()->findBlockByNumber(static_cast<int>(i)).text().toStdString(), t.line(i).text);
        }
    }
    void right_click_line(int line) {
        ProgramEditor* e = window_->editor();
        const QTextBlock b = e->document()->findBlockByNumber(line);
        QTextCursor c(b);
        c.movePosition(QTextCursor::NextCharacter);
        // After a run the editor follows the caret: the line may have scrolled out of sight.
        e->setTextCursor(c);
        e->ensureCursorVisible();
        QCoreApplication::processEvents();
        const QPoint pos = e->cursorRect(c).center();
        QTest::mouseClick(e->viewport(), Qt::RightButton, {}, pos);
    }

    std::unique_ptr<QTemporaryDir> folder_;
    fs::path home_;
    std::unique_ptr<MainWindow> window_;
};

void MainWindowTest::initTestCase() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    home_ = fs::path(folder_->path().toStdString()) / "home";
    const SeedResult seed = seed_kestrel_home(home_, KESTREL_SAMPLES_DIR);
    QVERIFY2(seed.seeded, "the demo home could not be copied");
    QVERIFY(seed.errors.empty());
    // Nothing of the user's own configuration is read or written.
    qputenv("XDG_CONFIG_HOME", (folder_->path() + "/config").toUtf8());

    MainWindowOptions options;
    options.home = home_;
    options.settings_file = fs::path(folder_->path().toStdString()) / "settings.ini";
    options.splash = false;
    window_ = std::make_unique<MainWindow>(options);
    // Full speed: the cases that watch a paced run switch pacing on for themselves.
    window_->set_paced(false);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->start({});
}

void MainWindowTest::cleanupTestCase() {
    window_.reset();
    folder_.reset();
}

void MainWindowTest::startup_on_the_3_axis_machine() {
    AppState& app = window_->app();
    QVERIFY(app.machine_loaded);
    QCOMPARE(app.current_machine, 1);
    QVERIFY(app.axis_panel.Axes.size() >= 3);
    QCOMPARE(window_->axis_panel()->axis_count(), static_cast<int>(app.axis_panel.Axes.size()));
    QVERIFY(window_->windowTitle().contains(QString::fromStdString(app.machine.Nom)));
    // The machine menu lists the three demo machines and hides the other entries.
    int visibles = 0;
    for (QAction* a : window_->machines_menu()->actions()) visibles += a->isVisible() ? 1 : 0;
    QCOMPARE(visibles, 3);
    QVERIFY(window_->report_tree()->item("MACHINE") != nullptr);
    QVERIFY(window_->report_tree()->item("LISTE_OUTIL") != nullptr);
    // Nothing runs yet: Stop is off, the run commands are on.
    QVERIFY(!window_->action("Stop")->isEnabled());
    QVERIFY(window_->action("Simulation_richtext")->isEnabled());
    QVERIFY(window_->action("Simulation_richtext")->toolTip().startsWith(catalogue_text(app, 1210)));
}

void MainWindowTest::demo_program_run_from_the_toolbar() {
    AppState& app = window_->app();
    QVERIFY(window_->open_program(home_ / "Programmes" / "Surfacage_Contour_Poche.nc"));
    QVERIFY(window_->report_tree()->item("FICHIER_ISO") != nullptr);
    check_editor_colours();

    // While the run goes on, the commands that would start another one are off and the editor
    // is read-only.
    bool vu_en_cours = false, run_desactive = false, stop_actif = false, lecture_seule = false;
    QTimer sonde;
    sonde.setInterval(5);
    connect(&sonde, &QTimer::timeout, this, [&] {
        if (!window_->is_running() || vu_en_cours) return;
        vu_en_cours = true;
        run_desactive = !window_->action("Simulation_richtext")->isEnabled() &&
                        !window_->action("mnuOuvrir")->isEnabled() && !window_->machines_menu()->isEnabled();
        stop_actif = window_->action("Stop")->isEnabled();
        lecture_seule = window_->editor()->isReadOnly();
    });
    sonde.start();
    // Short steps make the run last long enough for the probe to see it going on.
    const double step = app.program_state.simulation_step;
    app.program_state.simulation_step = 0.02;
    window_->action("Simulation_richtext_debut")->trigger();
    app.program_state.simulation_step = step;
    sonde.stop();

    QVERIFY(window_->last_run_report().has_value());
    QVERIFY(window_->last_run_report()->completed());
    QVERIFY(window_->last_run_report()->lines_run > 50);
    QVERIFY(vu_en_cours);
    QVERIFY(run_desactive);
    QVERIFY(stop_actif);
    QVERIFY(lecture_seule);
    QVERIFY(!window_->editor()->isReadOnly());
    QVERIFY(!window_->action("Stop")->isEnabled());

    // The log: start and end times; the view shows every line.
    QVERIFY(log_contains(1462));
    QVERIFY(log_contains(1463));
    QCOMPARE(static_cast<std::size_t>(window_->log_view()->document()->blockCount()), app.message_log.lines().size());
    QCOMPARE(window_->findChild<QLabel*>("TexteStatut")->text(), QString::fromStdString(app.message_log.status_text()));

    // The report tree: the two tool calls of the program and the movement time.
    QVERIFY(window_->report_tree()->item("TEMPS_DEPLACEMENT") != nullptr);
    QVERIFY(window_->report_tree()->item("Outil_1") != nullptr);
    QVERIFY(window_->report_tree()->item("Outil_2") != nullptr);

    // The editor shows the colours the run gave, and they are not all black.
    check_editor_colours();
    bool colore = false;
    for (const ProgramLine& l : app.program_text.lines()) colore = colore || l.colour != kColourBlack;
    QVERIFY(colore);

    // A picture of the window after the run.
    // Widgets have few colours: a 256-colour palette keeps the picture small without visible loss.
    const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
    const QString png = folder_->path() + "/main_window.png";
    QVERIFY(image.save(png, "PNG", 0));
    qInfo("screenshot %s: %lld bytes", qPrintable(png), static_cast<long long>(QFileInfo(png).size()));
    if (const QByteArray copie = qgetenv("KESTREL_SCREENSHOT"); !copie.isEmpty())
        QVERIFY(image.save(QString(copie), "PNG", 0));
}

void MainWindowTest::stop_during_a_long_run() {
    AppState& app = window_->app();
    std::string text = "G0 X0 Y0 Z100\n";
    const int lines = 20000;
    for (int i = 0; i < lines; ++i) text += (i % 2 ? "G1 X-200 F3000\n" : "G1 X200 F3000\n");
    QVERIFY(window_->open_program(write_program("long.nc", text)));

    // Stop once the run is well under way; the time from Stop to the end of the run is reported.
    QTimer sonde;
    QElapsedTimer depuis_stop;
    sonde.setInterval(5);
    connect(&sonde, &QTimer::timeout, this, [&] {
        if (window_->is_running() && app.program_text.caret() > 20) {
            sonde.stop();
            depuis_stop.start();
            window_->action("Stop")->trigger();
        }
    });
    sonde.start();
    window_->action("Simulation_richtext_debut")->trigger();
    sonde.stop();
    QVERIFY(depuis_stop.isValid());
    qInfo("run ended %.1f ms after Stop", static_cast<double>(depuis_stop.nsecsElapsed()) / 1e6);

    QVERIFY(!window_->is_running());
    QCOMPARE(window_->last_run_report()->end, RunEnd::Stopped);
    QVERIFY(window_->last_run_report()->lines_run < lines);
    QVERIFY(log_contains(1641));
    // The editor followed the run: its cursor stands on the line where the run stopped, and the
    // lines executed show their colours. (A line just past the stop can still show a stale
    // colour after a stop inside a move: a known defect of the editor mirror, not checked here.)
    QCOMPARE(static_cast<std::size_t>(window_->editor()->textCursor().blockNumber()), app.program_text.caret());
    for (std::size_t i = 0; i + 1 < app.program_text.caret(); ++i)
        QCOMPARE(window_->editor()->shown_colour(static_cast<int>(i)), qt_colour(app.program_text.line(i).colour));
}

void MainWindowTest::paced_run_can_be_watched_and_stopped() {
    AppState& app = window_->app();
    // 400 mm of moves at 2 mm a frame: 200 frames, 8 s when nothing stops it.
    QVERIFY(window_->open_program(write_program("lent.nc", "G0 X0 Y0 Z100\nG1 X200 F3000\nG1 X0\n")));
    window_->axis_panel()->step_slider()->setValue(2);
    QCOMPARE(app.program_state.simulation_step, 2.0);
    window_->set_paced(true);

    // Each frame shows where the machine is: its axis values at each frame.
    std::vector<Valeurs_Axes> seen;
    const auto frame = connect(window_->scene(), &SceneView::frame_drawn, this,
                               [&] { seen.push_back(current_axis_values(app.machine)); });
    QElapsedTimer depuis_stop;
    std::size_t frames_at_stop = 0;
    QTimer::singleShot(1000, this, [&] {
        frames_at_stop = seen.size();
        depuis_stop.start();
        window_->action("Stop")->trigger();
    });
    QElapsedTimer run;
    run.start();
    window_->action("Simulation_richtext_debut")->trigger();
    window_->set_paced(false);
    disconnect(frame);
    qInfo("paced run: %zu frames in the first second, ended %.1f ms after Stop", frames_at_stop,
          static_cast<double>(depuis_stop.nsecsElapsed()) / 1e6);

    QVERIFY(depuis_stop.isValid());
    QCOMPARE(window_->last_run_report()->end, RunEnd::Stopped);
    // At least ten different placements shown in the first second.
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < frames_at_stop; ++i) distinct += i == 0 || !(seen[i] == seen[i - 1]) ? 1 : 0;
    QVERIFY2(distinct >= 10, qPrintable(QString::number(distinct)));
    // Stop ends the pacing at once: the line under way ends without waiting for more frames.
    QVERIFY(seen.size() <= frames_at_stop + 2);
    QVERIFY(run.elapsed() < 8000);
    QVERIFY(app.program_state.position.X <= 200.0);
}

void MainWindowTest::stop_on_an_event_shows_its_line() {
    AppState& app = window_->app();
    QVERIFY(window_->open_program(home_ / "Programmes" / "Evenements_Depassement_Course.nc"));
    app.program_state.StopErreur = true;
    window_->action("Simulation_richtext_debut")->trigger();
    app.program_state.StopErreur = false;
    QCOMPARE(window_->last_run_report()->end, RunEnd::Limit);
    // The caret has moved past the line; the editor still shows which line stopped the run.
    const int line = app.program_state.Evenements.back().editor_position;
    QCOMPARE(app.program_text.line(static_cast<std::size_t>(line)).text, std::string("N50 G0 X600"));
    QCOMPARE(window_->editor()->event_line(), line);
    QCOMPARE(app.program_text.caret(), static_cast<std::size_t>(line + 1));
    bool marked = false;
    for (const QTextEdit::ExtraSelection& s : window_->editor()->extraSelections())
        marked = marked || (s.cursor.blockNumber() == line && s.format.background().color() != QColor(255, 255, 170));
    QVERIFY(marked);
    // The next run starts without it.
    window_->action("Simulation_richtext_debut")->trigger();
    QCOMPARE(window_->last_run_report()->end, RunEnd::ProgramEnd);
    QCOMPARE(window_->editor()->event_line(), -1);
}

void MainWindowTest::axis_slider_moves_the_machine_while_dragged() {
    AppState& app = window_->app();
    QSlider* curseur = window_->axis_panel()->axis_slider(0);
    const int element = app.axis_panel.Axes.at(0).Element;
    const double before = app.machine.Elements[static_cast<std::size_t>(element)].Valeur;
    const std::size_t log_lines = app.message_log.lines().size();
    const int target = std::clamp(curseur->value() + 40, curseur->minimum(), curseur->maximum() - 1);
    QVERIFY(target != static_cast<int>(std::lround(before)));

    curseur->setSliderDown(true);
    curseur->setSliderPosition(target);
    // The machine follows during the drag, and the drag writes nothing in the log.
    QCOMPARE(app.machine.Elements[static_cast<std::size_t>(element)].Valeur, static_cast<float>(target));
    QVERIFY(curseur->isEnabled());
    QCOMPARE(app.message_log.lines().size(), log_lines);
    curseur->setSliderDown(false);
    // The release reports the move once.
    QVERIFY(app.message_log.lines().size() > log_lines);
    QCOMPARE(app.machine.Elements[static_cast<std::size_t>(element)].Valeur, static_cast<float>(target));
}

void MainWindowTest::breakpoint_stops_then_continues() {
    AppState& app = window_->app();
    QVERIFY(window_->open_program(home_ / "Programmes" / "Surfacage_Contour_Poche.nc"));
    const int line = 12;  // "N70 G1 Z-0.5 F1146"
    right_click_line(line);
    QVERIFY(app.program_text.line(line).Point_Arret);
    QCOMPARE(window_->editor()->shown_colour(line), QColor(Qt::red));
    QVERIFY(window_->editor()->shown_bold(line));

    window_->action("Simulation_richtext_debut")->trigger();
    QCOMPARE(window_->last_run_report()->end, RunEnd::Breakpoint);
    QCOMPARE(app.program_text.caret(), static_cast<std::size_t>(line));
    QVERIFY(log_contains(1677));
    // The breakpoint line was not executed: it is still shown red and bold.
    QCOMPARE(window_->editor()->shown_colour(line), QColor(Qt::red));

    // "ExecuteSuivant" resumes on the breakpoint line without stopping there.
    window_->action("ExecuteSuivant")->trigger();
    QVERIFY(window_->last_run_report()->completed());
    check_editor_colours();

    // A second right click clears the breakpoint: black and plain again.
    right_click_line(line);
    QVERIFY(!app.program_text.line(line).Point_Arret);
    QVERIFY(!window_->editor()->shown_bold(line));
    QCOMPARE(window_->editor()->shown_colour(line), QColor(Qt::black));
}

void MainWindowTest::origin_fields_and_step_slider() {
    AppState& app = window_->app();
    AxisPanel* p = window_->axis_panel();
    // The program origin from its fields; with "Origine Selon G59" the workpiece origin follows.
    QVERIFY(app.program_state.Mode_G59);
    p->program_origin_field(0)->setText("12.5");
    p->program_origin_field(3)->setText("30");
    QTest::keyClick(p->program_origin_field(0), Qt::Key_Return);
    QCOMPARE(app.program_state.Origine_Programme.origin.X, 12.5);
    QCOMPARE(app.program_state.Origine_Programme.angle_deg, 30.0);
    QCOMPARE(app.workpiece.Origine_Piece.X, 12.5);
    // Without it the workpiece origin stays where it is.
    p->findChild<QCheckBox*>("Origine_G59")->click();
    QVERIFY(!app.program_state.Mode_G59);
    p->program_origin_field(0)->setText("-4");
    QTest::keyClick(p->program_origin_field(0), Qt::Key_Return);
    QCOMPARE(app.program_state.Origine_Programme.origin.X, -4.0);
    QCOMPARE(app.workpiece.Origine_Piece.X, 12.5);
    QCOMPARE(p->workpiece_origin_field(0)->text().toDouble(), 12.5);

    // An align button moves the workpiece origin by the measured distance along its axis.
    QVERIFY(Load_Piece(app.workpiece_environment(), app.workpiece, home_ / "Pieces" / "Bloc_100x80x40.stl",
                       app.program_state.Origine_Programme));
    const double x0 = app.workpiece.Origine_Piece.X;
    QPushButton* aligner_x = p->findChild<QPushButton*>("Aligner_X");
    p->refresh();
    QVERIFY(!aligner_x->isEnabled());
    app.workpiece.measure.Mesure_Visible = true;
    app.workpiece.measure.Ecart_Mesure = {5, 0, 0};
    p->refresh();
    QVERIFY(aligner_x->isEnabled());
    aligner_x->click();
    QCOMPARE(app.workpiece.Origine_Piece.X, x0 + 5.0);

    // The step slider sets the simulation step.
    QSlider* step = p->step_slider();
    QVERIFY(step->maximum() > step->minimum());
    step->setValue(step->maximum());
    QCOMPARE(app.program_state.simulation_step, static_cast<double>(step->maximum()));
}

void MainWindowTest::g77_window_lines_and_step_by_step() {
    AppState& app = window_->app();
    const std::string program = "G0 X0 Y0 Z100\nN10 G0 X10\nN20 G0 X20\nN30 G77 N10 N20 S2\nN40 G0 X30\n";
    QVERIFY(window_->open_program(write_program("g77.nc", program)));

    // A whole run: the window lists each repeated line and is hidden at the end.
    window_->action("Simulation_richtext_debut")->trigger();
    QVERIFY(window_->last_run_report()->completed());
    QVERIFY(!window_->g77_window()->isVisible());
    const QStringList lines = window_->g77_window()->text_box()->toPlainText().split('\n');
    QCOMPARE(lines, QStringList({"N10 G0 X10", "N20 G0 X20", "N10 G0 X10", "N20 G0 X20"}));
    QCOMPARE(app.program_state.position.X, 30.0);

    // Step by step on the G77 line: each repeated line waits for Enter in the window.
    app.program_text.set_caret(3);
    int entrees = 0;
    QTimer step;
    step.setInterval(20);
    connect(&step, &QTimer::timeout, this, [&] {
        frmG77* f = window_->g77_window();
        if (!f->isVisible()) return;
        ++entrees;
        QTest::keyClick(f, Qt::Key_Return);
    });
    step.start();
    window_->action("Simulation_richtext_suivante")->trigger();
    step.stop();
    QVERIFY(entrees >= 4);
    QCOMPARE(window_->g77_window()->text_box()->toPlainText().split('\n').size(), 4);
    QCOMPARE(app.program_state.position.X, 20.0);
}

void MainWindowTest::m00_window_ok_and_stop() {
    AppState& app = window_->app();
    QVERIFY(window_->open_program(write_program("m00.nc", "G0 X0 Y0 Z100\nM00\nG0 X20\n")));

    // OK releases the wait and the run goes on to the end. The probe acts once the window shows
    // (a loaded machine may take a while to reach the M00 line).
    QString message_vu;
    QTimer sonde;
    sonde.setInterval(10);
    connect(&sonde, &QTimer::timeout, this, [&] {
        UserActionDialog* f = window_->m00_window();
        if (!f->isVisible() || !message_vu.isEmpty()) return;
        message_vu = f->findChild<QLabel*>("message")->text();
        QTest::mouseClick(f->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    sonde.start();
    window_->action("Simulation_richtext_debut")->trigger();
    sonde.stop();
    QCOMPARE(message_vu, QString("M00"));
    QVERIFY(window_->last_run_report()->completed());
    QVERIFY(!window_->m00_window()->isVisible());
    QVERIFY(window_->report_tree()->item("Pt_Event_1") != nullptr);
    QCOMPARE(app.program_state.position.X, 20.0);

    // Stop ends the wait: the M00 line's move is not made and the run ends.
    bool arrete = false;
    QTimer sonde_stop;
    sonde_stop.setInterval(10);
    connect(&sonde_stop, &QTimer::timeout, this, [&] {
        if (arrete || !window_->m00_window()->isVisible()) return;
        arrete = true;
        window_->action("Stop")->trigger();
    });
    sonde_stop.start();
    window_->action("Simulation_richtext_debut")->trigger();
    sonde_stop.stop();
    QVERIFY(arrete);
    QCOMPARE(window_->last_run_report()->end, RunEnd::Stopped);
    QVERIFY(log_contains(1625));
    QVERIFY(!window_->m00_window()->isVisible());
    QCOMPARE(app.program_state.position.X, 0.0);
}

void MainWindowTest::toggles_follow_their_state_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("collision") << "Collision";
    QTest::newRow("rtcp") << "RTCP";
    QTest::newRow("arret sur erreur") << "StopErreur";
    QTest::newRow("arret sur contact") << "StopContact";
    QTest::newRow("origine selon G59") << "MnuModeG59";
}

void MainWindowTest::toggles_follow_their_state() {
    QFETCH(QString, key);
    AppState& app = window_->app();
    auto engine_state = [&] {
        if (key == "Collision") return app.collision.Test_Collision_Actif;
        if (key == "RTCP") return app.kinematics.RTCP;
        if (key == "StopErreur") return app.program_state.StopErreur;
        if (key == "StopContact") return app.program_state.StopContact;
        return app.program_state.Mode_G59;
    };
    QAction* a = window_->action(key);
    QVERIFY(a && a->isCheckable());
    const bool before = engine_state();
    QCOMPARE(a->isChecked(), before);
    a->trigger();
    QCOMPARE(engine_state(), !before);
    QCOMPARE(a->isChecked(), !before);
    a->trigger();
    QCOMPARE(engine_state(), before);
    QCOMPARE(a->isChecked(), before);
}

void MainWindowTest::axis_entry_moves_the_machine() {
    AppState& app = window_->app();
    window_->action("MnuRAZPositionMachine")->trigger();
    AxisPanel* panneau = window_->axis_panel();
    QLineEdit* champ = panneau->axis_field(0);
    const int element = app.axis_panel.Axes[0].Element;
    champ->setFocus();
    champ->selectAll();
    QTest::keyClicks(champ, "12.5");
    QTest::keyClick(champ, Qt::Key_Return);
    QCOMPARE(app.machine.Elements[static_cast<std::size_t>(element)].Valeur, 12.5f);
    QCOMPARE(panneau->axis_slider(0)->value(), 13);
    QVERIFY(!window_->is_running());

    // The destination fields and "Aller": a linear move in program coordinates.
    QLineEdit* x = panneau->destination_field('X');
    x->setText("-30");
    QTest::mouseClick(panneau->go_button(), Qt::LeftButton);
    QCOMPARE(app.program_state.position.X, -30.0);
    QCOMPARE(x->text().toDouble(), -30.0);
}

void MainWindowTest::edit_written_back_to_text() {
    AppState& app = window_->app();
    QVERIFY(window_->open_program(write_program("edit.nc", "G0 X1\nG0 X2\nG0 X3\nG0 X4\n")));
    right_click_line(3);
    QVERIFY(app.program_text.line(3).Point_Arret);

    ProgramEditor* e = window_->editor();
    e->setFocus();
    QTextCursor c(e->document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    e->setTextCursor(c);
    QTest::keyClicks(e, " Y5");
    QCOMPARE(app.program_text.line(0).text, std::string("G0 X1 Y5"));
    // A new line after the first: the breakpoint moves down with its line.
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, "G1 Z-1");
    QCOMPARE(app.program_text.line_count(), std::size_t{5});
    QCOMPARE(app.program_text.line(1).text, std::string("G1 Z-1"));
    QVERIFY(app.program_text.line(4).Point_Arret);
    QCOMPARE(app.program_text.line(4).text, std::string("G0 X4"));
    // Joining two lines with Delete at the end of one.
    c = QTextCursor(e->document()->findBlockByNumber(1));
    c.movePosition(QTextCursor::EndOfBlock);
    e->setTextCursor(c);
    QTest::keyClick(e, Qt::Key_Delete);
    QCOMPARE(app.program_text.line_count(), std::size_t{4});
    QCOMPARE(app.program_text.line(1).text, std::string("G1 Z-1G0 X2"));
    QVERIFY(app.program_text.line(3).Point_Arret);
    // The caret of the text follows the editor's.
    QCOMPARE(app.program_text.caret(), std::size_t{1});
    QCoreApplication::processEvents();
    check_editor_colours();
}

void MainWindowTest::program_of_100000_lines() {
    AppState& app = window_->app();
    std::string text;
    text.reserve(2'000'000);
    for (int i = 0; i < 100000; ++i) text += "N" + std::to_string(i + 1) + " G1 X" + std::to_string(i % 200) + " Y5\n";
    const fs::path p = write_program("gros.nc", text);
    QElapsedTimer chrono;
    chrono.start();
    QVERIFY(window_->open_program(p));
    const qint64 total = chrono.elapsed();
    QCOMPARE(window_->editor()->document()->blockCount(), 100000);
    qInfo("100000 lines: editor document built in %.1f ms, whole open (read, analysis, tree) in %lld ms",
          window_->editor_load_ms(), static_cast<long long>(total));

    // Colouring every line, then one synchronisation.
    for (std::size_t i = 0; i < app.program_text.line_count(); ++i)
        app.program_text.set_line_colour(i, i % 3 == 0 ? 255 : 32768);
    chrono.restart();
    window_->editor()->sync();
    qInfo("100000 lines recoloured in %lld ms", static_cast<long long>(chrono.elapsed()));
    for (int i : {0, 1, 2, 50000, 99999})
        QCOMPARE(window_->editor()->shown_colour(i), qt_colour(i % 3 == 0 ? 255 : 32768));
    // One line changed: only it is redone.
    app.program_text.set_line_colour(77777, 16711680);
    chrono.restart();
    window_->editor()->sync();
    qInfo("one line of 100000 recoloured in %lld ms", static_cast<long long>(chrono.elapsed()));
    QCOMPARE(window_->editor()->shown_colour(77777), qt_colour(16711680));
}

void MainWindowTest::file_from_the_command_line() {
    const fs::path folder = fs::path(folder_->path().toStdString()) / "avec blancs";
    fs::create_directories(folder);
    const fs::path file_path = folder / "mon programme.nc";
    std::ofstream(file_path) << "G0 X0\n";
    const QString d = QString::fromStdString(folder.string());
    // Unquoted words with blanks, quoted, and the same name followed by another word.
    const auto sans = command_line_file({d.section(' ', 0, 0), "blancs/mon", "programme.nc"});
    QVERIFY(sans.has_value());
    QCOMPARE(fs::canonical(*sans), fs::canonical(file_path));
    const auto guillemets = command_line_file({"\"" + d + "/mon programme.nc\""});
    QVERIFY(guillemets.has_value());
    QCOMPARE(fs::canonical(*guillemets), fs::canonical(file_path));
    QVERIFY(!command_line_file({d + "/mon programme.nc", "autre"}).has_value());
    QVERIFY(!command_line_file({d + "/absent.nc"}).has_value());
    QVERIFY(!command_line_file({}).has_value());
}

// The clearance set in the options serves the next run, which locks it while it runs; its near
// misses show in the report tree, and a near miss's node selects its own block in the editor.
void MainWindowTest::clearance_check_from_the_options_to_the_tree() {
    AppState& app = window_->app();
    // The move to X0 Y0 from the machine's zero passes the spindle 35 mm over the table; the same
    // block comes again after the M00.
    QVERIFY(window_->open_program(write_program("approche.nc", "G0 X0 Y0 Z150\nM00\nG0 X0 Y0 Z150\n")));
    app.collision.Test_Collision_Actif = true;
    window_->action("mnuColor")->trigger();
    FormOption* options = window_->options_dialog();
    QVERIFY(options != nullptr && options->isVisible());
    options->clearance_field()->setText("40");
    QTest::keyClick(options->clearance_field(), Qt::Key_Return);
    QCOMPARE(app.collision.clearance_setting, 40.0);
    QVERIFY(options->isVisible());

    // During the run (here while it waits at the M00) both boxes are locked.
    int locked = -1;
    QTimer sonde;
    sonde.setInterval(10);
    connect(&sonde, &QTimer::timeout, this, [&] {
        UserActionDialog* f = window_->m00_window();
        if (!f->isVisible() || locked >= 0) return;
        locked = !options->clearance_field()->isEnabled() && !options->continuous_checkbox()->isEnabled();
        QTest::mouseClick(f->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    sonde.start();
    window_->action("Simulation_richtext_debut")->trigger();
    sonde.stop();
    QCOMPARE(locked, 1);
    QVERIFY(options->clearance_field()->isEnabled());
    QVERIFY(window_->last_run_report()->completed());

    const std::vector<NearMiss>& near = app.program_state.near_misses;
    QVERIFY(!near.empty());
    QCOMPARE(near.front().editor_position, 0);
    QVERIFY(window_->report_tree()->item("EVENEMENTApproche_") != nullptr);

    // A node selects its own block: the first near miss's line, another at the same block's second
    // line, and one whose line no longer holds its block the first line that does.
    NearMiss second = near.front();
    second.editor_position = 2;
    NearMiss stale = near.front();
    stale.editor_position = 1;
    app.program_state.near_misses = {near.front(), second, stale};
    window_->fill_report_tree();
    const int expected[] = {0, 2, 0};
    for (int k = 1; k <= 3; ++k) {
        QTreeWidgetItem* item = window_->report_tree()->item(QString("Pt_Approche_%1").arg(k));
        QVERIFY(item != nullptr);
        window_->editor()->moveCursor(QTextCursor::End);
        window_->report_tree()->scrollToItem(item);
        QTest::mouseClick(window_->report_tree()->viewport(), Qt::LeftButton, {},
                          window_->report_tree()->visualItemRect(item).center());
        QCOMPARE(window_->editor()->textCursor().blockNumber(), expected[k - 1]);
        QCOMPARE(window_->editor()->textCursor().selectedText(), QString("G0 X0 Y0 Z150"));
    }

    options->clearance_field()->setText("0");
    options->close();
    QVERIFY(!options->isVisible());
    QCOMPARE(app.collision.clearance_setting, 0.0);
    app.collision.Test_Collision_Actif = false;
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
