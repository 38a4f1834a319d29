#include "ui/login/chip_row_layout.h"

#include <QWidget>
#include <algorithm>
#include <numeric>

namespace ui {
namespace {

// Widths for items wanting `wanted` within `room`: all they want when it fits; otherwise the
// narrowest keep theirs while they are under an equal share of what is left, and the rest
// split it alike.
QList<int> shareRow(const QList<int>& wanted, int room) {
    if (std::accumulate(wanted.begin(), wanted.end(), 0) <= room) return wanted;
    QList<int> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return wanted[a] < wanted[b]; });
    QList<int> widths(wanted.size());
    int left = room;
    for (int i = 0; i < order.size(); ++i) {
        const int share = left / int(order.size() - i);
        widths[order[i]] = std::min(wanted[order[i]], share);
        left -= widths[order[i]];
    }
    return widths;
}

}  // namespace

QSize ChipRowLayout::smallest(const QLayoutItem& item) const {
    return {std::min(item.sizeHint().width(), kNarrowest), item.sizeHint().height()};
}

// Lays each row out left to right, then mirrors it for a right-to-left direction.
int ChipRowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    QList<QLayoutItem*> shown;
    QList<int> wanted;
    for (QLayoutItem* item : _items) {
        if (item->widget() && item->widget()->isHidden()) continue;
        shown.append(item);
        wanted.append(item->sizeHint().width());
    }
    const int n = int(shown.size());
    if (n == 0) return contentsMargins().top() + contentsMargins().bottom();
    const bool oneRow = std::accumulate(wanted.begin(), wanted.end(), (n - 1) * _gap) <= area.width();
    const int perRow = std::max(1, (area.width() + _gap) / (kNarrowest + _gap));
    const int rows = oneRow ? 1 : (n + perRow - 1) / perRow;
    int y = area.y();
    for (int row = 0, first = 0; row < rows; ++row) {
        // Rows as even as they can be, the earlier ones taking one more.
        const int count = n / rows + (row < n % rows ? 1 : 0);
        const QList<int> widths = shareRow(wanted.mid(first, count), area.width() - (count - 1) * _gap);
        int x = area.x(), rowHeight = 0;
        for (int i = 0; i < count; ++i) {
            QLayoutItem* item = shown[first + i];
            const int height = item->sizeHint().height();
            if (apply) {
                QRect place(x, y, widths[i], height);
                if (rtl) place.moveLeft(area.x() + area.right() - (x + widths[i] - 1));
                item->setGeometry(place);
            }
            x += widths[i] + _gap;
            rowHeight = std::max(rowHeight, height);
        }
        first += count;
        y += rowHeight + (row + 1 < rows ? _gap : 0);
    }
    return y - rect.y() + contentsMargins().bottom();
}

}  // namespace ui
