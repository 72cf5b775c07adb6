/*
 * Builds the desktop main window around one AppState and the ui_ port that links the core to the
 * widgets. The constructor loads the settings, then routes the core's redraw, log, progress and
 * wait callbacks to window methods, with refreshes coalesced by a single-shot timer. Actions are
 * created once under an object-name key and shared by menus and the tool bar. Every long operation
 * goes through executer, which disables commands, runs the work synchronously on the GUI thread,
 * then refreshes the panels, report tree and switches. A close during a run sets the stop request
 * and is deferred until the run ends.
 */
#include "app/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplashScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/qt/axis_panel.h"
#include "app/qt/log_view.h"
#include "app/qt/program_editor.h"
#include "app/qt/qt_text.h"
#include "app/qt/report_tree.h"
#include "app/qt/status_lamp.h"
#include "app/qt/wait_dialogs.h"
#include "app/reglages.h"
#include "machine/liste_machines.h"
#include "simulation/arbre_rapport.h"

namespace kestrel::gui {

namespace {

// Refreshes of the panels during a run are coalesced to at most one per this many milliseconds.
constexpr int kIntervalleRafraichissementMs = 50;

}  // namespace

// The home and settings paths from the options are applied before Charger_Reglages, so the
// settings are read from the chosen file.
MainWindow::MainWindow(const Options_Fenetre& options) : ui_(this), app_(ui_), options_(options) {
    setObjectName("Kestrel_FRM");
    if (!options.home.empty()) app_.home = options.home;
    if (!options.settings_file.empty()) app_.settings_file = options.settings_file;
    Charger_Reglages(app_);

    // The first refresh request starts a 50 ms single-shot timer and further requests while it
    // runs do nothing, so a burst of log lines within that time leads to one rafraichir call.
    minuteur_rafraichissement_.setSingleShot(true);
    minuteur_rafraichissement_.setInterval(kIntervalleRafraichissementMs);
    connect(&minuteur_rafraichissement_, &QTimer::timeout, this, &MainWindow::rafraichir);
    ui_.set_hooks({
        .redraw = [this] { planifier_rafraichissement(); },
        .log_changed =
            [this] {
                // The hooks are installed before creer_widgets creates journal_, so the log view
                // may not exist yet when a message arrives.
                if (journal_) journal_->noter_changement(app_.journal);
                planifier_rafraichissement();
            },
        .progress = [this](const std::string& t, double f) { progression(t, f); },
        .wait_for_user = [this](WaitKind k, const std::string& t) { attendre_utilisateur(k, t); },
    });

    setWindowTitle(texte_catalogue(app_, 2));
    // The widgets come first and the actions before the menus and tool bar that use them.
    // synchroniser_interrupteurs and mettre_a_jour_commandes need every action to exist.
    creer_widgets();
    creer_actions();
    creer_menus();
    creer_barre_outils();
    creer_barre_etat();
    // The dialog shown at programmed stops, used by attendre_utilisateur.
    m00_ = new FenetreActionUtilisateur(app_, this);
    synchroniser_interrupteurs();
    mettre_a_jour_commandes();
    resize(1280, 800);
}

MainWindow::~MainWindow() {
    // The core must not call back into widgets that are going away.
    ui_.set_hooks({});
}

void MainWindow::creer_widgets() {
    editeur_ = new ProgramEditor(this);
    // The editor works on the program text held in the AppState.
    editeur_->attacher(&app_.texte);
    journal_ = new LogView(this);
    arbre_ = new ReportTree(this);
    panneau_ = new AxisPanel(app_, this);
    // Panel moves run through executer, so they get the same command locking and after-run refresh
    // as a simulation.
    panneau_->definir_executeur([this](const std::function<void()>& f) { executer(f); });
    connect(panneau_, &AxisPanel::deplacement_demande, this, [this] { remplir_arbre(); });

    vue_ = new QWidget(this);
    vue_->setObjectName("Vue3D");
    vue_->setAutoFillBackground(true);
    QPalette pal = vue_->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    vue_->setPalette(pal);
    vue_->setMinimumSize(200, 200);

    partage_gauche_ = new QSplitter(Qt::Vertical, this);
    partage_gauche_->addWidget(editeur_);
    partage_gauche_->addWidget(journal_);
    partage_gauche_->setStretchFactor(0, 3);
    partage_gauche_->setStretchFactor(1, 1);

    partage_droit_ = new QSplitter(Qt::Vertical, this);
    partage_droit_->addWidget(arbre_);
    partage_droit_->addWidget(panneau_);
    partage_droit_->setStretchFactor(0, 3);
    partage_droit_->setStretchFactor(1, 2);

    partage_principal_ = new QSplitter(Qt::Horizontal, this);
    partage_principal_->addWidget(partage_gauche_);
    partage_principal_->addWidget(vue_);
    partage_principal_->addWidget(partage_droit_);
    partage_principal_->setStretchFactor(0, 2);
    partage_principal_->setStretchFactor(1, 4);
    partage_principal_->setStretchFactor(2, 2);
    // These are the starting widths; later resizes are shared 2:4:2 between the editor column, the
    // view and the report column.
    partage_principal_->setSizes({380, 560, 340});
    setCentralWidget(partage_principal_);
}

// A text or tooltip number of 0 or less sets no caption or tooltip, and a null icon name sets no
// icon. Each action is stored under its key for action() lookups.
QAction* MainWindow::nouvelle_action(const QString& cle, int texte, const char* icone, int bulle, bool interrupteur) {
    auto* a = new QAction(this);
    a->setObjectName(cle);
    if (texte > 0) a->setText(texte_catalogue(app_, texte));
    if (icone) a->setIcon(QIcon::fromTheme(QString::fromLatin1(icone)));
    if (bulle > 0) a->setToolTip(texte_catalogue(app_, bulle));
    a->setCheckable(interrupteur);
    actions_.insert(cle, a);
    return a;
}

void MainWindow::creer_actions() {
    // Files.
    nouvelle_action("mnuOuvrir", 1009, "document-open", 1201);
    nouvelle_action("mnuSauver", 1010, "document-save", 1203);
    nouvelle_action("mnuNouveau", 1008, "document-new", 1204);
    nouvelle_action("mnuCharger", 1011, "document-import", 1202);
    nouvelle_action("mnuXML", 1006, "text-xml", 0);
    nouvelle_action("mnuQuiter", 1013, "application-exit", 0);
    connect(action("mnuOuvrir"), &QAction::triggered, this, &MainWindow::cmd_ouvrir);
    connect(action("mnuSauver"), &QAction::triggered, this, &MainWindow::cmd_sauver);
    connect(action("mnuNouveau"), &QAction::triggered, this, &MainWindow::cmd_nouveau);
    connect(action("mnuCharger"), &QAction::triggered, this, &MainWindow::cmd_charger_piece);
    connect(action("mnuXML"), &QAction::triggered, this, &MainWindow::cmd_documentation_xml);
    connect(action("mnuQuiter"), &QAction::triggered, this, &QWidget::close);

    // Runs. The tool-bar buttons carry no caption of their own: a short sign stands in when the
    // icon theme has no picture.
    struct Run {
        const char* cle;
        int texte;
        const char* icone;
        int bulle;
        const char* signe;
    };
    const Run runs[] = {
        {"Simulation_richtext", 1041, "media-playback-start", 1210, "\u25B6"},
        {"Simulation_richtext_debut", 1041, "media-skip-backward", 1211, "\u21E4\u25B6"},
        {"Simulation_richtext_suivante", 1042, "media-skip-forward", 1212, "\u25B6|"},
        {"Stop", 0, "media-playback-stop", 1213, "\u25A0"},
        {"ExecuteSuivant", 0, "media-seek-forward", 1214, "\u25B6\u25B6"},
    };
    // Buttons without a catalogue caption take their tooltip text as caption. The sign becomes the
    // icon text when the theme has no picture.
    for (const Run& r : runs) {
        QAction* a = nouvelle_action(r.cle, r.texte, r.icone, r.bulle);
        if (r.texte == 0) a->setText(texte_catalogue(app_, r.bulle));
        if (a->icon().isNull()) a->setIconText(QString::fromUtf8(r.signe));
    }
    // Esc is application-wide so it reaches Stop whatever widget has the focus.
    action("Stop")->setShortcut(QKeySequence(Qt::Key_Escape));
    action("Stop")->setShortcutContext(Qt::ApplicationShortcut);
    connect(action("Simulation_richtext"), &QAction::triggered, this, &MainWindow::cmd_simulation_caret);
    connect(action("Simulation_richtext_debut"), &QAction::triggered, this, &MainWindow::cmd_simulation_debut);
    connect(action("Simulation_richtext_suivante"), &QAction::triggered, this, &MainWindow::cmd_simulation_suivante);
    connect(action("Stop"), &QAction::triggered, this, &MainWindow::cmd_stop);
    connect(action("ExecuteSuivant"), &QAction::triggered, this, &MainWindow::cmd_continuer);

    // The menu's own run entries.
    nouvelle_action("mnuExecute", 1041, nullptr, 0);
    nouvelle_action("mnuExecute_ligne_suivante", 1042, nullptr, 0);
    nouvelle_action("MnuRAZPositionMachine", 1043, nullptr, 0);
    connect(action("mnuExecute"), &QAction::triggered, this, &MainWindow::cmd_simulation_caret);
    connect(action("mnuExecute_ligne_suivante"), &QAction::triggered, this, &MainWindow::cmd_simulation_suivante);
    connect(action("MnuRAZPositionMachine"), &QAction::triggered, this, &MainWindow::cmd_retour_origines);

    // Switches: the tool-bar button and the menu entry share one checkable action.
    struct Interrupteur {
        const char* cle;
        int texte;
        const char* icone;
        int bulle;
        const char* signe;
    };
    const Interrupteur interrupteurs[] = {
        {"Collision", 1053, "dialog-warning", 1206, "Coll"},
        {"RTCP", 1052, "object-rotate-right", 1207, "RTCP"},
        {"StopErreur", 0, "process-stop", 1208, "Err"},
        {"StopContact", 0, "go-bottom", 1209, "Cont"},
        {"MnuModeG59", 1055, nullptr, 0, nullptr},
    };
    // Each switch is checkable and reports its key to cmd_basculer. The G59 entry has no sign,
    // hence the null test.
    for (const Interrupteur& s : interrupteurs) {
        QAction* a = nouvelle_action(s.cle, s.texte, s.icone, s.bulle, true);
        if (s.texte == 0) a->setText(texte_catalogue(app_, s.bulle));
        if (s.signe && a->icon().isNull()) a->setIconText(QString::fromUtf8(s.signe));
        const QString cle = s.cle;
        connect(a, &QAction::triggered, this, [this, cle] { cmd_basculer(cle); });
    }
}

void MainWindow::creer_menus() {
    QMenu* fichier = menuBar()->addMenu(texte_catalogue(app_, 1001));
    fichier->addAction(action("mnuOuvrir"));
    fichier->addAction(action("mnuSauver"));
    fichier->addAction(action("mnuNouveau"));
    fichier->addSeparator();
    fichier->addAction(action("mnuCharger"));
    fichier->addSeparator();
    fichier->addAction(action("mnuXML"));
    fichier->addSeparator();
    fichier->addAction(action("mnuQuiter"));

    menu_machines_ = menuBar()->addMenu(texte_catalogue(app_, 1014));
    menu_machines_->setObjectName("mnListeMachine");
    // The menu holds kMachinesMenuMaxi entries, created hidden once; remplir_menu_machines later
    // sets their text and visibility. Entry i loads machine i, sets the lamp to success only when
    // the load succeeds, and refreshes either way.
    for (int i = 1; i <= kMachinesMenuMaxi; ++i) {
        auto* a = menu_machines_->addAction(QString());
        a->setObjectName(QString("mnuChargerMachine%1").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] {
            if (charger_machine(i)) app_.programme.Voyant = kVoyantSucces;
            rafraichir();
        });
        actions_machines_.append(a);
    }

