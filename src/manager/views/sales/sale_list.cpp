/*
 * Lets the invoices list paint sales without a widget per row. SaleListModel holds the shown sale
 * records and a map from device id to name. SaleTileDelegate reads both back through sales() and
 * deviceName() to draw each row as a rounded card. paintSaleGlyph draws the state icon inside the
 * card's tinted circle.
 */
#include "manager/views/sales/sale_list.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/login_names.h"

#include <QPainter>
#include <QPainterPath>

namespace manager::views {

void SaleListModel::setSales(QList<SaleRecord> sales, QHash<QString, QString> names) {
    // Names are stored before the records change, so any paint of the new records finds matching
    // device names.
    _names = std::move(names);
    setRecords(std::move(sales));
}

QVariant SaleListModel::data(const QModelIndex& index, int role) const {
    const SaleRecord* r = recordAt(index);
    // Only the display role answers, with the sale number; the delegate paints from sales()
    // instead.
    if (r && role == Qt::DisplayRole) return r->sale.no;
    return {};
}

void paintSaleGlyph(QPainter* p, const QRectF& box, SaleState state) {
    p->save();
    p->setPen(QPen(saleStateColor(state), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    // Insets the box by 28% on each side, leaving the middle 44%. For the 40-pixel circle, that is
    // a 17.6-pixel square starting 11.2 pixels in.
    const QRectF r = box.adjusted(box.width() * 0.28, box.height() * 0.28, -box.width() * 0.28, -box.height() * 0.28);
    if (state == SaleState::voided) {
        p->drawEllipse(r);
        p->drawLine(QPointF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.85),
                    QPointF(r.right() - r.width() * 0.15, r.top() + r.height() * 0.15));
    } else if (state == SaleState::ret) {
        QPainterPath arc;
        arc.moveTo(r.left(), r.center().y());
        // Starts at the left middle (180°) and sweeps 270° clockwise over the top and right,
        // ending at the bottom. The two short strokes at the start point form the arrowhead.
        arc.arcTo(r, 180, -270);
        p->drawPath(arc);
        p->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.left() - 3, r.center().y() - 5));
        p->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.left() + 5, r.center().y() - 4));
    } else {
        p->drawRect(r);
        // Three rules at a quarter, half and three quarters of the height, 3 pixels in from each
        // side.
        for (int i = 1; i <= 3; ++i) {
            const double y = r.top() + r.height() * i / 4.0;
            p->drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
        }
    }
    p->restore();
}

QSize SaleTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), 88);
}

void SaleTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const SaleListModel*>(index.model());
    // Skips rows from another model or past the records.
    if (!model || index.row() >= model->sales().size()) return;
    const SaleRecord& rec = model->sales()[index.row()];
    const cloud::SaleDoc& s = rec.sale;
    const SaleState state = saleState(s);
    const QColor color = saleStateColor(state);
    const bool isReturn = s.isReturn();
    const bool rtl = option.direction == Qt::RightToLeft;
    const QPalette& pal = option.palette;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The card is inset 12 px at the sides and 4 px top and bottom, so cards stand 8 px apart. The
    // 40-pixel circle sits 12 px in from the start edge, which is the right edge in right-to-left
    // layouts.
    const QRect card = option.rect.adjusted(12, 4, -12, -4);
    QPainterPath path;
    path.addRoundedRect(card, 18, 18);
    p->fillPath(path, pal.color(QPalette::Base));
    const QRectF circle(rtl ? card.right() - 12 - 40 : card.left() + 12, card.center().y() - 20, 40, 40);
    QColor tint = color;
    tint.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawEllipse(circle);
    paintSaleGlyph(p, circle, state);

    QFont big = option.font;
    big.setBold(true);
    big.setPointSizeF(option.font.pointSizeF() * 1.2);
    const QString total = (isReturn ? QStringLiteral("-") : QString()) + core::fmtMoneyShort(s.total);
    // The total is measured in its own large font, so the text column can take all the room
    // between circle and total.
    const int totalW = QFontMetrics(big).horizontalAdvance(total) + 4;
    const QRect totalRect(rtl ? card.left() + 12 : card.right() - 12 - totalW, card.top(), totalW, card.height());
    p->setFont(big);
    p->setPen(color);
    p->drawText(totalRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), total);

    const int left = rtl ? totalRect.right() + 8 : int(circle.right()) + 10;
    const int right = rtl ? int(circle.left()) - 10 : totalRect.left() - 8;
    // Clamped at zero so a very wide total never gives a negative width.
    const int w = std::max(0, right - left);
    const Qt::Alignment start = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    // With the 88-pixel row the card is 80 high, so each of the three lines is 21 high, at 8, 29
    // and 50 px below the card top.
    const int lineH = (card.height() - 16) / 3;
    QFont f = option.font;
    f.setBold(true);
    f.setStrikeOut(state == SaleState::voided);
    p->setFont(f);
    p->setPen(pal.color(QPalette::Text));
    const QString title = (isReturn ? i18n::tr(QStringLiteral("مرتجع ")) : QString()) + u'#' + s.no;
    p->drawText(QRect(left, card.top() + 8, w, lineH), start, p->fontMetrics().elidedText(title, Qt::ElideRight, w));
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.82);
    p->setFont(small);
    p->setPen(pal.color(QPalette::PlaceholderText));
    const QString second = core::fmtDateTimeMs(s.ts) + QStringLiteral(" · ") + s.cashier;
    p->drawText(QRect(left, card.top() + 8 + lineH, w, lineH), start,
                p->fontMetrics().elidedText(second, Qt::ElideRight, w));
    QString third = model->deviceName(rec.dev);
    const QStringList pays = payLabels(s);
    if (!pays.isEmpty()) third += QStringLiteral(" · ") + pays.join(QStringLiteral(" + "));
    const QString& customer = s.customer;
    if (!customer.isEmpty()) third += QStringLiteral(" · ") + customer;
    p->drawText(QRect(left, card.top() + 8 + 2 * lineH, w, lineH), start,
                p->fontMetrics().elidedText(third, Qt::ElideRight, w));
    p->restore();
}

}  // namespace manager::views
