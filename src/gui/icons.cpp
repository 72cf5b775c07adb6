/*
 * Draws command icons in code with QPainter: a table built once maps each command key to a drawing
 * in 24×24 coordinates, with y increasing downward. command_icon wraps the matching drawing in an
 * IconePeinte engine, which scales it to any size Qt requests and fades it when disabled. An
 * unknown key gives a null QIcon. The small helpers (pens, cubes, arrows, a cutter, a chuck,
 * status discs) give the drawings a common palette and stroke weight.
 */
#include "gui/icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>
#include <functional>

namespace kestrel::gui {

namespace {

using Dessin = std::function<void(QPainter&)>;

// The shared palette. kTrait is the default outline colour.
const QColor kTrait(40, 40, 48);
const QColor kBleu(42, 110, 187);
const QColor kBleuClair(150, 190, 235);
const QColor kVert(46, 158, 68);
const QColor kRouge(204, 42, 42);
const QColor kOrange(230, 138, 0);
const QColor kJaune(236, 190, 60);
const QColor kGris(150, 150, 158);
const QColor kGrisClair(222, 222, 228);

// Round joins and caps keep short strokes soft when the icon is scaled.
QPen trait(const QColor& c = kTrait, double width = 1.4) {
    QPen p(c, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A play triangle pointing right. (x, y) is its top-left corner and h its height; its width is
// 0.85h. Example: (6, 4, 16) gives (6, 4), (19.6, 12), (6, 20).
void play_triangle(QPainter& p, double x, double y, double h, const QColor& c) {
    p.setPen(trait(c.darker(130), 1.0));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x + h * 0.85, y + h / 2), QPointF(x, y + h)}));
}

// An isometric cube; `faces` picks the faces filled with `colour` (1 top, 2 left, 4 right).
void cube(QPainter& p, int faces, const QColor& colour) {
    // Corner points of a cube seen from above: h at the top, g and d at the sides, c at the near
    // corner, bg, bd and b below.
    const QPointF h(12, 3), g(3, 7.5), d(21, 7.5), c(12, 12), bg(3, 16.5), bd(21, 16.5), b(12, 21);
    const QPolygonF dessus({h, d, c, g}), gauche({g, c, b, bg}), droite({c, d, bd, b});
    p.setPen(trait(kTrait, 1.2));
    // A face whose bit is set takes `colour`; otherwise it takes its own grey.
    const auto face = [&](const QPolygonF& f, int bit, const QColor& defaut) {
        p.setBrush(faces & bit ? colour : defaut);
        p.drawPolygon(f);
    };
    face(dessus, 1, kGrisClair);
    // The left and right greys are darkened by different amounts, so an unfilled cube still reads
    // as three faces.
    face(gauche, 2, kGrisClair.darker(108));
    face(droite, 4, kGrisClair.darker(120));
}

// The three hidden edges all meet at the back-bottom corner h. They are either grey and dashed or
// solid like the visible edges.
void wire_cube(QPainter& p, bool cachees_en_tirets) {
    // Front square and back square of a cube seen slightly from above and the right.
    const QPointF a(4, 9), b(15, 9), c(15, 20), d(4, 20);  // front
    const QPointF e(9, 4), f(20, 4), g(20, 15), h(9, 15);  // back
    p.setBrush(Qt::NoBrush);
    p.setPen(trait(kTrait, 1.2));
    p.drawPolygon(QPolygonF({a, b, c, d}));
    p.drawLine(a, e);
    p.drawLine(e, f);
    p.drawLine(f, b);
    p.drawLine(f, g);
    p.drawLine(g, c);
    // Solid hidden edges are drawn thinner (1.0) than the visible ones (1.2).
    QPen cachees = trait(cachees_en_tirets ? kGris : kTrait, 1.0);
    if (cachees_en_tirets) cachees.setDashPattern({1.5, 1.5});
    p.setPen(cachees);
    p.drawLine(h, e);
    p.drawLine(h, g);
    p.drawLine(h, d);
}