    QMenu* simulation = menuBar()->addMenu(texte_catalogue(app_, 1040));
    simulation->addAction(action("mnuExecute"));
    simulation->addAction(action("mnuExecute_ligne_suivante"));
    simulation->addAction(action("MnuRAZPositionMachine"));
    simulation->addSeparator();
    simulation->addAction(action("RTCP"));
    simulation->addAction(action("Collision"));
    simulation->addAction(action("MnuModeG59"));
}

void MainWindow::creer_barre_outils() {
    QToolBar* barre = addToolBar(QStringLiteral("Kestrel"));
    barre->setObjectName("Toolbar");
    barre->setMovable(false);
    barre->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const char* cle : {"mnuOuvrir", "mnuCharger", "mnuSauver", "mnuNouveau"}) barre->addAction(action(cle));
    barre->addSeparator();
    for (const char* cle : {"Collision", "RTCP", "StopErreur", "StopContact"}) barre->addAction(action(cle));
    barre->addSeparator();
    for (const char* cle :
         {"Simulation_richtext", "Simulation_richtext_debut", "Simulation_richtext_suivante", "Stop", "ExecuteSuivant"})
        barre->addAction(action(cle));
}

void MainWindow::creer_barre_etat() {
    voyant_ = new StatusLamp(this);
    texte_statut_ = new QLabel(this);
    texte_statut_->setObjectName("TexteStatut");
    texte_statut_->setToolTip(texte_catalogue(app_, 1251));
    barre_progression_ = new QProgressBar(this);
    barre_progression_->setRange(0, 1000);
    barre_progression_->setMaximumWidth(320);
    barre_progression_->setVisible(false);
    statusBar()->addWidget(voyant_);
    statusBar()->addWidget(texte_statut_, 1);
    statusBar()->addPermanentWidget(barre_progression_);
}

