/*
 * Waits that keep the window system running: wait_until polls a condition every 20 ms inside a
 * local event loop, and both run waits are built on it. The M00 dialog's released_ flag is cleared
 * by show_line and set by OK or by closing. wait_for_user_action polls that flag together with the
 * stop request.
 */
#include "gui/user_action_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "session/app_state.h"

namespace kestrel::gui {

void wait_until(const std::function<bool()>& fini) {
    // A condition already met returns at once, without starting a loop.
    if (fini()) return;
    QEventLoop boucle;
    QTimer minuteur;
    minuteur.setInterval(20);
    // The condition is checked on timer ticks rather than on events, so a flag set by anything the
    // loop runs is seen within 20 ms.
    QObject::connect(&minuteur, &QTimer::timeout, &boucle, [&] {
        if (fini()) boucle.quit();
    });
    minuteur.start();
    boucle.exec();
}

UserActionDialog::UserActionDialog(const AppState& app, QWidget* parent) : QDialog(parent) {
    setObjectName("ActionUtilisateur");
    setWindowTitle(catalogue_text(app, 6010));
    // Wide enough for the title bar to show the whole caption.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 180);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* disposition = new QVBoxLayout(this);
    auto* titre = new QLabel(catalogue_text(app, 6011), this);
    message_ = new QLabel(this);
    message_->setObjectName("message");
    message_->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(catalogue_text(app, 6012), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    disposition->addWidget(titre);
    disposition->addWidget(message_);
    disposition->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Set before hiding, so the polling wait sees the release on its next tick.
        released_ = true;
        hide();
    });
}

void UserActionDialog::show_line(const QString& line) {
    // Cleared at each showing, so an OK from an earlier M00 does not end the new wait.
    released_ = false;
    message_->setText(line);
    show();
    raise();
    activateWindow();
}

void UserActionDialog::closeEvent(QCloseEvent* event) {
    // Closing from the title bar releases the wait; without this it would last until a stop
    // request.
    released_ = true;
    QDialog::closeEvent(event);
}

void wait_for_user_action(AppState& app, UserActionDialog& window, const std::string& line) {
    window.show_line(QString::fromStdString(line));
    wait_until([&] { return window.released() || app.Demande_Arret; });
    // Hidden here as well, because the wait can end on a stop request with the window still shown.
    window.hide();
}

void wait_step_by_step(AppState& app) {
    wait_until([&] { return app.program_state.continue_requested || app.Demande_Arret; });
}

}  // namespace kestrel::gui
