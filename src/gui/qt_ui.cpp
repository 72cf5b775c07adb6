/*
 * Implements the desktop UiPort on top of Qt widgets. message() builds a modal QMessageBox, runs
 * it, and maps the button the user chose back into a MessageResult. yield() runs one pass of the
 * event loop only after at least 10 ms have passed since the last pass. Every other call forwards
 * to the matching hook set through set_hooks, and does nothing when that hook is empty.
 */
#include "gui/qt_ui.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kestrel::gui {

// The box is parented to parent_, a QPointer, so if that widget has been destroyed the box opens
// with no parent.
MessageResult QtUi::message(const MessageBoxRequest& box) {
    QMessageBox mb(parent_);
    mb.setWindowTitle(QString::fromStdString(box.title));
    mb.setText(QString::fromStdString(box.text));
    switch (box.icon) {
        case MessageIcon::None: mb.setIcon(QMessageBox::NoIcon); break;
        case MessageIcon::Information: mb.setIcon(QMessageBox::Information); break;
        case MessageIcon::Question: mb.setIcon(QMessageBox::Question); break;
        case MessageIcon::Warning: mb.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: mb.setIcon(QMessageBox::Critical); break;
    }
    switch (box.buttons) {
        case MessageButtons::Ok: mb.setStandardButtons(QMessageBox::Ok); break;
        case MessageButtons::OkCancel: mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MessageButtons::YesNo: mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MessageButtons::YesNoCancel:
            mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // exec() blocks until the box is closed. Any result other than Cancel, Yes or No, Ok included,
    // comes back as Ok.
    switch (mb.exec()) {
        case QMessageBox::Cancel: return MessageResult::Cancel;
        case QMessageBox::Yes: return MessageResult::Yes;
        case QMessageBox::No: return MessageResult::No;
        default: return MessageResult::Ok;
    }
}

void QtUi::yield() {
    // The timer starts in the constructor, so calls within 10 ms of construction return without
    // processing anything.
    if (since_yield_.elapsed() < 10) return;
    QCoreApplication::processEvents();
    since_yield_.restart();
}

void QtUi::wait_for_user(WaitKind kind, const std::string& text) {
    if (hooks_.wait_for_user) hooks_.wait_for_user(kind, text);
}

void QtUi::redraw() {
    if (hooks_.redraw) hooks_.redraw();
}

void QtUi::log_changed() {
    if (hooks_.log_changed) hooks_.log_changed();
}

void QtUi::progress(const std::string& text, double fraction) {
    if (hooks_.progress) hooks_.progress(text, fraction);
}

bool QtUi::save_view_picture(const std::filesystem::path& jpeg, int quality) {
    // With no hook installed this reports false, as if the picture could not be saved.
    return hooks_.save_view_picture && hooks_.save_view_picture(jpeg, quality);
}

void QtUi::sub_program_window(bool shown) {
    if (hooks_.sub_program_window) hooks_.sub_program_window(shown);
}

void QtUi::sub_program_line(const std::string& line, int colour) {
    if (hooks_.sub_program_line) hooks_.sub_program_line(line, colour);
}

}  // namespace kestrel::gui
