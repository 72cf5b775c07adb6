#include "gui/status_lamp.h"

#include <QPainter>

namespace kestrel::gui {

StatusLamp::StatusLamp(QWidget* parent) : QWidget(parent) {
    setObjectName("StatusLamp");
    setFixedSize(sizeHint());
}

void StatusLamp::definir(int voyant) {
    if (voyant == voyant_) return;
    voyant_ = voyant;
    update();
}

QColor StatusLamp::couleur() const {
    switch (voyant_) {
        case 1: return QColor(40, 190, 40);
        case 2: return QColor(220, 30, 30);
        default: return QColor(150, 150, 150);
    }
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(couleur().darker(160), 1.0));
    p.setBrush(couleur());
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

}  // namespace kestrel::gui
