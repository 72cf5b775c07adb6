// The main window's commands: start-up, machine and program loads, runs, switches, files.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QSplashScreen>
#include <QUrl>

#include "app/qt/axis_panel.h"
#include "app/qt/main_window.h"
#include "app/qt/program_editor.h"
#include "app/qt/qt_text.h"
#include "app/message_log.h"
#include "machine/charger_machine.h"
#include "machine/liste_machines.h"
#include "mesh/piece.h"
#include "simulation/commandes_manuelles.h"
#include "simulation/rapport_html.h"
#include "simulation/rapport_xml.h"

namespace kestrel::gui {

namespace fs = std::filesystem;

namespace {

// A file-dialog filter from a catalogue mask "Texte (*.a)|*.a|Texte (*.b)|*.b": the texts, one a line.
QString filtre_qt(const QString& masque) {
    // Parts alternate text and pattern, so they are read in pairs and a trailing unpaired part is
    // dropped. A text without '(' gets its pattern appended, and Qt's ";;" joins the filters:
    // "Texte (*.a)|*.a|Tout|*.*" gives "Texte (*.a);;Tout (*.*)". Pairs with an empty text are
    // skipped.
    const QStringList parties = masque.split('|');
    QStringList filtres;
    for (int i = 0; i + 1 < parties.size(); i += 2) {
        QString texte = parties[i].trimmed();
        if (texte.isEmpty()) continue;
        if (!texte.contains('(')) texte += " (" + parties[i + 1].trimmed() + ")";
        filtres << texte;
    }
    return filtres.join(";;");
}

QPixmap image_splash(const QString& titre) {
    QPixmap image(420, 160);
    image.fill(QColor(60, 70, 90));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    // On the 160-pixel-high image the title is centred in rows 20 to 100 and the fixed subtitle in
    // rows 80 to 140.
    p.drawText(image.rect().adjusted(0, 20, 0, -60), Qt::AlignCenter, titre);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(image.rect().adjusted(0, 80, 0, -20), Qt::AlignCenter, QStringLiteral("Chargement Configuration"));
    return image;
}

}  // namespace

// Quotes are stripped and each word is split at blanks, dropping empty pieces. The pieces are then
// joined into ever longer prefixes. For {"\"/data/my", "prog.nc\""} the pieces are "/data/my" and
// "prog.nc": "/data/my" is not a file, but "/data/my prog.nc" is and it is the last piece, so its
// absolute path is returned.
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
            // The first prefix that names a file decides, so any piece left after it rejects the
            // whole line rather than trying a longer join.
            if (i + 1 != propres.size()) return std::nullopt;
            // A relative name is resolved against the current directory as it is when this runs.
            return chemin_std(info.absoluteFilePath());
        }
    }
    return std::nullopt;
}

void MainWindow::demarrer(const QStringList& mots) {
    remplir_menu_machines();
    const Liste_Machines liste = Lire_Liste_Machines(app_, fichier_liste_machines(app_));
    int numero = liste.Machine_Act;
    // Machine_Act is used only when it lies in 1..NB_machine; otherwise machine 1 is used, or 0
    // (no machine) when the list is empty.
    if (numero < 1 || numero > liste.NB_machine) numero = liste.NB_machine >= 1 ? 1 : 0;
    bool chargee = false;
    if (numero >= 1) {
        // The list is indexed by the machine number itself, so the checked number is used as the
        // index directly.
        const auto chemins = chemins_machine(app_, liste.Machines[static_cast<std::size_t>(numero)]);
        std::error_code ec;
        // The splash and the load happen only when the definition file exists. The error_code
        // overload reports a failing check as false instead of throwing.
        if (chemins && fs::is_regular_file(chemins->Fichier_Machine, ec)) {
            if (options_.splash) {
                splash_ = new QSplashScreen(image_splash(texte_catalogue(app_, 2)));
                splash_->show();
                // One event pass lets the splash paint before the load, which blocks this thread.
                QApplication::processEvents();
            }
            chargee = charger_machine(numero);
            if (splash_) {
                // finish waits for this window to be shown before closing the splash. The pointer
                // is reset so later code never touches the deleted splash.
                splash_->finish(this);
                splash_->deleteLater();
                splash_ = nullptr;
            }
        }
    }
    // Any of these cases ends here, with a logged warning and a message box: an empty list, an
    // unusable entry, a missing file or a failed load. The start-up then goes on without a
    // machine.
    if (!chargee) {
        Ecrire_Journal(app_, MyLoadResString(app_, 2013), static_cast<int>(TypeJournal::Avertissement));
        app_.ui().message({MyLoadResString(app_, 2), MyLoadResString(app_, 2013), MessageIcon::Warning, MessageButtons::Ok});
    }

    if (const auto fichier = fichier_ligne_commande(mots)) {
        // The current directory moves to the program's folder before the load, so relative paths
        // are resolved from there afterwards.
        QDir::setCurrent(chemin_qt(fichier->parent_path()));
        ouvrir_programme(*fichier);
    }
    remplir_arbre();
    rafraichir();
}

