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

#include "gui/axis_panel.h"
#include "gui/main_window.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "gui/small_windows.h"
#include "base/message_log.h"
#include "simulation/charger_machine.h"
#include "machine/machine_list.h"
#include "collision/piece.h"
#include "collision/controle_collision.h"
#include "nc/variables.h"
#include "simulation/manual_commands.h"
#include "simulation/renumbering.h"
#include "simulation/report_html.h"
#include "simulation/report_xml.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

QPixmap image_splash(const QString& titre) {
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
    p.drawText(image.rect().adjusted(0, 80, 0, -20), Qt::AlignCenter, QStringLiteral("Chargement Configuration"));
    return image;
}

}  // namespace

std::optional<fs::path> fichier_ligne_commande(const QStringList& mots) {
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
            return chemin_std(info.absoluteFilePath());
        }
    }
    return std::nullopt;
}

void MainWindow::demarrer(const QStringList& mots) {
    remplir_menu_machines();
    const Liste_Machines liste = Lire_Liste_Machines(app_, fichier_liste_machines(app_.home));
    int numero = liste.Machine_Act;
    if (numero < 1 || numero > liste.NB_machine) numero = liste.NB_machine >= 1 ? 1 : 0;
    bool chargee = false;
    if (numero >= 1) {
        const auto chemins = chemins_machine(app_, app_.home, liste.Machines[static_cast<std::size_t>(numero)]);
        std::error_code ec;
        if (chemins && fs::is_regular_file(chemins->Fichier_Machine, ec)) {
            if (options_.splash) {
                splash_ = new QSplashScreen(image_splash(texte_catalogue(app_, 2)));
                splash_->show();
                QApplication::processEvents();
            }
            chargee = charger_machine(numero);
            if (splash_) {
                splash_->finish(this);
                splash_->deleteLater();
                splash_ = nullptr;
            }
        }
    }
    if (!chargee) {
        Ecrire_Journal(app_, MyLoadResString(app_, 2013), static_cast<int>(TypeJournal::Avertissement));
        app_.ui().message({MyLoadResString(app_, 2), MyLoadResString(app_, 2013), MessageIcon::Warning, MessageButtons::Ok});
    }

    if (const auto fichier = fichier_ligne_commande(mots)) {
        QDir::setCurrent(chemin_qt(fichier->parent_path()));
        ouvrir_programme(*fichier);
    }
    remplir_arbre();
    rafraichir();
}

bool MainWindow::charger_machine(int numero) {
    if (en_cours_) return false;
    const Liste_Machines liste = Lire_Liste_Machines(app_, fichier_liste_machines(app_.home));
    if (numero < 1 || numero > liste.NB_machine) return false;
    const auto chemins = chemins_machine(app_, app_.home, liste.Machines[static_cast<std::size_t>(numero)]);
    if (!chemins) return false;
    Effacer_Journal(app_);
    Bilan_Chargement bilan;
    executer([&] { bilan = Charger_Machine(app_, numero, chemins->Dossier_Machine, chemins->Fichier_Machine); });
    if (!bilan.Definition_Existe) {
        rafraichir();
        return false;
    }
    Ecrire_Machine_Act(fichier_liste_machines(app_.home), numero);
    commande_vue(QStringLiteral("Scene"));
    panneau_->construire();
    setWindowTitle(QString::fromStdString(app_.panneau_axes.Titre));
    remplir_arbre();
    rafraichir();
    return true;
}

bool MainWindow::ouvrir_programme(const fs::path& chemin) {
    if (en_cours_) return false;
    bool ok = false;
    texte_en_chargement_ = true;
    executer([&] {
        ok = Load_ISO(app_, chemin);
        temps_editeur_ms_ = editeur_->recharger();
        texte_en_chargement_ = false;
    });
    remplir_arbre();
    rafraichir();
    return ok;
}

void MainWindow::cmd_simulation_caret() {
    executer([this] {
        app_.programme.Mode_Pas_A_Pas = false;
        dernier_bilan_ = Executer_Programme(app_);
        app_.programme.Mode_Pas_A_Pas = false;
        app_.programme.Continuer = true;
    });
}

void MainWindow::cmd_simulation_debut() {
    executer([this] {
        remplir_arbre();
        dernier_bilan_ = Executer_Depuis_Debut(app_);
    });
}

