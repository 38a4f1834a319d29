/*
 * Backs the selling grid. TileModel holds the visible products and a parallel list of their cart
 * quantities, both rebuilt together in setTiles so that row i of each refers to the same product.
 * TileDelegate reads both through the model and paints each fixed-size tile: its name, its price,
 * and either its stock or its cart quantity. Only the name is exposed as display data.
 */
#include "manager/views/sell/sell_tiles.h"

#include "core/i18n.h"
#include "core/money.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace manager::views {

// The quantities are filled before the records are set, so when the new rows are reported each one
// already has its cart quantity; a product not in the cart gets whatever qtyOf returns for it.
void TileModel::setTiles(QList<MProduct> products, const Cart& cart) {
    _inCart.clear();
    _inCart.reserve(products.size());
    for (const MProduct& p : products) _inCart.append(cart.qtyOf(p.id()));
    setRecords(std::move(products));
}

QVariant TileModel::data(const QModelIndex& index, int role) const {
    const MProduct* p = recordAt(index);
    if (p && role == Qt::DisplayRole) return p->name();
    return {};
}

QSize TileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // A 180×104 tile plus a 5 px margin on each side, which paint takes back with adjusted(5, 5,
    // -5, -5).
    return QSize(180 + 10, 104 + 10);
}

void TileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TileModel*>(index.model());
    // Skips indexes from any other model and rows past the current list.
    if (!model || index.row() >= model->products().size()) return;
    const MProduct& product = model->products()[index.row()];
    const qint64 inCart = model->inCart(index.row());
    const QPalette& pal = option.palette;
    const bool rtl = option.direction == Qt::RightToLeft;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect tile = option.rect.adjusted(5, 5, -5, -5);
    QPainterPath path;
    path.addRoundedRect(tile, 16, 16);
    const QColor primary = pal.color(QPalette::Highlight);
    // A product in the cart is tinted with the highlight colour at 12% over the base fill and
    // outlined in it at 2 px.
    if (inCart > 0) {
        QColor tint = primary;
        tint.setAlphaF(0.12);
        p->fillPath(path, pal.color(QPalette::Base));
        p->fillPath(path, tint);
        p->setPen(QPen(primary, 2));
        p->drawPath(path);
    } else {
        p->fillPath(path, pal.color(QPalette::Base));
    }
    const QRect inner = tile.adjusted(10, 8, -10, -8);
    const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->setPen(pal.color(QPalette::Text));
    // The name on at most two lines.
    const QFontMetrics fm(f);
    const QRect nameRect(inner.left(), inner.top(), inner.width(), fm.height() * 2 + 2);
    QString name = product.name();
    // The name is elided to about two lines' width less two average characters and then wrapped
    // into the two-line rectangle; e.g. a 160 px inner width with an 8 px average character allows
    // 304 px of text before the ellipsis.
    const QString elided = fm.elidedText(name, Qt::ElideRight, nameRect.width() * 2 - fm.averageCharWidth() * 2);
    p->drawText(nameRect, start | Qt::AlignTop | Qt::TextWordWrap, elided);
    f.setBold(false);
    p->setFont(f);
    const QRect bottom(inner.left(), inner.bottom() - fm.height(), inner.width(), fm.height());
    p->setPen(pal.color(QPalette::Text));
    p->drawText(bottom, start | Qt::AlignVCenter,
                i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(product.price())}));
    const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    if (inCart > 0) {
        const QString q = core::fmtQty(inCart, product.weighted());
        f.setBold(true);
        p->setFont(f);
        const int w = QFontMetrics(f).horizontalAdvance(q) + 16;
        // The pill sits at the end edge (left in right-to-left layouts), is the text width plus 16
        // px wide, 2 px taller above and below the bottom row, and fully rounded.
        const QRect pill(rtl ? bottom.left() : bottom.right() - w, bottom.top() - 2, w, bottom.height() + 4);
        QPainterPath pp;
        pp.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        p->fillPath(pp, primary);
        p->setPen(pal.color(QPalette::HighlightedText));
        p->drawText(pill, Qt::AlignCenter, q);
    } else {
        // Outside the cart the end edge shows the stock quantity in the product's own colour.
        p->setPen(product.color());
        p->drawText(bottom, end, core::fmtQty(product.qty(), product.weighted()));
    }
    p->restore();
}

}  // namespace manager::views
