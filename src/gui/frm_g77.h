#pragma once
// The G77 window: while a sub-program range repeats, each line executed is appended in the colour
// its execution gave. Enter releases the step wait of a step-by-step run; closing the window asks
// the run to stop.

#include <QDialog>

class QPlainTextEdit;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class frmG77 : public QDialog {
    Q_OBJECT
public:
    frmG77(AppState& app, QWidget* parent);

    void show_window();
    void hide_window();
    void add_line(const QString& line, int colour);
    QPlainTextEdit* text_box() const { return text_box_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppState& app_;
    QPlainTextEdit* text_box_;
    bool closing_programmatically_ = false;
};

}  // namespace kestrel::gui
