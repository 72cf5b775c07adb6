// The main window's commands: the tool bar position by position (picture, tooltip, key), the
// switch buttons and menu check marks against their states, the debug language, the machine list
// commands, the layout kept from one session to the next, the block search of the report tree,
// the status bar, and the small windows.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/message_log.h"
#include "gui/axis_panel.h"
#include "gui/cherche.h"
#include "gui/form_config.h"
#include "gui/grille.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/small_windows.h"
#include "machine/machine_list.h"
#include "session/app_state.h"
#include "session/kestrel_home.h"
#include "simulation/program_text.h"

using namespace kestrel;
using namespace kestrel::gui;
namespace fs = std::filesystem;

namespace {

// The tool bar as the window must show it: position, key and tooltip number; an empty key is a
// separator. Test_Coll has no tooltip number: its caption serves.
struct ToolbarPosition {
    // One-based index into the tool bar's action list; separators take positions too, so the test
    // reads actions[position - 1].
    int position;
    // Must equal both the button widget's objectName and the name MainWindow::action resolves; an
    // empty string marks a separator.
    const char* key;
    // Catalogue number whose text the tooltip must start with; 0 skips that check, as for
    // separators and Test_Coll.
    int bulle;
};
// Rows run 1 to 47 without gaps, and the row count must equal the tool bar's action count exactly,
// so a new button needs a row here in its place.
const ToolbarPosition kBarre[] = {
    {1, "Open", 1201},
    {2, "Piece", 1202},
    {3, "Save", 1203},
    {4, "NewFile", 1204},
    {5, "", 0},
    {6, "Machine", 1205},
    {7, "", 0},
    {8, "Collision", 1206},
    {9, "RTCP", 1207},
    {10, "StopErreur", 1208},
    {11, "StopContact", 1209},
    {12, "", 0},
    {13, "Simulation_richtext", 1210},
    {14, "Simulation_richtext_debut", 1211},
    {15, "Simulation_richtext_suivante", 1212},
    {16, "Stop", 1213},
    {17, "ExecuteSuivant", 1214},
    {18, "RAZ_Position", 1215},
    {19, "RAZ_Affichage", 1216},
    {20, "", 0},
    {21, "Parcours", 1217},
    {22, "Repere", 1218},
    {23, "FixerPoint", 1219},
    {24, "", 0},
    {25, "VueIso", 1220},
    {26, "VueDessus", 1221},
    {27, "VueY", 1222},
    {28, "VueX", 1223},
    {29, "VueAuxiliaire", 1224},
    {30, "SauverVue", 1225},
    {31, "", 0},
    {32, "Shade", 1226},
    {33, "Depth", 1227},
    {34, "Wire", 1228},
    {35, "VoirPièce", 1229},
    {36, "", 0},
    {37, "FonctionMandrin", 1230},
    {38, "FonctionMandrinExt", 1231},
    {39, "", 0},
    {40, "Option", 1232},
    {41, "", 0},
    {42, "ZoomFenetre", 1233},
    {43, "Test_Coll", 0},
    {44, "PickPoint", 1234},
    {45, "Align", 1235},
    {46, "Lg_Outil", 1236},
    {47, "ZoomTout", 8664},
};

// Rendering at a fixed 24x24 and converting to ARGB32 makes alpha readable per pixel, and lets two
// icons from different sources be compared pixel for pixel.
QImage image_icone(const QIcon& icone) { return icone.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32); }

// Counts pixels whose alpha is above zero; a 24x24 image gives 0 to 576, and toolbar_by_position
// wants more than 40, so a nearly blank picture fails.
int pixels_visibles(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

// Answers the next modal message box with `bouton` and remembers its text.
void answer_box(QMessageBox::StandardButton bouton, QString* text) {
    // Single-shot timers queued here fire inside the nested event loop of the modal box that the
    // caller's next statement opens. If no modal widget is up yet, the lambda queues another 50 ms
    // attempt and keeps doing so until one appears. That is why callers queue the answer before
    // they trigger the command that asks.
    QTimer::singleShot(50, [bouton, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            answer_box(bouton, text);
            return;
        }
        // The text is copied before the click, because the click closes the box.
        if (text) *text = box->text();
        // The caller must pick a standard button that the box actually shows, such as Ok, Cancel
        // or No.
        box->button(bouton)->click();
    });
}

}  // namespace

// QtTest runs the private slots in the order they are declared. Most cases share window_ and leave
// state behind for later ones, such as the last opened program or the render mode. Cases that need
// a clean start build their own Session instead.
class MenusTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot; it builds, shows and starts the shared window.
    void initTestCase();
    // Runs once after the last slot.
    void cleanupTestCase();
    void toolbar_by_position();
    // Supplies the rows; toolbar_toggles then runs once per row.
    void toolbar_toggles_data();
    void toolbar_toggles();
    void exclusive_render_modes();
    void zoom_window_only_arms();
    void debug_language_shows_the_numbers();
    void translations_applied_after_language_change();
    void editor_opens_from_the_menu_and_the_machine_button();
    void frame_pop_up_adds_and_deletes_frames_in_the_file();
    void layout_restored_at_startup();
    void splitters_stop_at_their_limits();
    void machine_deletion_asks_and_removes();
    void cancelled_deletion_changes_nothing();
    void without_machine_list();
    void start_without_a_current_machine();
    void run_buttons_say_which_is_which();
    void typed_lines_are_never_lost_silently();
    // Supplies the rows; block_search then runs once per row.
    void block_search_data();
    void block_search();
    void click_on_tool_call_selects_its_block();
    void click_on_event_restores_its_state();
    void status_bar_follows_log();
    void information_windows();
    void project_saved_then_restored();
    void search_from_the_menus();
    void keyboard_shortcuts_and_alt_menus();
    void english_panels_and_windows();
    void undo_and_redo_from_the_menu_and_the_keys();

private:
    // Members are destroyed in reverse order of declaration, so the window goes before the
    // temporary directory that holds its home and settings.
    struct Session {
        // QTemporaryDir removes its directory when destroyed, so home and settings vanish with the
        // Session.
        std::unique_ptr<QTemporaryDir> folder;
        // The copied demo home inside the folder.
        fs::path home;
        // The window's own settings file, separate from the user's configuration.
        fs::path settings;
        std::unique_ptr<MainWindow> window;
    };
    // A window on a fresh copy of the demo home and its own settings file (with `reglages_ini`
    // written into it first when given).
    static Session new_session(const std::string& reglages_ini = {}, bool avec_liste = true) {
        // Any given reglages_ini is written before the MainWindow is built, so the window sees it
        // when constructed. With avec_liste false, Kestrel.ini is removed from the seeded home,
        // which leaves the window without a machine list.
        Session s;
        s.folder = std::make_unique<QTemporaryDir>();
        s.home = fs::path(s.folder->path().toStdString()) / "home";
        const SeedResult seed = seed_kestrel_home(s.home, KESTREL_SAMPLES_DIR);
        if (!avec_liste) fs::remove(s.home / "Kestrel.ini");
        s.settings = fs::path(s.folder->path().toStdString()) / "settings.ini";
        // Binary mode keeps the caller's \r\n line ends byte for byte.
        if (!reglages_ini.empty()) std::ofstream(s.settings, std::ios::binary) << reglages_ini;
        MainWindowOptions options;
        options.home = s.home;
        options.settings_file = s.settings;
        options.splash = false;
        s.window = std::make_unique<MainWindow>(options);
        s.window->set_paced(false);
        Q_UNUSED(seed);
        return s;
    }
    // Gives an empty string both for a missing key and for an empty value, so a check like
    // Machine3 Nom == "" covers a removed section.
    static std::string ini_value(const fs::path& file_path, const std::string& section, const std::string& key) {
        return IniDocument::load(file_path).get(section, key).value_or("");
    }
    // Counts only visible actions, so hidden entries left in a menu do not count; a visible
    // separator would count.
    static int entrees_visibles(const QMenu* menu) {
        int n = 0;
        for (const QAction* a : menu->actions()) n += a->isVisible() ? 1 : 0;
        return n;
    }
    // Looks up the button by objectName among the tool bar's children; findChild returns nullptr
    // when no button has that name.
    QToolButton* bouton(const QString& key) const { return window_->toolbar()->findChild<QToolButton*>(key); }

    // Scratch folder of the whole run; it holds the XDG config directory and the program files the
    // shared-window cases write.
    std::unique_ptr<QTemporaryDir> folder_;
    // The session that backs window_ for the whole run.
    Session principale_;
    // Non-owning; the window is owned by principale_.
    MainWindow* window_ = nullptr;
};

