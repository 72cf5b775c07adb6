// The main window's commands: the tool bar position by position (picture, tooltip, key), the
// switch buttons and menu check marks against their states, the debug language, the machine list
// commands, the layout kept from one session to the next, the block search of the report tree,
// the status bar, and the small windows.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/ini_file.h"
#include "session/kestrel_home.h"
#include "base/message_log.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/report_tree.h"
#include "gui/cherche.h"
#include "gui/small_windows.h"
#include "simulation/program_text.h"

using namespace kestrel;
using namespace kestrel::gui;
namespace fs = std::filesystem;

namespace {

// The tool bar as the window must show it: position, key and tooltip number; an empty key is a
// separator. Test_Coll has no tooltip number: its caption serves.
struct Position_Barre {
    int position;
    const char* cle;
    int bulle;
};
const Position_Barre kBarre[] = {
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
};

QImage image_icone(const QIcon& icone) { return icone.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32); }

int pixels_visibles(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

// Answers the next modal message box with `bouton` and remembers its text.
void repondre_boite(QMessageBox::StandardButton bouton, QString* texte) {
    QTimer::singleShot(50, [bouton, texte] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite) {
            repondre_boite(bouton, texte);
            return;
        }
        if (texte) *texte = boite->text();
        boite->button(bouton)->click();
    });
}

}  // namespace

class MenusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void barre_outils_par_position();
    void interrupteurs_de_la_barre_data();
    void interrupteurs_de_la_barre();
    void modes_de_rendu_exclusifs();
    void fenetre_zoom_ne_fait_qu_armer();
    void langue_debug_montre_les_numeros();
    void traductions_appliquees_apres_changement_de_langue();
    void commandes_indisponibles_signalees();
    void disposition_retrouvee_au_demarrage();
    void partages_bornes();
    void suppression_machine_demande_et_retire();
    void suppression_annulee_ne_change_rien();
    void sans_liste_de_machines();
    void recherche_de_bloc_data();
    void recherche_de_bloc();
    void clic_sur_appel_outil_selectionne_son_bloc();
    void clic_sur_evenement_restaure_son_etat();
    void barre_etat_suit_le_journal();
    void fenetres_information();
    void projet_sauve_puis_restaure();
    void recherche_depuis_les_menus();

private:
    struct Session {
        std::unique_ptr<QTemporaryDir> dossier;
        fs::path home;
        fs::path reglages;
        std::unique_ptr<MainWindow> fenetre;
    };
    // A window on a fresh copy of the demo home and its own settings file (with `reglages_ini`
    // written into it first when given).
    static Session nouvelle_session(const std::string& reglages_ini = {}, bool avec_liste = true) {
        Session s;
        s.dossier = std::make_unique<QTemporaryDir>();
        s.home = fs::path(s.dossier->path().toStdString()) / "home";
        const SeedResult seed = seed_kestrel_home(s.home, KESTREL_SAMPLES_DIR);
        if (!avec_liste) fs::remove(s.home / "Kestrel.ini");
        s.reglages = fs::path(s.dossier->path().toStdString()) / "settings.ini";
        if (!reglages_ini.empty()) std::ofstream(s.reglages, std::ios::binary) << reglages_ini;
        MainWindowOptions options;
        options.home = s.home;
        options.settings_file = s.reglages;
        options.splash = false;
        s.fenetre = std::make_unique<MainWindow>(options);
        Q_UNUSED(seed);
        return s;
    }
    static std::string valeur_ini(const fs::path& fichier, const std::string& section, const std::string& cle) {
        return IniDocument::load(fichier).get(section, cle).value_or("");
    }
    static int entrees_visibles(const QMenu* menu) {
        int n = 0;
        for (const QAction* a : menu->actions()) n += a->isVisible() ? 1 : 0;
        return n;
    }
    QToolButton* bouton(const QString& cle) const {
        return fenetre_->toolbar()->findChild<QToolButton*>(cle);
    }

    std::unique_ptr<QTemporaryDir> dossier_;
    Session principale_;
    MainWindow* fenetre_ = nullptr;
};