bool MainWindow::charger_machine(int numero) {
    // Refuses during a run and rereads the machine list, so the number is checked against the list
    // as it is on disk now.
    if (en_cours_) return false;
    const Liste_Machines liste = Lire_Liste_Machines(app_, fichier_liste_machines(app_));
    if (numero < 1 || numero > liste.NB_machine) return false;
    const auto chemins = chemins_machine(app_, liste.Machines[static_cast<std::size_t>(numero)]);
    if (!chemins) return false;
    Effacer_Journal(app_);
    Bilan_Chargement bilan;
    // executer runs the work on this thread before returning, so bilan, captured by reference, is
    // filled in before it is tested.
    executer([&] { bilan = Charger_Machine(app_, numero, chemins->Dossier_Machine, chemins->Fichier_Machine); });
    // A load without a definition is only refreshed, to show its log. Machine_Act is not saved and
    // the panel and title keep their old state.
    if (!bilan.Definition_Existe) {
        rafraichir();
        return false;
    }
    Ecrire_Machine_Act(fichier_liste_machines(app_), numero);
    panneau_->construire();
    setWindowTitle(QString::fromStdString(app_.panneau_axes.Titre));
    remplir_arbre();
    rafraichir();
    return true;
}

bool MainWindow::ouvrir_programme(const fs::path& chemin) {
    if (en_cours_) return false;
    bool ok = false;
    // Set before the run so that refreshes during the load leave the editor alone. It is cleared
    // inside the work once the editor has been rebuilt.
    texte_en_chargement_ = true;
    executer([&] {
        ok = Load_ISO(app_, chemin);
        // The editor is rebuilt and timed even when Load_ISO fails. The result reports only
        // Load_ISO.
        temps_editeur_ms_ = editeur_->recharger();
        texte_en_chargement_ = false;
    });
    remplir_arbre();
    rafraichir();
    return ok;
}

void MainWindow::cmd_simulation_caret() {
    executer([this] {
        // Step mode is cleared before and after the run, and Continuer is set, so a run that ended
        // waiting in step mode leaves neither flag behind for the next command.
        app_.programme.Mode_Pas_A_Pas = false;
        dernier_bilan_ = Executer_Programme(app_);
        app_.programme.Mode_Pas_A_Pas = false;
        app_.programme.Continuer = true;
    });
}

void MainWindow::cmd_simulation_debut() {
    executer([this] {
        // The tree is rebuilt before the run starts from the beginning, as well as by executer
        // after it ends.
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
        // Only one line runs, so the result is built here: the end is either the program's end or
        // the text's end, with one line counted. Step mode stays on afterwards.
        b.Fin = r.Fin_Programme ? Fin_Execution::Fin_Programme : Fin_Execution::Fin_Texte;
        b.Lignes_Executees = 1;
        dernier_bilan_ = b;
    });
}

// Nothing else happens here, and nothing disables this command. It therefore works during a run,
// which keeps the window live through yield.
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

