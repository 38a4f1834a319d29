#include "ui/invoices/invoice_row.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "ui/invoices/invoice_icons.h"
#include "ui_kit/theme.h"
#include "ui_kit/glyph_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace ui {

namespace {

// One elided line against the row's reading start. The alignment is absolute: a painter on a
// right-to-left list mirrors a plain right alignment back to the left.
void rowLine(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& color, bool rtl,
             bool strike = false) {
    QFont f = font;
    f.setStrikeOut(strike);
    p.save();
    p.setFont(f);
    p.setPen(color);
    p.drawText(rect, int(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft)) | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text, Qt::ElideRight, rect.width()));
    p.restore();
}

}  // namespace

void paintInvoiceRow(const CardPaint& c, const data::Sale& s) {
    static const QColor amber{0xD9, 0x77, 0x06};
    static const QColor teal{0x0F, 0x76, 0x6E};
    const Theme& theme = TovraTheme::current();
    const bool voided = s.status == u"void";
    const bool isReturn = s.kind == u"return";
    const bool rtl = c.rightToLeft;
    QPainter& p = c.painter;
    const QRect area = c.content;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The icon at the reading start, on a tinted disc.
    const QColor tone = voided ? colors::kGrey : isReturn ? amber : teal;
    constexpr int disc = 36;
    const QRect discRect(rtl ? area.right() - disc + 1 : area.left(), area.center().y() - disc / 2, disc, disc);
    QColor tint = tone;
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(discRect);
    (isReturn ? returnIcon(tone, 22) : receiptIcon(tone, 22)).paint(&p, discRect.adjusted(7, 7, -7, -7));

    // The amount at the reading end, left to right.
    const QFont bold = cardpaint::font(c.font, 16, QFont::ExtraBold);
    const QString amount = (isReturn ? QStringLiteral("-") : QString()) + core::fmtMoney(s.total);
    const int amountWidth = QFontMetrics(bold).horizontalAdvance(amount) + 6;
    const QRect amountRect(rtl ? area.left() : area.right() - amountWidth + 1, area.top(), amountWidth, area.height());
    p.setFont(bold);
    p.setPen(voided ? colors::kGrey : theme.text);
    p.drawText(amountRect, Qt::AlignCenter, amount);

    // Between them: the pill next to the amount, the two lines next to the icon.
    QRect middle = area.adjusted(rtl ? amountWidth + 12 : disc + 12, 0, rtl ? -(disc + 12) : -(amountWidth + 12), 0);
    if (voided || isReturn) {
        const QRect pillRect = cardpaint::pill(p, middle, i18n::tr(voided ? QStringLiteral("ملغية") : QStringLiteral("مرتجع")),
                                               voided ? colors::kGrey : amber, rtl, true);
        if (rtl)
            middle.setLeft(pillRect.right() + 10);
        else
            middle.setRight(pillRect.left() - 10);
    }
    const QRect top(middle.left(), middle.top() + 2, middle.width(), middle.height() / 2);
    const QRect bottom(middle.left(), middle.top() + middle.height() / 2, middle.width(), middle.height() / 2 - 2);
    // The number reads left to right inside the row's direction.
    rowLine(p, top, QStringLiteral("\u2066") + s.no + QStringLiteral("\u2069"), cardpaint::font(c.font, 15, QFont::Bold),
            voided ? colors::kGrey : theme.text, rtl, voided);
    const QString meta = core::isolatedLine({core::fmtDateTimeMs(s.ts), s.cashierName, s.customerName});
    rowLine(p, bottom, meta, cardpaint::font(c.font, 12), colors::kGrey, rtl);
    p.restore();
}

}  // namespace ui