void MenusTest::initTestCase() {
    dossier_ = std::make_unique<QTemporaryDir>();
    // Nothing of the user's own configuration is read or written.
    qputenv("XDG_CONFIG_HOME", (dossier_->path() + "/config").toUtf8());
    principale_ = nouvelle_session();
    fenetre_ = principale_.fenetre.get();
    fenetre_->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre_));
    fenetre_->start({});
    QVERIFY(fenetre_->app().machine_loaded);
}

void MenusTest::cleanupTestCase() {
    principale_.fenetre.reset();
    dossier_.reset();
}

void MenusTest::barre_outils_par_position() {
    const AppState& app = fenetre_->app();
    const QList<QAction*> actions = fenetre_->toolbar()->actions();
    QCOMPARE(actions.size(), static_cast<qsizetype>(std::size(kBarre)));
    QList<QImage> images;
    for (const Position_Barre& p : kBarre) {
        QAction* a = actions[p.position - 1];
        const QString cle = QString::fromUtf8(p.cle);
        const QString ou = QString("position %1 (%2)").arg(p.position).arg(cle);
        if (cle.isEmpty()) {
            QVERIFY2(a->isSeparator(), qPrintable(ou));
            continue;
        }
        QVERIFY2(!a->isSeparator(), qPrintable(ou));
        QWidget* b = fenetre_->toolbar()->widgetForAction(a);
        QCOMPARE(b->objectName(), cle);
        // The tool-bar key names the same command.
        QCOMPARE(fenetre_->action(cle), a);
        // A picture that draws something, and a tooltip from the catalogue.
        const QImage image = image_icone(a->icon());
        QVERIFY2(!a->icon().isNull() && pixels_visibles(image) > 40, qPrintable(ou));
        QVERIFY2(!a->toolTip().isEmpty(), qPrintable(ou));
        if (p.bulle > 0) QCOMPARE(a->toolTip(), catalogue_text(app, p.bulle));
        images << image;
    }
    // Every button has a picture of its own.
    for (qsizetype i = 0; i < images.size(); ++i)
        for (qsizetype j = i + 1; j < images.size(); ++j)
            QVERIFY2(images[i] != images[j], qPrintable(QString("buttons %1 and %2 look alike").arg(i).arg(j)));
}

void MenusTest::interrupteurs_de_la_barre_data() {
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("menu");  // the menu entry sharing the switch, empty when none
    QTest::newRow("collision") << "Collision" << "mnuTestCollision";
    QTest::newRow("rtcp") << "RTCP" << "mnuRTCP";
    QTest::newRow("arret sur erreur") << "StopErreur" << "";
    QTest::newRow("arret sur contact") << "StopContact" << "";
    QTest::newRow("parcours") << "Parcours" << "mnuVoirParcours";
    QTest::newRow("repere") << "Repere" << "MnuVoirRepère";
    QTest::newRow("piece visible") << "VoirPièce" << "MnuVoirPièce";
    QTest::newRow("alignement") << "Align" << "mnuAlignerPtX";
}

void MenusTest::interrupteurs_de_la_barre() {
    QFETCH(QString, cle);
    QFETCH(QString, menu);
    AppState& app = fenetre_->app();
    const std::function<bool&()> etat = [&]() -> bool& {
        if (cle == "Collision") return app.collision.Test_Collision_Actif;
        if (cle == "RTCP") return app.kinematics.RTCP;
        if (cle == "StopErreur") return app.program_state.StopErreur;
        if (cle == "StopContact") return app.program_state.StopContact;
        if (cle == "Parcours") return app.program_state.Voir_Parcours;
        if (cle == "Repere") return app.view.show_frame;
        if (cle == "VoirPièce") return app.view.PieceVisible;
        return app.workpiece.measure.Mode_Alignement;
    };
    QToolButton* b = bouton(cle);
    QVERIFY(b && b->isCheckable());
    if (!menu.isEmpty()) {
        QAction* entree = fenetre_->action(menu);
        QVERIFY(entree && entree->isCheckable());
        // The menu entry and the button are one command: one check mark, one pressed state.
        QCOMPARE(entree, b->defaultAction());
    }

    // Through the state: the button follows once the window brings the switches in line.
    for (const bool voulu : {true, false, true}) {
        etat() = voulu;
        fenetre_->sync_toggles();
        QCOMPARE(b->isChecked(), voulu);
        QCOMPARE(b->defaultAction()->isChecked(), voulu);
    }
    // Through the button: two clicks turn the state off and on again, the button with it.
    for (const bool voulu : {false, true}) {
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(etat(), voulu);
        QCOMPARE(b->isChecked(), voulu);
        if (!menu.isEmpty()) QCOMPARE(fenetre_->action(menu)->isChecked(), voulu);
    }
    if (cle == "VoirPièce") QCOMPARE(app.workpiece.Visible, std::int16_t{-1});
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!etat());
    QVERIFY(!b->isChecked());
    if (cle == "VoirPièce") QCOMPARE(app.workpiece.Visible, std::int16_t{0});
}

