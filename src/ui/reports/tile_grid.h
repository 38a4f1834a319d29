#pragma once
// Key-figure tiles in rows of equal columns: 4 when the row is wider than 900 px, 2 when wider
// than 560 px, else 1, with 10 px between tiles and between rows. Every tile is
// (width − 10 × (columns − 1)) / columns wide; a row is as high as its highest tile.
#include <QList>
#include <QWidget>

namespace ui {

class TileGrid final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kGap = 10;
    explicit TileGrid(QWidget* parent = nullptr);

    // Takes tile as a child, placed after the others.
    void addTile(QWidget* tile);
    const QList<QWidget*>& tiles() const { return _tiles; }

    static int columnsFor(int width);
    static int tileWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int place(int width, bool apply);
    QList<QWidget*> _tiles;
};

}  // namespace ui