void MenusTest::initTestCase() {
    folder_ = std::make_unique<QTemporaryDir>();
    // Nothing of the user's own configuration is read or written.
    qputenv("XDG_CONFIG_HOME", (folder_->path() + "/config").toUtf8());
    // Every case that uses window_ relies on this window being started with a machine loaded.
    // Examples are the machine editor and the frame pop-up.
    principale_ = new_session();
    window_ = principale_.window.get();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Starts the window with an empty argument list, after it is exposed on screen.
    window_->start({});
    QVERIFY(window_->app().machine_loaded);
}

void MenusTest::cleanupTestCase() {
    // The window is destroyed first, while its home and settings folder still exist.
    principale_.window.reset();
    folder_.reset();
}

// Walks kBarre row by row against the live tool bar. Each button is checked for its widget name,
// its command, its picture and its tooltip. Every picture must then differ from all the others.
void MenusTest::toolbar_by_position() {
    const AppState& app = window_->app();
    const QList<QAction*> actions = window_->toolbar()->actions();
    // The size check comes first so that actions[p.position - 1] stays in range.
    QCOMPARE(actions.size(), static_cast<qsizetype>(std::size(kBarre)));
    QList<QImage> images;
    for (const ToolbarPosition& p : kBarre) {
        QAction* a = actions[p.position - 1];
        const QString key = QString::fromUtf8(p.key);
        // Label for failure messages, for example "position 8 (Collision)".
        const QString ou = QString("position %1 (%2)").arg(p.position).arg(key);
        if (key.isEmpty()) {
            QVERIFY2(a->isSeparator(), qPrintable(ou));
            continue;
        }
        QVERIFY2(!a->isSeparator(), qPrintable(ou));
        // widgetForAction gives the QToolButton the tool bar made for that action.
        QWidget* b = window_->toolbar()->widgetForAction(a);
        QCOMPARE(b->objectName(), key);
        // The tool-bar key names the same command.
        QCOMPARE(window_->action(key), a);
        // A picture that draws something, and a tooltip from the catalogue.
        const QImage image = image_icone(a->icon());
        // The icon must exist and must draw more than 40 visible pixels at 24x24.
        QVERIFY2(!a->icon().isNull() && pixels_visibles(image) > 40, qPrintable(ou));
        QVERIFY2(!a->toolTip().isEmpty(), qPrintable(ou));
        // (The four run buttons add which run they start: run_buttons_say_which_is_which.)
        if (p.bulle > 0) QVERIFY2(a->toolTip().startsWith(catalogue_text(app, p.bulle)), qPrintable(ou));
        // Only buttons are collected, so indices in the "look alike" message count buttons, not
        // positions. Index 0 is Open, and index 4 is Machine at position 6.
        images << image;
    }
    // Every button has a picture of its own.
    for (qsizetype i = 0; i < images.size(); ++i)
        for (qsizetype j = i + 1; j < images.size(); ++j)
            QVERIFY2(images[i] != images[j], qPrintable(QString("buttons %1 and %2 look alike").arg(i).arg(j)));
}

void MenusTest::toolbar_toggles_data() {
    // Object name of the checkable tool-bar button.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("menu");  // the menu entry sharing the switch, empty when none
    // Row names are labels only; the case reads just key and menu.
    QTest::newRow("collision") << "Collision"
                               << "mnuTestCollision";
    QTest::newRow("rtcp") << "RTCP"
                          << "mnuRTCP";
    // StopErreur and StopContact have no menu entry, so only button and state are matched.
    QTest::newRow("arret sur erreur") << "StopErreur"
                                      << "";
    QTest::newRow("arret sur contact") << "StopContact"
                                       << "";
    QTest::newRow("parcours") << "Parcours"
                              << "mnuVoirParcours";
    // Names must match exactly, including the capital M and the accent, because action() looks
    // them up by string.
    QTest::newRow("repere") << "Repere"
                            << "MnuVoirRepère";
    QTest::newRow("piece visible") << "VoirPièce"
                                   << "MnuVoirPièce";
    QTest::newRow("alignement") << "Align"
                                << "mnuAlignerPtX";
}

// Ties each switch to its AppState flag in both directions. Writing the flag and calling
// sync_toggles must move the button. Clicking the button must move the flag and any shared menu
// check mark.
void MenusTest::toolbar_toggles() {
    QFETCH(QString, key);
    QFETCH(QString, menu);
    AppState& app = window_->app();
    // Returns a reference so the test can both write and read the flag. Any key not listed falls
    // through to Mode_Alignement, which is what the Align row uses.
    const std::function<bool&()> engine_state = [&]() -> bool& {
        if (key == "Collision") return app.collision.Test_Collision_Actif;
        if (key == "RTCP") return app.kinematics.RTCP;
        if (key == "StopErreur") return app.program_state.StopErreur;
        if (key == "StopContact") return app.program_state.StopContact;
        if (key == "Parcours") return app.program_state.Voir_Parcours;
        if (key == "Repere") return app.view.show_frame;
        if (key == "VoirPièce") return app.view.PieceVisible;
        return app.workpiece.measure.Mode_Alignement;
    };
    // Null when no tool-bar button has this name, which the next check catches.
    QToolButton* b = bouton(key);
    QVERIFY(b && b->isCheckable());
    // Only switches that also have a menu entry check the shared action.
    if (!menu.isEmpty()) {
        QAction* entree = window_->action(menu);
        QVERIFY(entree && entree->isCheckable());
        // The menu entry and the button are one command: one check mark, one pressed state.
        QCOMPARE(entree, b->defaultAction());
    }

    // Through the state: the button follows once the window brings the switches in line.
    for (const bool voulu : {true, false, true}) {
        // The states go {true, false, true}, so the flag ends on true. The click loop below
        // therefore starts from a pressed button and expects false first.
        engine_state() = voulu;
        window_->sync_toggles();
        QCOMPARE(b->isChecked(), voulu);
        // The button's default action carries the checked state that the menu entry shares.
        QCOMPARE(b->defaultAction()->isChecked(), voulu);
    }
    // Through the button: two clicks turn the state off and on again, the button with it.
    for (const bool voulu : {false, true}) {
        // Each click flips the flag: true becomes false, then false becomes true.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(engine_state(), voulu);
        QCOMPARE(b->isChecked(), voulu);
        if (!menu.isEmpty()) QCOMPARE(window_->action(menu)->isChecked(), voulu);
    }
    // With the piece shown, workpiece.Visible holds -1; after the last click it holds 0.
    if (key == "VoirPièce") QCOMPARE(app.workpiece.Visible, std::int16_t{-1});
    // A last click leaves every switch off when its row ends, so later cases on window_ start with
    // these switches off.
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!engine_state());
    QVERIFY(!b->isChecked());
    if (key == "VoirPièce") QCOMPARE(app.workpiece.Visible, std::int16_t{0});
}

