// The main window's commands: start-up, machine and program loads, runs, switches, files.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QSplashScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "base/message_log.h"
#include "collision/controle_collision.h"
#include "collision/piece.h"
#include "gui/axis_panel.h"
#include "gui/form_config.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/small_windows.h"
#include "machine/machine_list.h"
#include "nc/variables.h"
#include "session/dialog_folders.h"
#include "simulation/charger_machine.h"
#include "simulation/manual_commands.h"
#include "simulation/renumbering.h"
#include "simulation/report_html.h"
#include "simulation/report_xml.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

// Draws the splash image on a 420 by 160 dark fill: the title in 20 pt bold centred in the band
// from y 20 to y 100, and the loading text in 10 pt centred in the band from y 80 to y 140.
QPixmap image_splash(const QString& titre, const QString& chargement) {
    QPixmap image(420, 160);
    image.fill(QColor(60, 70, 90));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect().adjusted(0, 20, 0, -60), Qt::AlignCenter, titre);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(image.rect().adjusted(0, 80, 0, -20), Qt::AlignCenter, chargement);
    return image;
}

}  // namespace

// Rebuilds a file path from command-line words that may have been split at its spaces. Quotes are
// stripped, and every word is split again at spaces. Then each prefix, joined by single spaces, is
// tried as a file. For example, "C:\My" and "Docs\a.nc" are tried as "C:\My" and then "C:\My
// Docs\a.nc". The first prefix that is a file is returned only if it used every word; an empty
// list or leftover words give nullopt.
std::optional<fs::path> command_line_file(const QStringList& mots) {
    QStringList propres;
    for (QString m : mots) {
        m.remove('"');
        propres << m.split(' ', Qt::SkipEmptyParts);
    }
    QString joint;
    for (int i = 0; i < propres.size(); ++i) {
        joint = joint.isEmpty() ? propres[i] : joint + ' ' + propres[i];
        const QFileInfo info(joint);
        if (info.isFile()) {
            if (i + 1 != propres.size()) return std::nullopt;
            return std_path(info.absoluteFilePath());
        }
    }
    return std::nullopt;
}

// Fills the machines menu and loads the list's current machine, showing a splash if the option is
// set. Without a machine it logs and shows a warning and sets a fixed view. It then opens a
// program named on the command line, if there is one, and finally rebuilds the report tree and
// refreshes either way.
void MainWindow::start(const QStringList& mots) {
    fill_machines_menu();
    const MachineList liste = read_machine_list(app_, machine_list_file(app_.home));
    // The current machine of the list; none (0) or one beyond the list loads nothing.
    const int number = liste.Machine_Act;
    // Stays false when the index is out of range, the paths cannot be built, the machine file is
    // absent or the load fails; every one of these cases reaches the fallback below.
    bool chargee = false;
    if (number >= 1 && number <= liste.NB_machine) {
        // The machines vector is indexed by the number as it stands, so the checked range 1 to
        // NB_machine is the one used here.
        const auto chemins = machine_paths(app_, app_.home, liste.machines[static_cast<std::size_t>(number)]);
        std::error_code ec;
        // The error_code overload makes an unreadable path count as a missing file instead of
        // throwing.
        if (chemins && fs::is_regular_file(chemins->Fichier_Machine, ec)) {
            if (options_.splash) {
                splash_ = new QSplashScreen(image_splash(catalogue_text(app_, 2), catalogue_text(app_, 8671)));
                splash_->show();
                // Lets the splash paint before load_machine blocks the event loop.
                QApplication::processEvents();
            }
            chargee = load_machine(number);
            // splash_ exists only when the option created it; finish closes it once this window is
            // shown, and the pointer is cleared so no later code touches the deleted screen.
            if (splash_) {
                splash_->finish(this);
                splash_->deleteLater();
                splash_ = nullptr;
            }
        }
    }
    if (!chargee) {
        Ecrire_Journal(app_, MyLoadResString(app_, 2013), LogKind::Warning);
        app_.ui().message(
            {MyLoadResString(app_, 2), MyLoadResString(app_, 2013), MessageIcon::Warning, MessageButtons::Ok});
        // The view and the grid of a program without a machine.
        ViewState& v = app_.view;
        v.Xm = 45.0f;
        v.Ym = 0.0f;
        v.Zm = 45.0f;
        v.Zoom = 0.0018f;
        v.PosX = v.PosY = 0.0f;
        app_.machine_settings.GrilleX = app_.machine_settings.GrilleY = 50;
        app_.machine_settings.PasGrille = 10;
        // Rebuilds the scene from the fixed angles, zoom and grid just set.
        view_command(QStringLiteral("Scene"));
    }

    if (const auto file_path = command_line_file(mots)) {
        // The program's folder becomes the working directory; cmd_save_collision_stl later writes
        // into QDir::currentPath.
        QDir::setCurrent(qt_path(file_path->parent_path()));
        open_program(*file_path);
    }
    fill_report_tree();
    refresh();
}