void MenusTest::modes_de_rendu_exclusifs() {
    AppState& app = fenetre_->app();
    struct Cas {
        const char* bouton;
        const char* menu;
        int mode;
    };
    const Cas cas[] = {{"Depth", "mnuRendu1", 1}, {"Wire", "mnuRendu2", 2}, {"Shade", "mnuRendu3", 3}};
    for (const Cas& c : cas) {
        QTest::mouseClick(bouton(c.bouton), Qt::LeftButton);
        QCOMPARE(app.view.Mode_Rendu, c.mode);
        for (const Cas& autre : cas) {
            const bool presse = autre.mode == c.mode;
            QCOMPARE(bouton(autre.bouton)->isChecked(), presse);
            QCOMPARE(fenetre_->action(autre.menu)->isChecked(), presse);
        }
        // Clicking the pressed mode again leaves it pressed.
        QTest::mouseClick(bouton(c.bouton), Qt::LeftButton);
        QVERIFY(bouton(c.bouton)->isChecked());
    }
    // The menu entries do the same.
    fenetre_->action("mnuRendu2")->trigger();
    QCOMPARE(app.view.Mode_Rendu, 2);
    QVERIFY(bouton("Wire")->isChecked());
    QVERIFY(!bouton("Shade")->isChecked());
    fenetre_->action("mnuRendu3")->trigger();
}

void MenusTest::fenetre_zoom_ne_fait_qu_armer() {
    AppState& app = fenetre_->app();
    QToolButton* b = bouton("ZoomFenetre");
    QVERIFY(!b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(app.view.zoom_window, Fenetre_Zoom::Armed);
    QVERIFY(b->isChecked());
    // A second click does not disarm it; the view ends it.
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(app.view.zoom_window, Fenetre_Zoom::Armed);
    QVERIFY(b->isChecked());
    app.view.zoom_window = Fenetre_Zoom::Inactive;
    fenetre_->sync_toggles();
    QVERIFY(!b->isChecked());
    // "w" arms it too, when no control takes the key.
    fenetre_->setFocus();
    QTest::keyClick(fenetre_, Qt::Key_W);
    QCOMPARE(app.view.zoom_window, Fenetre_Zoom::Armed);
    QVERIFY(b->isChecked());
    app.view.zoom_window = Fenetre_Zoom::Inactive;
    fenetre_->sync_toggles();
}

void MenusTest::langue_debug_montre_les_numeros() {
    // The French window has no Debug menu.
    QVERIFY(!fenetre_->menu("mnuDebug")->menuAction()->isVisible());

    Session s = nouvelle_session("[Kestrel]\r\nMYLangId=1093\r\n");
    MainWindow& f = *s.fenetre;
    QVERIFY(f.menu("mnuDebug")->menuAction()->isVisible());
    QCOMPARE(f.menu("mnuFichier")->title(), QString("1001"));
    QCOMPARE(f.menu("mnuOptions")->title(), QString("1140"));
    QCOMPARE(f.menu("mnuTypeRendu")->title(), QString("1121"));
    QCOMPARE(f.action("mnuOuvrir")->text(), QString("1009"));
    QCOMPARE(f.action("MnuVueStandard6")->text(), QString("1132"));
    QCOMPARE(f.action("mnuUpdate")->text(), QString("1163"));
    QCOMPARE(f.action("Open")->toolTip(), QString("1201"));
    QCOMPARE(f.action("Lg_Outil")->toolTip(), QString("1236"));
    QCOMPARE(f.status_panel(2)->text(), QString("1252"));
    QCOMPARE(f.status_panel(3)->toolTip(), QString("1255"));
    // Every captioned entry of the menu tree shows a number.
    for (QMenu* m : f.menuBar()->findChildren<QMenu*>()) {
        if (m->objectName() == "mnuDebug" || m->objectName() == "mnListeMachine") continue;
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || a->menu()) continue;
            bool nombre = false;
            a->text().toInt(&nombre);
            QVERIFY2(nombre, qPrintable(a->objectName() + ": " + a->text()));
        }
    }
    // The debug entries run their commands.
    f.start({});
    f.action("mnuTestCollDebug")->trigger();
    const auto& lignes = f.app().message_log.lines();
    QVERIFY(!lignes.empty());
    QVERIFY(lignes.back().text == MyLoadResString(f.app(), 1502) || lignes.back().text == MyLoadResString(f.app(), 1501));
}