// Depth, Wire and Shade behave like radio buttons. Exactly one button and its menu entry are
// pressed, whether a button is clicked or a menu entry is triggered.
void MenusTest::exclusive_render_modes() {
    AppState& app = window_->app();
    struct CaseRow {
        const char* bouton;
        const char* menu;
        int mode;
    };
    // Each row pairs a button, its menu entry and the Mode_Rendu value it selects: Depth is 1,
    // Wire is 2 and Shade is 3.
    const CaseRow cas[] = {{"Depth", "mnuRendu1", 1}, {"Wire", "mnuRendu2", 2}, {"Shade", "mnuRendu3", 3}};
    for (const CaseRow& c : cas) {
        QTest::mouseClick(bouton(c.bouton), Qt::LeftButton);
        QCOMPARE(app.view.Mode_Rendu, c.mode);
        for (const CaseRow& another : cas) {
            // True only for the row just clicked; all other buttons and entries must be off.
            const bool presse = another.mode == c.mode;
            QCOMPARE(bouton(another.bouton)->isChecked(), presse);
            QCOMPARE(window_->action(another.menu)->isChecked(), presse);
        }
        // Clicking the pressed mode again leaves it pressed.
        QTest::mouseClick(bouton(c.bouton), Qt::LeftButton);
        QVERIFY(bouton(c.bouton)->isChecked());
    }
    // The menu entries do the same.
    window_->action("mnuRendu2")->trigger();
    QCOMPARE(app.view.Mode_Rendu, 2);
    QVERIFY(bouton("Wire")->isChecked());
    QVERIFY(!bouton("Shade")->isChecked());
    // Leaves the shared window in mode 3.
    window_->action("mnuRendu3")->trigger();
}