// Loads machine number from the list file and returns whether its definition was found. It is
// refused during a run. The list is read again so the number is checked against the file as it is
// now. The list file's current machine is written only after a load that found the definition. A
// failed load refreshes the window and leaves that entry as it was.
bool MainWindow::load_machine(int number) {
    if (running_) return false;
    const MachineList liste = read_machine_list(app_, machine_list_file(app_.home));
    if (number < 1 || number > liste.NB_machine) return false;
    const auto chemins = machine_paths(app_, app_.home, liste.machines[static_cast<std::size_t>(number)]);
    if (!chemins) return false;
    clear_log(app_);
    MachineLoadReport bilan;
    // bilan is filled inside the task and read as soon as run_task returns.
    run_task([&] { bilan = Charger_Machine(app_, number, chemins->Dossier_Machine, chemins->Fichier_Machine); });
    if (!bilan.definition_exists) {
        refresh();
        return false;
    }
    write_current_machine(machine_list_file(app_.home), number);
    if (config_editor_) config_editor_->reload();
    view_command(QStringLiteral("Scene"));
    // The speed chosen last time, when this machine's slider has it.
    SliderRange& vitesse = app_.axis_panel.step_slider;
    // remembered_step_ of 0 or less means no speed was remembered. A value outside the new
    // machine's slider is ignored: with 50 remembered and a slider from 1 to 20, the slider's own
    // value stays.
    if (remembered_step_ > 0 && remembered_step_ >= vitesse.min && remembered_step_ <= vitesse.max) {
        vitesse.value = remembered_step_;
        app_.program_state.simulation_step = remembered_step_;
    }
    // Built after the step value is restored, so the panel starts from it; the window title comes
    // from the panel data.
    axis_panel_->build();
    setWindowTitle(QString::fromStdString(app_.axis_panel.title));
    fill_report_tree();
    refresh();
    return true;
}

// Loads an NC program into the state and the editor and returns Load_ISO's result. It is refused
// during a run. text_loading_ is true from before the task until the editor reload inside it has
// finished. The editor is reloaded and its load time is kept even when Load_ISO fails.
bool MainWindow::open_program(const fs::path& path) {
    if (running_) return false;
    bool ok = false;
    text_loading_ = true;
    run_task([&] {
        ok = Load_ISO(app_, path);
        editor_load_ms_ = editor_->reload();
        text_loading_ = false;
    });
    fill_report_tree();
    refresh();
    return ok;
}

void MainWindow::cmd_run_from_caret() {
    // -1 clears any earlier event mark, so a run that ends normally leaves no line marked.
    editor_->set_event_line(-1);
    run_task([this] {
        // Step mode is off for the run and again afterwards, and continue_requested is left set,
        // so the run ends out of step mode with no wait pending.
        app_.program_state.Mode_Pas_A_Pas = false;
        last_run_report_ = Executer_Programme(app_);
        app_.program_state.Mode_Pas_A_Pas = false;
        app_.program_state.continue_requested = true;
    });
    show_stop_line();
}

void MainWindow::cmd_run_from_start() {
    editor_->set_event_line(-1);
    run_task([this] {
        // The report tree is rebuilt before the run starts from the program's first line.
        fill_report_tree();
        last_run_report_ = run_from_start(app_);
    });
    show_stop_line();
}

