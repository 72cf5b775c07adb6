#include "gui/main_window.h"
#include "gui/frm_g77.h"
#include "gui/scene_view.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplashScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/axis_panel.h"
#include "gui/log_view.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/small_windows.h"
#include "gui/status_lamp.h"
#include "gui/user_action_dialog.h"
#include "base/user_settings.h"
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

MainWindow::MainWindow(const Options_Fenetre& options) : ui_(this), app_(ui_), options_(options) {
    setObjectName("Kestrel_FRM");
    if (!options.home.empty()) app_.home = options.home;
    if (!options.settings_file.empty()) app_.settings_file = options.settings_file;
    Charger_Reglages(app_, app_.reglages, app_.settings_file, app_.home);

    minuteur_rafraichissement_.setSingleShot(true);
    minuteur_rafraichissement_.setInterval(kIntervalleRafraichissementMs);
    connect(&minuteur_rafraichissement_, &QTimer::timeout, this, &MainWindow::rafraichir);
    ui_.set_hooks({
        .redraw =
            [this] {
                if (scene_) scene_->update();
                planifier_rafraichissement();
            },
        .log_changed =
            [this] {
                if (journal_) journal_->noter_changement(app_.journal);
                planifier_rafraichissement();
            },
        .progress = [this](const std::string& t, double f) { progression(t, f); },
        .wait_for_user = [this](WaitKind k, const std::string& t) { attendre_utilisateur(k, t); },
        .save_view_picture = [this](const std::filesystem::path& jpeg, int qualite) {
            return scene_ && scene_->enregistrer_jpeg(jpeg, qualite);
        },
        .sub_program_window =
            [this](bool montree) {
                if (montree) g77_->montrer();
                else g77_->cacher();
            },
        .sub_program_line =
            [this](const std::string& ligne, int couleur) { g77_->ajouter_ligne(QString::fromStdString(ligne), couleur); },
    });

    // The switches start as a new session has them: the axis frame, the workpiece and the manual
    // moves not drawn, the tool path drawn, shaded rendering.
    app_.vue.Voir_Repere = false;
    app_.vue.Piece_Visible = false;
    app_.programme.Voir_Deplacement_Manuel = false;
    app_.vue.Mode_Rendu = kRenduPlein;

    setWindowTitle(texte_catalogue(app_, 2));
    creer_widgets();
    creer_actions();
    creer_menus();
    creer_barre_outils();
    creer_barre_etat();
    connecter_commandes();
    connecter_arbre();
    m00_ = new FenetreActionUtilisateur(app_, this);
    g77_ = new FenetreG77(app_, this);
    traductions();
    synchroniser_interrupteurs();
    mettre_a_jour_commandes();
    resize(1280, 800);
    restaurer_disposition();
}

MainWindow::~MainWindow() {
    // The core must not call back into widgets that are going away.
    ui_.set_hooks({});
}

void MainWindow::creer_widgets() {
    editeur_ = new ProgramEditor(this);
    editeur_->attacher(&app_.texte);
    journal_ = new LogView(this);
    journal_->setToolTip(texte_catalogue(app_, 1301));
    journal_->setProperty("bulle_catalogue", 1301);
    arbre_ = new ReportTree(this);
    panneau_ = new AxisPanel(app_, this);
    panneau_->definir_executeur([this](const std::function<void()>& f) { executer(f); });
    connect(panneau_, &AxisPanel::deplacement_demande, this, [this] {
        remplir_arbre();
        commande_vue(QStringLiteral("Repeindre"));
    });
    connect(panneau_, &AxisPanel::face_selectionnee, this, [this] { commande_vue(QStringLiteral("Repeindre")); });

    scene_ = new VueScene(app_, this);
    scene_->setObjectName("Vue3D");
    vue_ = scene_;
    connecter_vue();

    // Upper half: the program editor, splitter H, the 3D view.
    partage_h_ = new QSplitter(Qt::Horizontal, this);
    partage_h_->setObjectName("resize_shape_H");
    partage_h_->addWidget(editeur_);
    partage_h_->addWidget(vue_);
    partage_h_->setStretchFactor(0, 2);
    partage_h_->setStretchFactor(1, 5);

    // Lower half: the report tree, splitter H2, and the panel of the manual controls and the log.
    auto* panneau_bas = new QWidget(this);
    panneau_bas->setObjectName("PanneauBas");
    auto* disposition_bas = new QHBoxLayout(panneau_bas);
    disposition_bas->setContentsMargins(0, 0, 0, 0);
    // The manual controls keep their natural height and scroll when the lower half is short.
    auto* defilement = new QScrollArea(panneau_bas);
    defilement->setObjectName("DefilementPanneau");
    defilement->setWidget(panneau_);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    disposition_bas->addWidget(defilement);
    disposition_bas->addWidget(journal_, 1);
    partage_h2_ = new QSplitter(Qt::Horizontal, this);
    partage_h2_->setObjectName("resize_shape_H2");
    partage_h2_->addWidget(arbre_);
    partage_h2_->addWidget(panneau_bas);
    partage_h2_->setStretchFactor(0, 1);
    partage_h2_->setStretchFactor(1, 4);

    partage_v_ = new QSplitter(Qt::Vertical, this);
    partage_v_->setObjectName("resize_shape_V");
    partage_v_->addWidget(partage_h_);
    partage_v_->addWidget(partage_h2_);
    partage_v_->setStretchFactor(0, 3);
    partage_v_->setStretchFactor(1, 2);
    setCentralWidget(partage_v_);

    // The bars stop where the window's proportions say: H and H2 at least kBordGauchePx from the
    // left and kBordDroitPx from the right, V at least kBordVerticalPx from the top and the bottom.
    for (QSplitter* s : {partage_h_, partage_h2_, partage_v_}) s->setChildrenCollapsible(false);
    editeur_->setMinimumWidth(kBordGauchePx);
    vue_->setMinimumWidth(kBordDroitPx);
    arbre_->setMinimumWidth(kBordGauchePx);
    panneau_bas->setMinimumWidth(kBordDroitPx);
    partage_h_->setMinimumHeight(kBordVerticalPx);
    partage_h2_->setMinimumHeight(kBordVerticalPx);
    partage_h_->setSizes({400, 880});
    partage_h2_->setSizes({300, 980});
    partage_v_->setSizes({520, 280});
}