// The case expects the button to start released, so earlier cases must not leave the zoom armed.
void MenusTest::zoom_window_only_arms() {
    AppState& app = window_->app();
    QToolButton* b = bouton("ZoomFenetre");
    // Released at the start.
    QVERIFY(!b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(app.view.zoom_window, Fenetre_Zoom::Armed);
    QVERIFY(b->isChecked());
    // A second click does not disarm it; the view ends it.
    QTest::mouseClick(b, Qt::LeftButton);
    // Still armed after the second click.
    QCOMPARE(app.view.zoom_window, Fenetre_Zoom::Armed);
    QVERIFY(b->isChecked());
    // Setting the state and calling sync_toggles is what releases the button; clicking it cannot.
    app.view.zoom_window = Fenetre_Zoom::Inactive;
    window_->sync_toggles();
    QVERIFY(!b->isChecked());
    // "w" arms it too, when no control takes the key.
    window_->setFocus();
    // W goes to the main window, which has focus, so no child control takes it.
    QTest::keyClick(window_, Qt::Key_W);
    QCOMPARE(app.view.zoom_window, Fenetre_Zoom::Armed);
    QVERIFY(b->isChecked());
    // The zoom is reset again so later cases start disarmed.
    app.view.zoom_window = Fenetre_Zoom::Inactive;
    window_->sync_toggles();
}

void MenusTest::debug_language_shows_the_numbers() {
    // The French window has no Debug menu.
    QVERIFY(!window_->menu("mnuDebug")->menuAction()->isVisible());

    // With this MYLangId value in its settings, the window shows catalogue numbers in place of
    // captions, as the following checks expect.
    Session s = new_session("[Kestrel]\r\nMYLangId=1093\r\n");
    MainWindow& f = *s.window;
    QVERIFY(f.menu("mnuDebug")->menuAction()->isVisible());
    // The File menu title reads "1001", the same number other cases pass to catalogue_text for
    // that title.
    QCOMPARE(f.menu("mnuFichier")->title(), QString("1001"));
    QCOMPARE(f.menu("mnuOptions")->title(), QString("1140"));
    QCOMPARE(f.menu("mnuTypeRendu")->title(), QString("1121"));
    QCOMPARE(f.action("mnuOuvrir")->text(), QString("1009"));
    QCOMPARE(f.action("MnuVueStandard6")->text(), QString("1132"));
    QCOMPARE(f.action("mnuUpdate")->text(), QString("1163"));
    QCOMPARE(f.action("Open")->toolTip(), QString("1201"));
    QCOMPARE(f.action("Lg_Outil")->toolTip(), QString("1236"));
    // Status panels take numbers too: text 1252 and tooltip 1255.
    QCOMPARE(f.status_panel(2)->text(), QString("1252"));
    QCOMPARE(f.status_panel(3)->toolTip(), QString("1255"));
    // Every captioned entry of the menu tree shows a number.
    for (QMenu* m : f.menuBar()->findChildren<QMenu*>()) {
        // findChildren searches recursively, so submenus are visited as menus of their own; only
        // these two menus are skipped.
        if (m->objectName() == "mnuDebug" || m->objectName() == "mnListeMachine") continue;
        for (QAction* a : m->actions()) {
            // Separators and submenu actions are skipped here, since submenus are checked when the
            // loop reaches them.
            if (a->isSeparator() || a->menu()) continue;
            bool is_number = false;
            // toInt sets is_number only for a text that is wholly an integer, such as "1009".
            a->text().toInt(&is_number);
            QVERIFY2(is_number, qPrintable(a->objectName() + ": " + a->text()));
        }
    }
    // The debug entries run their commands.
    f.start({});
    // The window is started only after the captions were checked on the unstarted window.
    f.action("mnuTestCollDebug")->trigger();
    const auto& lines = f.app().message_log.lines();
    QVERIFY(!lines.empty());
    // Either message 1502 or message 1501 is accepted as the last log line.
    QVERIFY(lines.back().text == MyLoadResString(f.app(), 1502) || lines.back().text == MyLoadResString(f.app(), 1501));
}

// Switching to English at run time re-texts the existing menu titles, actions and tooltips to the
// catalogue texts of the new language.
void MenusTest::translations_applied_after_language_change() {
    Session s = new_session();
    MainWindow& f = *s.window;
    const QString francais = f.action("mnuOuvrir")->text();
    // A fresh window starts in French.
    QCOMPARE(francais, QString::fromUtf8("Ouvrir fichier ISO"));
    // The answer is queued before select_language, because changing the language raises the box.
    answer_box(QMessageBox::Ok, nullptr);  // message 100: restart for the right settings
    select_language(f.app(), f.app().user_settings, "English US");
    // apply_translations must follow select_language; the checks below compare against
    // catalogue_text read after the switch.
    f.apply_translations();
    QCOMPARE(f.action("mnuOuvrir")->text(), catalogue_text(f.app(), 1009));
    QVERIFY(f.action("mnuOuvrir")->text() != francais);
    QCOMPARE(f.menu("mnuFichier")->title(), catalogue_text(f.app(), 1001));
    QCOMPARE(f.action("Open")->toolTip(), catalogue_text(f.app(), 1201));
}

// Both the Machine tool-bar button and the Options entry open the same configuration editor while
// a machine is loaded.
void MenusTest::editor_opens_from_the_menu_and_the_machine_button() {
    // A machine is loaded: the entry and the button open the configuration editor.
    QAction* editeur = window_->action("mnuEditConfigMachine");
    QVERIFY(editeur);
    QVERIFY(window_->app().machine_loaded);
    QVERIFY(editeur->isEnabled());
    QVERIFY(window_->menu("mnuOptions")->actions().contains(editeur));
    // The editor may not exist yet, or may exist hidden.
    QVERIFY(!window_->config_editor() || !window_->config_editor()->isVisible());
    // The Machine tool-bar button's action.
    window_->action("Machine")->trigger();
    QVERIFY(window_->config_editor());
    QVERIFY(window_->config_editor()->isVisible());
    QCOMPARE(window_->config_editor()->windowTitle(), catalogue_text(window_->app(), 5001));
    // Closed again so the next trigger can be seen to show it anew.
    window_->config_editor()->close();
    editeur->trigger();
    QVERIFY(window_->config_editor()->isVisible());
    window_->config_editor()->close();
    // The button's drop-down still lists the machines.
    QCOMPARE(entrees_visibles(window_->toolbar_machines_menu()), 3);
}

// Adding and deleting a frame through the tree's pop-up commands updates both the machine in
// memory and NB_REPERE_MACHINE in the machine file on disk.
void MenusTest::frame_pop_up_adds_and_deletes_frames_in_the_file() {
    MainWindow& f = *window_;
    // Walks every item of the report tree and selects the first one whose key matches; returns
    // false when none does.
    const auto select = [&](const QString& key) {
        QTreeWidgetItemIterator it(f.report_tree());
        for (; *it; ++it)
            if (ReportTree::key_of(*it) == key) {
                f.report_tree()->setCurrentItem(*it);
                return true;
            }
        return false;
    };
    // Reads and parses the machine file on every call, so it reports what is on disk, not what is
    // held in memory.
    const auto count_in_file = [&] {
        return IniDocument::parse(read_text_file(f.app().machine_file)).get("REPERE_MACHINE", "NB_REPERE_MACHINE");
    };
    // The frame count is taken before the add.
    const int n = frame_count(f.app().machine);
    QVERIFY(select("REPERE_MACHINE"));
    f.action("mnuAjouter")->trigger();
    QCOMPARE(frame_count(f.app().machine), n + 1);
    // For example, if n is 2, the file must read "3".
    QCOMPARE(count_in_file(), std::optional<std::string>(std::to_string(n + 1)));
    // The new frame is in the tree; deleting it brings the count back.
    QVERIFY(select(QString("Repere_%1").arg(n + 1)));
    // Deletes the frame just selected, named Repere_ followed by n+1, for example Repere_3.
    f.action("mnuSupprimer")->trigger();
    // The shared machine is left with its original frame count.
    QCOMPARE(frame_count(f.app().machine), n);
    QCOMPARE(count_in_file(), std::optional<std::string>(std::to_string(n)));
}

// A window closed after moving its splitters writes its size and splitter positions to the
// settings file. A new window on the same file comes back the same. Nonsense values give a usable
// layout.
void MenusTest::layout_restored_at_startup() {
    Session s = new_session();
    // Sizes of splitters H, V and H2, in that order.
    QList<int> tailles[3];
    QRect geometrie;
    {
        MainWindow& f = *s.window;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.resize(1100, 760);
        // QTRY_COMPARE waits, because the new size is applied through the event loop.
        QTRY_COMPARE(f.size(), QSize(1100, 760));
        // New positions within each splitter's present extent.
        const auto put_in_place = [](QSplitter* p, int first) {
            // Keeps the total of the first two panes, so only the divider moves. For example,
            // {400, 600} with first 333 becomes {333, 667}.
            const QList<int> t = p->sizes();
            p->setSizes({first, t[0] + t[1] - first});
        };
        put_in_place(f.splitter_h(), 333);
        put_in_place(f.splitter_v(), 444);
        put_in_place(f.splitter_h2(), 255);
        // Lets the splitters settle; the read-back sizes, which the splitter may have clamped, are
        // what the second window must match.
        QCoreApplication::processEvents();
        tailles[0] = f.splitter_h()->sizes();
        tailles[1] = f.splitter_v()->sizes();
        tailles[2] = f.splitter_h2()->sizes();
        // Only H is required to take 333 exactly.
        QCOMPARE(tailles[0][0], 333);
        geometrie = f.geometry();
        // Closing is what writes the layout, and the close must be accepted.
        QVERIFY(f.close());
    }
    // The window is destroyed before the settings file is read.
    s.window.reset();
    // resize_shape_H is a comma list that starts with the H splitter's first size, so it begins
    // "333,".
    QCOMPARE(ini_value(s.settings, "Fenetre", "resize_shape_H").substr(0, 4), std::string("333,"));

    // The next window, built on the same settings, comes back the same.
    MainWindowOptions options;
    options.home = s.home;
    options.settings_file = s.settings;
    options.splash = false;
    // The same home and settings file as the first window.
    MainWindow f(options);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Only the size is compared, not the position on screen.
    QCOMPARE(f.size(), geometrie.size());
    QCOMPARE(f.splitter_h()->sizes().value(0), tailles[0][0]);
    QCOMPARE(f.splitter_v()->sizes().value(0), tailles[1][0]);
    QCOMPARE(f.splitter_h2()->sizes().value(0), tailles[2][0]);
    f.close();

    // A settings file with nonsense in it gives the designed layout, not a broken one.
    std::ofstream(s.settings, std::ios::binary) << "[Fenetre]\r\nLargeur=-5\r\nHauteur=abc\r\nresize_shape_H=0,0\r\n"
                                                   "resize_shape_V=99999999,1\r\n";
    // Reads a negative width, a non-numeric height, two zero sizes and a huge size.
    MainWindow g(options);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // The bounds are checked, not exact values: a width of at least 400 and non-empty panes.
    QVERIFY(g.width() >= 400);
    QVERIFY(g.splitter_h()->sizes().value(0) > 0);
    QVERIFY(g.splitter_v()->sizes().value(1) > 0);
}

void MenusTest::splitters_stop_at_their_limits() {
    // Splitters stop at their limits: H and H2 keep 67 pixels on the left and 200 on the right,
    // V 20 pixels above and below (1000, 3000 and 300 twips).
    struct CaseRow {
        // Splitter under test.
        QSplitter* partage;
        // Smallest first pane, in pixels.
        int before;
        // Smallest second pane, in pixels.
        int after;
    };
    const CaseRow cas[] = {
        {window_->splitter_h(), 67, 200}, {window_->splitter_h2(), 67, 200}, {window_->splitter_v(), 20, 20}};
    for (const CaseRow& c : cas) {
        const QList<int> initiales = c.partage->sizes();
        // Asking for a zero first pane must leave it clamped exactly at its minimum.
        c.partage->setSizes({0, initiales[0] + initiales[1]});
        QCOMPARE(c.partage->sizes().value(0), c.before);
        c.partage->setSizes({initiales[0] + initiales[1], 0});
        QCOMPARE(c.partage->sizes().value(1), c.after);
        // Initial sizes are restored, because window_ is shared with later cases.
        c.partage->setSizes(initiales);
    }
}

// Deleting a listed machine asks first, naming the machine. It then shifts the later sections down
// and lowers the count. The loaded machine stays loaded, but out of the list.
void MenusTest::machine_deletion_asks_and_removes() {
    Session s = new_session();
    MainWindow& f = *s.window;
    f.start({});
    const fs::path liste = s.home / "Kestrel.ini";
    // Names and folders are read before the delete, to check the shift afterward.
    const std::string nom2 = ini_value(liste, "Machine2", "Nom");
    const std::string nom3 = ini_value(liste, "Machine3", "Nom");
    const std::string rep3 = ini_value(liste, "Machine3", "Repertoire");
    // Machine 2 becomes current, so it is the one deleted.
    QVERIFY(f.load_machine(2));
    QCOMPARE(f.app().current_machine, 2);

    QString question;
    // Queued before the trigger, because the delete asks with a modal box.
    answer_box(QMessageBox::Ok, &question);
    f.action("mnuSupprimeMachine")->trigger();
    // The question names the machine.
    QCOMPARE(question, catalogue_text(f.app(), 1503) + QString::fromStdString(nom2) + " ?");
    // Machine 3 moved into section 2, section 3 is empty, the count is 2.
    QCOMPARE(ini_value(liste, "Machine2", "Nom"), nom3);
    // The folder moved with the name.
    QCOMPARE(ini_value(liste, "Machine2", "Repertoire"), rep3);
    // Section 3 is empty after the shift.
    QCOMPARE(ini_value(liste, "Machine3", "Nom"), std::string());
    QCOMPARE(ini_value(liste, "KESTREL", "NB_Machine"), std::string("2"));
    // The menu and the tool-bar list show two machines; the machine stays loaded, out of the list.
    QCOMPARE(entrees_visibles(f.machines_menu()), 2);
    QCOMPARE(entrees_visibles(f.toolbar_machines_menu()), 2);
    QCOMPARE(f.machines_menu()->actions()[1]->text(), QString::fromStdString(nom3));
    QVERIFY(f.app().machine_loaded);
    // Current machine 0 means the loaded machine is no longer in the list.
    QCOMPARE(f.app().current_machine, 0);
    // A second delete has no machine of the list to remove, and asks nothing.
    f.action("mnuSupprimeMachine")->trigger();
    // No answer is queued for this second delete, and the list stays unchanged.
    QCOMPARE(ini_value(liste, "Machine2", "Nom"), nom3);
    QCOMPARE(ini_value(liste, "KESTREL", "NB_Machine"), std::string("2"));

    // Loading from the tool-bar list: the light goes back to neutral; from the menu it shows success.
    f.toolbar_machines_menu()->actions()[1]->trigger();
    QCOMPARE(f.app().current_machine, 2);
    // Loaded from the tool bar, the light is neutral.
    QCOMPARE(f.app().program_state.Voyant, static_cast<int>(kLampNeutral));
    // The first menu entry is machine 1.
    f.machines_menu()->actions()[0]->trigger();
    QCOMPARE(f.app().current_machine, 1);
    QCOMPARE(f.app().program_state.Voyant, static_cast<int>(kLampSuccess));
    // A load from the menu writes Machine_Act 1 into the list.
    QCOMPARE(ini_value(liste, "KESTREL", "Machine_Act"), std::string("1"));
}

// Cancelling the question leaves Kestrel.ini byte for byte as it was, with three machines listed
// and machine 1 current.
void MenusTest::cancelled_deletion_changes_nothing() {
    Session s = new_session();
    MainWindow& f = *s.window;
    f.start({});
    const fs::path liste = s.home / "Kestrel.ini";
    std::ifstream avant_flux(liste, std::ios::binary);
    // The whole file is read as raw bytes for an exact comparison.
    const std::string before((std::istreambuf_iterator<char>(avant_flux)), {});
    answer_box(QMessageBox::Cancel, nullptr);
    f.action("mnuSupprimeMachine")->trigger();
    std::ifstream apres_flux(liste, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(apres_flux)), {});
    QCOMPARE(after, before);
    QCOMPARE(entrees_visibles(f.machines_menu()), 3);
    QCOMPARE(f.app().current_machine, 1);
}

