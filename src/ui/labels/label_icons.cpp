/*
 * Paints a magnifying glass on a transparent double-resolution pixmap: a ring centred at 42% of
 * size with a radius of 30%, and a round-capped handle running from just past the ring to 88% of
 * size.
 */
#include "ui/labels/label_icons.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace ui {

QIcon magnifierIcon(const QColor& color, int size) {
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    const double r = size * 0.3;
    const QPointF c(size * 0.42, size * 0.42);
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(r * 0.72, r * 0.72), QPointF(size * 0.88, size * 0.88));
    return QIcon(pm);
}

}  // namespace ui