void MenusTest::traductions_appliquees_apres_changement_de_langue() {
    Session s = nouvelle_session();
    MainWindow& f = *s.fenetre;
    const QString francais = f.action("mnuOuvrir")->text();
    QCOMPARE(francais, QString::fromUtf8("Ouvrir fichier ISO"));
    repondre_boite(QMessageBox::Ok, nullptr);  // message 100: restart for the right settings
    select_language(f.app(), f.app().user_settings, "English US");
    f.apply_translations();
    QCOMPARE(f.action("mnuOuvrir")->text(), catalogue_text(f.app(), 1009));
    QVERIFY(f.action("mnuOuvrir")->text() != francais);
    QCOMPARE(f.menu("mnuFichier")->title(), catalogue_text(f.app(), 1001));
    QCOMPARE(f.action("Open")->toolTip(), catalogue_text(f.app(), 1201));
}

void MenusTest::commandes_indisponibles_signalees() {
    // The configuration editor is not there yet: its entry is shown, disabled, and says so.
    QAction* editeur = fenetre_->action("mnuEditConfigMachine");
    QVERIFY(editeur);
    QVERIFY(!editeur->isEnabled());
    QVERIFY(!editeur->toolTip().isEmpty());
    QVERIFY(fenetre_->menu("mnuOptions")->actions().contains(editeur));
    // The "Machine" button stays usable for its list of machines.
    QVERIFY(fenetre_->action("Machine")->isEnabled());
    QCOMPARE(entrees_visibles(fenetre_->toolbar_machines_menu()), 3);
}

void MenusTest::disposition_retrouvee_au_demarrage() {
    Session s = nouvelle_session();
    QList<int> tailles[3];
    QRect geometrie;
    {
        MainWindow& f = *s.fenetre;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.resize(1100, 760);
        QTRY_COMPARE(f.size(), QSize(1100, 760));
        // New positions within each splitter's present extent.
        const auto placer = [](QSplitter* p, int premier) {
            const QList<int> t = p->sizes();
            p->setSizes({premier, t[0] + t[1] - premier});
        };
        placer(f.splitter_h(), 333);
        placer(f.splitter_v(), 444);
        placer(f.splitter_h2(), 255);
        QCoreApplication::processEvents();
        tailles[0] = f.splitter_h()->sizes();
        tailles[1] = f.splitter_v()->sizes();
        tailles[2] = f.splitter_h2()->sizes();
        QCOMPARE(tailles[0][0], 333);
        geometrie = f.geometry();
        QVERIFY(f.close());
    }
    s.fenetre.reset();
    QCOMPARE(valeur_ini(s.reglages, "Fenetre", "resize_shape_H").substr(0, 4), std::string("333,"));

    // The next window, built on the same settings, comes back the same.
    MainWindowOptions options;
    options.home = s.home;
    options.settings_file = s.reglages;
    options.splash = false;
    MainWindow f(options);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.size(), geometrie.size());
    QCOMPARE(f.splitter_h()->sizes().value(0), tailles[0][0]);
    QCOMPARE(f.splitter_v()->sizes().value(0), tailles[1][0]);
    QCOMPARE(f.splitter_h2()->sizes().value(0), tailles[2][0]);
    f.close();

    // A settings file with nonsense in it gives the designed layout, not a broken one.
    std::ofstream(s.reglages, std::ios::binary) << "[Fenetre]\r\nLargeur=-5\r\nHauteur=abc\r\nresize_shape_H=0,0\r\n"
                                                   "resize_shape_V=99999999,1\r\n";
    MainWindow g(options);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QVERIFY(g.width() >= 400);
    QVERIFY(g.splitter_h()->sizes().value(0) > 0);
    QVERIFY(g.splitter_v()->sizes().value(1) > 0);
}

