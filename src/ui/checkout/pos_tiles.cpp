/*
 * Builds the catalogue's widgets: product tiles for the grid, chips inside sideways quick rows,
 * and the flow layout that sizes and places the tiles. Each tile and chip keeps its own copy of
 * the product and of the CatalogTaps. A mouse release on a tile or chip goes through act, which
 * turns the left button into add and the right button into takeBack. TileFlowLayout owns the items
 * given to it, picks a column count from the width it gets, and mirrors each tile's place for a
 * right-to-left parent so the first tile sits at the reading start.
 */
#include "ui/checkout/pos_tiles.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "ui/products/product_icons.h"
#include "ui/widgets/eliding_label.h"
#include "ui_kit/side_scroll.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

namespace {

// Weighted products get a unit suffix after the formatted price, so the figure reads as a price
// per weight; other products show the price alone.
QString priceText(const data::Product& p) {
    return core::fmtMoney(p.price) + (p.weighted ? i18n::tr(QStringLiteral("/كجم")) : QString());
}

// Only the left and right buttons act, and each only when its function is set; any other button
// does nothing.
void act(const CatalogTaps& taps, const data::Product& product, Qt::MouseButton button) {
    if (button == Qt::LeftButton && taps.add) taps.add(product);
    if (button == Qt::RightButton && taps.takeBack) taps.takeBack(product);
}

// A chip of a quick row: name over price, bordered in the row's colour.
class ProductChip final : public QFrame {
  public:
    ProductChip(const data::Product& p, const QColor& color, CatalogTaps taps, QWidget* parent)
        : QFrame(parent), _product(p), _taps(std::move(taps)) {
        setObjectName(QStringLiteral("productChip"));
        // The fixed width keeps every chip in a row the same size however long its name is; the
        // name elides instead.
        setFixedWidth(150);
        setCursor(Qt::PointingHandCursor);
        // The border is the row's colour at 0.45 alpha over the theme's surface, so all chips of
        // one row share that tint.
        setStyleSheet(
            QStringLiteral("#productChip { border: 1px solid %1; border-radius: 10px; background: %2; }")
                .arg(rgba(color, 0.45), TovraTheme::current().surface.name()));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(8, 4, 8, 4);
        col->setSpacing(0);
        // One line: a longer name ends in "…".
        auto* name = new ElidingLabel(p.name, this);
        name->setObjectName(QStringLiteral("chipName"));
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* price = new QLabel(priceText(p), this);
        col->addWidget(name);
        col->addWidget(price);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override { act(_taps, _product, e->button()); }

  private:
    data::Product _product;
    CatalogTaps _taps;
};

}  // namespace

ProductTile::ProductTile(const data::Product& product, const QColor& strip, bool trending, qint64 level,
                         CatalogTaps taps, QWidget* parent)
    : QFrame(parent), _product(product), _taps(std::move(taps)) {
    setObjectName(QStringLiteral("productTile"));
    // The product's id is kept on the widget as a property, so code holding only the widget can
    // tell which product it shows.
    setProperty("productId", product.id);
    setCursor(Qt::PointingHandCursor);
    const Theme& theme = TovraTheme::current();
    // The 4 px top border carries the strip colour; the hover rule matches the hover property that
    // enterEvent and leaveEvent switch.
    setStyleSheet(
        QStringLiteral("#productTile { background: %1; border: 1px solid %2; border-top: 4px solid %3;"
                       " border-radius: 8px; } #productTile[hover=\"true\"] { border-color: %4; }")
            .arg(theme.surface.name(), theme.line.name(), strip.name(), theme.colors.primary.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 6);
    col->setSpacing(2);
    auto* name = new QLabel(product.name, this);
    name->setObjectName(QStringLiteral("tileName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    // Word wrap with a 40 px cap keeps a long name from pushing the price and stock row out of the
    // tile's fixed height.
    name->setMaximumHeight(40);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    if (_taps.edit) {
        // The pencil sits at the upper end corner, beside the name.
        auto* top = new QHBoxLayout();
        top->setSpacing(2);
        top->addWidget(name, 1);
        auto* pencil = new QPushButton(this);
        pencil->setObjectName(QStringLiteral("tileQuickEdit"));
        pencil->setIcon(pencilIcon(theme.colors.primary, 14));
        pencil->setFixedSize(24, 24);
        // NoFocus leaves keyboard focus where it was when the pencil is clicked.
        pencil->setFocusPolicy(Qt::NoFocus);
        pencil->setStyleSheet(QStringLiteral("QPushButton { min-width: 0; min-height: 0; padding: 0;"
                                             " border: 1px solid %1; border-radius: 12px; background: %2; }")
                                  .arg(theme.line.name(), theme.surface.name()));
        const QString id = product.id;
        // The id is copied into the lambda, so the click edits the product this tile was built
        // for.
        connect(pencil, &QPushButton::clicked, this, [this, id] { _taps.edit(id); });
        top->addWidget(pencil, 0, Qt::AlignTop);
        col->addLayout(top, 1);
    } else {
        col->addWidget(name, 1);
    }
    auto* bottom = new QHBoxLayout();
    if (trending) {
        auto* mark = new QLabel(QStringLiteral("●"), this);
        mark->setObjectName(QStringLiteral("tileTrend"));
        mark->setStyleSheet(themed(QStringLiteral("color: {hot}; font-size: 9px;")));
        bottom->addWidget(mark);
    }
    auto* price = new QLabel(priceText(product), this);
    price->setStyleSheet(themed(QStringLiteral("color: {primary}; font-weight: 700;")));
    bottom->addWidget(price);
    bottom->addStretch();
    auto* stock = new QLabel(core::fmtQty(level, product.weighted), this);
    stock->setObjectName(QStringLiteral("tileStock"));
    // A level of zero or below shows in the danger colour; any positive level shows in the muted
    // one.
    stock->setStyleSheet(themed(level > 0 ? QStringLiteral("color: {muted};") : QStringLiteral("color: {danger};")));
    bottom->addWidget(stock);
    col->addLayout(bottom);
}

void ProductTile::mouseReleaseEvent(QMouseEvent* event) {
    act(_taps, _product, event->button());
}

void ProductTile::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    // A style sheet does not re-read a dynamic property by itself; unpolishing and polishing again
    // makes the hover selector apply at once.
    setProperty("hover", true);
    style()->unpolish(this);
    style()->polish(this);
}

void ProductTile::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    setProperty("hover", false);
    style()->unpolish(this);
    style()->polish(this);
}

QuickRow::QuickRow(const QColor& color, const QString& label, const QList<data::Product>& products,
                   const CatalogTaps& taps, const QString& objectName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* head = new QWidget(this);
    head->setFixedWidth(62);
    auto* headCol = new QVBoxLayout(head);
    headCol->setContentsMargins(0, 0, 0, 0);
    headCol->setSpacing(0);
    auto* i = new QLabel(QStringLiteral("●"), head);
    i->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    i->setAlignment(Qt::AlignCenter);
    auto* l = new QLabel(label, head);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 11px;").arg(color.name()));
    headCol->addWidget(i);
    headCol->addWidget(l);
    row->addWidget(head);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget(scroll);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (const data::Product& p : products) chips->addWidget(new ProductChip(p, color, taps, strip));
    // The stretch after the chips keeps a short row packed at its start.
    chips->addStretch();
    scroll->setWidget(strip);
    makeSideScrollable(scroll);
    row->addWidget(scroll, 1);
}

TileFlowLayout::TileFlowLayout(int itemWidth, int itemHeight, int spacing)
    : _w(itemWidth), _h(itemHeight), _gap(spacing) {}

TileFlowLayout::~TileFlowLayout() {
    // The layout deletes every item it still holds; an item taken out with takeAt belongs to the
    // caller.
    qDeleteAll(_items);
}

void TileFlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* TileFlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

int TileFlowLayout::columns(int width) const {
    // The fewest columns whose tiles are no wider than the tile width; when that would shrink
    // them below five sixths of it (a name no longer reads on two lines), one column fewer at
    // the full width, which leaves less than a tile empty.
    const int fitting = qMax(1, (width + _gap + _w + _gap - 1) / (_w + _gap));
    if (fitting > 1 && tileWidth(width, fitting) < _w * 5 / 6) return fitting - 1;
    return fitting;
}

int TileFlowLayout::tileWidth(int width, int cols) const {
    // Splits the width left after the gaps evenly, capped at the tile width and floored at zero; 3
    // columns at 500 px with gap 8 give min(160, 161) = 160.
    return qMax(0, qMin(_w, (width - (cols - 1) * _gap) / cols));
}

int TileFlowLayout::heightForWidth(int width) const {
    // Rows round up: 7 items in 3 columns take 3 rows, that is 3 tile heights and 2 gaps; no items
    // give height 0.
    const int rows = (int(_items.size()) + columns(width) - 1) / columns(width);
    return rows <= 0 ? 0 : rows * _h + (rows - 1) * _gap;
}

QSize TileFlowLayout::sizeHint() const {
    // The preferred size is three full-width tiles across, with the height those three columns
    // need.
    return {_w * 3 + _gap * 2, heightForWidth(_w * 3 + _gap * 2)};
}

QSize TileFlowLayout::minimumSize() const {
    return {_w, _h};
}

void TileFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int cols = columns(rect.width());
    const int w = tileWidth(rect.width(), cols);
    for (int i = 0; i < _items.size(); ++i) {
        // Items go row by row in logical order. visualRect then mirrors each rect inside the
        // layout's rect for a right-to-left parent. Any width left over after the columns stays at
        // the row's far end.
        const QRect r(rect.x() + (i % cols) * (w + _gap), rect.y() + (i / cols) * (_h + _gap), w, _h);
        _items[i]->setGeometry(QStyle::visualRect(
            parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight, rect, r));
    }
}

}  // namespace ui
