#include "gui/frm_g77.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "session/app_state.h"
#include "gui/qt_text.h"

namespace kestrel::gui {

FenetreG77::FenetreG77(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("frmG77");
    setWindowTitle(texte_catalogue(app_, 6001));
    setModal(false);
    texte_ = new QPlainTextEdit(this);
    texte_->setReadOnly(true);
    texte_->setObjectName("TexteG77");
    texte_->setFont(QFont("Monospace"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(4, 4, 4, 4);
    disposition->addWidget(texte_);
    resize(480, 260);
}

void FenetreG77::montrer() {
    texte_->clear();
    show();
    raise();
}

void FenetreG77::cacher() {
    fermeture_programme_ = true;
    hide();
    fermeture_programme_ = false;
}

void FenetreG77::ajouter_ligne(const QString& ligne, int couleur) {
    QTextCharFormat format;
    format.setForeground(couleur_qt(couleur));
    QTextCursor c(texte_->document());
    c.movePosition(QTextCursor::End);
    if (!texte_->document()->isEmpty()) c.insertBlock();
    c.insertText(ligne, format);
    texte_->setTextCursor(c);
    texte_->ensureCursorVisible();
}

void FenetreG77::closeEvent(QCloseEvent* event) {
    // The user closing the window stops the run; the run hiding it at its end does not.
    if (!fermeture_programme_) app_.Demande_Arret = true;
    QDialog::closeEvent(event);
}

void FenetreG77::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        app_.programme.Continuer = true;
        return;
    }
    // Escape would close the dialog; it stops the run as closing does.
    QDialog::keyPressEvent(event);
}

}  // namespace kestrel::gui
