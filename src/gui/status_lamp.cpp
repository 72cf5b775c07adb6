/*
 * Draws an 18-by-18 round lamp whose fill follows an integer state: 1 is green, 2 is red and any
 * other value is grey. set_state repaints only when the value changes.
 */
#include "gui/status_lamp.h"

#include <QPainter>

namespace kestrel::gui {

StatusLamp::StatusLamp(QWidget* parent) : QWidget(parent) {
    setObjectName("StatusLamp");
    setFixedSize(sizeHint());
}

void StatusLamp::set_state(int state) {
    if (state == state_) return;
    state_ = state;
    update();
}

QColor StatusLamp::colour() const {
    switch (state_) {
        case 1: return QColor(40, 190, 40);
        case 2: return QColor(220, 30, 30);
        default: return QColor(150, 150, 150);
    }
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour().darker(160), 1.0));
    p.setBrush(colour());
    // The circle is inset 2 pixels on each side, so it is 14 pixels across, outlined in a darker
    // shade of its fill.
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

}  // namespace kestrel::gui