void MainWindow::planifier_rafraichissement() {
    if (!minuteur_rafraichissement_.isActive()) minuteur_rafraichissement_.start();
}

void MainWindow::rafraichir() {
    minuteur_rafraichissement_.stop();
    journal_->synchroniser(app_.journal);
    if (!texte_en_chargement_) editeur_->synchroniser();
    panneau_->rafraichir();
    voyant_->definir(app_.programme.Voyant);
    afficher_statut();
    if (info_point_ && info_point_->isVisible()) info_point_->rafraichir();
}

void MainWindow::remplir_arbre() { arbre_->remplir(Remplir_Arbre_Rapport(app_)); }

void MainWindow::progression(const std::string& texte, double fraction) {
    if (splash_ && splash_->isVisible()) {
        splash_->showMessage(QString::fromStdString(texte), Qt::AlignBottom | Qt::AlignHCenter);
    }
    const bool visible = fraction >= 0.0 && fraction < 1.0;
    barre_progression_->setVisible(visible);
    if (visible) barre_progression_->setValue(static_cast<int>(fraction * 1000.0));
    barre_progression_->setFormat(QString::fromStdString(texte));
    barre_progression_->setTextVisible(true);
}

void MainWindow::attendre_utilisateur(WaitKind type, const std::string& texte) {
    rafraichir();
    if (type == WaitKind::ProgrammedStop) {
        attendre_action_utilisateur(app_, *m00_, texte);
    } else {
        texte_statut_->setText(QString::fromStdString(texte));
        attendre_pas_a_pas(app_);
        texte_statut_->setText(QString::fromStdString(app_.journal.texte_statut()));
    }
}

void MainWindow::executer(const std::function<void()>& travail, bool reconstruire_arbre) {
    if (en_cours_) return;
    en_cours_ = true;
    mettre_a_jour_commandes();
    editeur_->definir_execution(true);
    panneau_->definir_execution(true);
    travail();
    en_cours_ = false;
    editeur_->definir_execution(false);
    panneau_->definir_execution(false);
    rafraichir();
    if (reconstruire_arbre) remplir_arbre();
    synchroniser_interrupteurs();
    mettre_a_jour_commandes();
    if (fermeture_demandee_) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (en_cours_) {
        // The run ends at its next step; the window closes once it has.
        app_.Demande_Arret = true;
        fermeture_demandee_ = true;
        event->ignore();
        return;
    }
    m00_->hide();
    // The last view goes into the machine definition file, the window's layout into the settings.
    if (!app_.fichier_machine.empty()) {
        const Etat_Vue& v = app_.vue;
        Ecrire_Vue_Machine(app_.fichier_machine, "_Last", {v.Xm, v.Ym, v.Zm, v.Zoom, v.PosX, v.PosY, v.PosZ});
    }
    sauver_disposition();
    // The other windows go with the main one.
    for (QWidget* w : QList<QWidget*>{info_point_, visu_xml_, a_propos_})
        if (w) w->close();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the controls leave to the window: Enter releases a step wait, the arrows move the view,
    // "w" arms the zoom window; the view is repainted after each.
    Etat_Vue& v = app_.vue;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: app_.programme.Continuer = true; break;
        case Qt::Key_Down: v.PosX += 1.0f; break;
        case Qt::Key_Up: v.PosX -= 1.0f; break;
        case Qt::Key_Right: v.PosY += 1.0f; break;
        case Qt::Key_Left: v.PosY -= 1.0f; break;
        default:
            if (event->text() == QStringLiteral("w")) {
                cmd_zoom_fenetre();
                return;
            }
            QMainWindow::keyPressEvent(event);
            return;
    }
    commande_vue(QStringLiteral("Repeindre"));
}

}  // namespace kestrel::gui