// A sheet whose top-right corner is cut from (14, 2) to (19, 7). The polyline then draws the fold.
void page(QPainter& p) {
    QPainterPath f;
    f.moveTo(5, 2);
    f.lineTo(14, 2);
    f.lineTo(19, 7);
    f.lineTo(19, 22);
    f.lineTo(5, 22);
    f.closeSubpath();
    p.setPen(trait());
    p.setBrush(Qt::white);
    p.drawPath(f);
    p.drawPolyline(QPolygonF({QPointF(14, 2), QPointF(14, 7), QPointF(19, 7)}));
}

// The handle is drawn first, so the half-transparent lens sits over its inner end. Example: a
// radius of 6.5 runs the handle from centre + 4.55 to centre + 9.875 on each axis.
void loupe(QPainter& p, QPointF centre, double radius) {
    p.setPen(trait(kTrait, 2.2));
    const QPointF bout = centre + QPointF(radius * 0.75 + 5, radius * 0.75 + 5);
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), bout);
    p.setPen(trait(kTrait, 1.4));
    p.setBrush(QColor(220, 235, 250, 200));
    p.drawEllipse(centre, radius, radius);
}

// Radius 10 around (12, 12). Starting at 22.5° puts flat edges at the top, bottom and sides.
void octogone(QPainter& p, const QColor& c) {
    QPolygonF o;
    for (int i = 0; i < 8; ++i) {
        const double a = qDegreesToRadians(22.5 + 45.0 * i);
        o << QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
    }
    p.setPen(trait(c.darker(140), 1.0));
    p.setBrush(c);
    p.drawPolygon(o);
}

// The head is a triangle at `a`, 3.5 units back along the shaft and 2.2 to each side of it. When
// the two points coincide only the line is drawn, since there is no direction for the head.
void fleche(QPainter& p, QPointF de, QPointF a, const QColor& c, double width = 1.6) {
    p.setPen(trait(c, width));
    p.drawLine(de, a);
    const QPointF v = a - de;
    const double l = std::hypot(v.x(), v.y());
    if (l <= 0) return;
    const QPointF u = v / l, n(-u.y(), u.x());
    p.setBrush(c);
    p.drawPolygon(QPolygonF({a, a - u * 3.5 + n * 2.2, a - u * 3.5 - n * 2.2}));
}

// The shank fills the top 45% of the height. The fluted part below it narrows to a point 1.5 units
// above the bottom edge. Example: top 3 and bottom 19 give m = 10.2.
void tool(QPainter& p, double x, double top, double bottom, const QColor& c = kGris) {
    // A cutter: a shank and a fluted end with a point.
    p.setPen(trait(kTrait, 1.0));
    p.setBrush(c);
    p.drawRect(QRectF(x - 2.5, top, 5, (bottom - top) * 0.45));
    p.setBrush(c.lighter(115));
    QPainterPath f;
    const double m = top + (bottom - top) * 0.45;
    f.moveTo(x - 2.5, m);
    f.lineTo(x + 2.5, m);
    f.lineTo(x + 2.5, bottom - 1.5);
    f.lineTo(x, bottom);
    f.lineTo(x - 2.5, bottom - 1.5);
    f.closeSubpath();
    p.drawPath(f);
    p.setPen(trait(kTrait, 0.8));
    p.drawLine(QPointF(x - 2.5, m + 2.5), QPointF(x + 2.5, m + 4.5));
    p.drawLine(QPointF(x - 2.5, m + 5.5), QPointF(x + 2.5, m + 7.5));
}

// Three arrows 120° apart, the first pointing straight up (−90° with y downward), between radius
// 4.5 and 9 around the centre. They are blue and point inward when vers_interieur is set,
// otherwise orange and pointing outward.
void chuck(QPainter& p, bool vers_interieur) {
    p.setPen(trait(kTrait, 1.2));
    p.setBrush(kGrisClair);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
    for (int i = 0; i < 3; ++i) {
        const double a = qDegreesToRadians(-90.0 + 120.0 * i);
        const QPointF u(std::cos(a), std::sin(a));
        const QPointF ext = QPointF(12, 12) + u * 9.0, inte = QPointF(12, 12) + u * 4.5;
        if (vers_interieur)
            fleche(p, ext, inte, kBleu, 1.8);
        else
            fleche(p, inte, ext, kOrange, 1.8);
    }
}

