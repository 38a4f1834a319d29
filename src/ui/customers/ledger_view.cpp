/*
 * LedgerView wraps a painted CardList over CardRows of entries keyed by id. setEntries turns the
 * engine's oldest-first list around, and paintRow draws each card from the entry at its row. The
 * two free functions give a kind's label and a card's first line, and can be called without a
 * view.
 */
#include "ui/customers/ledger_view.h"

#include "core/bidi_text.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "ui_kit/theme.h"
#include "ui/widgets/card_list.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

// A kind in the map shows its translated label; any other kind is returned as stored,
// untranslated.
QString ledgerKindLabel(const QString& kind) {
    static const core::LabelMap kinds{
        {QStringLiteral("sale_credit"), QStringLiteral("فاتورة آجل")},
        {QStringLiteral("payment"), QStringLiteral("سداد")},
        {QStringLiteral("return_credit"), QStringLiteral("مرتجع")},
        {QStringLiteral("void_credit"), QStringLiteral("إلغاء فاتورة")},
        {QStringLiteral("adjust"), QStringLiteral("تسوية")},
    };
    return kinds.contains(kind) ? i18n::tr(kinds.value(kind)) : kind;
}

LedgerView::LedgerView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ledgerView"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    _rows = new CardRows<data::LedgerEntry>([](const data::LedgerEntry& e) { return e.id; }, this);
    _list = new CardList(_rows, [this](const CardPaint& card) { paintRow(card); }, 60, this);
    v->addWidget(_list);
}

void LedgerView::setEntries(const QList<data::LedgerEntry>& entries) {
    // Copying through reverse iterators turns the order around: entries a, b, c are shown c, b, a.
    QList<data::LedgerEntry> newestFirst(entries.crbegin(), entries.crend());
    _rows->setRows(std::move(newestFirst));
}

QString ledgerEntryTitle(const data::LedgerEntry& entry) {
    return core::isolatedLine({ledgerKindLabel(entry.kind), entry.ref}, QStringLiteral(" "));
}

const QList<data::LedgerEntry>& LedgerView::shown() const {
    return _rows->rows();
}

void LedgerView::paintRow(const CardPaint& card) const {
    const data::LedgerEntry& e = _rows->at(card.row);
    QPainter& p = card.painter;
    const bool rtl = card.rightToLeft;
    QRect area = card.content;
    // Only a positive amount counts as adding to the debt; an amount of 0 draws the green down
    // arrow.
    const bool up = e.amount > 0;
    const QColor tone = up ? colors::kRed : colors::kGreen;

    const int arrowW = 22;
    // The arrow takes a 22 px column at the start edge, right in right-to-left and left otherwise,
    // and the text starts 8 px past it.
    const QRect arrow(rtl ? area.right() - arrowW + 1 : area.left(), area.top(), arrowW, area.height());
    p.save();
    p.setFont(cardpaint::font(card.font, 18, QFont::Bold));
    p.setPen(tone);
    p.drawText(arrow, Qt::AlignCenter, up ? QStringLiteral("↑") : QStringLiteral("↓"));
    p.restore();
    if (rtl)
        area.setRight(arrow.left() - 8);
    else
        area.setLeft(arrow.right() + 8);

    // Amounts read left to right in either language; the sign shows which way it went.
    const QString amount = QChar(0x2066) + core::fmtMoney(e.amount, true) + QChar(0x2069);
    const QFont amountFont = cardpaint::font(card.font, 15, QFont::ExtraBold);
    // The box is the amount's width plus 4 px, set at the far edge; passing false as the direction
    // keeps the signed amount laid out left to right.
    const int w = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
    const QRect amountBox(rtl ? area.left() : area.right() - w + 1, area.top(), w, area.height());
    cardpaint::text(p, amountBox, amount, amountFont, tone, false);
    if (rtl)
        area.setLeft(amountBox.right() + 10);
    else
        area.setRight(amountBox.left() - 10);

    // The title fills the top half aligned to its bottom, and the millisecond timestamp, formatted
    // as date and time, fills the lower half 2 px down.
    const int half = area.height() / 2;
    cardpaint::text(p, QRect(area.left(), area.top(), area.width(), half), ledgerEntryTitle(e),
                    cardpaint::font(card.font, 14, QFont::Bold), TovraTheme::current().text, rtl, Qt::AlignBottom);
    cardpaint::text(p, QRect(area.left(), area.top() + half + 2, area.width(), half - 2), core::fmtDateTimeMs(e.ts),
                    cardpaint::font(card.font, 12), colors::kGrey, rtl, Qt::AlignTop);
}

}  // namespace ui
