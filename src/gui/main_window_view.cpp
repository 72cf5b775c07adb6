// The main window and its 3D view: the view commands of the menus and the tool bar, the screen
// copy, and what the mouse over the view leaves in the status bar.

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "gui/axis_panel.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "view/camera.h"
#include "gui/scene_view.h"

namespace kestrel::gui {

namespace {

std::optional<Vue_Standard> vue_standard(const QString& cle) {
    static const QHash<QString, Vue_Standard> table = {
        {"MnuVueStandard1", Vue_Standard::X_Plus}, {"MnuVueStandard2", Vue_Standard::Y_Plus},
        {"MnuVueStandard3", Vue_Standard::Z_Plus}, {"MnuVueStandard4", Vue_Standard::X_Moins},
        {"MnuVueStandard5", Vue_Standard::Y_Moins}, {"MnuVueStandard6", Vue_Standard::Z_Moins},
        {"VueDessus", Vue_Standard::Z_Plus},       {"VueY", Vue_Standard::Y_Plus},
        {"VueX", Vue_Standard::X_Plus},
    };
    const auto it = table.find(cle);
    if (it == table.end()) return std::nullopt;
    return *it;
}

std::optional<Vue_Memorisee> vue_memorisee(const QString& cle) {
    if (cle == "mnuVueBase" || cle == "VueIso") return Vue_Memorisee::Base;
    if (cle == "mnuVueAuxilliaire" || cle == "VueAuxiliaire") return Vue_Memorisee::Auxiliaire;
    if (cle == "mnuLastVue") return Vue_Memorisee::Derniere;
    return std::nullopt;
}

}  // namespace

void MainWindow::connecter_vue() {
    scene_->reponse_souris = [this](const Reponse_Souris& r) {
        if (r.Statut_Coordonnees) panneau_statut(2)->setText(QString::fromStdString(*r.Statut_Coordonnees));
        if (r.Statut_Element) panneau_statut(3)->setText(QString::fromStdString(*r.Statut_Element));
        if (r.Info_Bulle) scene_->setToolTip(QString::fromStdString(*r.Info_Bulle));
        if (r.Relacher_Bouton_Zoom) synchroniser_interrupteurs();
        if (r.Origine_Piece_Modifiee) {
            panneau_->rafraichir();
            remplir_arbre();
        }
    };
}

void MainWindow::commande_vue(const QString& cle) {
    if (!scene_) return;
    Etat_Vue& vue = app_.vue;
    if (const auto v = vue_standard(cle)) {
        Appliquer_Vue_Standard(vue, *v);
    } else if (const auto m = vue_memorisee(cle)) {
        Rappeler_Vue(app_, app_.vue, *m);
    } else if (cle == "mnUPDatePointRotation" || cle == "FixerPoint") {
        Centrer_Point(vue);
    } else if (cle == "MnuRAZPos") {
        Raz_Position_Vue(vue);
    } else if (cle == "mnuInfoVue") {
        Info_Vue(app_, app_.vue);
    } else if (cle == "mnuUpdateInfoVue" || cle == "SauverVue") {
        Mise_A_Jour_Info_Vue(app_, app_.vue, cle == "SauverVue" ? Vue_Memorisee::Auxiliaire : Vue_Memorisee::Base);
    } else if (cle == "mnuUpdateInfoVueAuxiliaire") {
        Mise_A_Jour_Info_Vue(app_, app_.vue, Vue_Memorisee::Auxiliaire);
    } else if (cle == "mnuCopieEcran") {
        copie_ecran();
    } else if (cle == "mnuInfoMatrice") {
        info_matrice();
    } else if (cle == "Outil") {
        scene_->outils_modifies();
    }
    // Everything else ("Repeindre", "Scene", render modes, switches) only needs a new frame: the
    // view reads the state and uploads what changed.
    scene_->update();
}

// "Copie Ecran": the view as it is on screen, as a JPEG of quality 75 where the user says.
void MainWindow::copie_ecran() {
    const QImage image = scene_->capture();
    if (image.isNull()) return;
    QString nom = QFileDialog::getSaveFileName(this, texte_catalogue(app_, 1461), texte_catalogue(app_, 1407),
                                               filtre_qt(texte_catalogue(app_, 1406)));
    if (nom.isEmpty()) return;
    if (!nom.endsWith(".jpg", Qt::CaseInsensitive) && !nom.endsWith(".jpeg", Qt::CaseInsensitive)) nom += ".jpg";
    if (!scene_->enregistrer_jpeg(chemin_std(nom), 75)) {
        QMessageBox::warning(this, windowTitle(), texte_catalogue(app_, 1107) + "\n" + nom);
    }
}

// "Info Matrice": the matrices the last frame used, for whoever tunes a machine's view.
void MainWindow::info_matrice() {
    const Matrices_Vue& mv = app_.vue.Matrices;
    const auto lignes = [](const Matrice4x4& m) {
        QString t;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) t += QString::number(m.m[static_cast<std::size_t>(c * 4 + r)], 'g', 7).rightJustified(14);
            t += '\n';
        }
        return t;
    };
    QMessageBox boite(this);
    boite.setWindowTitle(texte_catalogue(app_, 1141));
    boite.setText("<pre>" + lignes(mv.Vue).toHtmlEscaped() + "\n" + lignes(mv.Monde).toHtmlEscaped() + "\n" +
                  lignes(mv.Projection).toHtmlEscaped() + "</pre>");
    boite.exec();
}

}  // namespace kestrel::gui
