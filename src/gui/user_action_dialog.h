#pragma once
// The waits of a run: the "Action utilisateur" window of an M00 and the step wait of a G77
// repetition. Both keep the window system running (a local event loop) and end on their release
// or on a stop request.

#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

// Runs a local event loop until `fini` gives true; `fini` is checked every 20 ms.
void wait_until(const std::function<bool()>& fini);

// The M00 window: always on top, not modal (the Stop button of the main window stays usable), the
// program line as its message and an OK button. Closing it counts as OK.
class UserActionDialog : public QDialog {
    Q_OBJECT
public:
    UserActionDialog(const AppState& app, QWidget* parent);
    void show_line(const QString& line);
    bool released() const { return released_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* message_;
    bool released_ = false;
};

// Shows the M00 window and waits for OK or a stop request (AppState::Demande_Arret).
void wait_for_user_action(AppState& app, UserActionDialog& window, const std::string& line);

// Waits for the continue flag of the step-by-step run (ProgramState::Continuer) or a stop request.
void wait_step_by_step(AppState& app);

}  // namespace kestrel::gui
