/*
 * Builds the add-machine form: a name field, then folder and definition-file fields that each have
 * a "..." picker button, with OK and Cancel. open_dialog clears the fields and resets start_dir_,
 * which set_dir updates and browse_file reads as the picker's starting folder. kept_file_ follows
 * every edit of the file field through textChanged, and eventFilter writes it back into the field
 * on focus-out. OK goes through validate to add_machine. done() runs for OK and Cancel alike: it
 * creates the missing M-code files and emits machine_list_changed, but only when the dialog was
 * visible.
 */
#include "gui/add_machine_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "machine/machine_list.h"
#include "session/app_state.h"

namespace kestrel::gui {

namespace {}  // namespace

AddMachineDialog::AddMachineDialog(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("AjoutMachine");
    setWindowTitle(catalogue_text(app_, 6050));

    // Puts the field, which takes the stretch, beside a "..." button, and returns both so the
    // caller can connect the button.
    auto ligne_avec_bouton = [this](QLineEdit* champ, const char* nom_bouton) {
        auto* b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(nom_bouton);
        auto* line = new QHBoxLayout;
        line->addWidget(champ, 1);
        line->addWidget(b);
        return std::pair{line, b};
    };
    name_ = new QLineEdit(this);
    name_->setObjectName("NomMachine");
    name_->setToolTip(catalogue_text(app_, 6056));
    dir_ = new QLineEdit(this);
    dir_->setObjectName("Repertoire");
    dir_->setToolTip(catalogue_text(app_, 6055));
    file_field_ = new QLineEdit(this);
    file_field_->setObjectName("FichierDat");
    file_field_->setToolTip(catalogue_text(app_, 6054));

    auto* formulaire = new QFormLayout;
    formulaire->addRow(catalogue_text(app_, 6051), name_);
    auto [ligne_rep, bouton_rep] = ligne_avec_bouton(dir_, "ChoisirRepertoire");
    formulaire->addRow(catalogue_text(app_, 6052), ligne_rep);
    auto [ligne_fic, bouton_fic] = ligne_avec_bouton(file_field_, "ChoisirFichier");
    formulaire->addRow(catalogue_text(app_, 6053), ligne_fic);

    ok_ = new QPushButton(catalogue_text(app_, 6060), this);
    ok_->setObjectName("ok");
    ok_->setDefault(true);
    cancel_ = new QPushButton(catalogue_text(app_, 6061), this);
    cancel_->setObjectName("annuler");
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(ok_);
    boutons->addWidget(cancel_);

    auto* disposition = new QVBoxLayout(this);
    disposition->addLayout(formulaire);
    disposition->addLayout(boutons);

    connect(bouton_rep, &QPushButton::clicked, this, &AddMachineDialog::browse_dir);
    connect(bouton_fic, &QPushButton::clicked, this, &AddMachineDialog::browse_file);
    // The name kept follows the typing; leaving the field shows it.
    connect(file_field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An empty field gives an empty name and is not passed to dat_file_name.
        kept_file_ = text.isEmpty() ? QString() : QString::fromStdString(dat_file_name(text.toStdString()));
    });
    // Without this filter, eventFilter would never see the file field lose focus.
    file_field_->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, [this] { validate(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void AddMachineDialog::open_dialog() {
    name_->clear();
    dir_->clear();
    file_field_->clear();
    // Each opening restarts the file picker in the machines folder, so a folder picked during an
    // earlier opening does not carry over.
    start_dir_ = qt_path(machines_dir(app_.home));
    setModal(true);
    show();
    raise();
    activateWindow();
}

void AddMachineDialog::set_dir(const QString& path) {
    // chosen_dir gives no value when the path is refused; the folder field and start_dir_ then
    // stay as they were.
    const std::optional<std::string> r = chosen_dir(app_, app_.home, path.toStdString());
    if (!r) return;
    dir_->setText(QString::fromStdString(*r));
    // The file picker starts in the full picked path, not in the shortened text the folder field
    // shows.
    start_dir_ = path;
}

void AddMachineDialog::set_file(const QString& path) {
    // A cancelled file picker gives an empty path and leaves the field untouched.
    if (path.isEmpty()) return;
    file_field_->setText(QFileInfo(path).fileName());
}

void AddMachineDialog::browse_dir() {
    // A cancelled picker gives an empty path, which the rule for short paths reports.
    set_dir(QFileDialog::getExistingDirectory(this, catalogue_text(app_, 6052), qt_path(machines_dir(app_.home))));
}

void AddMachineDialog::browse_file() {
    set_file(QFileDialog::getOpenFileName(this, catalogue_text(app_, 1460), start_dir_,
                                          qt_filter(catalogue_text(app_, 1452))));
}

int AddMachineDialog::validate() {
    AddMachineRequest d;
    d.Nom = name_->text().toStdString();
    d.Repertoire = dir_->text().toStdString();
    d.Fichier = file_field_->text().toStdString();
    // Only a positive number counts as success; on 0 the dialog stays open with the user's
    // entries.
    const int number = add_machine(app_, app_.home, d);
    if (number > 0) {
        emit machine_added(number);
        accept();
    }
    return number;
}

bool AddMachineDialog::eventFilter(QObject* object, QEvent* event) {
    // The typed text is replaced by the derived name; the comparison avoids a setText, and its
    // textChanged, when nothing differs.
    if (object == file_field_ && event->type() == QEvent::FocusOut && file_field_->text() != kept_file_)
        file_field_->setText(kept_file_);
    return QDialog::eventFilter(object, event);
}

void AddMachineDialog::done(int result) {
    // Visibility is read before QDialog::done hides the dialog, so a done() call on a hidden
    // dialog creates no files and emits nothing.
    const bool visible = isVisible();
    QDialog::done(result);
    if (!visible) return;
    // OK or Cancel alike: the folder gets the M-code texts it lacks.
    create_m_code_files(app_, app_.home, dir_->text().toStdString());
    emit machine_list_changed();
}

}  // namespace kestrel::gui
