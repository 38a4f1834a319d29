/*
 * Gives the product list its model data and paints each product as a rounded card, with no widget
 * per row. data returns the product's name for display and its id under UserRole. The delegate
 * reads the MProduct directly from the model's products() and draws a tinted square holding the
 * initial, a middle column with the name and the price with the barcode, and an end column with
 * the quantity and stock state. Every position is mirrored for right-to-left layouts.
 * stockStateText supplies the lower line of the end column.
 */
#include "manager/views/products/product_list.h"

#include "core/i18n.h"
#include "core/money.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace manager::views {

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    const MProduct* p = recordAt(index);
    if (!p) return {};
    if (role == Qt::DisplayRole) return p->name();
    if (role == Qt::UserRole) return p->id();
    return {};
}

QString stockStateText(const MProduct& p) {
    // Quantity is checked first, so anything below 1 counts as out even when low is also set; 0.5
    // kg reads as out.
    if (p.qty() < 1) return i18n::tr(QStringLiteral("خلص"));
    if (p.low()) return i18n::tr(QStringLiteral("قرّب يخلص"));
    return unitLabel(p.unit());
}

namespace {

// The first grapheme of the name, "?" for none.
QString initialOf(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    // Splitting on a grapheme keeps a letter together with any combining marks that follow it.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = f.toNextBoundary();
    // When no boundary is found, toNextBoundary returns −1, so the first character is used
    // instead.
    return name.left(end > 0 ? end : 1);
}

}  // namespace

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row is 76 pixels tall and as wide as the view.
    return QSize(option.rect.width(), 76);
}

void ProductRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ProductListModel*>(index.model());
    // Paints nothing for a different model or a row beyond the products.
    if (!model || index.row() >= model->products().size()) return;
    const MProduct& product = model->products()[index.row()];
    const bool rtl = option.direction == Qt::RightToLeft;
    const QPalette& pal = option.palette;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Insetting by 12 on the sides and 4 above and below leaves a gap between the cards.
    const QRect card = option.rect.adjusted(12, 4, -12, -4);
    QPainterPath path;
    path.addRoundedRect(card, 18, 18);
    p->fillPath(path, pal.color(QPalette::Base));
    // Hovering lays a faint dark wash over the card.
    if (option.state & QStyle::State_MouseOver) p->fillPath(path, QColor(0, 0, 0, 10));

    const QColor state = product.color();
    const int pad = 12;
    // The 44-pixel square sits at the start edge (right in RTL, left otherwise) and is centred
    // vertically.
    const QRect square(rtl ? card.right() - pad - 44 : card.left() + pad, card.center().y() - 22, 44, 44);
    QPainterPath sq;
    sq.addRoundedRect(square, 12, 12);
    QColor tint = state;
    // The square's fill is the state colour at 12% opacity, and the initial drawn on it uses the
    // full colour.
    tint.setAlphaF(0.12);
    p->fillPath(sq, tint);
    QFont f = option.font;
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    p->setFont(f);
    p->setPen(state);
    p->drawText(square, Qt::AlignCenter, initialOf(product.name()));

    // The end column: the stock and its state.
    const int endW = 92;
    // The 92-pixel end column sits at the opposite edge, inset 10 pixels at the top and bottom,
    // and is split into two halves.
    const QRect endCol(rtl ? card.left() + pad : card.right() - pad - endW, card.top() + 10, endW, card.height() - 20);
    const Qt::Alignment endAlign = Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->setPen(state);
    const QRect top(endCol.left(), endCol.top(), endCol.width(), endCol.height() / 2);
    const QRect bottom(endCol.left(), endCol.top() + endCol.height() / 2, endCol.width(), endCol.height() / 2);
    p->drawText(top, endAlign, core::fmtQty(product.qty(), product.weighted()));
    f.setBold(false);
    f.setPointSizeF(option.font.pointSizeF() * 0.85);
    p->setFont(f);
    // The state text takes the state colour only when the product is out or low; otherwise it uses
    // the placeholder grey.
    p->setPen(product.out() || product.low() ? state : pal.color(QPalette::PlaceholderText));
    p->drawText(bottom, endAlign, stockStateText(product));

    // The middle: name, then price and barcode.
    const int left = rtl ? endCol.right() + 8 : square.right() + 12;
    const int right = rtl ? square.left() - 12 : endCol.left() - 8;
    // max(0) keeps the width from going negative when the row is too narrow for both columns.
    const QRect mid(left, card.top() + 10, std::max(0, right - left), card.height() - 20);
    const Qt::Alignment startAlign = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    f = option.font;
    f.setBold(true);
    // A product that is stopped has its name struck out.
    f.setStrikeOut(!product.active());
    p->setFont(f);
    p->setPen(pal.color(QPalette::Text));
    const QRect nameRect(mid.left(), mid.top(), mid.width(), mid.height() / 2);
    // Long names are cut with an ellipsis to fit the column.
    p->drawText(nameRect, startAlign, p->fontMetrics().elidedText(product.name(), Qt::ElideRight, nameRect.width()));
    f = option.font;
    f.setPointSizeF(option.font.pointSizeF() * 0.85);
    p->setFont(f);
    p->setPen(pal.color(QPalette::PlaceholderText));
    // The separator and the barcode are added only when the product has a barcode.
    const QString barcode = product.barcode().isEmpty() ? QString() : QStringLiteral("  ·  ") + product.barcode();
    const QRect sub(mid.left(), mid.top() + mid.height() / 2, mid.width(), mid.height() / 2);
    p->drawText(sub, startAlign,
                p->fontMetrics().elidedText(
                    i18n::trf(QStringLiteral("{0} ج{1}"), {core::fmtMoneyShort(product.price()), barcode}),
                    Qt::ElideRight, sub.width()));
    // Restoring undoes the font, pen and render hint changes so the next row starts clean.
    p->restore();
}

}  // namespace manager::views
