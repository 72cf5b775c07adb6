#pragma once
// The main window: program editor over the message log on the left, the 3D view in the centre,
// the report tree over the manual-control panel on the right; menus, the tool bar of run commands
// and switches, and a status bar with the last log line and the status light. It owns the session's
// AppState and its UiPort; runs execute on this thread and keep the window live through yield.

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "gui/qt_ui.h"
#include "session/app_state.h"
#include "simulation/driver.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplashScreen;
class QSplitter;
class QToolBar;
class QToolButton;

namespace kestrel::gui {

class AxisPanel;
class AddMachineDialog;
class FormOption;
class FormConfig;
class UserActionDialog;
class frmG77;
class Cherche;
class frmVariable;
class frmAbout;
class FormInfo;
class XmlViewer;
class SceneView;
class LogView;
class ProgramEditor;
class ReportTree;
class StatusLamp;

struct MainWindowOptions {
    std::filesystem::path home;           // empty: default_kestrel_home()
    std::filesystem::path settings_file;  // empty: the user's settings file
    bool splash = true;                   // the start-up splash while the machine loads
};

// The NC file the command line names: the words, without double quotes and split at blanks, are
// joined one by one (with one blank) until they name an existing file; none when no join does, or
// when words follow the file's name.
std::optional<std::filesystem::path> command_line_file(const QStringList& mots);

// A file-dialog filter from a catalogue mask "Texte (*.a)|*.a|Texte (*.b)|*.b": the texts, one a
// line, each with its pattern.
QString qt_filter(const QString& masque);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowOptions& options = {});
    ~MainWindow() override;

    AppState& app() { return app_; }

    // The start-up after the window exists: machine list, the current machine (Machine_Act, else
    // machine 1) with a splash, the NC file named by the command-line words, the report tree.
    void start(const QStringList& mots_ligne_commande);

    // Loads machine n of the machine list; false when it has no usable entry or definition file.
    bool load_machine(int number);
    // Loads an NC program into the editor (Load_ISO); false when it cannot be read.
    bool open_program(const std::filesystem::path& path);

    // The tool-bar and menu commands by key ("Simulation_richtext", "Stop", "RTCP", "mnuExecute" ...).
    QAction* action(const QString& key) const { return actions_.value(key, nullptr); }
    QMenu* machines_menu() const { return machines_menu_; }
    // A menu by its name ("mnuFichier", "mnuDebug" ...); none for an unknown name.
    QMenu* menu(const QString& name) const { return menus_.value(name, nullptr); }
    QToolBar* toolbar() const { return toolbar_; }
    // The drop-down of the tool-bar button "Machine": entries "Machine1" to "Machine20".
    QMenu* toolbar_machines_menu() const { return toolbar_machines_menu_; }

    // Shows every switch as its state is: the switch buttons pressed and the menu entries ticked
    // exactly when their state is on (after a command, a project restore, a run).
    void sync_toggles();

    // Applies the catalogue texts of the language in force to every caption, tooltip and status
    // panel of the window (run at start-up and again after a language change).
    void apply_translations();
    // Gives each menu of the bar an Alt+letter.
    void apply_mnemonics();
    // After a run: the line of the event that stopped it, shown in the editor.
    void show_stop_line();

    // A run with the view on is paced to the screen: one step a frame, kPacedFrameMs apart, so
    // that the step length ("Vitesse Simulation") sets the speed; the slider at its top runs as
    // fast as the machine allows. Tests switch pacing off to run at full speed.
    static constexpr int kPacedFrameMs = 40;
    void set_paced(bool paced) { paced_ = paced; }
    bool paced() const { return paced_; }

    // The 3D view commands by key ("VueX", "MnuVueStandard1", "Shade", "mnuCopieEcran",
    // "ZoomFenetre", "Repeindre" ...): carried out by the scene once one is attached, ignored before.
    void view_command(const QString& key);
    SceneView* scene() const { return scene_; }

    // Searches the program text from its start for `text` as a whole word, ignoring case; a match
    // is selected and coloured red in the editor. False, with nothing changed, when there is none.
    bool Cherche_Le_Texte(const QString& text);

    // The three splitters: H between the editor and the 3D view, V between the upper and the
    // lower half, H2 between the report tree and the lower panel.
    QSplitter* splitter_h() const { return splitter_h_; }
    QSplitter* splitter_v() const { return splitter_v_; }
    QSplitter* splitter_h2() const { return splitter_h2_; }
    // Writes the window's place, size and state, the splitter positions and the last program file
    // to the settings file; read back when the next window is built with the same settings file.
    void save_layout() const;

    FormInfo* point_info_window() const { return point_info_; }
    // The windows made on first use (none before).
    Cherche* search_window() const { return search_; }
    FormOption* options_dialog() const { return options_dialog_; }
    FormConfig* config_editor() const { return config_editor_; }
    frmVariable* variables_window() const { return variables_; }
    AddMachineDialog* add_machine_dialog() const { return add_machine_; }

    // "Ouvrir Projet" and "Sauver Projet" on a chosen file: the restore applies the window state,
    // the splitters, the new machine, program and check marks; false when the file cannot be read.
    bool open_project(const std::filesystem::path& path);
    bool save_project(const std::filesystem::path& path);
    XmlViewer* xml_viewer() const { return xml_viewer_; }
    frmAbout* about_window() const { return about_; }
    QLabel* status_panel(int n) const;
    // The machine frame highlighted while the mouse button is held on its tree node (0: none).
    int highlighted_frame() const { return highlighted_frame_; }

    bool is_running() const { return running_; }
    // How the last run ended (none before the first run).
    std::optional<RunReport> last_run_report() const { return last_run_report_; }
    // Milliseconds the editor took to build its document at the last load.
    double editor_load_ms() const { return editor_load_ms_; }

    ProgramEditor* editor() const { return editor_; }
    LogView* log_view() const { return log_view_; }
    ReportTree* report_tree() const { return report_tree_; }
    AxisPanel* axis_panel() const { return axis_panel_; }
    StatusLamp* status_lamp() const { return status_lamp_; }
    UserActionDialog* m00_window() const { return m00_; }
    frmG77* g77_window() const { return g77_; }

    // Shows everything as the AppState has it now (log, editor, axes, light, status text).
    void refresh();
    void fill_report_tree();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void create_widgets();
    void create_actions();
    void create_menus();
    void create_toolbar();
    void create_status_bar();
    QAction* new_action(const QString& key, int text, int bulle, bool interrupteur = false);
    QMenu* new_menu(QWidget* parent, const QString& name, int text);
    void connect_commands();
    void fill_machines_menu();
    void restore_layout();
    void apply_splitters();
    void show_status();
    void schedule_refresh();
    void wait_for_user(WaitKind type, const std::string& text);
    void show_progress(const std::string& text, double fraction);

    // Runs `travail` as a run: commands that would start another run or load something are
    // disabled meanwhile, the editor is read-only and follows the run; afterwards everything is
    // refreshed and the report tree rebuilt.
    void run_task(const std::function<void()>& travail, bool reconstruire_arbre = true);
    void update_commands();
    // The state a switch command turns on and off; none for the render modes, the zoom window and
    // commands that are not switches.
    bool* toggle_flag(const QString& key);

    // Commands (main_window_commands.cpp).
    void cmd_run_from_caret();
    void cmd_run_from_start();
    void cmd_run_next_line();
    void cmd_stop();
    void cmd_continue();
    void cmd_return_to_origins();
    void cmd_toggle(const QString& key);
    void cmd_open();
    void cmd_save();
    void cmd_new();
    void cmd_load_workpiece();
    void load_workpiece(const std::filesystem::path& path);
    void cmd_xml_report();
    void cmd_log_file();
    void cmd_clipboard(int operation);
    void cmd_renumber();
    void cmd_analyse_file();
    void cmd_chuck(int direction);
    void cmd_reset_path();
    void cmd_reset_display(bool depuis_barre);
    void cmd_reset_position();
    void cmd_unload_workpiece();
    void cmd_turn_workpiece_over();
    void cmd_convert_workpiece(bool vers_pouces);
    void cmd_tool(int operation);
    void cmd_tool_length();
    void cmd_go_to_position();
    void cmd_render_mode(int mode);
    void cmd_zoom_window();
    void cmd_test_collision();
    void cmd_save_collision_stl();
    void cmd_point_info();
    void cmd_about();
    void cmd_search(int operation);
    void cmd_options();
    void cmd_edit_machine();
    // Before the program text is replaced or the window closed: true when nothing typed would be
    // lost (unchanged, saved, or the user chose to discard), false when the user cancelled.
    bool keep_or_save_changes();
    void cmd_variables();
    void cmd_add_machine();
    void cmd_project(bool sauver);
    void cmd_load_machine(int number, bool depuis_barre);
    void cmd_delete_machine();

    // The report tree (main_window_arbre.cpp).
    void tree_clicked(const QString& key);
    void tree_double_clicked(const QString& key);
    void tree_context_menu(const QPoint& position);
    void tree_released();
    void connect_tree();
    // The 3D view: its mouse answers into the status bar, its commands (main_window_vue.cpp).
    void connect_view();
    void Copie_Ecran();
    void show_matrix_info();
    // The frame pop-up: 0 add, 1 delete, 2 update from the workpiece's placement.
    void cmd_machine_frame(int operation);
    void restore_event(std::size_t indice);
    // A near miss's node: its block's line is selected in the editor.
    void show_near_miss(std::size_t indice);
    void turn_magazine(int place);

    QtUi ui_;
    AppState app_;
    MainWindowOptions options_;

    ProgramEditor* editor_ = nullptr;
    LogView* log_view_ = nullptr;
    ReportTree* report_tree_ = nullptr;
    AxisPanel* axis_panel_ = nullptr;
    QWidget* view_ = nullptr;
    QLabel* status_text_ = nullptr;
    StatusLamp* status_lamp_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QSplashScreen* splash_ = nullptr;
    UserActionDialog* m00_ = nullptr;
    frmG77* g77_ = nullptr;
    QSplitter* splitter_h_ = nullptr;
    QSplitter* splitter_v_ = nullptr;
    QSplitter* splitter_h2_ = nullptr;
    QLabel* status_panels_[3] = {nullptr, nullptr, nullptr};
    QLabel* status_image_ = nullptr;
    SceneView* scene_ = nullptr;
    FormInfo* point_info_ = nullptr;
    Cherche* search_ = nullptr;
    FormOption* options_dialog_ = nullptr;
    FormConfig* config_editor_ = nullptr;
    frmVariable* variables_ = nullptr;
    AddMachineDialog* add_machine_ = nullptr;
    XmlViewer* xml_viewer_ = nullptr;
    frmAbout* about_ = nullptr;
    QMenu* tree_menu_ = nullptr;

    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QToolBar* toolbar_ = nullptr;
    QMenu* machines_menu_ = nullptr;
    QMenu* toolbar_machines_menu_ = nullptr;
    QList<QAction*> machine_actions_;
    QList<QAction*> toolbar_machine_actions_;
    // Splitter positions read from the settings, applied once the window has its size.
    QList<int> splitter_sizes_read_[3];
    // The frame highlighted while the mouse button is held on its node (0: none).
    int highlighted_frame_ = 0;
    bool first_show_done_ = false;
    // The program file of the last session: where the open dialog starts when the machine names
    // no program folder.
    std::filesystem::path last_program_;
    // Pacing: whether runs are paced, and the time since the last paced frame.
    bool paced_ = true;
    QElapsedTimer frame_clock_;
    void pace_frame();
    // The step length chosen in the last session ([Fenetre] "Vitesse_Simulation"), applied to the
    // next machine whose slider allows it; 0 none.
    int remembered_step_ = 0;

    QTimer refresh_timer_;
    bool running_ = false;
    bool close_requested_ = false;
    // A program is being loaded: the editor is rebuilt once at the end, not by the refreshes meanwhile.
    bool text_loading_ = false;
    std::optional<RunReport> last_run_report_;
    double editor_load_ms_ = 0.0;
};

}  // namespace kestrel::gui
