#include "gui/add_machine_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/app_state.h"
#include "gui/qt_text.h"
#include "machine/machine_list.h"

namespace kestrel::gui {

namespace {

}  // namespace

DialogueAjoutMachine::DialogueAjoutMachine(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("AjoutMachine");
    setWindowTitle(texte_catalogue(app_, 6050));

    auto ligne_avec_bouton = [this](QLineEdit* champ, const char* nom_bouton) {
        auto* b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(nom_bouton);
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(champ, 1);
        ligne->addWidget(b);
        return std::pair{ligne, b};
    };
    nom_ = new QLineEdit(this);
    nom_->setObjectName("NomMachine");
    nom_->setToolTip(texte_catalogue(app_, 6056));
    repertoire_ = new QLineEdit(this);
    repertoire_->setObjectName("Repertoire");
    repertoire_->setToolTip(texte_catalogue(app_, 6055));
    fichier_champ_ = new QLineEdit(this);
    fichier_champ_->setObjectName("FichierDat");
    fichier_champ_->setToolTip(texte_catalogue(app_, 6054));

    auto* formulaire = new QFormLayout;
    formulaire->addRow(texte_catalogue(app_, 6051), nom_);
    auto [ligne_rep, bouton_rep] = ligne_avec_bouton(repertoire_, "ChoisirRepertoire");
    formulaire->addRow(texte_catalogue(app_, 6052), ligne_rep);
    auto [ligne_fic, bouton_fic] = ligne_avec_bouton(fichier_champ_, "ChoisirFichier");
    formulaire->addRow(texte_catalogue(app_, 6053), ligne_fic);

    ok_ = new QPushButton(texte_catalogue(app_, 6060), this);
    ok_->setObjectName("ok");
    ok_->setDefault(true);
    annuler_ = new QPushButton(texte_catalogue(app_, 6061), this);
    annuler_->setObjectName("annuler");
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(ok_);
    boutons->addWidget(annuler_);

    auto* disposition = new QVBoxLayout(this);
    disposition->addLayout(formulaire);
    disposition->addLayout(boutons);

    connect(bouton_rep, &QPushButton::clicked, this, &DialogueAjoutMachine::parcourir_repertoire);
    connect(bouton_fic, &QPushButton::clicked, this, &DialogueAjoutMachine::parcourir_fichier);
    // The name kept follows the typing; leaving the field shows it.
    connect(fichier_champ_, &QLineEdit::textChanged, this, [this](const QString& texte) {
        fichier_ = texte.isEmpty() ? QString() : QString::fromStdString(nom_fichier_dat(texte.toStdString()));
    });
    fichier_champ_->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, [this] { valider(); });
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogueAjoutMachine::ouvrir() {
    nom_->clear();
    repertoire_->clear();
    fichier_champ_->clear();
    dossier_depart_ = chemin_qt(dossier_machines(app_.home));
    setModal(true);
    show();
    raise();
    activateWindow();
}

void DialogueAjoutMachine::choisir_repertoire(const QString& chemin) {
    const std::optional<std::string> r = repertoire_choisi(app_, app_.home, chemin.toStdString());
    if (!r) return;
    repertoire_->setText(QString::fromStdString(*r));
    dossier_depart_ = chemin;
}

void DialogueAjoutMachine::choisir_fichier(const QString& chemin) {
    if (chemin.isEmpty()) return;
    fichier_champ_->setText(QFileInfo(chemin).fileName());
}

void DialogueAjoutMachine::parcourir_repertoire() {
    // A cancelled picker gives an empty path, which the rule for short paths reports.
    choisir_repertoire(QFileDialog::getExistingDirectory(this, texte_catalogue(app_, 6052), chemin_qt(dossier_machines(app_.home))));
}

void DialogueAjoutMachine::parcourir_fichier() {
    choisir_fichier(QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), dossier_depart_,
                                                 filtre_qt(texte_catalogue(app_, 1452))));
}

int DialogueAjoutMachine::valider() {
    Demande_Ajout_Machine d;
    d.Nom = nom_->text().toStdString();
    d.Repertoire = repertoire_->text().toStdString();
    d.Fichier = fichier_champ_->text().toStdString();
    const int numero = Ajouter_Machine(app_, app_.home, d);
    if (numero > 0) {
        emit machine_ajoutee(numero);
        accept();
    }
    return numero;
}

bool DialogueAjoutMachine::eventFilter(QObject* objet, QEvent* event) {
    if (objet == fichier_champ_ && event->type() == QEvent::FocusOut && fichier_champ_->text() != fichier_)
        fichier_champ_->setText(fichier_);
    return QDialog::eventFilter(objet, event);
}

void DialogueAjoutMachine::done(int resultat) {
    const bool visible = isVisible();
    QDialog::done(resultat);
    if (!visible) return;
    // OK or Cancel alike: the folder gets the M-code texts it lacks.
    Creer_Fichiers_Codes_M(app_, app_.home, repertoire_->text().toStdString());
    emit liste_machines_modifiee();
}

}  // namespace kestrel::gui
