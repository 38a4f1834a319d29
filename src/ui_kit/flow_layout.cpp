/*
 * Places the visible items in rows at their size hints, wrapping when the next one will not fit;
 * with apply false it only measures, returning the height the rows need for the given rect.
 */
#include "ui_kit/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace ui {

// Lays the items out left to right, then mirrors each row for a right-to-left direction.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : _items) {
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        // The x > area.x() test keeps an item wider than the row on a row of its own, rather than
        // wrapping before it on every pass.
        if (x + hint.width() > area.right() + 1 && x > area.x()) {
            x = area.x();
            y += rowHeight + _gap;
            rowHeight = 0;
        }
        if (apply) {
            QRect place(QPoint(x, y), hint);
            // Mirrors inside the area: in an area spanning 0 to 99, an item at x 0 and 30 wide
            // moves to left 70, ending at 99.
            if (rtl) place.moveLeft(area.x() + area.right() - (x + hint.width() - 1));
            item->setGeometry(place);
        }
        x += hint.width() + _gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace ui
