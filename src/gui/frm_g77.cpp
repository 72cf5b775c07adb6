/*
 * Shows a modeless, read-only log of lines, each line in its own colour, and ties the window to a
 * run's control flags. Clearing on show_window starts each showing empty. add_line appends and
 * scrolls to the end. Enter sets the run's continue request, and a close by the user sets the stop
 * request unless hide_window is the one hiding it.
 */
#include "gui/frm_g77.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "session/app_state.h"

namespace kestrel::gui {

frmG77::frmG77(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("frmG77");
    setWindowTitle(catalogue_text(app_, 6001));
    setModal(false);
    text_box_ = new QPlainTextEdit(this);
    text_box_->setReadOnly(true);
    text_box_->setObjectName("TexteG77");
    text_box_->setFont(QFont("Monospace"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(4, 4, 4, 4);
    disposition->addWidget(text_box_);
    resize(480, 260);
}

void frmG77::show_window() {
    // Each showing starts with an empty log.
    text_box_->clear();
    show();
    raise();
}

void frmG77::hide_window() {
    // The flag only covers this call, so a close while it is set does not set the stop request.
    closing_programmatically_ = true;
    hide();
    closing_programmatically_ = false;
}

void frmG77::add_line(const QString& line, int colour) {
    QTextCharFormat format;
    format.setForeground(qt_colour(colour));
    QTextCursor c(text_box_->document());
    c.movePosition(QTextCursor::End);
    // A new block is added only after existing text, so the first line does not start with an
    // empty line.
    if (!text_box_->document()->isEmpty()) c.insertBlock();
    c.insertText(line, format);
    text_box_->setTextCursor(c);
    text_box_->ensureCursorVisible();
}

void frmG77::closeEvent(QCloseEvent* event) {
    // The user closing the window stops the run; the run hiding it at its end does not.
    if (!closing_programmatically_) app_.Demande_Arret = true;
    QDialog::closeEvent(event);
}

void frmG77::keyPressEvent(QKeyEvent* event) {
    // Both Return and the keypad's Enter are consumed here and never reach QDialog's
    // default-button handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        app_.program_state.continue_requested = true;
        return;
    }
    // Escape would close the dialog; it stops the run as closing does.
    QDialog::keyPressEvent(event);
}

}  // namespace kestrel::gui