// Without Kestrel.ini, no machine loads. The menu shows one entry with text 1014, and the tool-bar
// list is empty.
void MenusTest::without_machine_list() {
    Session s = new_session({}, false);
    MainWindow& f = *s.window;
    // Queued before start, which shows the message.
    answer_box(QMessageBox::Ok, nullptr);  // message 2013: no machine
    f.start({});
    QVERIFY(!f.app().machine_loaded);
    QCOMPARE(entrees_visibles(f.machines_menu()), 1);
    QCOMPARE(f.machines_menu()->actions()[0]->text(), catalogue_text(f.app(), 1014));
    QCOMPARE(entrees_visibles(f.toolbar_machines_menu()), 0);
}

// Machine_Act 0, or beyond the list: no machine is loaded (not the first of the list), message 2013,
// and the view and grid of a program without a machine.
void MenusTest::start_without_a_current_machine() {
    // Machine_Act is set to 0, then to 7, which is beyond the three listed machines.
    for (const int current : {0, 7}) {
        Session s = new_session();
        // Written after the window is built but before start, which reads the list.
        QVERIFY(write_current_machine(machine_list_file(s.home), current));
        MainWindow& f = *s.window;
        answer_box(QMessageBox::Ok, nullptr);  // message 2013
        f.start({});
        QVERIFY2(!f.app().machine_loaded, qPrintable(QString::number(current)));
        const std::string expected = MyLoadResString(f.app(), 2013);
        bool logged = false;
        // Every line is scanned, because other lines may follow message 2013.
        for (const LogLine& l : f.app().message_log.lines()) logged = logged || l.text == expected;
        QVERIFY(logged);
        // The view zoom and centre that a window without a machine uses.
        QCOMPARE(f.app().view.Zoom, 0.0018f);
        QCOMPARE(f.app().view.Xm, 45.0f);
        // The grid settings that a window without a machine uses.
        QCOMPARE(int(f.app().machine_settings.GrilleX), 50);
        QCOMPARE(int(f.app().machine_settings.PasGrille), 10);
    }
}