void MainWindow::remplir_menu_machines() {
    // Entry i shows noms[i], so index 0 of the list never appears. With three names, entries 1 and
    // 2 show names 1 and 2, and entry 3 is hidden.
    const std::vector<std::string> noms = GetListeMachine(app_, fichier_liste_machines(app_));
    for (int i = 1; i <= kMachinesMenuMaxi; ++i) {
        QAction* a = actions_machines_[i - 1];
        const bool presente = static_cast<std::size_t>(i) < noms.size();
        // An entry with no name takes the catalogue text of the menu title.
        a->setText(presente ? QString::fromStdString(noms[static_cast<std::size_t>(i)]) : texte_catalogue(app_, 1014));
        // Entry 1 is always shown.
        a->setVisible(presente || i == 1);
    }
}

// The timer is not restarted while active, so a refresh comes at most 50 ms after the first
// request, however many follow.
void MainWindow::planifier_rafraichissement() {
    if (!minuteur_rafraichissement_.isActive()) minuteur_rafraichissement_.start();
}

// Stopping the timer makes an explicit refresh cancel any pending one. The editor is not
// resynchronised while a text is being loaded.
void MainWindow::rafraichir() {
    minuteur_rafraichissement_.stop();
    journal_->synchroniser(app_.journal);
    if (!texte_en_chargement_) editeur_->synchroniser();
    panneau_->rafraichir();
    voyant_->definir(app_.programme.Voyant);
    texte_statut_->setText(QString::fromStdString(app_.journal.texte_statut()));
}

