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

class AddMachineDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddMachineDialog(AppState& app, QWidget* parent = nullptr);

    // Shows the dialog with empty fields, modal to its parent; returns at once (finished() and the
    // signals below tell the outcome).
    void open_dialog();

    // The folder picker's answer: a path longer than 3 characters fills the folder field with its
    // first component below Machine_def/ and becomes the file picker's start folder; a shorter one
    // (a root, or nothing) shows "Répertoire Racine ou Null  interdit".
    void set_dir(const QString& path);
    // The file picker's answer: the file field receives the file's name.
    void set_file(const QString& path);
    // The definition file name the file field gives: its text up to the first "." and ".dat".
    QString kept_file() const { return kept_file_; }

    // The OK button: the checks, then the entry; gives the new machine's number, or 0 when a check
    // failed (the dialog then stays open).
    int validate();

    QLineEdit* name_field() const { return name_; }
    QLineEdit* dir_field() const { return dir_; }
    QLineEdit* file_field() const { return file_field_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

signals:
    // Machine n was added to the list.
    void machine_added(int number);
    // The dialog closed (OK or Cancel): the machine menu is to be rebuilt.
    void machine_list_changed();

public slots:
    void done(int result) override;

protected:
    // Leaving the file field shows the name kept.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void browse_dir();
    void browse_file();

    AppState& app_;
    QLineEdit* name_;
    QLineEdit* dir_;
    QLineEdit* file_field_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QString kept_file_;  // the name kept from the file field
    QString start_dir_;  // where the file picker starts
};

}  // namespace kestrel::gui