// The four run buttons share no tooltip. Each starts with its catalogue text and adds more than
// three characters of its own.
void MenusTest::run_buttons_say_which_is_which() {
    QSet<QString> tips;
    for (const auto& [key, bulle] :
         std::initializer_list<std::pair<const char*, int>>{{"Simulation_richtext", 1210},
                                                            {"Simulation_richtext_debut", 1211},
                                                            {"Simulation_richtext_suivante", 1212},
                                                            {"ExecuteSuivant", 1214}}) {
        const QString tip = window_->action(key)->toolTip();
        QVERIFY2(tip.startsWith(catalogue_text(window_->app(), bulle)), qPrintable(tip));
        // For example, a catalogue text of 10 characters needs a tooltip of at least 14.
        QVERIFY2(tip.size() > catalogue_text(window_->app(), bulle).size() + 3, qPrintable(tip));
        tips.insert(tip);
    }
    // Four distinct tooltips, so none is repeated.
    QCOMPARE(tips.size(), 4);
}

// A program text changed by typing asks before it is replaced or the window closes: Cancel keeps
// it, No discards it; an unchanged text asks nothing.
void MenusTest::typed_lines_are_never_lost_silently() {
    // A fresh session, so earlier cases' text does not count as typed.
    Session s = new_session();
    MainWindow& f = *s.window;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // No answer is queued here, and an unchanged text must not ask.
    f.action("mnuNouveau")->trigger();  // unchanged: no question
    QVERIFY(!f.app().program_text.edited());
    f.editor()->setFocus();
    // Typing into the editor marks the program text as edited.
    QTest::keyClicks(f.editor(), "N10 G0 X10");
    QVERIFY(f.app().program_text.edited());

    QString question;
    // The question must be message 8660, and Cancel keeps the typed line.
    answer_box(QMessageBox::Cancel, &question);
    f.action("mnuNouveau")->trigger();
    QCOMPARE(question, catalogue_text(f.app(), 8660));
    QCOMPARE(QString::fromStdString(f.app().program_text.line(0).text), QString("N10 G0 X10"));
    // Cancel also refuses the close: close() returns false and the window stays visible.
    answer_box(QMessageBox::Cancel, nullptr);
    QVERIFY(!f.close());
    QVERIFY(f.isVisible());

    // No discards the typed text, and New leaves an unedited, empty program.
    answer_box(QMessageBox::No, nullptr);
    f.action("mnuNouveau")->trigger();
    QVERIFY(!f.app().program_text.edited());
    // Either no lines or one empty line counts as empty.
    QVERIFY(f.app().program_text.empty() || f.app().program_text.line(0).text.empty());
    QVERIFY(f.close());  // nothing typed since: closes without a question
}

// Offsets into the text: line two starts at 10 and line three at 25. So g1 sits at 29 and x-2.5 at
// 32.
void MenusTest::block_search_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("start");  // where the match starts, -1 for none
    QTest::addColumn<int>("len");
    // The text: "N10 G0 X0\nN20 G10 X10 Y5\nn30 g1 x-2.5\n"
    QTest::newRow("premier caractere") << "N10" << 0 << 3;
    // Case is ignored: "n20 g10" matches "N20 G10" at 10.
    QTest::newRow("sans casse") << "n20 g10" << 10 << 7;
    // G1 must not match inside G10 at 14; the whole word is g1 at 29.
    QTest::newRow("mot entier: G1 n'est pas G10") << "G1" << 29 << 2;
    QTest::newRow("bloc entier") << "N20 G10 X10 Y5" << 10 << 14;
    QTest::newRow("fin par un chiffre apres un signe") << "x-2.5" << 32 << 5;
    // A fragment of N20 is not a match.
    QTest::newRow("morceau de mot") << "N2" << -1 << 0;
    QTest::newRow("absent") << "G77" << -1 << 0;
    // An empty pattern finds nothing.
    QTest::newRow("vide") << "" << -1 << 0;
}

void MenusTest::block_search() {
    QFETCH(QString, pattern);
    QFETCH(int, start);
    QFETCH(int, len);
    // Rewritten for each row in the shared scratch folder.
    const fs::path p = fs::path(folder_->path().toStdString()) / "recherche.nc";
    std::ofstream(p, std::ios::binary) << "N10 G0 X0\nN20 G10 X10 Y5\nn30 g1 x-2.5\n";
    QVERIFY(window_->open_program(p));
    ProgramEditor* e = window_->editor();
    QTextCursor c(e->document());
    // Position 4 is the start of "G0". The row that finds N10 at 0 shows that text before the
    // cursor is searched too.
    c.setPosition(4);
    e->setTextCursor(c);
    // Returns whether a match was found and selects it.
    const bool trouve = window_->Cherche_Le_Texte(pattern);
    QCOMPARE(trouve, start >= 0);
    if (!trouve) {
        // Nothing changes.
        QCOMPARE(e->textCursor().position(), 4);
        QVERIFY(!e->textCursor().hasSelection());
        return;
    }
    // The selection covers the match exactly.
    QCOMPARE(e->textCursor().selectionStart(), start);
    QCOMPARE(e->textCursor().selectionEnd(), start + len);
    // The match is red.
    QTextCursor letter(e->document());
    // charFormat reads the character just before the cursor, so start+1 reads the first matched
    // character.
    letter.setPosition(start + 1);
    QCOMPARE(letter.charFormat().foreground().color(), QColor(255, 0, 0));
}

