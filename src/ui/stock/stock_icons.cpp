/*
 * Makes small outline icons from code: each public function passes a drawing lambda to stockGlyph,
 * which prepares a transparent pixmap, scales the painter so the lambda can draw on a 24-unit
 * square, and sets a round-capped 2-unit pen with no fill. The caller picks the colour and the
 * logical size, and each call paints a new pixmap.
 */
#include "ui/stock/stock_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace ui {
namespace {

// Draws on a 24-unit square scaled to size, with a pen of the colour.
QIcon stockGlyph(const QColor& color, int size, const std::function<void(QPainter&)>& draw) {
    // The bitmap is twice the logical size and carries a device pixel ratio of 2. For size 18 that
    // is 36×36 device pixels laid out as 18 logical ones, so the strokes stay sharp on dense
    // screens.
    const qreal dpr = 2.0;
    QPixmap pm(int(size * dpr), int(size * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit design square onto size. At size 18 the factor is 0.75, so the centre point
    // 12 lands at 9 and the 2-unit pen draws 1.5 logical pixels wide.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Without a brush the closed shapes (the warning triangle, the tray, the circle) stay outlines
    // in the pen's colour.
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.end();
    return QIcon(pm);
}

}  // namespace

QIcon warehouseIcon(const QColor& color, int size) {
    return stockGlyph(color, size, [](QPainter& p) {
        p.drawPolyline(QPolygonF({{3, 10}, {12, 4}, {21, 10}}));
        p.drawRect(QRectF(5, 10, 14, 10));
        p.drawRect(QRectF(9, 14, 6, 6));
    });
}

QIcon warningIcon(const QColor& color, int size) {
    return stockGlyph(color, size, [](QPainter& p) {
        p.drawPolygon(QPolygonF({{12, 3}, {22, 20}, {2, 20}}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        // With the round cap, a single point shows as a dot as wide as the pen, under the
        // triangle's stroke.
        p.drawPoint(QPointF(12, 17));
    });
}

QIcon emptyCartIcon(const QColor& color, int size) {
    return stockGlyph(color, size, [](QPainter& p) {
        p.drawPolyline(QPolygonF({{2, 4}, {5, 4}, {8, 16}, {19, 16}, {21, 8}, {6.5, 8}}));
        p.drawEllipse(QPointF(9, 20), 1.5, 1.5);
        p.drawEllipse(QPointF(18, 20), 1.5, 1.5);
        p.drawLine(QPointF(11, 12), QPointF(17, 12));
    });
}

QIcon inboxIcon(const QColor& color, int size) {
    return stockGlyph(color, size, [](QPainter& p) {
        p.drawPolyline(QPolygonF({{3, 13}, {8, 13}, {9.5, 16}, {14.5, 16}, {16, 13}, {21, 13}}));
        p.drawPolygon(QPolygonF({{6, 5}, {18, 5}, {21, 13}, {21, 19}, {3, 19}, {3, 13}}));
    });
}

QIcon checkIcon(const QColor& color, int size) {
    return stockGlyph(color, size, [](QPainter& p) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({{8, 12}, {11, 15}, {16, 9}}));
    });
}

QIcon calendarIcon(const QColor& color, int size, bool crossed) {
    // crossed is captured by value. When it is set, a corner-to-corner diagonal runs 1 unit past
    // the calendar's body on each side.
    return stockGlyph(color, size, [crossed](QPainter& p) {
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        if (crossed) p.drawLine(QPointF(2, 2), QPointF(22, 22));
    });
}

QIcon truckIcon(const QColor& color, int size) {
    return stockGlyph(color, size, [](QPainter& p) {
        p.drawRect(QRectF(2, 6, 12, 10));
        p.drawPolyline(QPolygonF({{14, 9}, {18, 9}, {21, 12.5}, {21, 16}, {14, 16}}));
        p.drawEllipse(QPointF(6.5, 18), 1.8, 1.8);
        p.drawEllipse(QPointF(17, 18), 1.8, 1.8);
    });
}

}  // namespace ui