void MainWindow::show_stop_line() {
    // A run stopped by an event: its line is shown, though the caret has moved past it.
    const ProgramState& p = app_.program_state;
    // Nothing is marked without a report or a recorded event. Only the four listed ends mark a
    // line, and that line is the editor position of the last event, so program end, end of text or
    // a stop request leave the mark cleared.
    if (!last_run_report_ || p.Evenements.empty()) return;
    switch (last_run_report_->end) {
        case RunEnd::Collision:
        case RunEnd::Limit:
        case RunEnd::Contact:
        case RunEnd::Error: editor_->set_event_line(p.Evenements.back().editor_position); break;
        default: break;
    }
}

void MainWindow::cmd_run_next_line() {
    // During a run the step button halts it after the line under way; the next press steps on.
    if (running_) {
        app_.Demande_Arret = true;
        return;
    }
    run_task([this] {
        // One line runs. Its report counts 1 line and ends in ProgramEnd or EndOfText, and it
        // never goes through show_stop_line.
        const LineResult r = Executer_Ligne_Suivante(app_);
        app_.program_state.Mode_Pas_A_Pas = true;
        app_.program_state.continue_requested = true;
        RunReport b;
        b.end = r.program_end ? RunEnd::ProgramEnd : RunEnd::EndOfText;
        b.lines_run = 1;
        last_run_report_ = b;
    });
}

// Only raises the flag; nothing here waits for the run to end.
void MainWindow::cmd_stop() { app_.Demande_Arret = true; }

void MainWindow::cmd_continue() {
    // Set first, so the request reaches a running step wait even though the method returns right
    // after.
    app_.program_state.continue_requested = true;
    // During a run this only releases a step wait; otherwise it resumes after the caret line.
    if (running_) return;
    editor_->set_event_line(-1);
    run_task([this] { last_run_report_ = continue_run(app_); });
    show_stop_line();
}

void MainWindow::cmd_return_to_origins() {
    run_task([this] { return_to_machine_origins(app_); });
}

// Opens the file chosen in the dialog by its lower-case suffix, so ".STL" also counts. An STL file
// is loaded as the workpiece with no prompt about unsaved text. A "prj" file is opened as a
// project and any other suffix as an NC program, both after keep_or_save_changes agrees.
void MainWindow::cmd_open() {
    if (running_) return;
    const QString ext = QString::fromStdString(app_.machine.Extension_ISO).trimmed();
    // With no machine extension "*.nc" is used for both the shown pattern and the match. qt_filter
    // turns this "|"-separated mask into a Qt filter.
    QString masque = catalogue_text(app_, 8670) + (ext.isEmpty() ? "*.nc" : ext) + ")|" +
                     (ext.isEmpty() ? "*.nc" : ext) + catalogue_text(app_, 1404);
    const QString folder = qt_path(program_dialog_folder(app_, last_program_));
    const QString name = QFileDialog::getOpenFileName(this, catalogue_text(app_, 1460), folder, qt_filter(masque));
    if (name.isEmpty()) return;
    const fs::path path = std_path(name);
    const QString suffixe = QFileInfo(name).suffix().toLower();
    if (suffixe == "stl") {
        load_workpiece(path);
    } else if (suffixe == "prj") {
        if (keep_or_save_changes()) open_project(path);
    } else {
        if (!keep_or_save_changes()) return;
        open_program(path);
    }
}

// Returns true when the text may be replaced: it was not edited, it was saved, or the user chose
// No. Cancel or any other answer gives false. After Yes, the edited flag decides, so a cancelled
// save dialog or a cmd_save refused during a run gives false.
bool MainWindow::keep_or_save_changes() {
    if (!app_.program_text.edited()) return true;
    switch (app_.ui().message(
        {MyLoadResString(app_, 2), MyLoadResString(app_, 8660), MessageIcon::Question, MessageButtons::YesNoCancel})) {
        case MessageResult::Yes:
            cmd_save();
            return !app_.program_text.edited();  // a save dialog left without a name keeps the text
        case MessageResult::No: return true;
        default: return false;
    }
}