void MenusTest::partages_bornes() {
    // Splitters stop at their limits: H and H2 keep 67 pixels on the left and 200 on the right,
    // V 20 pixels above and below (1000, 3000 and 300 twips).
    struct Cas {
        QSplitter* partage;
        int avant;
        int apres;
    };
    const Cas cas[] = {{fenetre_->splitter_h(), 67, 200}, {fenetre_->splitter_h2(), 67, 200}, {fenetre_->splitter_v(), 20, 20}};
    for (const Cas& c : cas) {
        const QList<int> initiales = c.partage->sizes();
        c.partage->setSizes({0, initiales[0] + initiales[1]});
        QCOMPARE(c.partage->sizes().value(0), c.avant);
        c.partage->setSizes({initiales[0] + initiales[1], 0});
        QCOMPARE(c.partage->sizes().value(1), c.apres);
        c.partage->setSizes(initiales);
    }
}

void MenusTest::suppression_machine_demande_et_retire() {
    Session s = nouvelle_session();
    MainWindow& f = *s.fenetre;
    f.start({});
    const fs::path liste = s.home / "Kestrel.ini";
    const std::string nom2 = valeur_ini(liste, "Machine2", "Nom");
    const std::string nom3 = valeur_ini(liste, "Machine3", "Nom");
    const std::string rep3 = valeur_ini(liste, "Machine3", "Repertoire");
    QVERIFY(f.load_machine(2));
    QCOMPARE(f.app().current_machine, 2);

    QString question;
    repondre_boite(QMessageBox::Ok, &question);
    f.action("mnuSupprimeMachine")->trigger();
    // The question names the machine.
    QCOMPARE(question, catalogue_text(f.app(), 1503) + QString::fromStdString(nom2) + " ?");
    // Machine 3 moved into section 2, section 3 is empty, the count is 2.
    QCOMPARE(valeur_ini(liste, "Machine2", "Nom"), nom3);
    QCOMPARE(valeur_ini(liste, "Machine2", "Repertoire"), rep3);
    QCOMPARE(valeur_ini(liste, "Machine3", "Nom"), std::string());
    QCOMPARE(valeur_ini(liste, "KESTREL", "NB_Machine"), std::string("2"));
    // The menu and the tool-bar list show two machines; the machine stays loaded, out of the list.
    QCOMPARE(entrees_visibles(f.machines_menu()), 2);
    QCOMPARE(entrees_visibles(f.toolbar_machines_menu()), 2);
    QCOMPARE(f.machines_menu()->actions()[1]->text(), QString::fromStdString(nom3));
    QVERIFY(f.app().machine_loaded);
    QCOMPARE(f.app().current_machine, 0);
    // A second delete has no machine of the list to remove, and asks nothing.
    f.action("mnuSupprimeMachine")->trigger();
    QCOMPARE(valeur_ini(liste, "Machine2", "Nom"), nom3);
    QCOMPARE(valeur_ini(liste, "KESTREL", "NB_Machine"), std::string("2"));

    // Loading from the tool-bar list: the light goes back to neutral; from the menu it shows success.
    f.toolbar_machines_menu()->actions()[1]->trigger();
    QCOMPARE(f.app().current_machine, 2);
    QCOMPARE(f.app().program_state.Voyant, static_cast<int>(kLampNeutral));
    f.machines_menu()->actions()[0]->trigger();
    QCOMPARE(f.app().current_machine, 1);
    QCOMPARE(f.app().program_state.Voyant, static_cast<int>(kLampSuccess));
    QCOMPARE(valeur_ini(liste, "KESTREL", "Machine_Act"), std::string("1"));
}