// A filled disc with a white bold glyph 14 px high, centred on the whole 24×24 square.
void image_statut(QPainter& p, const QColor& fond, const QString& signe) {
    p.setPen(trait(fond.darker(140), 1.0));
    p.setBrush(fond);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, signe);
}

// A function-local static: the table is built on the first call only, and C++ makes that
// initialisation happen once even across threads. Lookups match keys exactly and are
// case-sensitive.
const QHash<QString, Dessin>& dessins() {
    static const QHash<QString, Dessin> table = [] {
        QHash<QString, Dessin> t;
        // Files.
        t["Open"] = [](QPainter& p) {
            p.setPen(trait());
            p.setBrush(kJaune.darker(110));
            p.drawPolygon(QPolygonF(
                {QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(20, 8), QPointF(20, 19), QPointF(2, 19)}));
            p.setBrush(kJaune);
            p.drawPolygon(QPolygonF({QPointF(2, 19), QPointF(5, 11), QPointF(23, 11), QPointF(20, 19)}));
        };
        // All three faces are filled (bits 1 + 2 + 4).
        t["Piece"] = [](QPainter& p) { cube(p, 7, QColor(255, 128, 0)); };
        t["Save"] = [](QPainter& p) {
            p.setPen(trait());
            p.setBrush(kBleu);
            p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6, 3, 12, 7));
            p.setBrush(kGrisClair);
            p.drawRect(QRectF(7, 14, 10, 7));
            p.setBrush(kTrait);
            p.drawRect(QRectF(14, 4.5, 2.5, 4));
        };
        t["NewFile"] = [](QPainter& p) {
            page(p);
            p.setPen(trait(kVert, 2.4));
            p.drawLine(QPointF(12, 11), QPointF(12, 19));
            p.drawLine(QPointF(8, 15), QPointF(16, 15));
        };
        t["Machine"] = [](QPainter& p) {
            // A milling machine: base, column, head with its spindle, and the table.
            p.setPen(trait(kTrait, 1.1));
            p.setBrush(kGris);
            p.drawRect(QRectF(3, 19, 18, 3));
            p.drawRect(QRectF(4, 3, 5, 16));
            p.setBrush(kBleuClair);
            p.drawRect(QRectF(8, 4, 11, 6));
            p.setBrush(kGrisClair);
            p.drawRect(QRectF(13.5, 10, 3, 4));
            p.setBrush(QColor(255, 128, 0));
            p.drawRect(QRectF(10, 16, 10, 3));
        };
        // Switches.
        t["Collision"] = [](QPainter& p) {
            p.setPen(trait(kTrait, 1.1));
            p.setBrush(kBleuClair);
            p.drawRect(QRectF(2, 9, 11, 11));
            p.setBrush(kGrisClair);
            p.drawRect(QRectF(11, 4, 11, 11));
            QPolygonF etoile;
            for (int i = 0; i < 16; ++i) {
                // Sixteen points alternating between radius 6 and 2.6 make an eight-pointed star
                // centred at (12, 12).
                const double a = qDegreesToRadians(22.5 * i);
                const double r = i % 2 ? 2.6 : 6.0;
                etoile << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
            }
            p.setPen(trait(kRouge.darker(130), 0.8));
            p.setBrush(QColor(255, 210, 0));
            p.drawPolygon(etoile);
        };
        // The translate–rotate–translate steps turn the cutter by −25° about its tip (12, 19). The
        // arc's rectangle is centred on that tip with radius 9, and Qt arc angles are in
        // sixteenths of a degree, so it runs from 30° to 150°.
        t["RTCP"] = [](QPainter& p) {
            // A tilted tool turning about its tip.
            p.save();
            p.translate(12, 19);
            p.rotate(-25);
            p.translate(-12, -19);
            tool(p, 12, 3, 19);
            p.restore();
            p.setPen(trait(kBleu, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(3, 10, 18, 18), 30 * 16, 120 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(kRouge);
            p.drawEllipse(QPointF(12, 19), 2.2, 2.2);
        };
        // A white exclamation mark: a bar and then a dot, drawn with the thick pen's round cap.
        t["StopErreur"] = [](QPainter& p) {
            octogone(p, kRouge);
            p.setPen(trait(Qt::white, 2.6));
            p.drawLine(QPointF(12, 6.5), QPointF(12, 13.5));
            p.drawPoint(QPointF(12, 17.5));
        };
        t["StopContact"] = [](QPainter& p) {
            octogone(p, kRouge);
            p.setPen(trait(Qt::white, 1.8));
            p.drawLine(QPointF(12, 5), QPointF(12, 14));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(12, 16), 2.5, 2.5);
        };
        // Runs.
        t["Simulation_richtext"] = [](QPainter& p) { play_triangle(p, 6, 4, 16, kVert); };
        // A bar to the left of the triangle. The "suivante" drawing below mirrors it, with the bar
        // on the right.
        t["Simulation_richtext_debut"] = [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(kVert.darker(130));
            p.drawRect(QRectF(4, 5, 3, 14));
            play_triangle(p, 9, 5, 14, kVert);
        };
        t["Simulation_richtext_suivante"] = [](QPainter& p) {
            play_triangle(p, 4, 5, 14, kVert);
            p.setPen(Qt::NoPen);
            p.setBrush(kVert.darker(130));
            p.drawRect(QRectF(17, 5, 3, 14));
        };
        t["Stop"] = [](QPainter& p) {
            p.setPen(trait(kRouge.darker(140), 1.0));
            p.setBrush(kRouge);
            p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
        };
        t["ExecuteSuivant"] = [](QPainter& p) {
            play_triangle(p, 3, 5, 14, kVert);
            play_triangle(p, 12, 5, 14, kVert);
        };
        t["RAZ_Position"] = [](QPainter& p) {
            p.setPen(trait());
            p.setBrush(kGrisClair);
            p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 12), QPointF(19, 12), QPointF(19, 21), QPointF(5, 21),
                                     QPointF(5, 12), QPointF(2, 12)}));
            p.setBrush(kBleu);
            p.drawRect(QRectF(10, 14, 4, 7));
        };
        t["RAZ_Affichage"] = [](QPainter& p) {
            // An eraser wiping a line.
            p.setPen(trait(kBleu, 1.6));
            p.drawLine(QPointF(2, 21), QPointF(13, 21));
            p.save();
            p.translate(13, 12);
            p.rotate(-40);
            p.setPen(trait());
            p.setBrush(QColor(240, 140, 160));
            p.drawRect(QRectF(-9, -4, 10, 8));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1, -4, 7, 8));
            p.restore();
        };
        // Paths and frames.
        t["Parcours"] = [](QPainter& p) {
            const QPolygonF path({QPointF(3, 20), QPointF(8, 8), QPointF(13, 16), QPointF(18, 5), QPointF(21, 12)});
            p.setPen(trait(kBleu, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(path);
            p.setPen(Qt::NoPen);
            p.setBrush(kRouge);
            for (const QPointF& q : path) p.drawEllipse(q, 1.6, 1.6);
        };
        t["Repere"] = [](QPainter& p) {
            const QPointF o(8, 16);
            fleche(p, o, QPointF(21, 16), kRouge);
            fleche(p, o, QPointF(15, 9), kVert);
            fleche(p, o, QPointF(8, 2), kBleu);
        };
        t["FixerPoint"] = [](QPainter& p) {
            p.setPen(trait(kTrait, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(12, 12), 7, 7);
            p.drawLine(QPointF(12, 2), QPointF(12, 8));
            p.drawLine(QPointF(12, 16), QPointF(12, 22));
            p.drawLine(QPointF(2, 12), QPointF(8, 12));
            p.drawLine(QPointF(16, 12), QPointF(22, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(kRouge);
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        };
        // Views.
        t["VueIso"] = [](QPainter& p) { cube(p, 0, kBleu); };
        t["VueDessus"] = [](QPainter& p) { cube(p, 1, kBleu); };
        t["VueY"] = [](QPainter& p) { cube(p, 2, kBleu); };
        t["VueX"] = [](QPainter& p) { cube(p, 4, kBleu); };
        t["VueAuxiliaire"] = [](QPainter& p) {
            loupe(p, QPointF(10, 10), 6.5);
            p.setPen(trait(kBleu, 1.4));
            p.drawLine(QPointF(7, 10), QPointF(13, 10));
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        };
        t["SauverVue"] = [](QPainter& p) {
            // A camera with a saving arrow.
            p.setPen(trait());
            p.setBrush(kGris);
            p.drawRoundedRect(QRectF(2, 8, 16, 11), 2, 2);
            p.drawRect(QRectF(6, 5, 6, 3));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(10, 13.5), 3.5, 3.5);
            fleche(p, QPointF(20.5, 4), QPointF(20.5, 18), kVert, 1.8);
        };
        // Render modes.
        t["Shade"] = [](QPainter& p) {
            // The gradient's centre is above and left of the disc, so the highlight reads as light
            // coming from there.
            QRadialGradient g(QPointF(9, 9), 12);
            g.setColorAt(0, Qt::white);
            g.setColorAt(0.5, kBleuClair);
            g.setColorAt(1, kBleu.darker(140));
            p.setPen(trait(kTrait, 1.0));
            p.setBrush(g);
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        };
        t["Depth"] = [](QPainter& p) {
            p.setBrush(kGrisClair);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygonF(
                {QPointF(4, 9), QPointF(9, 4), QPointF(20, 4), QPointF(20, 15), QPointF(15, 20), QPointF(4, 20)}));
            wire_cube(p, true);
        };
        t["Wire"] = [](QPainter& p) { wire_cube(p, false); };
        // The key contains an accented letter, and a lookup must use the same characters.
        t["VoirPièce"] = [](QPainter& p) {
            QPainterPath oeil;
            oeil.moveTo(2, 12);
            oeil.quadTo(12, 2, 22, 12);
            oeil.quadTo(12, 22, 2, 12);
            p.setPen(trait());
            p.setBrush(Qt::white);
            p.drawPath(oeil);
            p.setBrush(QColor(255, 128, 0));
            p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
            p.setBrush(kTrait);
            p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
        };
        // Chuck, options, picking.
        t["FonctionMandrin"] = [](QPainter& p) { chuck(p, true); };
        t["FonctionMandrinExt"] = [](QPainter& p) { chuck(p, false); };
        t["Option"] = [](QPainter& p) {
            for (int i = 0; i < 3; ++i) {
                const double y = 5 + 7 * i;
                p.setPen(trait(kTrait, 1.6));
                p.drawLine(QPointF(3, y), QPointF(21, y));
                p.setPen(trait(kTrait, 1.0));
                p.setBrush(i == 1 ? kOrange : kBleu);
                // Each slider's knob sits at a different position: 8, 16, then 11.
                const double x = i == 0 ? 8 : (i == 1 ? 16 : 11);
                p.drawRoundedRect(QRectF(x - 2.5, y - 3, 5, 6), 1, 1);
            }
        };
        t["ZoomFenetre"] = [](QPainter& p) {
            QPen tirets = trait(kBleu, 1.2);
            tirets.setDashPattern({2, 1.5});
            p.setPen(tirets);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(2, 2, 14, 11));
            loupe(p, QPointF(13, 13), 5);
        };
        t["ZoomTout"] = [](QPainter& p) {
            // Four corner brackets round a small machine block.
            p.setPen(trait(kBleu, 1.6));
            p.setBrush(Qt::NoBrush);
            for (const QPointF& c : {QPointF(3, 3), QPointF(21, 3), QPointF(21, 21), QPointF(3, 21)}) {
                // sx and sy point each bracket's arms toward the centre. Example: the corner (21,
                // 3) gets sx = −1 and sy = 1.
                const double sx = c.x() < 12 ? 1 : -1, sy = c.y() < 12 ? 1 : -1;
                p.drawPolyline(QPolygonF({QPointF(c.x(), c.y() + 5 * sy), c, QPointF(c.x() + 5 * sx, c.y())}));
            }
            p.setPen(trait(kTrait, 1.1));
            p.setBrush(kGrisClair);
            p.drawRect(QRectF(8, 9, 8, 7));
        };
        t["Test_Coll"] = [](QPainter& p) {
            p.setPen(trait(kTrait, 1.1));
            p.setBrush(kBleuClair);
            p.drawRect(QRectF(2, 10, 10, 10));
            p.setBrush(kGrisClair);
            p.drawRect(QRectF(9, 4, 10, 10));
            QFont f = p.font();
            f.setPixelSize(13);
            f.setBold(true);
            p.setFont(f);
            p.setPen(kRouge);
            p.drawText(QRectF(11, 9, 13, 15), Qt::AlignCenter, QStringLiteral("?"));
        };
        t["PickPoint"] = [](QPainter& p) {
            p.setPen(trait(kRouge, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(16, 16), 5, 5);
            p.setBrush(kRouge);
            p.drawEllipse(QPointF(16, 16), 1.6, 1.6);
            fleche(p, QPointF(3, 3), QPointF(12.5, 12.5), kTrait, 1.8);
        };
        t["Align"] = [](QPainter& p) {
            p.setPen(trait(kGris, 1.0));
            p.drawLine(QPointF(2, 20), QPointF(22, 20));
            p.setPen(trait(kBleu, 1.4));
            p.drawLine(QPointF(5, 15), QPointF(19, 7));
            p.setPen(trait(kTrait, 1.0));
            p.setBrush(kVert);
            p.drawEllipse(QPointF(5, 15), 2.8, 2.8);
            p.setBrush(QColor(255, 128, 0));
            p.drawEllipse(QPointF(19, 7), 2.8, 2.8);
        };
        t["Lg_Outil"] = [](QPainter& p) {
            tool(p, 8, 2, 21);
            // A rule beside the tool.
            p.setPen(trait(kTrait, 1.0));
            p.setBrush(kJaune);
            p.drawRect(QRectF(15, 2, 6, 20));
            for (int i = 0; i < 7; ++i) {
                const double y = 4 + 3 * i;
                // The ticks alternate between lengths 4 and 2.5, starting with the long one.
                p.drawLine(QPointF(15, y), QPointF(i % 2 ? 17.5 : 19, y));
            }
        };
        // Status-bar images by message kind.
        t["Image34"] = [](QPainter& p) { image_statut(p, kGris, QStringLiteral("i")); };
        t["Image36"] = [](QPainter& p) { image_statut(p, kVert, QStringLiteral("\u2713")); };
        t["Image35"] = [](QPainter& p) { image_statut(p, kOrange, QStringLiteral("!")); };
        t["Image47"] = [](QPainter& p) { image_statut(p, kRouge, QStringLiteral("\u2715")); };
        return t;
    }();
    return table;
}

// Draws one picture at any size: the 24 × 24 drawing is scaled to the rectangle asked for.
class IconePeinte : public QIconEngine {
public:
    explicit IconePeinte(Dessin dessin) : dessin_(std::move(dessin)) {}

    // The drawing is scaled so its 24×24 square fits the smaller side of the rectangle, and
    // centred along the other side. Example: a 32×48 rectangle gives s = 4/3 and an offset of (0,
    // 8). save and restore return the painter's state to the caller.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        const double s = std::min(rect.width(), rect.height()) / 24.0;
        painter->translate((rect.width() - 24 * s) / 2, (rect.height() - 24 * s) / 2);
        painter->scale(s, s);
        if (mode == QIcon::Disabled) painter->setOpacity(0.35);
        dessin_(*painter);
        painter->restore();
    }

    // The pixmap is cleared to transparent, so the antialiased edges blend with whatever lies
    // behind the icon.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    // The copy holds its own copy of the drawing function.
    QIconEngine* clone() const override { return new IconePeinte(dessin_); }

private:
    Dessin dessin_;
};

}  // namespace

// An unknown key returns a null QIcon. Otherwise the new engine is handed to the QIcon.
QIcon command_icon(const QString& key) {
    const auto it = dessins().constFind(key);
    if (it == dessins().constEnd()) return {};
    return QIcon(new IconePeinte(*it));
}

// This reports exactly the keys that command_icon can draw.
bool has_icon(const QString& key) { return dessins().contains(key); }

}  // namespace kestrel::gui