void MainWindow::remplir_arbre() { arbre_->remplir(Remplir_Arbre_Rapport(app_)); }

// The splash screen shows the text only while it is visible.
void MainWindow::progression(const std::string& texte, double fraction) {
    if (splash_ && splash_->isVisible()) {
        splash_->showMessage(QString::fromStdString(texte), Qt::AlignBottom | Qt::AlignHCenter);
    }
    // Only a fraction in [0, 1) shows the bar, scaled to its 0 to 1000 range: 0.25 gives 250. A
    // negative fraction or one of 1 or more hides it.
    const bool visible = fraction >= 0.0 && fraction < 1.0;
    barre_progression_->setVisible(visible);
    if (visible) barre_progression_->setValue(static_cast<int>(fraction * 1000.0));
    barre_progression_->setFormat(QString::fromStdString(texte));
    barre_progression_->setTextVisible(true);
}

// The panels are refreshed first so they show the state at which the run waits.
void MainWindow::attendre_utilisateur(WaitKind type, const std::string& texte) {
    rafraichir();
    // A programmed stop waits in the dedicated dialog. Any other wait shows its text in the status
    // bar during the step wait, then puts back the journal's status text.
    if (type == WaitKind::ProgrammedStop) {
        attendre_action_utilisateur(app_, *m00_, texte);
    } else {
        texte_statut_->setText(QString::fromStdString(texte));
        attendre_pas_a_pas(app_);
        texte_statut_->setText(QString::fromStdString(app_.journal.texte_statut()));
    }
}

