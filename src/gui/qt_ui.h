#pragma once
// The desktop program's UiPort: message boxes as QMessageBox, yield as a bounded event-loop pass,
// and the window's own reactions (redraw, log, progress, the M00 and G77 waits) through hooks the
// main window installs.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "base/ui_port.h"

namespace kestrel::gui {

class QtUi : public UiPort {
public:
    struct Hooks {
        std::function<void()> redraw;
        std::function<void()> log_changed;
        std::function<void(const std::string&, double)> progress;
        std::function<void(WaitKind, const std::string&)> wait_for_user;
        std::function<bool(const std::filesystem::path&, int)> save_view_picture;
        std::function<void(bool)> sub_program_window;
        std::function<void(const std::string&, int)> sub_program_line;
    };

    explicit QtUi(QWidget* parent = nullptr) : parent_(parent) { since_yield_.start(); }

    void set_parent(QWidget* parent) { parent_ = parent; }
    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

    MessageResult message(const MessageBoxRequest& box) override;
    // Processes pending events at most every ~10 ms, so that calling it per step costs nothing.
    void yield() override;
    void wait_for_user(WaitKind kind, const std::string& text) override;
    void redraw() override;
    void log_changed() override;
    void progress(const std::string& text, double fraction) override;
    bool save_view_picture(const std::filesystem::path& jpeg, int quality) override;
    void sub_program_window(bool shown) override;
    void sub_program_line(const std::string& line, int colour) override;

private:
    QPointer<QWidget> parent_;
    QElapsedTimer since_yield_;
    Hooks hooks_;
};

}  // namespace kestrel::gui