void MainWindow::cmd_save() {
    if (running_) return;
    const QString ext = QString::fromStdString(app_.machine.Extension_ISO).trimmed();
    QString masque = catalogue_text(app_, 8670) + (ext.isEmpty() ? "*.nc" : ext) + ")|" +
                     (ext.isEmpty() ? "*.nc" : ext) + "|" + catalogue_text(app_, 1403);
    // A new program is proposed in the program folder.
    const QString proposed =
        app_.program_file.empty() ? qt_path(program_dialog_folder(app_, last_program_)) : qt_path(app_.program_file);
    const QString name = QFileDialog::getSaveFileName(this, catalogue_text(app_, 1461), proposed, qt_filter(masque));
    if (name.isEmpty()) return;
    // The dialog's name is used as given; success is not checked here, and the report tree and
    // window are refreshed either way.
    save_program(app_, std_path(name));
    fill_report_tree();
    refresh();
}

void MainWindow::cmd_new() {
    // Refused during a run or when the user cancels the prompt about unsaved changes.
    if (running_ || !keep_or_save_changes()) return;
    new_program(app_);
    editor_load_ms_ = editor_->reload();
    fill_report_tree();
    refresh();
}

void MainWindow::cmd_load_workpiece() {
    if (running_) return;
    // The filter comes from catalogue text 1405; the dialog starts in the workpiece folder chosen
    // for the last program.
    const QString name = QFileDialog::getOpenFileName(this, catalogue_text(app_, 1460),
                                                      qt_path(workpiece_dialog_folder(app_, last_program_)),
                                                      qt_filter(catalogue_text(app_, 1405)));
    if (name.isEmpty()) return;
    load_workpiece(std_path(name));
}

// Loads an STL workpiece at the program origin. It makes no running_ check of its own; both
// callers make one. After a failed load the view and switches stay as they were.
void MainWindow::load_workpiece(const fs::path& path) {
    bool chargee = false;
    run_task([&] {
        chargee = Load_Piece(app_.workpiece_environment(), app_.workpiece, path, app_.program_state.Origine_Programme);
    });
    if (!chargee) return;
    // A workpiece just loaded is shown.
    app_.view.PieceVisible = true;
    // Updates the switches so the workpiece switch shows the new visibility before the scene is
    // rebuilt and repainted.
    sync_toggles();
    view_command(QStringLiteral("Scene"));
    view_command(QStringLiteral("Repeindre"));
}

// Writes the XML report to the chosen file and logs the outcome with any reason. When it is
// written and the HTML page is made from it with the user's XSL file and language, the page is
// shown in the viewer.
void MainWindow::cmd_xml_report() {
    if (running_) return;
    const QString name = QFileDialog::getSaveFileName(
        this, catalogue_text(app_, 1461),
        qt_path(beside_program(app_, last_program_, catalogue_text(app_, 1411).toStdString())),
        qt_filter(catalogue_text(app_, 1410)));
    if (name.isEmpty()) return;
    const fs::path xml = std_path(name);
    std::string reason;
    const int result = Ecrire_Rapport_XML(app_, xml, &reason);
    // The reason is added after a space only when the writer filled it in. Only kReportWritten is
    // logged as information; every other result is logged as an error.
    Ecrire_Journal(app_, xml_report_message(app_, result) + (reason.empty() ? std::string() : " " + reason),
                   result == kReportWritten ? LogKind::Information : LogKind::Error);
    if (result == kReportWritten &&
        Afficher_Rapport_HTML(app_.home, xml, xsl_file_path(app_.home, app_.user_settings.Fichier_XSL),
                              report_language(app_.user_settings.MYLangId))) {
        // The viewer is made once with its texts and kept for later reports.
        if (!xml_viewer_) {
            xml_viewer_ = new XmlViewer(this);
            xml_viewer_->set_texts(catalogue_text(app_, 8668), catalogue_text(app_, 8669));
        }
        if (xml_viewer_->show_page(report_page_path(xml))) {
            xml_viewer_->show();
            xml_viewer_->raise();
        }
    }
    refresh();
}

