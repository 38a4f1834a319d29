#pragma once
// Columns inside a painted card row: the row's width split by relative parts, laid from the
// reading start (the right in Arabic), and the texts the stock and purchases lists share.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextOption>
#include <utility>

namespace ui {

// Neutral key figures, and low stock, near expiry and what is left to pay.
inline const QColor kFigureTeal{0x0F, 0x76, 0x6E};
inline const QColor kWarnAmber{0xD9, 0x77, 0x06};

// The rectangle of parts [from, from + span) of total parts across content, from the reading
// start; gap pixels are kept between neighbouring columns.
inline QRect cardColumn(const QRect& content, int from, int span, int total, bool rightToLeft, int gap = 10) {
    const double unit = double(content.width() + gap) / total;
    const int start = int(unit * from);
    const int width = int(unit * (from + span)) - start - gap;
    const int x = rightToLeft ? content.right() + 1 - start - width : content.left() + start;
    return QRect(x, content.top(), qMax(0, width), content.height());
}

// The title line (upper half) and the line under it (lower half) of a two-line column.
inline std::pair<QRect, QRect> cardLines(const QRect& r) {
    const int half = r.height() / 2;
    return {QRect(r.left(), r.top(), r.width(), half), QRect(r.left(), r.top() + half, r.width(), r.height() - half)};
}

// Text of numbers and codes kept left to right inside a right-to-left line.
inline QString ltr(const QString& text) {
    return QStringLiteral("\u2066") + text + QStringLiteral("\u2069");
}

// An amount or quantity at the reading end of rect, laid out left to right whatever the
// screen's direction (a minus sign stays before its digits).
inline void drawNumberAtEnd(QPainter& p, const QRect& rect, const QString& text, const QFont& font,
                            const QColor& color, bool rightToLeft) {
    p.save();
    p.setFont(font);
    p.setPen(color);
    // The paragraph's own direction, not the painter's: a leading minus is not a digit and
    // would otherwise move behind the number in a right-to-left row.
    QTextOption option(Qt::AlignVCenter | Qt::AlignAbsolute | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRectF(rect), text, option);
    p.restore();
}

}  // namespace ui
