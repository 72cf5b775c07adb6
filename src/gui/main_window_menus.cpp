// The main window's command tables: every menu entry and tool-bar button with its caption and
// tooltip numbers, its picture and whether it is a switch; the menu tree, the tool bar by
// position, the status bar; the texts applied from the catalogue, the switch states shown, and
// which commands a run leaves live.

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "gui/axis_panel.h"
#include "gui/cherche.h"
#include "gui/form_config.h"
#include "gui/form_option.h"
#include "gui/icons.h"
#include "gui/log_view.h"
#include "gui/main_window.h"
#include "gui/menu_mnemonics.h"
#include "gui/qt_text.h"
#include "gui/qt_translations.h"
#include "gui/report_tree.h"
#include "gui/small_windows.h"
#include "gui/status_lamp.h"
#include "machine/machine_list.h"
#include "simulation/manual_commands.h"

namespace kestrel::gui {

namespace {

// One command. `key` is the menu entry's name, or the tool-bar key of a button that has no menu
// entry; `toolbar_entry` is the tool-bar key of a menu entry that also has a button (the button and the
// entry share one action, so that its check mark and its pressed state are one). `text` is the
// catalogue number of the caption (0: the button's tooltip serves as caption), `bulle` that of the
// tooltip (0: none). A caption without a catalogue number is given in `fixed_text`.
struct Commande {
    const char* key;
    int text;
    int bulle;
    bool interrupteur = false;
    const char* toolbar_entry = nullptr;
    const char* fixed_text = nullptr;
    int bulle_detail = 0;  // a catalogue text the tooltip adds after its own ("Run — from the caret")
};

// clang-format off
const Commande kCommandes[] = {
    // Fichier
    {"mnuOuvrirProjet", 1002, 0},
    {"mnuSauverProjet", 1003, 0},
    {"mnuCopieEcran", 1005, 0},
    {"mnuXML", 1006, 0},
    {"MnuLogFile", 1007, 0},
    {"mnuNouveau", 1008, 1204, false, "NewFile"},
    {"mnuOuvrir", 1009, 1201, false, "Open"},
    {"mnuSauver", 1010, 1203, false, "Save"},
    {"mnuCharger", 1011, 1202, false, "Piece"},
    {"mnuDeCharger", 1012, 0},
    {"mnuQuiter", 1013, 0},
    // Edition
    {"mnuAnnuler", 8661, 0},
    {"mnuRetablir", 8662, 0},
    {"mnuEditItem0", 1021, 0},
    {"mnuEditItem1", 1022, 0},
    {"mnuEditItem2", 1023, 0},
    {"mnuRecherche1", 1024, 0},
    {"mnuRecherche2", 1025, 0},
    {"mnuRecherche3", 1026, 0},
    {"mnuRenum", 1027, 0},
    // Simulation
    {"mnuExecute", 1041, 0},
    {"mnuExecute_ligne_suivante", 1042, 0},
    {"MnuRAZPositionMachine", 1043, 0},
    {"mnu_GotoPosition", 1044, 1234, false, "PickPoint"},
    {"mnuAnalyseFichier", 1045, 0},
    {"mnuVoirCoordonnées", 1046, 0},
    {"mnuVoirTableauVariables", 1047, 0},
    {"mnuMandrin0", 1048, 1230, false, "FonctionMandrin"},
    {"mnuMandrin1", 1049, 1231, false, "FonctionMandrinExt"},
    {"MnuRAZPo", 1050, 0},
    {"mnuRAZAffichage", 1051, 0},
    {"mnuRTCP", 1052, 1207, true, "RTCP"},
    {"mnuTestCollision", 1053, 1206, true, "Collision"},
    {"MnuPalpagePrécis", 1054, 0, true},
    {"MnuModeG59", 1055, 0, true},
    // Outils
    {"mnuChargerOutil", 1061, 0},
    {"mnuDeChargerOutil", 1062, 0},
    {"mnuLgOutil", 1063, 1236, false, "Lg_Outil"},
    // Pièce
    {"mnuRetrounerPiece", 1081, 0},
    {"mnuAlignerPtX", 1082, 1235, true, "Align"},
    {"MnuVoirPièce", 1083, 1229, true, "VoirPièce"},
    {"MnuConvertMetric", 1085, 0},
    {"MnuConvertInch", 1086, 0},
    // Parcours
    {"mnuVoirParcours", 1101, 1217, true, "Parcours"},
    {"mnuVoirToolTip", 1104, 0, true},
    {"mnuVisuExacte", 1102, 0, true},
    {"mnuVoirParcoursManuel", 1103, 0, true},
    // Vue
    {"mnuRendu1", 1122, 1227, true, "Depth"},
    {"mnuRendu2", 1123, 1228, true, "Wire"},
    {"mnuRendu3", 1124, 1226, true, "Shade"},
    {"MnuVoirRepère", 1125, 1218, true, "Repere"},
    {"MnuVueStandard1", 1127, 0},
    {"MnuVueStandard2", 1128, 0},
    {"MnuVueStandard3", 1129, 0},
    {"MnuVueStandard4", 1130, 0},
    {"MnuVueStandard5", 1131, 0},
    {"MnuVueStandard6", 1132, 0},
    {"mnuVueBase", 1133, 0},
    {"mnuVueAuxilliaire", 1134, 1224, false, "VueAuxiliaire"},
    {"mnuLastVue", 1138, 0},
    {"mnuZoomTout", 8663, 8664, false, "ZoomTout"},
    {"mnUPDatePointRotation", 1135, 1219, false, "FixerPoint"},
    {"MnuRAZPos", 1136, 0},
    {"mnuVoirPtRotation", 1137, 0, true},
    // Options
    {"mnuInfoMatrice", 1141, 0},
    {"mnuInfoVue", 1142, 0},
    {"mnuUpdateInfoVue", 1143, 0},
    {"mnuUpdateInfoVueAuxiliaire", 1144, 1225, false, "SauverVue"},
    {"mnuRazLog", 1149, 0},
    {"mnuAjouterMachine", 1146, 0},
    {"mnuSupprimeMachine", 1147, 0},
    {"mnuEditConfigMachine", 1148, 0},
    {"mnuColor", 1145, 1232, false, "Option"},
    // A propos
    {"mnuVersion", 1151, 0},
    // Debug (shown only with the debug language)
    {"mnuTestCollDebug", 0, 0, false, nullptr, "Test collision"},
    {"mnuSvgStlCollDebug", 0, 0, false, nullptr, "SVG STL Test collision"},
    // Pop-up of the report tree's machine frames
    {"mnuAjouter", 1160, 0},
    {"mnuRenomer", 1161, 0},
    {"mnuSupprimer", 1162, 0},
    {"mnuUpdate", 1163, 0},
    // Tool-bar buttons without a menu entry
    {"Machine", 0, 1205},
    {"StopErreur", 0, 1208, true},
    {"StopContact", 0, 1209, true},
    {"Simulation_richtext", 0, 1210, false, nullptr, nullptr, 8650},
    {"Simulation_richtext_debut", 0, 1211, false, nullptr, nullptr, 8651},
    {"Simulation_richtext_suivante", 0, 1212, false, nullptr, nullptr, 8652},
    {"Stop", 0, 1213},
    {"ExecuteSuivant", 0, 1214, false, nullptr, nullptr, 8653},
    {"RAZ_Position", 0, 1215},
    {"RAZ_Affichage", 0, 1216},
    {"VueIso", 0, 1220},
    {"VueDessus", 0, 1221},
    {"VueY", 0, 1222},
    {"VueX", 0, 1223},
    {"ZoomFenetre", 0, 1233, true},
    // No tooltip number: the debug menu's caption serves as caption and tooltip.
    {"Test_Coll", 0, 0, false, nullptr, "Test collision"},
};

// The tool bar by position (from 1); an empty key is a separator.
const char* const kBarreOutils[] = {
    "Open", "Piece", "Save", "NewFile", "",                                            //  1 ..  5
    "Machine", "",                                                                     //  6 ..  7
    "Collision", "RTCP", "StopErreur", "StopContact", "",                              //  8 .. 12
    "Simulation_richtext", "Simulation_richtext_debut", "Simulation_richtext_suivante",  // 13 .. 15
    "Stop", "ExecuteSuivant", "RAZ_Position", "RAZ_Affichage", "",                     // 16 .. 20
    "Parcours", "Repere", "FixerPoint", "",                                            // 21 .. 24
    "VueIso", "VueDessus", "VueY", "VueX", "VueAuxiliaire", "SauverVue", "",           // 25 .. 31
    "Shade", "Depth", "Wire", "VoirPièce", "",                                         // 32 .. 36
    "FonctionMandrin", "FonctionMandrinExt", "",                                       // 37 .. 39
    "Option", "",                                                                      // 40 .. 41
    "ZoomFenetre", "Test_Coll", "PickPoint", "Align", "Lg_Outil",                      // 42 .. 46
    "ZoomTout",                                                                        // 47
};
// clang-format on

// Commands that stay live during a run: the stop and continue commands, the switches, the view
// and the information windows. Every other command waits for the run to end.
const QSet<QString>& commands_while_running() {
    static const QSet<QString> s = {
        "Stop",
        "ExecuteSuivant",
        "Simulation_richtext_suivante",
        "mnuExecute_ligne_suivante",
        "mnuQuiter",
        "mnuEditItem1",
        "mnuVoirCoordonnées",
        "mnuVoirTableauVariables",
        "mnuVersion",
        "MnuLogFile",
        "mnuCopieEcran",
        "mnuInfoMatrice",
        "mnuInfoVue",
        "mnuUpdateInfoVue",
        "mnuUpdateInfoVueAuxiliaire",
        "MnuVueStandard1",
        "MnuVueStandard2",
        "MnuVueStandard3",
        "MnuVueStandard4",
        "MnuVueStandard5",
        "MnuVueStandard6",
        "mnuVueBase",
        "mnuVueAuxilliaire",
        "mnuLastVue",
        "mnUPDatePointRotation",
        "MnuRAZPos",
        "VueIso",
        "VueDessus",
        "VueY",
        "VueX",
        "ZoomFenetre",
        "mnuZoomTout",
        "ZoomTout",
        "mnuRecherche1",
    };
    return s;
}

}  // namespace

QAction* MainWindow::new_action(const QString& key, int text, int bulle, bool interrupteur) {
    auto* a = new QAction(this);
    a->setObjectName(key);
    a->setProperty("texte_catalogue", text);
    a->setProperty("bulle_catalogue", bulle);
    a->setCheckable(interrupteur);
    actions_.insert(key, a);
    return a;
}

QMenu* MainWindow::new_menu(QWidget* parent, const QString& name, int text) {
    auto* m = new QMenu(parent);
    m->setObjectName(name);
    m->setProperty("texte_catalogue", text);
    if (auto* toolbar_entry = qobject_cast<QMenuBar*>(parent))
        toolbar_entry->addMenu(m);
    else if (auto* dessus = qobject_cast<QMenu*>(parent))
        dessus->addMenu(m);
    menus_.insert(name, m);
    return m;
}

void MainWindow::create_actions() {
    for (const Commande& c : kCommandes) {
        QAction* a = new_action(QString::fromUtf8(c.key), c.text, c.bulle, c.interrupteur);
        a->setProperty("bulle_detail", c.bulle_detail);
        const QString toolbar_entry = c.toolbar_entry ? QString::fromUtf8(c.toolbar_entry) : QString();
        if (!toolbar_entry.isEmpty()) actions_.insert(toolbar_entry, a);
        if (c.fixed_text) a->setProperty("texte_fixe", QString::fromUtf8(c.fixed_text));
        // The picture of the tool-bar button, which the menu entry shows too.
        a->setIcon(command_icon(toolbar_entry.isEmpty() ? a->objectName() : toolbar_entry));
        if (c.fixed_text && c.bulle == 0) a->setToolTip(QString::fromUtf8(c.fixed_text));
    }
    action("Stop")->setShortcut(QKeySequence(Qt::Key_Escape));
    action("Stop")->setShortcutContext(Qt::ApplicationShortcut);
    // The usual keys of a desktop program. The editor takes undo and redo itself while it has the
    // focus; the menu entries serve them everywhere else. Cut, copy and paste stay with the widget
    // that has the focus (the log, a field), so they have no window-wide key.
    const std::pair<const char*, QList<QKeySequence>> touches[] = {
        {"mnuOuvrir", {QKeySequence::Open}},
        {"mnuSauver", {QKeySequence::Save}},
        {"mnuNouveau", {QKeySequence::New}},
        {"mnuQuiter", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"mnuAnnuler", {QKeySequence::Undo}},
        {"mnuRetablir", {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {"mnuRecherche1", {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_H)}},
        {"mnuRecherche2", {QKeySequence(Qt::Key_F3)}},
        {"mnuRecherche3", {QKeySequence(Qt::Key_F4)}},
        {"mnuZoomTout", {QKeySequence(Qt::CTRL | Qt::Key_0)}},
    };
    for (const auto& [key, sequences] : touches) {
        action(QString::fromUtf8(key))->setShortcuts(sequences);
        action(QString::fromUtf8(key))->setShortcutContext(Qt::WindowShortcut);
    }
}

void MainWindow::create_menus() {
    QMenuBar* toolbar_entry = menuBar();
    const auto add = [this](QMenu* m, std::initializer_list<const char*> cles) {
        for (const char* key : cles) {
            if (*key == '\0')
                m->addSeparator();
            else
                m->addAction(action(QString::fromUtf8(key)));
        }
    };

    QMenu* file_path = new_menu(toolbar_entry, "mnuFichier", 1001);
    add(file_path, {"mnuOuvrirProjet", "mnuSauverProjet"});
    QMenu* exporter = new_menu(file_path, "mnuExport", 1004);
    add(exporter, {"mnuCopieEcran", "mnuXML", "MnuLogFile"});
    add(file_path, {"", "mnuNouveau", "mnuOuvrir", "mnuSauver", ""});
    machines_menu_ = new_menu(file_path, "mnListeMachine", 1014);
    for (int i = 1; i <= kMaxMachinesInMenu; ++i) {
        auto* a = machines_menu_->addAction(QString());
        a->setObjectName(QString("mnuChargerMachine%1").arg(i));
        a->setVisible(i == 1);
        connect(a, &QAction::triggered, this, [this, i] { cmd_load_machine(i, false); });
        machine_actions_.append(a);
    }
    add(file_path, {"mnuCharger", "mnuDeCharger", "", "mnuQuiter"});

    QMenu* edition = new_menu(toolbar_entry, "mnuEdition", 1020);
    add(edition, {"mnuAnnuler", "mnuRetablir", "", "mnuEditItem0", "mnuEditItem1", "mnuEditItem2", "", "mnuRecherche1",
                  "mnuRecherche2", "mnuRecherche3", "", "mnuRenum"});
    connect(edition, &QMenu::aboutToShow, this, [this] {
        action("mnuAnnuler")->setEnabled(!running_ && app_.program_text.can_undo());
        action("mnuRetablir")->setEnabled(!running_ && app_.program_text.can_redo());
    });
    // The keys stay live once the menu is closed: the history changes without the menu seeing it.
    connect(edition, &QMenu::aboutToHide, this, [this] {
        action("mnuAnnuler")->setEnabled(!running_);
        action("mnuRetablir")->setEnabled(!running_);
    });

    QMenu* simulation = new_menu(toolbar_entry, "mnuSimulation", 1040);
    add(simulation,
        {"mnuExecute", "mnuExecute_ligne_suivante", "MnuRAZPositionMachine", "mnu_GotoPosition", "mnuAnalyseFichier",
         "", "mnuVoirCoordonnées", "mnuVoirTableauVariables", "", "mnuMandrin0", "mnuMandrin1", "", "MnuRAZPo",
         "mnuRAZAffichage", "", "mnuRTCP", "mnuTestCollision", "MnuPalpagePrécis", "MnuModeG59"});

    QMenu* tools = new_menu(toolbar_entry, "mnuOutil", 1060);
    add(tools, {"mnuChargerOutil", "mnuDeChargerOutil", "mnuLgOutil"});

    QMenu* workpiece = new_menu(toolbar_entry, "mnuPiece", 1080);
    add(workpiece, {"mnuRetrounerPiece", "mnuAlignerPtX", "MnuVoirPièce"});
    QMenu* transformation = new_menu(workpiece, "MnuTransfrom", 1084);
    add(transformation, {"MnuConvertMetric", "MnuConvertInch"});

    QMenu* path_points = new_menu(toolbar_entry, "MnuParcours", 1100);
    add(path_points, {"mnuVoirParcours", "mnuVoirToolTip", "mnuVisuExacte", "mnuVoirParcoursManuel"});

    QMenu* view = new_menu(toolbar_entry, "mnuVue", 1120);
    QMenu* rendu = new_menu(view, "mnuTypeRendu", 1121);
    add(rendu, {"mnuRendu1", "mnuRendu2", "mnuRendu3"});
    add(view, {"MnuVoirRepère"});
    QMenu* ortho = new_menu(view, "MnuVueOrtho", 1126);
    add(ortho, {"MnuVueStandard1", "MnuVueStandard2", "MnuVueStandard3", "MnuVueStandard4", "MnuVueStandard5",
                "MnuVueStandard6"});
    add(view, {"mnuZoomTout", "mnuVueBase", "mnuVueAuxilliaire", "mnuLastVue", "", "mnUPDatePointRotation", "MnuRAZPos",
               "mnuVoirPtRotation"});

    QMenu* options = new_menu(toolbar_entry, "mnuOptions", 1140);
    add(options, {"mnuInfoMatrice", "mnuInfoVue", "mnuUpdateInfoVue", "mnuUpdateInfoVueAuxiliaire", "", "mnuRazLog", "",
                  "mnuAjouterMachine", "mnuSupprimeMachine", "mnuEditConfigMachine", "", "mnuColor"});

    QMenu* a_propos = new_menu(toolbar_entry, "mnuApropos", 1150);
    add(a_propos, {"mnuVersion"});

    QMenu* debug = new_menu(toolbar_entry, "mnuDebug", 0);
    debug->setTitle(QStringLiteral("Debug"));
    add(debug, {"mnuTestCollDebug", "mnuSvgStlCollDebug"});
    // Decided once at start-up, as the language is.
    debug->menuAction()->setVisible(app_.user_settings.MYLangId == kLanguageDebug);

    tree_menu_ = new_menu(this, "mnuArbre", 0);
    add(tree_menu_, {"mnuAjouter", "mnuRenomer", "mnuSupprimer", "mnuUpdate"});
}

void MainWindow::create_toolbar() {
    toolbar_ = addToolBar(QStringLiteral("Kestrel"));
    toolbar_->setObjectName("Toolbar");
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setIconSize(QSize(22, 22));

    toolbar_machines_menu_ = new QMenu(this);
    toolbar_machines_menu_->setObjectName("ListeMachinesBarre");
    for (int i = 1; i <= kMaxMachinesInMenu; ++i) {
        auto* a = toolbar_machines_menu_->addAction(QString());
        a->setObjectName(QString("Machine%1").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { cmd_load_machine(i, true); });
        toolbar_machine_actions_.append(a);
    }

    for (const char* c : kBarreOutils) {
        const QString key = QString::fromUtf8(c);
        if (key.isEmpty()) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = action(key);
        Q_ASSERT(a);
        toolbar_->addAction(a);
        QWidget* bouton = toolbar_->widgetForAction(a);
        bouton->setObjectName(key);
        if (key == "Machine") {
            // The button opens the configuration editor; its drop-down loads a machine of the list.
            auto* b = qobject_cast<QToolButton*>(bouton);
            b->setMenu(toolbar_machines_menu_);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // Every tool-bar command ends with the switch buttons brought in line and a repaint.
    connect(toolbar_, &QToolBar::actionTriggered, this, [this] {
        sync_toggles();
        view_command(QStringLiteral("Repeindre"));
    });
}

void MainWindow::create_status_bar() {
    // Panel 1: the image of the last message's kind and its text; panels 2 and 3: the point and
    // the element picked in the 3D view.
    status_image_ = new QLabel(this);
    status_image_->setObjectName("ImageStatut");
    status_image_->setFixedSize(18, 18);
    status_text_ = new QLabel(this);
    status_text_->setObjectName("TexteStatut");
    auto* panneau1 = new QWidget(this);
    auto* d = new QHBoxLayout(panneau1);
    d->setContentsMargins(2, 0, 2, 0);
    d->addWidget(status_image_);
    d->addWidget(status_text_, 1);
    status_panels_[0] = status_text_;
    status_panels_[0]->setProperty("texte_catalogue", 1250);
    status_panels_[0]->setProperty("bulle_catalogue", 1251);
    for (int i = 1; i < 3; ++i) {
        status_panels_[i] = new QLabel(this);
        status_panels_[i]->setObjectName(QString("PanneauStatut%1").arg(i + 1));
        status_panels_[i]->setProperty("texte_catalogue", 1250 + 2 * i);
        status_panels_[i]->setProperty("bulle_catalogue", 1251 + 2 * i);
        status_panels_[i]->setMinimumWidth(160);
    }

    status_lamp_ = new StatusLamp(this);
    progress_bar_ = new QProgressBar(this);
    progress_bar_->setRange(0, 1000);
    progress_bar_->setMaximumWidth(320);
    progress_bar_->setVisible(false);
    statusBar()->addWidget(status_lamp_);
    statusBar()->addWidget(panneau1, 1);
    statusBar()->addWidget(status_panels_[1]);
    statusBar()->addWidget(status_panels_[2]);
    statusBar()->addPermanentWidget(progress_bar_);
}

QLabel* MainWindow::status_panel(int n) const { return n >= 1 && n <= 3 ? status_panels_[n - 1] : nullptr; }

void MainWindow::show_status() {
    const MessageLog& j = app_.message_log;
    if (j.lines().empty()) {
        // Nothing reported yet: the panel's own caption.
        status_text_->setText(catalogue_text(app_, 1250));
        status_image_->clear();
        return;
    }
    status_text_->setText(QString::fromStdString(j.status_text()));
    const int image = j.status_image();
    if (image > 0)
        status_image_->setPixmap(command_icon(QString("Image%1").arg(image)).pixmap(16, 16));
    else
        status_image_->clear();
    status_image_->setProperty("image", image);
}

void MainWindow::apply_translations() {
    install_qt_translations(app_.user_settings.MYLangId);
    setWindowTitle(app_.machine_loaded && !app_.axis_panel.title.empty() ? QString::fromStdString(app_.axis_panel.title)
                                                                         : catalogue_text(app_, 2));
    for (QAction* a : findChildren<QAction*>()) {
        const int text = a->property("texte_catalogue").toInt();
        const int bulle = a->property("bulle_catalogue").toInt();
        const QString fixed = a->property("texte_fixe").toString();
        if (text > 0)
            a->setText(catalogue_text(app_, text));
        else if (!fixed.isEmpty())
            a->setText(fixed);
        else if (bulle > 0)
            a->setText(catalogue_text(app_, bulle));
        const int detail = a->property("bulle_detail").toInt();
        if (bulle > 0)
            a->setToolTip(catalogue_text(app_, bulle) +
                          (detail > 0 ? QStringLiteral(" — ") + catalogue_text(app_, detail) : QString()));
    }
    for (QMenu* m : std::as_const(menus_)) {
        const int text = m->property("texte_catalogue").toInt();
        if (text > 0) m->setTitle(catalogue_text(app_, text));
    }
    // Alt and a letter open the menus of the bar (the debug language shows bare numbers).
    if (app_.user_settings.MYLangId != kLanguageDebug) apply_mnemonics();
    for (QLabel* l : status_panels_) {
        l->setText(catalogue_text(app_, l->property("texte_catalogue").toInt()));
        l->setToolTip(catalogue_text(app_, l->property("bulle_catalogue").toInt()));
    }
    log_view_->setToolTip(catalogue_text(app_, 1301));
    axis_panel_->apply_translations();
    if (xml_viewer_) xml_viewer_->set_texts(catalogue_text(app_, 8668), catalogue_text(app_, 8669));
    // The machine entries carry the machine names; an empty list shows the designed caption.
    fill_machines_menu();
    show_status();
}

void MainWindow::apply_mnemonics() {
    QList<QMenu*> bar;
    QStringList titles;
    for (QAction* a : menuBar()->actions()) {
        if (QMenu* m = a->menu()) {
            bar.append(m);
            titles.append(m->title());
        }
    }
    titles = with_mnemonics(titles);
    for (qsizetype i = 0; i < bar.size(); ++i) bar[i]->setTitle(titles[i]);
}

void MainWindow::update_commands() {
    const QSet<QString>& live = commands_while_running();
    for (auto it = actions_.constBegin(); it != actions_.constEnd(); ++it) {
        QAction* a = it.value();
        if (it.key() != a->objectName()) continue;  // a tool-bar alias
        if (a->property("indisponible").toBool()) {
            a->setEnabled(false);
            continue;
        }
        a->setEnabled(!running_ || a->isCheckable() || live.contains(a->objectName()));
    }
    // "Suivant" and "Remplacer tout" need a text to search, which the search window holds.
    const bool recherche = !running_ && search_ && search_->menus_enabled();
    action("mnuRecherche2")->setEnabled(recherche);
    action("mnuRecherche3")->setEnabled(recherche);
    // The "Machine" button stays usable for its drop-down, which a run disables with the menu.
    machines_menu_->setEnabled(!running_);
    toolbar_machines_menu_->setEnabled(!running_);
    action("Stop")->setEnabled(running_);
    // The configuration editor edits the loaded machine, never one a run is moving.
    action("mnuEditConfigMachine")->setEnabled(!running_ && app_.machine_loaded);
    if (config_editor_) config_editor_->centralWidget()->setEnabled(!running_);
    // A run takes its clearance check from one setting: the options lock it while it runs.
    if (options_dialog_) options_dialog_->set_running(running_);
}

bool* MainWindow::toggle_flag(const QString& key) {
    if (key == "mnuTestCollision") return &app_.collision.Test_Collision_Actif;
    if (key == "mnuRTCP") return &app_.kinematics.RTCP;
    if (key == "StopErreur") return &app_.program_state.StopErreur;
    if (key == "StopContact") return &app_.program_state.StopContact;
    if (key == "mnuVoirParcours") return &app_.program_state.Voir_Parcours;
    if (key == "mnuVoirToolTip") return &app_.program_state.show_tip_path;
    if (key == "mnuVisuExacte") return &app_.program_state.VisuExacte;
    if (key == "mnuVoirParcoursManuel") return &app_.program_state.VisuManuel;
    if (key == "MnuVoirRepère") return &app_.view.show_frame;
    if (key == "MnuVoirPièce") return &app_.view.PieceVisible;
    if (key == "MnuModeG59") return &app_.program_state.Mode_G59;
    if (key == "MnuPalpagePrécis") return &app_.program_state.precise_probing;
    if (key == "mnuVoirPtRotation") return &app_.view.rotation_point_visible;
    if (key == "mnuAlignerPtX") return &app_.workpiece.measure.Mode_Alignement;
    return nullptr;
}

void MainWindow::sync_toggles() {
    for (QAction* a : std::as_const(actions_)) {
        if (!a->isCheckable()) continue;
        const QString key = a->objectName();
        bool engine_state = false;
        if (const bool* e = toggle_flag(key))
            engine_state = *e;
        else if (key.startsWith("mnuRendu"))
            engine_state = app_.view.Mode_Rendu == key.mid(8).toInt();
        else if (key == "ZoomFenetre")
            engine_state = app_.view.zoom_window != Fenetre_Zoom::Inactive;
        const QSignalBlocker bloque(a);
        a->setChecked(engine_state);
    }
}

void MainWindow::cmd_toggle(const QString& key) {
    if (key == "MnuModeG59") {
        toggle_g59_mode(app_);
    } else if (key == "mnuAlignerPtX") {
        toggle_alignment_mode(app_.workpiece_environment(), app_.workpiece);
    } else if (bool* e = toggle_flag(key)) {
        *e = !*e;
        if (key == "mnuTestCollision") app_.collision.Outil_Touche = false;
        // The scene draws the workpiece by its own flag.
        if (key == "MnuVoirPièce") app_.workpiece.Visible = app_.view.PieceVisible ? -1 : 0;
        // Turning the path on draws again the whole recorded path.
        if (key == "mnuVoirParcours" && app_.program_state.Voir_Parcours) view_command(key);
        if (key == "mnuVoirPtRotation") view_command(key);
    }
    sync_toggles();
    view_command(QStringLiteral("Repeindre"));
    schedule_refresh();
}

}  // namespace kestrel::gui