void MainWindow::connect_commands() {
    // Looks up each action by its object name and connects its triggered signal to the handler.
    // Several keys share one command, for example a menu entry and its tool-bar button.
    const auto relier = [this](const char* key, auto&& f) {
        connect(action(QString::fromUtf8(key)), &QAction::triggered, this, std::forward<decltype(f)>(f));
    };
    // Files.
    relier("mnuOuvrir", [this] { cmd_open(); });
    relier("mnuSauver", [this] { cmd_save(); });
    relier("mnuNouveau", [this] { cmd_new(); });
    relier("mnuCharger", [this] { cmd_load_workpiece(); });
    relier("mnuDeCharger", [this] { cmd_unload_workpiece(); });
    relier("mnuXML", [this] { cmd_xml_report(); });
    relier("MnuLogFile", [this] { cmd_log_file(); });
    relier("mnuQuiter", [this] { close(); });
    // Editing.
    relier("mnuAnnuler", [this] {
        if (!running_) editor_->undo_edit();
    });
    relier("mnuRetablir", [this] {
        if (!running_) editor_->redo_edit();
    });
    relier("mnuEditItem0", [this] { cmd_clipboard(0); });
    relier("mnuEditItem1", [this] { cmd_clipboard(1); });
    relier("mnuEditItem2", [this] { cmd_clipboard(2); });
    relier("mnuRenum", [this] { cmd_renumber(); });
    // Runs.
    relier("Simulation_richtext", [this] { cmd_run_from_caret(); });
    relier("mnuExecute", [this] { cmd_run_from_caret(); });
    relier("Simulation_richtext_debut", [this] { cmd_run_from_start(); });
    relier("Simulation_richtext_suivante", [this] { cmd_run_next_line(); });
    relier("mnuExecute_ligne_suivante", [this] { cmd_run_next_line(); });
    relier("Stop", [this] { cmd_stop(); });
    relier("ExecuteSuivant", [this] { cmd_continue(); });
    relier("MnuRAZPositionMachine", [this] { cmd_return_to_origins(); });
    relier("RAZ_Position", [this] { cmd_reset_position(); });
    relier("mnu_GotoPosition", [this] { cmd_go_to_position(); });
    relier("mnuAnalyseFichier", [this] { cmd_analyse_file(); });
    relier("mnuVoirCoordonnées", [this] { cmd_point_info(); });
    relier("mnuMandrin0", [this] { cmd_chuck(0); });
    relier("mnuMandrin1", [this] { cmd_chuck(1); });
    relier("MnuRAZPo", [this] { cmd_reset_path(); });
    relier("mnuRAZAffichage", [this] { cmd_reset_display(false); });
    relier("RAZ_Affichage", [this] { cmd_reset_display(true); });
    // Tools and workpiece.
    relier("mnuChargerOutil", [this] { cmd_tool(1); });
    relier("mnuDeChargerOutil", [this] { cmd_tool(0); });
    relier("mnuLgOutil", [this] { cmd_tool_length(); });
    relier("mnuRetrounerPiece", [this] { cmd_turn_workpiece_over(); });
    relier("MnuConvertMetric", [this] { cmd_convert_workpiece(false); });
    relier("MnuConvertInch", [this] { cmd_convert_workpiece(true); });
    // Switches, render modes, the zoom window.
    for (auto it = actions_.constBegin(); it != actions_.constEnd(); ++it) {
        QAction* a = it.value();
        // A tool-bar key names the action of its menu entry a second time.
        if (!a->isCheckable() || it.key() != a->objectName()) continue;
        const QString key = a->objectName();
        if (key.startsWith("mnuRendu")) {
            // Strips the 8 characters of "mnuRendu": "mnuRendu3" gives mode 3, and a suffix that
            // is not a number gives 0.
            const int mode = key.mid(8).toInt();
            connect(a, &QAction::triggered, this, [this, mode] { cmd_render_mode(mode); });
        } else if (key == "ZoomFenetre") {
            connect(a, &QAction::triggered, this, [this] { cmd_zoom_window(); });
        } else {
            // The key is captured by value, because the loop's string does not outlive the loop.
            connect(a, &QAction::triggered, this, [this, key] { cmd_toggle(key); });
        }
    }
    // The 3D view's own commands.
    for (const char* key : {"MnuVueStandard1",
                            "MnuVueStandard2",
                            "MnuVueStandard3",
                            "MnuVueStandard4",
                            "MnuVueStandard5",
                            "MnuVueStandard6",
                            "mnuVueBase",
                            "mnuVueAuxilliaire",
                            "mnuLastVue",
                            "mnuZoomTout",
                            "mnUPDatePointRotation",
                            "MnuRAZPos",
                            "mnuInfoMatrice",
                            "mnuInfoVue",
                            "mnuUpdateInfoVue",
                            "mnuUpdateInfoVueAuxiliaire",
                            "VueIso",
                            "VueDessus",
                            "VueY",
                            "VueX",
                            "mnuCopieEcran"}) {
        const QString k = QString::fromUtf8(key);
        relier(key, [this, k] {
            // Each view command goes to the view under its own name and is followed by a repaint.
            view_command(k);
            view_command(QStringLiteral("Repeindre"));
        });
    }
    // Options, machines, about, collision debugging.
    relier("mnuRazLog", [this] {
        clear_log(app_);
        refresh();
    });
    relier("mnuSupprimeMachine", [this] { cmd_delete_machine(); });
    // The button opens the configuration editor; its drop-down loads a machine of the list.
    relier("Machine", [this] { cmd_edit_machine(); });
    relier("mnuEditConfigMachine", [this] { cmd_edit_machine(); });
    relier("mnuVersion", [this] { cmd_about(); });
    relier("mnuRecherche1", [this] { cmd_search(1); });
    relier("mnuRecherche2", [this] { cmd_search(2); });
    relier("mnuRecherche3", [this] { cmd_search(3); });
    relier("mnuColor", [this] { cmd_options(); });
    relier("mnuVoirTableauVariables", [this] { cmd_variables(); });
    relier("mnuAjouterMachine", [this] { cmd_add_machine(); });
    relier("mnuOuvrirProjet", [this] { cmd_project(false); });
    relier("mnuSauverProjet", [this] { cmd_project(true); });
    relier("Test_Coll", [this] { cmd_test_collision(); });
    relier("mnuTestCollDebug", [this] { cmd_test_collision(); });
    relier("mnuSvgStlCollDebug", [this] { cmd_save_collision_stl(); });
}

