#pragma once
// The desktop program's UiPort: message boxes as QMessageBox, yield as a bounded event-loop pass.

#include <QElapsedTimer>
#include <QWidget>

#include "app/ui_port.h"

namespace kestrel::gui {

class QtUi : public UiPort {
public:
    explicit QtUi(QWidget* parent = nullptr) : parent_(parent) { since_yield_.start(); }

    MessageResult message(const MessageBoxRequest& box) override;
    // Processes pending events at most every ~10 ms, so that calling it per step costs nothing.
    void yield() override;

private:
    QWidget* parent_;
    QElapsedTimer since_yield_;
};

}  // namespace kestrel::gui
