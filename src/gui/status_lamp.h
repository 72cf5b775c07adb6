#pragma once
// The status light of the main window: a round lamp, grey (0, neutral), green (1, success) or
// red (2, failure), as ProgramState::Voyant says.

#include <QWidget>

namespace kestrel::gui {

class StatusLamp : public QWidget {
    Q_OBJECT
public:
    explicit StatusLamp(QWidget* parent = nullptr);
    void set_state(int state);
    int state() const { return state_; }
    QColor colour() const;
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int state_ = 0;
};

}  // namespace kestrel::gui
