/*
 * Shows the sales journal as a list view over a flat model, with a delegate that paints each row
 * as a card. The model keeps shared sale objects and answers only the invoice number as text, so
 * screen readers get something to read. The delegate takes its sale straight from the model and
 * lays the card out from the reading start edge: a tinted icon disc, then the number over a meta
 * line, then an optional pill, then the amount at the far edge. The view owns both the model and
 * the delegate, and it turns a click into the row's sale.
 */
#include "ui/invoices/invoice_list.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "ui/invoices/invoice_icons.h"
#include "ui/theme.h"
#include "ui/widgets/glyph_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

const QColor kJournalAmber{0xD9, 0x77, 0x06};
const QColor kJournalTeal{0x0F, 0x76, 0x6E};

}  // namespace

void InvoiceListModel::setSales(const QList<SaleRef>& sales) {
    beginResetModel();
    // Keeps the first kMaxRows in the order given. For example, 1000 sales keep the ones at
    // indexes 0 to 399. The reset tells attached views to drop every row.
    _sales = sales.mid(0, kMaxRows);
    endResetModel();
}

SaleRef InvoiceListModel::saleAt(int row) const {
    // Out-of-range rows answer null, so a row of -1 from an invalid index paints and emits
    // nothing.
    return row >= 0 && row < _sales.size() ? _sales[row] : nullptr;
}

int InvoiceListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(_sales.size());
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
    const SaleRef s = saleAt(index.row());
    if (!s) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return s->no;
    return {};
}

void InvoiceListModel::refreshRows() {
    // Skipped when empty, because index(-1) would not be a valid range end.
    if (!_sales.isEmpty()) emit dataChanged(index(0), index(int(_sales.size()) - 1));
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Rows have a fixed height, and their width follows the view.
    return {option.rect.width(), kRowHeight};
}

void InvoiceRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only an InvoiceListModel yields sales; on any other model the row paints nothing.
    const auto* model = qobject_cast<const InvoiceListModel*>(index.model());
    const SaleRef s = model ? model->saleAt(index.row()) : nullptr;
    if (!s) return;
    const Theme& theme = TovraTheme::current();
    const bool voided = s->status == u"void";
    const bool isReturn = s->kind == u"return";
    const bool rtl = option.direction == Qt::RightToLeft;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The card is inset 6 px at the sides and 3 px at the top and bottom, so a 64 px row holds a
    // 58 px card.
    const QRect card = option.rect.adjusted(6, 3, -6, -3);
    p->setPen(QPen(theme.line, 1));
    // The hover state needs the mouse tracking and WA_Hover that the view's constructor turns on.
    p->setBrush(option.state & QStyle::State_MouseOver ? blendWhite(theme.colors.light, 0.6) : theme.surface);
    p->drawRoundedRect(card, 10, 10);

    const QColor tone = voided ? colors::kGrey : isReturn ? kJournalAmber : kJournalTeal;
    const QIcon icon = isReturn ? returnIcon(tone, 24) : receiptIcon(tone, 24);
    const int pad = 14;
    // The start of the row is the right in Arabic.
    auto fromStart = [&](int offset, int width) {
        // With an offset of 14 and a width of 36, the box starts 14 px inside the left edge, or
        // ends 14 px inside the right edge in right-to-left.
        return rtl ? QRect(card.right() - offset - width, card.top(), width, card.height())
                   : QRect(card.left() + offset, card.top(), width, card.height());
    };
    const QRect iconBox = fromStart(pad, 36);
    p->setPen(Qt::NoPen);
    // A faint wash of the icon's tone: alpha 30 of 255.
    p->setBrush(QColor(tone.red(), tone.green(), tone.blue(), 30));
    const QRect disc(iconBox.center().x() - 18, iconBox.center().y() - 18, 36, 36);
    p->drawEllipse(disc);
    // The 24 px icon is drawn 6 px inside the 36 px disc.
    icon.paint(p, disc.adjusted(6, 6, -6, -6));

    // The amount at the end, left to right, bold.
    QFont bold(kFontFamily);
    bold.setPixelSize(16);
    bold.setWeight(QFont::ExtraBold);
    const QString amount = (isReturn ? QStringLiteral("-") : QString()) + core::fmtMoney(s->total);
    const int amountWidth = QFontMetrics(bold).horizontalAdvance(amount) + 4;
    // The amount is placed at the edge opposite the one fromStart measures from.
    const QRect amountBox = rtl ? QRect(card.left() + pad, card.top(), amountWidth, card.height())
                                : QRect(card.right() - pad - amountWidth, card.top(), amountWidth, card.height());
    p->setFont(bold);
    p->setPen(voided ? colors::kGrey : theme.text);
    p->drawText(amountBox, Qt::AlignVCenter | Qt::AlignHCenter, amount);

    // The pill before the amount.
    int pillWidth = 0;
    if (voided || isReturn) {
        QFont small(kFontFamily);
        small.setPixelSize(12);
        small.setWeight(QFont::Bold);
        const QString label = i18n::tr(voided ? QStringLiteral("ملغية") : QStringLiteral("مرتجع"));
        pillWidth = QFontMetrics(small).horizontalAdvance(label) + 20;
        const QColor pc = voided ? colors::kGrey : kJournalAmber;
        // The pill sits 10 px before the amount, on the side that faces the text.
        const int x = rtl ? amountBox.right() + 10 : amountBox.left() - 10 - pillWidth;
        const QRect pillBox(x, card.center().y() - 11, pillWidth, 22);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(pc.red(), pc.green(), pc.blue(), 31));
        p->drawRoundedRect(pillBox, 10, 10);
        p->setFont(small);
        p->setPen(pc);
        p->drawText(pillBox, Qt::AlignCenter, label);
        // Adds the pill's gap, so the text width below also reserves those 10 px.
        pillWidth += 10;
    }

    // The number and the line below it, between the icon and the pill.
    const int textStart = pad + 36 + 12;
    // On a 400 px card with an 80 px amount and no pill, this is 400 - 62 - 14 - 80 - 0 - 12 =
    // 232. qMax keeps a narrow card from giving a negative width.
    const int textWidth = card.width() - textStart - pad - amountWidth - pillWidth - 12;
    const QRect textBox = fromStart(textStart, qMax(0, textWidth));
    QFont number(kFontFamily);
    number.setPixelSize(15);
    number.setWeight(QFont::Bold);
    number.setStrikeOut(voided);
    p->setFont(number);
    p->setPen(voided ? colors::kGrey : theme.text);
    const QRect top(textBox.left(), card.top() + 10, textBox.width(), 22);
    // The number reads left to right; it stands at the row's start edge.
    p->drawText(top, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                QStringLiteral("\u2066") + s->no + QStringLiteral("\u2069"));
    QString meta = core::fmtDateTimeMs(s->ts) + QStringLiteral(" · ") + s->cashierName;
    if (!s->customerName.isEmpty()) meta += QStringLiteral(" · ") + s->customerName;
    QFont sub(kFontFamily);
    sub.setPixelSize(12);
    p->setFont(sub);
    p->setPen(colors::kGrey);
    const QRect bottom(textBox.left(), card.top() + 33, textBox.width(), 20);
    // Only the meta line is elided, to the width left after the icon, the pill and the amount.
    const QString elided = QFontMetrics(sub).elidedText(meta, Qt::ElideRight, bottom.width());
    p->drawText(bottom, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), elided);
    p->restore();
}

InvoiceListView::InvoiceListView(QWidget* parent) : QListView(parent), _model(new InvoiceListModel(this)) {
    setObjectName(QStringLiteral("invoiceList"));
    setModel(_model);
    setItemDelegate(new InvoiceRowDelegate(this));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // Rows aren't selectable, but clicked is still emitted for the handler below.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAttribute(Qt::WA_Hover);
    // Transparent, so the page shows between the cards.
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) {
        // A click on a row with no sale emits nothing.
        if (SaleRef s = _model->saleAt(i.row())) emit saleChosen(s);
    });
}

}  // namespace ui