void MainWindow::cmd_simulation_suivante() {
    executer([this] {
        const Resultat_Ligne r = Executer_Ligne_Suivante(app_);
        app_.programme.Mode_Pas_A_Pas = true;
        app_.programme.Continuer = true;
        Bilan_Execution b;
        b.Fin = r.Fin_Programme ? Fin_Execution::Fin_Programme : Fin_Execution::Fin_Texte;
        b.Lignes_Executees = 1;
        dernier_bilan_ = b;
    });
}

void MainWindow::cmd_stop() { app_.Demande_Arret = true; }

void MainWindow::cmd_continuer() {
    app_.programme.Continuer = true;
    // During a run this only releases a step wait; otherwise it resumes after the caret line.
    if (en_cours_) return;
    executer([this] { dernier_bilan_ = Continuer_Execution(app_); });
}

void MainWindow::cmd_retour_origines() {
    executer([this] { Retour_Origines_Machine(app_); });
}

void MainWindow::cmd_ouvrir() {
    if (en_cours_) return;
    const QString ext = QString::fromStdString(app_.machine.Extension_ISO).trimmed();
    QString masque = texte_catalogue(app_, 1451) + (ext.isEmpty() ? "*.nc" : ext) + ")|" +
                     (ext.isEmpty() ? "*.nc" : ext) + texte_catalogue(app_, 1404);
    QString dossier = QString::fromStdString(app_.machine.Chemin_Iso);
    if (dossier.trimmed().isEmpty() || !QFileInfo(dossier).isDir()) {
        const fs::path& dernier = app_.fichier_programme.empty() ? dernier_programme_ : app_.fichier_programme;
        if (!dernier.empty()) dossier = chemin_qt(dernier.parent_path());
    }
    const QString nom = QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), dossier, filtre_qt(masque));
    if (nom.isEmpty()) return;
    const fs::path chemin = chemin_std(nom);
    const QString suffixe = QFileInfo(nom).suffix().toLower();
    if (suffixe == "stl") {
        charger_piece(chemin);
    } else if (suffixe == "prj") {
        ouvrir_projet(chemin);
    } else {
        ouvrir_programme(chemin);
    }
}

void MainWindow::cmd_sauver() {
    if (en_cours_) return;
    const QString ext = QString::fromStdString(app_.machine.Extension_ISO).trimmed();
    QString masque = texte_catalogue(app_, 1451) + (ext.isEmpty() ? "*.nc" : ext) + ")|" +
                     (ext.isEmpty() ? "*.nc" : ext) + "|" + texte_catalogue(app_, 1403);
    const QString nom = QFileDialog::getSaveFileName(this, texte_catalogue(app_, 1461),
                                                     chemin_qt(app_.fichier_programme), filtre_qt(masque));
    if (nom.isEmpty()) return;
    Sauver_Programme(app_, chemin_std(nom));
    remplir_arbre();
    rafraichir();
}

void MainWindow::cmd_nouveau() {
    if (en_cours_) return;
    Nouveau_Programme(app_);
    temps_editeur_ms_ = editeur_->recharger();
    remplir_arbre();
    rafraichir();
}

void MainWindow::cmd_charger_piece() {
    if (en_cours_) return;
    const QString nom = QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), QString(),
                                                     filtre_qt(texte_catalogue(app_, 1405)));
    if (nom.isEmpty()) return;
    charger_piece(chemin_std(nom));
}

