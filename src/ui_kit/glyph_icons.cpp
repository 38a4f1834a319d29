/*
 * Paints small icons in code. Each public function hands a drawing made on a 24 by 24 grid to
 * drawn, which scales it onto a transparent pixmap twice the requested side and marks the pixmap
 * with a device pixel ratio of 2, so the icon shows at size logical pixels with sharp edges. lock
 * is the shared padlock shape, drawn full size by padlockIcon and small beside the clock face.
 */
#include "ui_kit/glyph_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {
namespace {

// Draws on a 24 x 24 grid scaled to the size, at twice the pixels for sharp edges.
template <typename Draw>
QIcon drawn(int size, Draw draw) {
    QPixmap pix(size * 2, size * 2);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // The factor 2 * size / 24 maps the grid onto the doubled pixmap: at size 18, one grid unit is
    // 1.5 pixels.
    p.scale(size * 2 / 24.0, size * 2 / 24.0);
    draw(p);
    p.end();
    // With ratio 2, the 36-pixel pixmap of a size-18 icon counts as 18 logical pixels.
    pix.setDevicePixelRatio(2);
    return QIcon(pix);
}

// The shackle is 56 % of the body's width and centred on it. Its rectangle is half as tall again
// as it is wide, so its centre sits 0.2 widths above the body and its upper arc rises clear of it.
// Open moves the shackle right and up and leaves out the right leg.
void lock(QPainter& p, const QColor& color, bool open, QRectF body) {
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const double w = body.width() * 0.56;
    const double left = body.center().x() - w / 2;
    QRectF shackle(left, body.top() - w * 0.95, w, w * 1.5);
    if (open) shackle.translate(w * 0.55, -w * 0.2);
    // Qt measures angles in sixteenths of a degree, so this is the upper half-turn of the ellipse.
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
    if (!open)
        p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(body, 2, 2);
}

}  // namespace

QIcon drawnIcon(int size, const std::function<void(QPainter&)>& draw) {
    return drawn(size, draw);
}

QPen iconPen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QIcon padlockIcon(const QColor& color, bool open, int size) {
    return drawn(size, [&](QPainter& p) { lock(p, color, open, QRectF(5, 11, 14, 10)); });
}

QIcon printerIcon(const QColor& color, int size) {
    return drawn(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 3, 10, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
        p.setPen(QPen(color, 2));
        // The sheet is filled white over the solid body, whatever the icon's colour.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 14, 10, 7));
    });
}

QIcon clockLockIcon(const QColor& color, int size) {
    return drawn(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 14, 14));
        p.drawLine(QPointF(9, 9), QPointF(9, 5));
        p.drawLine(QPointF(9, 9), QPointF(12, 9));
        // A smaller shut lock at the lower right of the clock face, which spans 2 to 16 on the
        // grid.
        lock(p, color, false, QRectF(14, 16, 8, 6));
    });
}

QIcon drawerIcon(const QColor& color, int size) {
    return drawn(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(7, 4, 10, 7), 1, 1);  // the note
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(2, 11, 20, 10), 2, 2);  // the drawer
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(9, 15, 6, 2), 1, 1);  // its handle
    });
}

QIcon salesIcon(const QColor& color, int size) {
    return drawn(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(3, 15, 4, 6), 1, 1);
        p.drawRoundedRect(QRectF(10, 11, 4, 10), 1, 1);
        p.drawRoundedRect(QRectF(17, 7, 4, 14), 1, 1);
        p.setPen(iconPen(color));
        p.setBrush(Qt::NoBrush);
        // A line rising from left to right, ending at the corner where the arrowhead below is
        // drawn.
        p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(9, 6), QPointF(13, 8), QPointF(20, 2)}));
        p.drawPolyline(QPolygonF({QPointF(16, 2), QPointF(20, 2), QPointF(20, 6)}));
    });
}

QIcon returnIcon(const QColor& color, int size) {
    return drawn(size, [&](QPainter& p) {
        p.setPen(iconPen(color, 2.2));
        p.setBrush(Qt::NoBrush);
        // The path runs right, curves down and back, then runs left to 8,19; the head drawn at 5,9
        // points left.
        QPainterPath path(QPointF(5, 9));
        path.lineTo(15, 9);
        path.cubicTo(QPointF(21, 9), QPointF(21, 19), QPointF(15, 19));
        path.lineTo(8, 19);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(5, 9), QPointF(9, 13)}));
    });
}

QIcon phoneIcon(const QColor& color, int size) {
    return drawn(size, [&](QPainter& p) {
        p.setPen(iconPen(color));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6, 2, 12, 20), 2.5, 2.5);
        // A short stroke near the phone's bottom edge.
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
    });
}

}  // namespace ui
