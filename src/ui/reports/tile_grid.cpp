/*
 * Lays tiles out itself rather than through a layout: place() walks them row by row and returns
 * the total height, positioning them only when apply is true, so height queries and actual
 * placement share one calculation.
 */
#include "ui/reports/tile_grid.h"

#include <algorithm>

namespace ui {

TileGrid::TileGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportTiles"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(QWidget* tile) {
    tile->setParent(this);
    _tiles.append(tile);
    updateGeometry();
}

int TileGrid::columnsFor(int width) {
    return width > 900 ? 4 : width > 560 ? 2 : 1;
}

int TileGrid::tileWidth(int width) {
    const int columns = columnsFor(width);
    // Example: 1000 px gives 4 columns and (1000 − 30) / 4 = 242 px; 600 px gives 2 columns and
    // 295 px.
    return std::max(0, (width - kGap * (columns - 1)) / columns);
}

int TileGrid::heightForWidth(int width) const {
    // With apply false, place() only measures, so casting away const moves no tile.
    return const_cast<TileGrid*>(this)->place(width, false);
}

QSize TileGrid::sizeHint() const {
    // Before the grid has a width it answers for 960 px, which gives 4 columns.
    const int w = width() > 0 ? width() : 960;
    return {w, heightForWidth(w)};
}

void TileGrid::resizeEvent(QResizeEvent*) {
    const int before = minimumHeight();
    // The minimum height follows the placed height, so the enclosing layout keeps room for every
    // row.
    const int h = place(width(), true);
    if (h != before) {
        setMinimumHeight(h);
        updateGeometry();
    }
}

int TileGrid::place(int width, bool apply) {
    const int columns = columnsFor(width);
    const int w = tileWidth(width);
    int y = 0;
    for (int start = 0; start < _tiles.size(); start += columns) {
        int rowHeight = 0;
        const int end = std::min<int>(start + columns, _tiles.size());
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, _tiles[i]->hasHeightForWidth() ? _tiles[i]->heightForWidth(w)
                                                                              : _tiles[i]->sizeHint().height());
        if (apply) {
            for (int i = start; i < end; ++i) {
                const int x = (i - start) * (w + kGap);
                // Columns run in the reading direction.
                const int left = layoutDirection() == Qt::RightToLeft ? width - x - w : x;
                _tiles[i]->setGeometry(left, y, w, rowHeight);
            }
        }
        // No gap after the last row: 5 tiles in 4 columns give row1 + 10 + row2.
        y += rowHeight + (end < _tiles.size() ? kGap : 0);
    }
    return y;
}

}  // namespace ui