void MainWindow::charger_piece(const fs::path& chemin) {
    bool chargee = false;
    executer([&] { chargee = Load_Piece(app_.workpiece_environment(), app_.piece, chemin, app_.programme.Origine_Programme); });
    if (!chargee) return;
    // A workpiece just loaded is shown.
    app_.vue.Piece_Visible = true;
    synchroniser_interrupteurs();
    commande_vue(QStringLiteral("Scene"));
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_documentation_xml() {
    if (en_cours_) return;
    const QString nom = QFileDialog::getSaveFileName(this, texte_catalogue(app_, 1461), texte_catalogue(app_, 1411),
                                                     filtre_qt(texte_catalogue(app_, 1410)));
    if (nom.isEmpty()) return;
    const fs::path xml = chemin_std(nom);
    std::string raison;
    const int resultat = Ecrire_Rapport_XML(app_, xml, &raison);
    Ecrire_Journal(app_, Message_Rapport_XML(app_, resultat) + (raison.empty() ? std::string() : " " + raison),
                   resultat == kRapportEcrit ? static_cast<int>(TypeJournal::Information)
                                             : static_cast<int>(TypeJournal::Erreur));
    if (resultat == kRapportEcrit && Afficher_Rapport_HTML(app_.home, xml, chemin_fichier_xsl(app_.home, app_.reglages.Fichier_XSL))) {
        if (!visu_xml_) visu_xml_ = new VisuXml(this);
        if (visu_xml_->afficher(chemin_page_rapport(xml))) {
            visu_xml_->show();
            visu_xml_->raise();
        }
    }
    rafraichir();
}

void MainWindow::connecter_commandes() {
    const auto relier = [this](const char* cle, auto&& f) {
        connect(action(QString::fromUtf8(cle)), &QAction::triggered, this, std::forward<decltype(f)>(f));
    };
    // Files.
    relier("mnuOuvrir", [this] { cmd_ouvrir(); });
    relier("mnuSauver", [this] { cmd_sauver(); });
    relier("mnuNouveau", [this] { cmd_nouveau(); });
    relier("mnuCharger", [this] { cmd_charger_piece(); });
    relier("mnuDeCharger", [this] { cmd_decharger_piece(); });
    relier("mnuXML", [this] { cmd_documentation_xml(); });
    relier("MnuLogFile", [this] { cmd_fichier_log(); });
    relier("mnuQuiter", [this] { close(); });
    // Editing.
    relier("mnuEditItem0", [this] { cmd_presse_papiers(0); });
    relier("mnuEditItem1", [this] { cmd_presse_papiers(1); });
    relier("mnuEditItem2", [this] { cmd_presse_papiers(2); });
    relier("mnuRenum", [this] { cmd_renumerotation(); });
    // Runs.
    relier("Simulation_richtext", [this] { cmd_simulation_caret(); });
    relier("mnuExecute", [this] { cmd_simulation_caret(); });
    relier("Simulation_richtext_debut", [this] { cmd_simulation_debut(); });
    relier("Simulation_richtext_suivante", [this] { cmd_simulation_suivante(); });
    relier("mnuExecute_ligne_suivante", [this] { cmd_simulation_suivante(); });
    relier("Stop", [this] { cmd_stop(); });
    relier("ExecuteSuivant", [this] { cmd_continuer(); });
    relier("MnuRAZPositionMachine", [this] { cmd_retour_origines(); });
    relier("RAZ_Position", [this] { cmd_raz_position(); });
    relier("mnu_GotoPosition", [this] { cmd_atteindre_position(); });
    relier("mnuAnalyseFichier", [this] { cmd_analyse_fichier(); });
    relier("mnuVoirCoordonnées", [this] { cmd_info_point(); });
    relier("mnuMandrin0", [this] { cmd_mandrin(0); });
    relier("mnuMandrin1", [this] { cmd_mandrin(1); });
    relier("MnuRAZPo", [this] { cmd_raz_parcours(); });
    relier("mnuRAZAffichage", [this] { cmd_raz_affichage(false); });
    relier("RAZ_Affichage", [this] { cmd_raz_affichage(true); });
    // Tools and workpiece.
    relier("mnuChargerOutil", [this] { cmd_outil(1); });
    relier("mnuDeChargerOutil", [this] { cmd_outil(0); });
    relier("mnuLgOutil", [this] { cmd_longueur_outil(); });
    relier("mnuRetrounerPiece", [this] { cmd_retourner_piece(); });
    relier("MnuConvertMetric", [this] { cmd_convertir_piece(false); });
    relier("MnuConvertInch", [this] { cmd_convertir_piece(true); });
    // Switches, render modes, the zoom window.
    for (auto it = actions_.constBegin(); it != actions_.constEnd(); ++it) {
        QAction* a = it.value();
        // A tool-bar key names the action of its menu entry a second time.
        if (!a->isCheckable() || it.key() != a->objectName()) continue;
        const QString cle = a->objectName();
        if (cle.startsWith("mnuRendu")) {
            const int mode = cle.mid(8).toInt();
            connect(a, &QAction::triggered, this, [this, mode] { cmd_rendu(mode); });
        } else if (cle == "ZoomFenetre") {
            connect(a, &QAction::triggered, this, [this] { cmd_zoom_fenetre(); });
        } else {
            connect(a, &QAction::triggered, this, [this, cle] { cmd_basculer(cle); });
        }
    }
    // The 3D view's own commands.
    for (const char* cle : {"MnuVueStandard1", "MnuVueStandard2", "MnuVueStandard3", "MnuVueStandard4",
                            "MnuVueStandard5", "MnuVueStandard6", "mnuVueBase", "mnuVueAuxilliaire", "mnuLastVue",
                            "mnUPDatePointRotation", "MnuRAZPos", "mnuInfoMatrice", "mnuInfoVue", "mnuUpdateInfoVue",
                            "mnuUpdateInfoVueAuxiliaire", "VueIso", "VueDessus", "VueY", "VueX", "mnuCopieEcran"}) {
        const QString k = QString::fromUtf8(cle);
        relier(cle, [this, k] {
            commande_vue(k);
            commande_vue(QStringLiteral("Repeindre"));
        });
    }
    // Options, machines, about, collision debugging.
    relier("mnuRazLog", [this] {
        Effacer_Journal(app_);
        rafraichir();
    });
    relier("mnuSupprimeMachine", [this] { cmd_supprimer_machine(); });
    relier("Machine", [this] {
        // The configuration editor is not part of this program yet: the button offers its list.
        if (QWidget* b = barre_->widgetForAction(action("Machine")))
            liste_barre_->popup(b->mapToGlobal(QPoint(0, b->height())));
    });
    relier("mnuVersion", [this] { cmd_a_propos(); });
    relier("mnuRecherche1", [this] { cmd_recherche(1); });
    relier("mnuRecherche2", [this] { cmd_recherche(2); });
    relier("mnuRecherche3", [this] { cmd_recherche(3); });
    relier("mnuColor", [this] { cmd_options(); });
    relier("mnuVoirTableauVariables", [this] { cmd_variables(); });
    relier("mnuAjouterMachine", [this] { cmd_ajouter_machine(); });
    relier("mnuOuvrirProjet", [this] { cmd_projet(false); });
    relier("mnuSauverProjet", [this] { cmd_projet(true); });
    relier("Test_Coll", [this] { cmd_test_collision(); });
    relier("mnuTestCollDebug", [this] { cmd_test_collision(); });
    relier("mnuSvgStlCollDebug", [this] { cmd_sauver_stl_collision(); });
}

void MainWindow::cmd_fichier_log() {
    const QString nom = QFileDialog::getSaveFileName(this, texte_catalogue(app_, 1461), texte_catalogue(app_, 1409),
                                                     filtre_qt(texte_catalogue(app_, 1408)));
    if (nom.isEmpty()) return;
    try {
        app_.journal.sauver_texte(chemin_std(nom));
    } catch (const std::exception& e) {
        app_.ui().message({MyLoadResString(app_, 2), e.what(), MessageIcon::Error, MessageButtons::Ok});
    }
}

void MainWindow::cmd_presse_papiers(int operation) {
    // Cut and paste change the text: never while a run reads it.
    if (en_cours_ && operation != 1) return;
    switch (operation) {
        case 0: editeur_->cut(); break;
        case 1: editeur_->copy(); break;
        default: editeur_->paste(); break;
    }
}

void MainWindow::cmd_renumerotation() {
    executer([this] { Renumeroter(app_, app_.texte); });
}

void MainWindow::cmd_analyse_fichier() {
    executer([this] { Analyser_Programme(app_, app_.fichier_programme, false); });
}

void MainWindow::cmd_mandrin(int direction) {
    executer([this, direction] { Commande_Mandrin(app_, direction); });
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_raz_parcours() {
    app_.programme.Effacer_Parcours();
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_raz_affichage(bool depuis_barre) {
    if (en_cours_) return;
    app_.programme.Effacer_Parcours();
    app_.texte.effacer_mise_en_forme();
    if (depuis_barre) {
        // The tool-bar button also clears the log and the NC variables.
        Effacer_Journal(app_);
        Remettre_A_Zero_Variables(app_.variables);
    }
    commande_vue(QStringLiteral("Repeindre"));
    rafraichir();
}

void MainWindow::cmd_raz_position() {
    executer([this] { RAZ_Position(app_); });
}

void MainWindow::cmd_atteindre_position() {
    executer([this] { Atteindre_Position(app_); });
}

void MainWindow::cmd_decharger_piece() {
    if (en_cours_) return;
    Decharger_Piece(app_.workpiece_environment(), app_.piece);
    remplir_arbre();
    commande_vue(QStringLiteral("Repeindre"));
    rafraichir();
}

void MainWindow::cmd_retourner_piece() {
    executer([this] { Retourne_Piece(app_.workpiece_environment(), app_.piece); });
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_convertir_piece(bool vers_pouces) {
    executer([this, vers_pouces] { Convertir_Unite_Piece(app_, vers_pouces); });
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_outil(int operation) {
    executer([this, operation] {
        if (operation == 1)
            Charger_Dernier_Outil(app_);
        else
            Decharger_Outil(app_);
    });
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_longueur_outil() {
    if (en_cours_) return;
    const std::optional<Plage_Longueur> plage = Plage_Longueur_Outil(app_);
    if (!plage) return;  // no tool mounted: the core has said so
    // A slider in tenths of a millimetre from the tool's shortest to its longest setting.
    QDialog d(this);
    d.setObjectName("ReglageLongueurOutil");
    d.setWindowTitle(texte_catalogue(app_, 1063));
    auto* curseur = new QSlider(Qt::Horizontal, &d);
    curseur->setObjectName("Slider_Outil");
    curseur->setRange(static_cast<int>(std::lround(plage->Mini * 10.0)), static_cast<int>(std::lround(plage->Maxi * 10.0)));
    curseur->setValue(static_cast<int>(std::lround(plage->Valeur * 10.0)));
    auto* valeur = new QLabel(&d);
    const auto montrer = [&, valeur](int v) { valeur->setText(QString::number(v / 10.0, 'f', 1)); };
    montrer(curseur->value());
    connect(curseur, &QSlider::valueChanged, &d, [&, montrer](int v) {
        montrer(v);
        Regler_Longueur_Outil(app_, v / 10.0);
        commande_vue(QStringLiteral("Outil"));
        commande_vue(QStringLiteral("Repeindre"));
    });
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    auto* lignes = new QVBoxLayout(&d);
    lignes->addWidget(curseur);
    lignes->addWidget(valeur);
    lignes->addWidget(boutons);
    if (d.exec() == QDialog::Accepted) executer([this] { Valider_Longueur_Outil(app_); });
}

void MainWindow::cmd_rendu(int mode) {
    app_.vue.Mode_Rendu = mode;
    commande_vue(QString("mnuRendu%1").arg(mode));
    synchroniser_interrupteurs();
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_zoom_fenetre() {
    // The zoom window is armed here and ended by the view once its second corner is placed.
    if (app_.vue.Zoom_Fenetre == Fenetre_Zoom::Inactive) app_.vue.Zoom_Fenetre = Fenetre_Zoom::Armee;
    commande_vue(QStringLiteral("ZoomFenetre"));
    synchroniser_interrupteurs();
    commande_vue(QStringLiteral("Repeindre"));
}

void MainWindow::cmd_test_collision() {
    if (en_cours_) return;
    Commande_Test_Collision(app_, app_.machine, app_.cinematique, app_.collision);
    commande_vue(QStringLiteral("Repeindre"));
    rafraichir();
}

void MainWindow::cmd_sauver_stl_collision() {
    Sauver_STL_Test_Collision(app_, chemin_std(QDir::currentPath()));
    rafraichir();
}

void MainWindow::cmd_info_point() {
    if (!info_point_) info_point_ = new FenetreInfoPoint(app_, this);
    info_point_->rafraichir();
    info_point_->show();
    info_point_->raise();
}

void MainWindow::cmd_a_propos() {
    if (!a_propos_) a_propos_ = new FenetreAPropos(app_, this);
    a_propos_->traductions();
    a_propos_->show();
    a_propos_->raise();
}

}  // namespace kestrel::gui
