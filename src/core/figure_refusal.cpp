/*
 * Reads typed figures with the core parser for their kind and answers the translated words that
 * refuse a figure, or empty when it is taken. readField combines reading with the default for an
 * empty field. The refusal checks test the sign rule first and the size limit second, so a figure
 * that is both below the least and past the limit gets the sign words.
 */
#include "core/figure_refusal.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/percent.h"

namespace core {

using i18n::tr;
using i18n::trf;

std::optional<qint64> readFigure(Reader reader, QStringView text) {
    switch (reader) {
        case Reader::Money:
            return parseMoney(text);
        case Reader::Qty:
            return parseQty(text);
        case Reader::Percent:
            return parsePercent(text);
        case Reader::Whole:
            return parseWhole(text);
    }
    // Reached only for a Reader value outside the listed ones, which then reads as nothing.
    return std::nullopt;
}

FieldFigure readField(Reader reader, QStringView text, const QString& field, qint64 whenEmpty) {
    // A blank field gives whenEmpty with no refusal. A text that reads is taken with its range
    // unchecked here, and any other text gives value 0 with the unread words.
    if (text.trimmed().isEmpty()) return {whenEmpty};
    if (const std::optional<qint64> value = readFigure(reader, text)) return {*value};
    return {0, field.isEmpty() ? unreadFigure() : unreadFigure(field)};
}

QString unreadFigure() {
    return tr(QStringLiteral("الرقم ده مش مقروء — اكتبه تاني"));
}

QString unreadFigure(const QString& field) {
    return trf(QStringLiteral("الرقم في «{0}» مش مقروء — اكتبه تاني"), {field});
}

QString moneyRefusal(qint64 amount, Least least) {
    // Least::Any skips both sign checks. With AboveZero an amount of 0 is refused; with Zero, 0 is
    // taken and -1 is refused.
    if (least == Least::AboveZero && amount <= 0) return tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر"));
    if (least == Least::Zero && amount < 0) return tr(QStringLiteral("المبلغ مينفعش يكون بالسالب"));
    if (!withinMoneyLimit(amount)) return aboveMoneyLimit();
    return {};
}

QString qtyRefusal(qint64 qty, Least least, const QString& line) {
    const bool named = !line.isEmpty();
    if (least == Least::AboveZero && qty <= 0)
        return named ? trf(QStringLiteral("الكمية في «{0}» لازم تكون أكبر من صفر"), {line})
                     : tr(QStringLiteral("الكمية لازم تكون أكبر من صفر"));
    if (least == Least::Zero && qty < 0)
        return named ? trf(QStringLiteral("الكمية في «{0}» مينفعش تكون بالسالب"), {line})
                     : tr(QStringLiteral("الكمية مينفعش تكون بالسالب"));
    // Without a line name the shared limit words are used; with one, fmtQty(kMaxLineQty) is
    // written into the words.
    if (!withinLineQty(qty))
        return named ? trf(QStringLiteral("الكمية في «{0}» أكبر من المسموح ({1})"), {line, fmtQty(kMaxLineQty)})
                     : aboveLineQtyLimit();
    return {};
}

QString unitCostRefusal(qint64 unitCost, const QString& line) {
    if (unitCost < 0) return trf(QStringLiteral("تكلفة الوحدة في «{0}» مينفعش تكون بالسالب"), {line});
    if (!withinMoneyLimit(unitCost))
        return trf(QStringLiteral("تكلفة الوحدة في «{0}» أكبر من المسموح ({1})"), {line, fmtMoney(kMaxAmount)});
    return {};
}

QString balanceRefusal(qint64 balance, qint64 change) {
    // Empty exactly when balanceAfter accepts balance moved by change.
    if (balanceAfter(balance, change)) return {};
    return trf(QStringLiteral("الرصيد هيتعدى الحد المسموح ({0})"), {fmtMoney(kMaxAmount)});
}

QString wholeRefusal(qint64 value, qint64 least, qint64 most, const QString& field) {
    // Both bounds are inclusive: with least 1 and most 10, the values 1 and 10 pass and 11 is
    // refused.
    if (value >= least && value <= most) return {};
    // When most is the largest qint64, the words name only the lower bound.
    const bool open = most == std::numeric_limits<qint64>::max();
    if (!field.isEmpty())
        return open ? trf(QStringLiteral("القيمة في «{0}» لازم تكون {1} أو أكتر"), {field, least})
                    : trf(QStringLiteral("القيمة في «{0}» لازم تكون من {1} لـ {2}"), {field, least, most});
    return open ? trf(QStringLiteral("القيمة لازم تكون {0} أو أكتر"), {least})
                : trf(QStringLiteral("القيمة لازم تكون من {0} لـ {1}"), {least, most});
}

}  // namespace core
