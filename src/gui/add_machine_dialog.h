#pragma once
// "Ajout Machine": registers a machine in the machine list from a name, a folder under
// Machine_def/ and a definition file name. OK checks the fields (the first failure is shown and
// the dialog stays open) and adds the entry; closing it by OK or Cancel creates the M-code texts
// the folder lacks and asks for the machine menu to be rebuilt.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class DialogueAjoutMachine : public QDialog {
    Q_OBJECT
public:
    explicit DialogueAjoutMachine(AppState& app, QWidget* parent = nullptr);

    // Shows the dialog with empty fields, modal to its parent; returns at once (finished() and the
    // signals below tell the outcome).
    void ouvrir();

    // The folder picker's answer: a path longer than 3 characters fills the folder field with its
    // first component below Machine_def/ and becomes the file picker's start folder; a shorter one
    // (a root, or nothing) shows "Répertoire Racine ou Null  interdit".
    void choisir_repertoire(const QString& chemin);
    // The file picker's answer: the file field receives the file's name.
    void choisir_fichier(const QString& chemin);
    // The definition file name the file field gives: its text up to the first "." and ".dat".
    QString fichier_retenu() const { return fichier_; }

    // The OK button: the checks, then the entry; gives the new machine's number, or 0 when a check
    // failed (the dialog then stays open).
    int valider();

    QLineEdit* champ_nom() const { return nom_; }
    QLineEdit* champ_repertoire() const { return repertoire_; }
    QLineEdit* champ_fichier() const { return fichier_champ_; }
    QPushButton* bouton_ok() const { return ok_; }
    QPushButton* bouton_annuler() const { return annuler_; }

signals:
    // Machine n was added to the list.
    void machine_ajoutee(int numero);
    // The dialog closed (OK or Cancel): the machine menu is to be rebuilt.
    void liste_machines_modifiee();

public slots:
    void done(int resultat) override;

protected:
    // Leaving the file field shows the name kept.
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    void parcourir_repertoire();
    void parcourir_fichier();

    AppState& app_;
    QLineEdit* nom_;
    QLineEdit* repertoire_;
    QLineEdit* fichier_champ_;
    QPushButton* ok_;
    QPushButton* annuler_;
    QString fichier_;         // the name kept from the file field
    QString dossier_depart_;  // where the file picker starts
};

}  // namespace kestrel::gui
