#pragma once
// The catalogue's pieces: a product tile of the grid, a quick row of product chips (best
// sellers, similar products) and the flow layout that wraps tiles of one size into rows. A tap
// adds the product through the checkout, a right-click takes one back.
#include "data/product.h"

#include <QColor>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <functional>

namespace ui {

// What the catalogue's taps do: the screen's. Copied into every tile and chip.
struct CatalogTaps {
    std::function<void(const data::Product& product)> add;       // a tap or left click
    std::function<void(const data::Product& product)> takeBack;  // a right click takes one back
    // The tile's pencil, the product's own edit; left empty, tiles have no pencil.
    std::function<void(const QString& productId)> edit;
};

class ProductTile final : public QFrame {
    Q_OBJECT

  public:
    ProductTile(const data::Product& product, const QColor& strip, bool trending, qint64 level,
                CatalogTaps taps, QWidget* parent = nullptr);
    const data::Product& product() const { return _product; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    data::Product _product;
    CatalogTaps _taps;
};

// A line 58 high: an icon and a label in the row's colour, then a sideways list of chips.
class QuickRow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 58;

    QuickRow(const QColor& color, const QString& label, const QList<data::Product>& products,
             const CatalogTaps& taps, const QString& objectName, QWidget* parent = nullptr);
};

// Lays out items of one height in rows from the reading start, at most itemWidth wide: a row
// takes one more item, each a little narrower, rather than leave a tile's width empty.
class TileFlowLayout final : public QLayout {
  public:
    TileFlowLayout(int itemWidth, int itemHeight, int spacing);
    ~TileFlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

  private:
    int columns(int width) const;
    int tileWidth(int width, int columns) const;
    QList<QLayoutItem*> _items;
    int _w, _h, _gap;
};

}  // namespace ui