void MenusTest::suppression_annulee_ne_change_rien() {
    Session s = nouvelle_session();
    MainWindow& f = *s.fenetre;
    f.start({});
    const fs::path liste = s.home / "Kestrel.ini";
    std::ifstream avant_flux(liste, std::ios::binary);
    const std::string avant((std::istreambuf_iterator<char>(avant_flux)), {});
    repondre_boite(QMessageBox::Cancel, nullptr);
    f.action("mnuSupprimeMachine")->trigger();
    std::ifstream apres_flux(liste, std::ios::binary);
    const std::string apres((std::istreambuf_iterator<char>(apres_flux)), {});
    QCOMPARE(apres, avant);
    QCOMPARE(entrees_visibles(f.machines_menu()), 3);
    QCOMPARE(f.app().current_machine, 1);
}

void MenusTest::sans_liste_de_machines() {
    Session s = nouvelle_session({}, false);
    MainWindow& f = *s.fenetre;
    repondre_boite(QMessageBox::Ok, nullptr);  // message 2013: no machine
    f.start({});
    QVERIFY(!f.app().machine_loaded);
    QCOMPARE(entrees_visibles(f.machines_menu()), 1);
    QCOMPARE(f.machines_menu()->actions()[0]->text(), catalogue_text(f.app(), 1014));
    QCOMPARE(entrees_visibles(f.toolbar_machines_menu()), 0);
}

void MenusTest::recherche_de_bloc_data() {
    QTest::addColumn<QString>("cherche");
    QTest::addColumn<int>("debut");  // where the match starts, -1 for none
    QTest::addColumn<int>("longueur");
    // The text: "N10 G0 X0\nN20 G10 X10 Y5\nn30 g1 x-2.5\n"
    QTest::newRow("premier caractere") << "N10" << 0 << 3;
    QTest::newRow("sans casse") << "n20 g10" << 10 << 7;
    QTest::newRow("mot entier: G1 n'est pas G10") << "G1" << 29 << 2;
    QTest::newRow("bloc entier") << "N20 G10 X10 Y5" << 10 << 14;
    QTest::newRow("fin par un chiffre apres un signe") << "x-2.5" << 32 << 5;
    QTest::newRow("morceau de mot") << "N2" << -1 << 0;
    QTest::newRow("absent") << "G77" << -1 << 0;
    QTest::newRow("vide") << "" << -1 << 0;
}

void MenusTest::recherche_de_bloc() {
    QFETCH(QString, cherche);
    QFETCH(int, debut);
    QFETCH(int, longueur);
    const fs::path p = fs::path(dossier_->path().toStdString()) / "recherche.nc";
    std::ofstream(p, std::ios::binary) << "N10 G0 X0\nN20 G10 X10 Y5\nn30 g1 x-2.5\n";
    QVERIFY(fenetre_->open_program(p));
    ProgramEditor* e = fenetre_->editor();
    QTextCursor c(e->document());
    c.setPosition(4);
    e->setTextCursor(c);
    const bool trouve = fenetre_->Cherche_Le_Texte(cherche);
    QCOMPARE(trouve, debut >= 0);
    if (!trouve) {
        // Nothing changes.
        QCOMPARE(e->textCursor().position(), 4);
        QVERIFY(!e->textCursor().hasSelection());
        return;
    }
    QCOMPARE(e->textCursor().selectionStart(), debut);
    QCOMPARE(e->textCursor().selectionEnd(), debut + longueur);
    // The match is red.
    QTextCursor lettre(e->document());
    lettre.setPosition(debut + 1);
    QCOMPARE(lettre.charFormat().foreground().color(), QColor(255, 0, 0));
}