// A call made while a run is already in progress is ignored and its work never runs. Within a run,
// Stop is the only enabled run command.
void MainWindow::executer(const std::function<void()>& travail) {
    if (en_cours_) return;
    en_cours_ = true;
    mettre_a_jour_commandes();
    editeur_->definir_execution(true);
    panneau_->definir_execution(true);
    // The work runs here on the GUI thread. The refreshes that follow pick up whatever it changed,
    // including switches the core may have set.
    travail();
    en_cours_ = false;
    editeur_->definir_execution(false);
    panneau_->definir_execution(false);
    rafraichir();
    remplir_arbre();
    synchroniser_interrupteurs();
    mettre_a_jour_commandes();
    // The close is posted with a zero delay so it happens once control is back in the event loop,
    // outside this call chain.
    if (fermeture_demandee_) QTimer::singleShot(0, this, &QWidget::close);
}

// During a run, Stop is enabled and the listed commands and machine menu are disabled. The
// switches and Quit are not in the list and stay available.
void MainWindow::mettre_a_jour_commandes() {
    for (const char* cle : {"mnuOuvrir", "mnuSauver", "mnuNouveau", "mnuCharger", "mnuXML", "Simulation_richtext",
                            "Simulation_richtext_debut", "Simulation_richtext_suivante", "mnuExecute",
                            "mnuExecute_ligne_suivante", "MnuRAZPositionMachine"})
        action(cle)->setEnabled(!en_cours_);
    menu_machines_->setEnabled(!en_cours_);
    action("Stop")->setEnabled(en_cours_);
}

// Check states are copied from the AppState after each run and at start-up. Signals are blocked so
// setting a state does not notify listeners as if the user had changed it.
void MainWindow::synchroniser_interrupteurs() {
    const std::pair<const char*, bool> etats[] = {
        {"Collision", app_.collision.Test_Collision_Actif}, {"RTCP", app_.cinematique.RTCP},
        {"StopErreur", app_.programme.StopErreur},          {"StopContact", app_.programme.StopContact},
        {"MnuModeG59", app_.programme.Mode_G59},
    };
    for (const auto& [cle, etat] : etats) {
        QAction* a = action(cle);
        const QSignalBlocker bloque(a);
        a->setChecked(etat);
    }
}

// While a run is in progress the close is refused for now: the stop request is raised and the
// close is retried by executer.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (en_cours_) {
        // The run ends at its next step; the window closes once it has.
        app_.Demande_Arret = true;
        fermeture_demandee_ = true;
        event->ignore();
        return;
    }
    // The programmed-stop dialog is hidden when the window really closes.
    m00_->hide();
    event->accept();
}

// Return or Enter sets the programme's Continuer flag and is not passed on. Every other key gets
// the default handling.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        app_.programme.Continuer = true;
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace kestrel::gui