void MainWindow::cmd_basculer(const QString& cle) {
    if (cle == "Collision") {
        // Turning the collision test either way also clears Outil_Touche.
        app_.collision.Test_Collision_Actif = !app_.collision.Test_Collision_Actif;
        app_.collision.Outil_Touche = false;
    } else if (cle == "RTCP") {
        app_.cinematique.RTCP = !app_.cinematique.RTCP;
    } else if (cle == "StopErreur") {
        app_.programme.StopErreur = !app_.programme.StopErreur;
    } else if (cle == "StopContact") {
        app_.programme.StopContact = !app_.programme.StopContact;
    } else if (cle == "MnuModeG59") {
        Basculer_Mode_G59(app_);
    }
    // An unknown key changes nothing, but the switches are still synchronised and a refresh is
    // scheduled.
    synchroniser_interrupteurs();
    planifier_rafraichissement();
}

void MainWindow::cmd_ouvrir() {
    if (en_cours_) return;
    const QString ext = QString::fromStdString(app_.machine.Extension_ISO).trimmed();
    // The machine's ISO extension is used, or *.nc when it has none, both as shown pattern and
    // filter pattern. The dialog opens in the machine's ISO folder.
    QString masque = texte_catalogue(app_, 1451) + (ext.isEmpty() ? "*.nc" : ext) + ")|" +
                     (ext.isEmpty() ? "*.nc" : ext) + texte_catalogue(app_, 1404);
    const QString dossier = QString::fromStdString(app_.machine.Chemin_Iso);
    const QString nom = QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), dossier, filtre_qt(masque));
    if (nom.isEmpty()) return;
    const fs::path chemin = chemin_std(nom);
    const QString suffixe = QFileInfo(nom).suffix().toLower();
    // The suffix, compared in lower case, chooses the load: "stl" loads a part at the program
    // origin, "prj" does nothing, and any other name is read as an NC program.
    if (suffixe == "stl") {
        // chemin is captured by reference. This is valid because executer returns only after the
        // work has run.
        executer([&] { Load_Piece(app_, app_.piece, chemin, app_.programme.Origine_Programme); });
    } else if (suffixe == "prj") {
        // Projects are opened by the project window, which this program does not have yet.
        return;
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
    // Saving is not wrapped in executer, so the tree and view are refreshed here directly.
    Sauver_Programme(app_, chemin_std(nom));
    remplir_arbre();
    rafraichir();
}

void MainWindow::cmd_nouveau() {
    if (en_cours_) return;
    Nouveau_Programme(app_);
    // The editor is rebuilt at once for the new program, and its build time is recorded as for a
    // load.
    temps_editeur_ms_ = editeur_->recharger();
    remplir_arbre();
    rafraichir();
}

void MainWindow::cmd_charger_piece() {
    if (en_cours_) return;
    const QString nom = QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), QString(),
                                                     filtre_qt(texte_catalogue(app_, 1405)));
    if (nom.isEmpty()) return;
    executer([&] { Load_Piece(app_, app_.piece, chemin_std(nom), app_.programme.Origine_Programme); });
}

void MainWindow::cmd_documentation_xml() {
    if (en_cours_) return;
    // The proposed file name is catalogue text 1411.
    const QString nom = QFileDialog::getSaveFileName(this, texte_catalogue(app_, 1461), texte_catalogue(app_, 1411),
                                                     filtre_qt(texte_catalogue(app_, 1410)));
    if (nom.isEmpty()) return;
    const fs::path xml = chemin_std(nom);
    const int resultat = Ecrire_Rapport_XML(app_, xml);
    // The report's result picks both the log text and its kind: information when it was written,
    // error otherwise.
    Ecrire_Journal(app_, Message_Rapport_XML(app_, resultat), resultat == kRapportEcrit ? static_cast<int>(TypeJournal::Information) : static_cast<int>(TypeJournal::Erreur));
    // The HTML page opens in the desktop's default viewer only when the XML was written and its
    // HTML display, which uses the XSL file, succeeds.
    if (resultat == kRapportEcrit && Afficher_Rapport_HTML(app_, xml, chemin_fichier_xsl(app_)))
        QDesktopServices::openUrl(QUrl::fromLocalFile(chemin_qt(chemin_page_rapport(xml))));
    rafraichir();
}

}  // namespace kestrel::gui