// Clicking a tool entry in the report tree selects the program block that called the tool.
void MenusTest::click_on_tool_call_selects_its_block() {
    AppState& app = window_->app();
    const fs::path p = fs::path(folder_->path().toStdString()) / "outils.nc";
    // The tool change T1 M6 is the second block.
    std::ofstream(p, std::ios::binary) << "G0 X0 Y0 Z100\nT1 M6\nG0 X10\n";
    QVERIFY(window_->open_program(p));
    // A run from the start fills the used-tools list and the tree.
    window_->action("Simulation_richtext_debut")->trigger();
    QVERIFY(!app.program_state.Liste_Outils_Utilises.empty());
    QTreeWidgetItem* item = window_->report_tree()->item("Outil_1");
    QVERIFY(item);
    // Scrolled into view so its rectangle can be clicked.
    window_->report_tree()->scrollToItem(item);
    const QRect r = window_->report_tree()->visualItemRect(item);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(window_->report_tree()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(window_->editor()->textCursor().selectedText(), QString("T1 M6"));
}

// Clicking an event in the report tree selects its block and puts back the program origin, angle
// and position recorded with the event.
void MenusTest::click_on_event_restores_its_state() {
    AppState& app = window_->app();
    const fs::path p = fs::path(folder_->path().toStdString()) / "evenement.nc";
    // The second block is the one expected to produce an event.
    std::ofstream(p, std::ios::binary) << "G0 X0 Y0 Z100\nG0 X99999\n";
    QVERIFY(window_->open_program(p));
    window_->action("Simulation_richtext_debut")->trigger();
    QVERIFY(!app.program_state.Evenements.empty());
    const Evenement e = app.program_state.Evenements.front();
    // The event's Type must be below 4.
    QVERIFY(e.Type < 4);
    // The program origin moves on after the run; the click brings back the event's.
    set_program_frame(app.program_state.Origine_Programme, Vecteur3D{7, 8, 9}, 15.0);
    QTreeWidgetItem* item = window_->report_tree()->item("Pt_Event_1");
    QVERIFY(item);
    window_->report_tree()->scrollToItem(item);
    QTest::mouseClick(window_->report_tree()->viewport(), Qt::LeftButton, {},
                      window_->report_tree()->visualItemRect(item).center());
    QCOMPARE(window_->editor()->textCursor().selectedText(), QString("G0 X99999"));
    // Origin and angle come back from the event, undoing the change made just above.
    QCOMPARE(app.program_state.Origine_Programme.origin, e.Origine_Programme);
    QCOMPARE(app.program_state.Origine_Programme.angle_deg, e.program_angle);
    QCOMPARE(app.program_state.position.X, e.position.X);
    QCOMPARE(app.program_state.position.Z, e.position.Z);
}

// Each kind of log line shows its text in status panel 1, and the picture number given in the row.
void MenusTest::status_bar_follows_log() {
    AppState& app = window_->app();
    struct CaseRow {
        LogKind type;
        int image;
    };
    // Information and Neutral share picture 36.
    for (const CaseRow c :
         {CaseRow{LogKind::Error, 47}, CaseRow{LogKind::Warning, 35}, CaseRow{LogKind::Information, 36},
          CaseRow{LogKind::Normal, 34}, CaseRow{LogKind::Neutral, 36}}) {
        // The kind's numeric value is part of the text, so each row writes a different line.
        const std::string text = "ligne de type " + std::to_string(static_cast<int>(c.type));
        Ecrire_Journal(app, text, c.type);
        // The status bar is read only after a refresh.
        window_->refresh();
        QCOMPARE(window_->status_panel(1)->text(), QString::fromStdString(text));
        const QLabel* image = window_->findChild<QLabel*>("ImageStatut");
        // The label carries its picture number in the dynamic property "image".
        QCOMPARE(image->property("image").toInt(), c.image);
        QVERIFY(!image->pixmap().isNull());
    }
    QCOMPARE(window_->status_panel(1)->toolTip(), catalogue_text(app, 1251));
    QCOMPARE(window_->status_panel(2)->text(), catalogue_text(app, 1252));
}

// The About box, the point-information window and the XML viewer each show their expected title
// and contents.
void MenusTest::information_windows() {
    AppState& app = window_->app();
    // About: title, version, language of the catalogue.
    window_->action("mnuVersion")->trigger();
    frmAbout* a = window_->about_window();
    QVERIFY(a && a->isVisible());
    // The title is catalogue text 3, a space, then text 2.
    QCOMPARE(a->windowTitle(), catalogue_text(app, 3) + " " + catalogue_text(app, 2));
    QCOMPARE(a->version_label()->text(), catalogue_text(app, 4) + " " + QString(KESTREL_VERSION));
    QCOMPARE(a->language_label()->text(), catalogue_text(app, 1));
    QVERIFY(!a->language_label()->text().isEmpty());
    a->close();

    // Point information: the driven point of the last placement, rounded to 3 decimals.
    window_->action("MnuRAZPositionMachine")->trigger();
    // Position is reset first, so the shown point comes from a fresh placement.
    window_->action("mnuVoirCoordonnées")->trigger();
    FormInfo* info = window_->point_info_window();
    QVERIFY(info && info->isVisible());
    QCOMPARE(info->windowTitle(), QString("Info Point"));
    const Vecteur3D pilote = app.kinematics.Point_Pilote;
    // Boxes 0 and 2 hold X and Z, and box 11 holds the tool axis Z. For example, 12.34567 shows as
    // 12.346.
    QCOMPARE(info->value_box(0)->text().toDouble(), std::round(pilote.X * 1000.0) / 1000.0);
    QCOMPARE(info->value_box(2)->text().toDouble(), std::round(pilote.Z * 1000.0) / 1000.0);
    QCOMPARE(info->value_box(11)->text().toDouble(), std::round(app.kinematics.Axe_Outil.Z * 1000.0) / 1000.0);
    info->close();

    // The XML viewer shows a page and offers it to the user's browser.
    const fs::path page = fs::path(folder_->path().toStdString()) / "rapport.html";
    std::ofstream(page, std::ios::binary) << "<html><body><h1>Rapport Kestrel</h1><p>3 outils</p></body></html>";
    // Built on its own, not through the main window.
    XmlViewer visu;
    QVERIFY(!visu.open_in_browser_button()->isEnabled());
    // A missing file returns false, and the browser button stays disabled.
    QVERIFY(!visu.show_page(page.parent_path() / "absent.html"));
    QVERIFY(visu.show_page(page));
    QVERIFY(visu.browser()->toPlainText().contains("Rapport Kestrel"));
    QVERIFY(visu.open_in_browser_button()->isEnabled());
    QCOMPARE(visu.windowTitle(), QString("XML Visu"));
}

// A saved project keeps the switches and the H splitter. Opening it puts them back, with their
// buttons and check marks, and keeps the machine loaded.
void MenusTest::project_saved_then_restored() {
    Session s = new_session();
    MainWindow& f = *s.window;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.start({});
    AppState& app = f.app();
    const fs::path machine = app.machine_file;
    const fs::path project = s.home / "essai.prj";

    // Saved with the axis frame shown, the tool path hidden, the collision test on.
    app.view.show_frame = true;
    app.program_state.Voir_Parcours = false;
    app.collision.Test_Collision_Actif = true;
    f.sync_toggles();
    const QList<int> t = f.splitter_h()->sizes();
    // Moves the divider to 300 pixels, keeping the first two panes' total.
    f.splitter_h()->setSizes({300, t[0] + t[1] - 300});
    QVERIFY(f.save_project(project));
    // Stored in twips, at 15 per pixel: 300 becomes "4500".
    QCOMPARE(ini_value(project, "Kestrel", "resize_shape_H"), std::to_string(300 * 15));

    // Changed since, then restored.
    app.view.show_frame = false;
    app.program_state.Voir_Parcours = true;
    f.sync_toggles();
    // Moved to 500 so the restore can be seen to bring back 300.
    f.splitter_h()->setSizes({500, t[0] + t[1] - 500});
    // Opening the project must return true.
    QVERIFY(f.open_project(project));
    QVERIFY(app.view.show_frame);
    QVERIFY(!app.program_state.Voir_Parcours);
    QVERIFY(app.collision.Test_Collision_Actif);
    // The check marks and buttons follow the restored switches.
    QVERIFY(f.action("MnuVoirRepère")->isChecked());
    QVERIFY(f.toolbar()->findChild<QToolButton*>("Repere")->isChecked());
    QVERIFY(!f.action("mnuVoirParcours")->isChecked());
    QVERIFY(f.action("mnuTestCollision")->isChecked());
    QCOMPARE(f.splitter_h()->sizes().value(0), 300);
    // The same machine file: the machine stays as it was.
    QCOMPARE(app.machine_file, machine);
    QVERIFY(app.machine_loaded);
    // A file that is not there restores nothing.
    QVERIFY(!f.open_project(s.home / "absent.prj"));
}

// Once the search window holds a text, Next becomes enabled with F3 and finds that text.
void MenusTest::search_from_the_menus() {
    const fs::path p = fs::path(folder_->path().toStdString()) / "menus_recherche.nc";
    std::ofstream(p, std::ios::binary) << "G0 X0\nG1 X10\nG1 X20\n";
    QVERIFY(window_->open_program(p));
    // Without a text to search, "Suivant" and "Remplacer tout" are off.
    QVERIFY(!window_->action("mnuRecherche2")->isEnabled());
    // Replace all is off as well.
    QVERIFY(!window_->action("mnuRecherche3")->isEnabled());
    window_->action("mnuRecherche1")->trigger();
    Cherche* r = window_->search_window();
    QVERIFY(r && r->isVisible());
    // The text typed into the combo stays after the window closes.
    r->search_combo()->setEditText("X10");
    r->close();
    QVERIFY(window_->action("mnuRecherche2")->isEnabled());
    QCOMPARE(window_->action("mnuRecherche2")->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(window_->action("mnuRecherche3")->shortcut(), QKeySequence(Qt::Key_F4));
    // From the start, the first X10 is on the second line.
    window_->editor()->moveCursor(QTextCursor::Start);
    window_->action("mnuRecherche2")->trigger();
    QCOMPARE(window_->editor()->textCursor().selectedText(), QString("X10"));
}

// Each command has its listed key, each visible menu has a distinct Alt letter, and Alt+E over the
// editor opens the Edition menu.
void MenusTest::keyboard_shortcuts_and_alt_menus() {
    MainWindow& f = *window_;
    struct Key {
        const char* action;
        QKeySequence key;
    };
    // mnuRecherche1 appears twice, so both Ctrl+F and Ctrl+H are required.
    const Key keys[] = {
        {"mnuOuvrir", QKeySequence(Qt::CTRL | Qt::Key_O)},     {"mnuSauver", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuNouveau", QKeySequence(Qt::CTRL | Qt::Key_N)},    {"mnuQuiter", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"mnuRecherche1", QKeySequence(Qt::CTRL | Qt::Key_F)}, {"mnuRecherche1", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"mnuRecherche2", QKeySequence(Qt::Key_F3)},           {"mnuAnnuler", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"mnuRetablir", QKeySequence(Qt::CTRL | Qt::Key_Y)},   {"mnuZoomTout", QKeySequence(Qt::CTRL | Qt::Key_0)},
    };
    // shortcuts() is checked with contains, because an action may carry several keys.
    for (const Key& k : keys) QVERIFY2(f.action(k.action)->shortcuts().contains(k.key), k.action);

    // Every menu of the bar has its own Alt+letter.
    QSet<QChar> letters;
    // Only visible top-level menus of the bar are checked.
    for (QAction* a : f.menuBar()->actions()) {
        if (!a->menu() || !a->isVisible()) continue;
        const QString t = a->menu()->title();
        // The mnemonic is the character after the first '&'.
        const qsizetype at = t.indexOf('&');
        QVERIFY2(at >= 0 && at + 1 < t.size(), qPrintable(t));
        // Letters are compared in lower case, so E and e would clash.
        QVERIFY2(!letters.contains(t[at + 1].toLower()), qPrintable(t));
        letters.insert(t[at + 1].toLower());
    }
    // Alt+E over the editor opens the Edition menu and types nothing.
    const QString before = f.editor()->toPlainText();
    // The window must be active before the Alt key reaches the menu bar.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.editor()->setFocus();
    QTest::keyClick(f.editor(), Qt::Key_E, Qt::AltModifier);
    // QTRY waits while the menu pops up through the event loop.
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(f.menu("mnuEdition")));
    QApplication::activePopupWidget()->close();
    // The key press must not change the editor text.
    QCOMPARE(f.editor()->toPlainText(), before);
}

// Switching to English also changes Qt's own strings, the axis panel, the check boxes, the
// variables grid and the languages offered.
void MenusTest::english_panels_and_windows() {
    Session s = new_session();
    MainWindow& f = *s.window;
    // Qt's own texts (standard buttons, file dialogs) follow the language too.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Annuler"));
    // The axis panel's Go button starts in French.
    QCOMPARE(f.axis_panel()->go_button()->text(), QString("Aller"));
    answer_box(QMessageBox::Ok, nullptr);  // message 100: restart for the right settings
    select_language(f.app(), f.app().user_settings, "English US");
    f.apply_translations();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    QCOMPARE(f.axis_panel()->go_button()->text(), QString("Go"));
    // No label of the axis panel may keep one of these French texts.
    for (QLabel* l : f.axis_panel()->findChildren<QLabel*>())
        for (const char* french : {"Origine Prog", "Origine Pièce", "Pas"})
            QVERIFY2(l->text() != QString::fromUtf8(french), qPrintable(l->text()));
    // The check box takes catalogue text 1303.
    QCOMPARE(f.findChild<QCheckBox*>("Origine_G59")->text(), catalogue_text(f.app(), 1303));
    f.action("mnuVoirTableauVariables")->trigger();
    auto* grille = f.findChild<Grille*>("GrilleDiese");
    QVERIFY(grille);
    // Row 0, column 1 is a header cell of the variables grid.
    QCOMPARE(grille->TextMatrix(0, 1), QString("NC Value"));
    // Languages without a table are not offered.
    f.action("mnuColor")->trigger();
    auto* langues = f.findChild<QComboBox*>("Langue");
    QVERIFY(langues);
    // German must not be among the entries of the Langue combo.
    for (int i = 0; i < langues->count(); ++i) QVERIFY(langues->itemText(i) != "German");
}

// Typing on one line is undone in one step, by Ctrl+Z or by the menu. A renumbering is undone as a
// whole by the menu.
void MenusTest::undo_and_redo_from_the_menu_and_the_keys() {
    MainWindow& f = *window_;
    const fs::path p = fs::path(folder_->path().toStdString()) / "annuler.nc";
    std::ofstream(p, std::ios::binary) << "G0 X0\nG1 X10\n";
    f.app().program_text.load_bytes("");  // what earlier cases typed is not asked about
    QVERIFY(f.open_program(p));
    ProgramEditor* e = f.editor();
    e->setFocus();
    // The cursor goes to the end of the second line, "G1 X10".
    QTextCursor c(e->document()->findBlockByNumber(1));
    c.movePosition(QTextCursor::EndOfBlock);
    e->setTextCursor(c);
    // Three key presses, undone below as one step.
    QTest::keyClicks(e, " Y5");
    QCOMPARE(f.app().program_text.line(1).text, std::string("G1 X10 Y5"));
    // Typing on a line undoes as one step, with the editor's key and with the menu.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.app().program_text.line(1).text, std::string("G1 X10"));
    QCOMPARE(e->document()->findBlockByNumber(1).text(), QString("G1 X10"));
    // Redo from the menu puts back all three characters.
    f.action("mnuRetablir")->trigger();
    QCOMPARE(e->document()->findBlockByNumber(1).text(), QString("G1 X10 Y5"));
    // A renumbering is one step too.
    f.action("mnuRenum")->trigger();
    // Renumbering adds N10 with no space after it.
    QCOMPARE(f.app().program_text.line(0).text, std::string("N10G0 X0"));
    f.action("mnuAnnuler")->trigger();
    // Undo takes back the renumbering only; the redone " Y5" stays.
    QCOMPARE(e->toPlainText(), QString("G0 X0\nG1 X10 Y5"));
    f.app().program_text.load_bytes("");  // nothing left to ask about on close
}

// QTEST_MAIN creates the QApplication and runs every slot of MenusTest.
QTEST_MAIN(MenusTest)
#include "menus_test.moc"
