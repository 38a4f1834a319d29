#include "ui/products/product_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {
namespace {

// Draws on a 24 x 24 grid scaled to the size, at twice the pixels for sharp edges.
template <typename Draw>
QIcon drawnIcon(int size, Draw draw) {
    QPixmap pix(size * 2, size * 2);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size * 2 / 24.0, size * 2 / 24.0);
    draw(p);
    p.end();
    pix.setDevicePixelRatio(2);
    return QIcon(pix);
}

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

QIcon searchIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    });
}

QIcon sparkleIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(star(QPointF(10, 13), 8));
        p.drawPath(star(QPointF(18.5, 5.5), 4));
    });
}

}  // namespace ui
