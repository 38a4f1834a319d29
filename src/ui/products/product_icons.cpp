/*
 * Each public function hands drawnIcon the size and a lambda that paints fixed coordinates,
 * between about 2 and 22 on both axes, in the given colour. The outline icons stroke with a
 * round-capped pen and no brush, while sparkleIcon and flameIcon fill their paths with no pen.
 * star is the shared helper for the filled four-pointed shape.
 */
#include "ui/products/product_icons.h"

#include "ui_kit/glyph_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {
namespace {

// Four-pointed star around c: from the top point, each quadTo uses c itself as the control point
// on the way to the next point, so every side bows in towards the centre; c=(10,13), r=8 gives
// points (10,5), (18,13), (10,21) and (2,13).
QPainterPath star(QPointF c, double r) {
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
    return path;
}

}  // namespace

// The slanted body is one closed path starting at the tip (4,20); the extra stroke parallel to its
// upper end marks where the cap begins.
QIcon pencilIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath body;
        body.moveTo(4, 20);
        body.lineTo(5, 15.5);
        body.lineTo(15.5, 5);
        body.lineTo(19, 8.5);
        body.lineTo(8.5, 19);
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
    });
}

// The lid is a flat line with a three-segment handle on top; the can is left open at the top so
// the lid line closes it, and two slightly tilted ribs sit inside.
QIcon binIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
        p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
        QPainterPath can;
        can.moveTo(6, 6.5);
        can.lineTo(7.2, 20.5);
        can.lineTo(16.8, 20.5);
        can.lineTo(18, 6.5);
        p.drawPath(can);
        p.drawLine(QPointF(10, 10), QPointF(10.3, 17));
        p.drawLine(QPointF(14, 10), QPointF(13.7, 17));
    });
}

// A 12-unit circle centred on (10,10) with a handle running from its lower right edge to (20,20).
QIcon searchIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    });
}

// Filled with no outline: a large star of radius 8 and a small one of radius 4 up and to the
// right.
QIcon sparkleIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(star(QPointF(10, 13), 8));
        p.drawPath(star(QPointF(18.5, 5.5), 4));
    });
}

// A thinner 1.6 pen: the body rectangle, a lid drawn as three lines wider than the body, the
// centre seam between them, and a short label line.
QIcon boxIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 8, 17, 12.5));
        p.drawLine(QPointF(2.5, 8), QPointF(5.5, 3.5));
        p.drawLine(QPointF(5.5, 3.5), QPointF(18.5, 3.5));
        p.drawLine(QPointF(18.5, 3.5), QPointF(21.5, 8));
        p.drawLine(QPointF(12, 3.5), QPointF(12, 8));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
    });
}

// Six cubic curves run from the tip (12,2) round the outer edge and back up; the last two cut
// inwards to form the inner tongue before returning to the tip.
QIcon flameIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath flame;
        flame.moveTo(12, 2);
        flame.cubicTo(13, 7, 19, 9, 19, 15);
        flame.cubicTo(19, 19, 16, 22, 12, 22);
        flame.cubicTo(8, 22, 5, 19, 5, 15);
        flame.cubicTo(5, 11, 8, 10, 8.5, 7);
        flame.cubicTo(10, 9, 10.5, 10, 10.5, 11.5);
        flame.cubicTo(12.5, 9, 12.5, 5, 12, 2);
        p.drawPath(flame);
    });
}

}  // namespace ui