void MenusTest::clic_sur_appel_outil_selectionne_son_bloc() {
    AppState& app = fenetre_->app();
    const fs::path p = fs::path(dossier_->path().toStdString()) / "outils.nc";
    std::ofstream(p, std::ios::binary) << "G0 X0 Y0 Z100\nT1 M6\nG0 X10\n";
    QVERIFY(fenetre_->open_program(p));
    fenetre_->action("Simulation_richtext_debut")->trigger();
    QVERIFY(!app.program_state.Liste_Outils_Utilises.empty());
    QTreeWidgetItem* item = fenetre_->report_tree()->item("Outil_1");
    QVERIFY(item);
    fenetre_->report_tree()->scrollToItem(item);
    const QRect r = fenetre_->report_tree()->visualItemRect(item);
    QTest::mouseClick(fenetre_->report_tree()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(fenetre_->editor()->textCursor().selectedText(), QString("T1 M6"));
}

void MenusTest::clic_sur_evenement_restaure_son_etat() {
    AppState& app = fenetre_->app();
    const fs::path p = fs::path(dossier_->path().toStdString()) / "evenement.nc";
    std::ofstream(p, std::ios::binary) << "G0 X0 Y0 Z100\nG0 X99999\n";
    QVERIFY(fenetre_->open_program(p));
    fenetre_->action("Simulation_richtext_debut")->trigger();
    QVERIFY(!app.program_state.Evenements.empty());
    const Evenement e = app.program_state.Evenements.front();
    QVERIFY(e.Type < 4);
    // The program origin moves on after the run; the click brings back the event's.
    set_program_frame(app.program_state.Origine_Programme, Vecteur3D{7, 8, 9}, 15.0);
    QTreeWidgetItem* item = fenetre_->report_tree()->item("Pt_Event_1");
    QVERIFY(item);
    fenetre_->report_tree()->scrollToItem(item);
    QTest::mouseClick(fenetre_->report_tree()->viewport(), Qt::LeftButton, {}, fenetre_->report_tree()->visualItemRect(item).center());
    QCOMPARE(fenetre_->editor()->textCursor().selectedText(), QString("G0 X99999"));
    QCOMPARE(app.program_state.Origine_Programme.origin, e.Origine_Programme);
    QCOMPARE(app.program_state.Origine_Programme.angle_deg, e.program_angle);
    QCOMPARE(app.program_state.position.X, e.position.X);
    QCOMPARE(app.program_state.position.Z, e.position.Z);
}

void MenusTest::barre_etat_suit_le_journal() {
    AppState& app = fenetre_->app();
    struct Cas {
        LogKind type;
        int image;
    };
    for (const Cas c : {Cas{LogKind::Error, 47}, Cas{LogKind::Warning, 35}, Cas{LogKind::Information, 36}, Cas{LogKind::Normal, 34}, Cas{LogKind::Neutral, 36}}) {
        const std::string texte = "ligne de type " + std::to_string(static_cast<int>(c.type));
        Ecrire_Journal(app, texte, c.type);
        fenetre_->refresh();
        QCOMPARE(fenetre_->status_panel(1)->text(), QString::fromStdString(texte));
        const QLabel* image = fenetre_->findChild<QLabel*>("ImageStatut");
        QCOMPARE(image->property("image").toInt(), c.image);
        QVERIFY(!image->pixmap().isNull());
    }
    QCOMPARE(fenetre_->status_panel(1)->toolTip(), catalogue_text(app, 1251));
    QCOMPARE(fenetre_->status_panel(2)->text(), catalogue_text(app, 1252));
}

void MenusTest::fenetres_information() {
    AppState& app = fenetre_->app();
    // About: title, version, language of the catalogue.
    fenetre_->action("mnuVersion")->trigger();
    frmAbout* a = fenetre_->about_window();
    QVERIFY(a && a->isVisible());
    QCOMPARE(a->windowTitle(), catalogue_text(app, 3) + " " + catalogue_text(app, 2));
    QCOMPARE(a->version_label()->text(), catalogue_text(app, 4) + " " + QString(KESTREL_VERSION));
    QCOMPARE(a->language_label()->text(), catalogue_text(app, 1));
    QVERIFY(!a->language_label()->text().isEmpty());
    a->close();

    // Point information: the driven point of the last placement, rounded to 3 decimals.
    fenetre_->action("MnuRAZPositionMachine")->trigger();
    fenetre_->action("mnuVoirCoordonnées")->trigger();
    FormInfo* info = fenetre_->point_info_window();
    QVERIFY(info && info->isVisible());
    QCOMPARE(info->windowTitle(), QString("Info Point"));
    const Vecteur3D pilote = app.kinematics.Point_Pilote;
    QCOMPARE(info->value_box(0)->text().toDouble(), std::round(pilote.X * 1000.0) / 1000.0);
    QCOMPARE(info->value_box(2)->text().toDouble(), std::round(pilote.Z * 1000.0) / 1000.0);
    QCOMPARE(info->value_box(11)->text().toDouble(), std::round(app.kinematics.Axe_Outil.Z * 1000.0) / 1000.0);
    info->close();

    // The XML viewer shows a page and offers it to the user's browser.
    const fs::path page = fs::path(dossier_->path().toStdString()) / "rapport.html";
    std::ofstream(page, std::ios::binary) << "<html><body><h1>Rapport Kestrel</h1><p>3 outils</p></body></html>";
    XmlViewer visu;
    QVERIFY(!visu.open_in_browser_button()->isEnabled());
    QVERIFY(!visu.show_page(page.parent_path() / "absent.html"));
    QVERIFY(visu.show_page(page));
    QVERIFY(visu.browser()->toPlainText().contains("Rapport Kestrel"));
    QVERIFY(visu.open_in_browser_button()->isEnabled());
    QCOMPARE(visu.windowTitle(), QString("XML Visu"));
}

void MenusTest::projet_sauve_puis_restaure() {
    Session s = nouvelle_session();
    MainWindow& f = *s.fenetre;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.start({});
    AppState& app = f.app();
    const fs::path machine = app.machine_file;
    const fs::path projet = s.home / "essai.prj";

    // Saved with the axis frame shown, the tool path hidden, the collision test on.
    app.view.show_frame = true;
    app.program_state.Voir_Parcours = false;
    app.collision.Test_Collision_Actif = true;
    f.sync_toggles();
    const QList<int> t = f.splitter_h()->sizes();
    f.splitter_h()->setSizes({300, t[0] + t[1] - 300});
    QVERIFY(f.save_project(projet));
    QCOMPARE(valeur_ini(projet, "Kestrel", "resize_shape_H"), std::to_string(300 * 15));

    // Changed since, then restored.
    app.view.show_frame = false;
    app.program_state.Voir_Parcours = true;
    f.sync_toggles();
    f.splitter_h()->setSizes({500, t[0] + t[1] - 500});
    QVERIFY(f.open_project(projet));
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

void MenusTest::recherche_depuis_les_menus() {
    const fs::path p = fs::path(dossier_->path().toStdString()) / "menus_recherche.nc";
    std::ofstream(p, std::ios::binary) << "G0 X0\nG1 X10\nG1 X20\n";
    QVERIFY(fenetre_->open_program(p));
    // Without a text to search, "Suivant" and "Remplacer tout" are off.
    QVERIFY(!fenetre_->action("mnuRecherche2")->isEnabled());
    QVERIFY(!fenetre_->action("mnuRecherche3")->isEnabled());
    fenetre_->action("mnuRecherche1")->trigger();
    Cherche* r = fenetre_->search_window();
    QVERIFY(r && r->isVisible());
    r->search_combo()->setEditText("X10");
    r->close();
    QVERIFY(fenetre_->action("mnuRecherche2")->isEnabled());
    QCOMPARE(fenetre_->action("mnuRecherche2")->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(fenetre_->action("mnuRecherche3")->shortcut(), QKeySequence(Qt::Key_F4));
    fenetre_->editor()->moveCursor(QTextCursor::Start);
    fenetre_->action("mnuRecherche2")->trigger();
    QCOMPARE(fenetre_->editor()->textCursor().selectedText(), QString("X10"));
}

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