void MainWindow::cmd_log_file() {
    const QString name = QFileDialog::getSaveFileName(
        this, catalogue_text(app_, 1461),
        qt_path(beside_program(app_, last_program_, catalogue_text(app_, 1409).toStdString())),
        qt_filter(catalogue_text(app_, 1408)));
    if (name.isEmpty()) return;
    // A failed write is shown as an error message with the exception's text, not passed on.
    try {
        app_.message_log.save_text(std_path(name));
    } catch (const std::exception& e) {
        app_.ui().message({MyLoadResString(app_, 2), e.what(), MessageIcon::Error, MessageButtons::Ok});
    }
}

void MainWindow::cmd_clipboard(int operation) {
    // Cut and paste change the text: never while a run reads it.
    if (running_ && operation != 1) return;
    switch (operation) {
        case 0: editor_->cut(); break;
        case 1: editor_->copy(); break;
        default: editor_->paste(); break;
    }
}

void MainWindow::cmd_renumber() {
    run_task([this] { renumber(app_, app_.program_text); });
}

void MainWindow::cmd_analyse_file() {
    run_task([this] { Analyser_Programme(app_, app_.program_file, false); });
}

void MainWindow::cmd_chuck(int direction) {
    // The direction is 0 or 1 as connected to the two chuck menu entries.
    run_task([this, direction] { chuck_command(app_, direction); });
    view_command(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_reset_path() {
    // Clears the drawn paths only; cmd_reset_display also clears the text formatting.
    app_.program_state.clear_paths();
    view_command(QStringLiteral("Repeindre"));
}

// depuis_barre is true for the "RAZ_Affichage" tool-bar button and false for the menu entry.
void MainWindow::cmd_reset_display(bool depuis_barre) {
    if (running_) return;
    app_.program_state.clear_paths();
    app_.program_text.clear_formatting();
    if (depuis_barre) {
        // The tool-bar button also clears the log and the NC variables.
        clear_log(app_);
        reset_variables(app_.variables);
    }
    view_command(QStringLiteral("Repeindre"));
    refresh();
}

void MainWindow::cmd_reset_position() {
    run_task([this] { reset_position(app_); });
}

void MainWindow::cmd_go_to_position() {
    run_task([this] { Atteindre_Position(app_); });
}

void MainWindow::cmd_unload_workpiece() {
    if (running_) return;
    // Unlike loading, unloading runs directly and not through run_task.
    Decharger_Piece(app_.workpiece_environment(), app_.workpiece);
    fill_report_tree();
    view_command(QStringLiteral("Repeindre"));
    refresh();
}

void MainWindow::cmd_turn_workpiece_over() {
    run_task([this] { Retourne_Piece(app_.workpiece_environment(), app_.workpiece); });
    view_command(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_convert_workpiece(bool vers_pouces) {
    // vers_pouces is true for the inch entry and false for the metric one.
    run_task([this, vers_pouces] { convert_workpiece_unit(app_, vers_pouces); });
    view_command(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_tool(int operation) {
    run_task([this, operation] {
        // Operation 1 loads the last tool; any other value unloads the current one.
        if (operation == 1)
            load_last_tool(app_);
        else
            unload_tool(app_);
    });
    view_command(QStringLiteral("Repeindre"));
}

// Lets the user adjust the tool length with a slider in a modal dialog. Every move applies the
// length with set_tool_length and redraws the tool at once. apply_tool_length runs only on OK, so
// closing the dialog otherwise keeps the last slider length without it.
void MainWindow::cmd_tool_length() {
    if (running_) return;
    const std::optional<LengthRange> plage = tool_length_range(app_);
    if (!plage) return;  // no tool mounted: the core has said so
    // A slider in tenths of a millimetre from the tool's shortest to its longest setting.
    QDialog d(this);
    d.setObjectName("ReglageLongueurOutil");
    d.setWindowTitle(catalogue_text(app_, 1063));
    auto* slider = new QSlider(Qt::Horizontal, &d);
    slider->setObjectName("Slider_Outil");
    // The slider counts tenths. A range of 50.0 to 120.0 with a length of 75.34 gives a slider
    // from 500 to 1200 set to 753, and the label shows "75.3".
    slider->setRange(static_cast<int>(std::lround(plage->min * 10.0)),
                     static_cast<int>(std::lround(plage->max * 10.0)));
    slider->setValue(static_cast<int>(std::lround(plage->value * 10.0)));
    auto* value = new QLabel(&d);
    const auto show_text = [&, value](int v) { value->setText(QString::number(v / 10.0, 'f', 1)); };
    show_text(slider->value());
    // The connection's context is d, so the connection ends when d is destroyed at the end of this
    // method.
    connect(slider, &QSlider::valueChanged, &d, [&, show_text](int v) {
        show_text(v);
        set_tool_length(app_, v / 10.0);
        view_command(QStringLiteral("Outil"));
        view_command(QStringLiteral("Repeindre"));
    });
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    auto* lines = new QVBoxLayout(&d);
    lines->addWidget(slider);
    lines->addWidget(value);
    lines->addWidget(boutons);
    if (d.exec() == QDialog::Accepted) run_task([this] { apply_tool_length(app_); });
}

void MainWindow::cmd_render_mode(int mode) {
    // The mode is stored before the view is told of it, and sync_toggles then updates the checked
    // render entries.
    app_.view.Mode_Rendu = mode;
    view_command(QString("mnuRendu%1").arg(mode));
    sync_toggles();
    view_command(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_zoom_window() {
    // The zoom window is armed here and ended by the view once its second corner is placed.
    if (app_.view.zoom_window == Fenetre_Zoom::Inactive) app_.view.zoom_window = Fenetre_Zoom::Armed;
    view_command(QStringLiteral("ZoomFenetre"));
    sync_toggles();
    view_command(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_test_collision() {
    if (running_) return;
    run_collision_test_command(app_, app_.machine, app_.kinematics, app_.collision);
    view_command(QStringLiteral("Repeindre"));
    refresh();
}

void MainWindow::cmd_save_collision_stl() {
    // The STL goes to the process's working directory, the folder of a program opened from the
    // command line if there was one.
    save_collision_test_stl(app_, std_path(QDir::currentPath()));
    refresh();
}

void MainWindow::cmd_point_info() {
    // The window is made once and kept; each call refreshes its contents and brings it forward.
    if (!point_info_) point_info_ = new FormInfo(app_, this);
    point_info_->refresh();
    point_info_->show();
    point_info_->raise();
}

void MainWindow::cmd_about() {
    // The dialog is made once and kept; translations are applied again at every show.
    if (!about_) about_ = new frmAbout(app_, this);
    about_->apply_translations();
    about_->show();
    about_->raise();
}

}  // namespace kestrel::gui
