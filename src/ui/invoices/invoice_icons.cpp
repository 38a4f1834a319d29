/*
 * Draws two line icons through drawnIcon with iconPen in the given colour: a receipt slip with a
 * zigzag torn bottom and three text lines, and a scan frame of four corner brackets around four
 * filled squares.
 */
#include "ui/invoices/invoice_icons.h"

#include "ui_kit/glyph_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

QIcon receiptIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(iconPen(color));
        QPainterPath slip;
        slip.moveTo(5, 3);
        slip.lineTo(19, 3);
        // From the bottom-right corner the edge steps between y 21 and y 19.5 to draw the torn
        // bottom, then closes back at the top-left corner.
        slip.lineTo(19, 21);
        slip.lineTo(16.5, 19.5);
        slip.lineTo(14, 21);
        slip.lineTo(12, 19.5);
        slip.lineTo(10, 21);
        slip.lineTo(7.5, 19.5);
        slip.lineTo(5, 21);
        slip.closeSubpath();
        p.drawPath(slip);
        for (double y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
    });
}

QIcon scanIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p) {
        p.setPen(iconPen(color));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 21), QPointF(16, 21)}));
        p.drawPolyline(QPolygonF({QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
        // The squares are filled without an outline; the fourth is smaller and set inward, unlike
        // the other three.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(7, 7, 4, 4));
        p.drawRect(QRectF(13, 7, 4, 4));
        p.drawRect(QRectF(7, 13, 4, 4));
        p.drawRect(QRectF(13.5, 13.5, 3, 3));
    });
}

}  // namespace ui
