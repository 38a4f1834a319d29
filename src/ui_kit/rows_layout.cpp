/*
 * Implements the shared part of the row layouts. It stores the items, takes the minimum size from
 * each item's least size, and hands every new geometry to the subclass's arrange() with apply set.
 */
#include "ui_kit/rows_layout.h"

namespace ui {

RowsLayout::RowsLayout(QWidget* parent, int spacing) : QLayout(parent), _gap(spacing) {
    // Starts without margins; users such as the sales chart's header set their own afterwards.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so it deletes each one it still holds.
RowsLayout::~RowsLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void RowsLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* RowsLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

QSize RowsLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) size = size.expandedTo(smallest(*item));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void RowsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace ui
