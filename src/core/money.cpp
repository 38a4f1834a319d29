/*
 * Turns int64 hundredths into display text and typed text back into hundredths. The formatters add
 * pieces from the right end of a ReverseText (decimals, then the point, the whole part, and the
 * sign last), so the sign ends up leftmost. parseMoney takes off only the leading "-" and hands
 * the unsigned rest to parseFixedPoint with two decimals.
 */
#include "core/money.h"

#include "core/fixed_point.h"

namespace core {

QString fmtMoney(qint64 amount, bool showSign) {
    const quint64 m = magnitude(amount);
    ReverseText text;
    // The cents always take two digits, so 5 becomes "05" and -5 reads "-0.05".
    text.number(m % 100, 2);
    text.put(u'.');
    text.number(m / 100, 1, true);
    if (amount < 0) {
        text.put(u'-');
    } else if (showSign && amount > 0) {
        text.put(u'+');
    }
    return text.text();
}

QString fmtMoneyShort(qint64 amount) {
    // Only whole-unit amounts lose their decimals: 150000 gives "1,500", while 150050 falls back
    // to "1,500.50".
    if (amount % 100 != 0) return fmtMoney(amount);
    ReverseText text;
    text.number(magnitude(amount) / 100, 1, true);
    if (amount < 0) text.put(u'-');
    return text.text();
}

QString fmtBps(qint64 rate) {
    const quint64 m = magnitude(rate);
    ReverseText text;
    text.put(u'%');
    if (m % 100 != 0) {
        text.number(m % 100, 2);
        text.put(u'.');
    }
    text.number(m / 100);
    if (rate < 0) text.put(u'-');
    return text.text();
}

std::optional<qint64> parseMoney(QStringView text) {
    const std::optional<QString> t = plainDecimal(text, Comma::GroupsOrPoint);
    if (!t) return std::nullopt;
    const bool negative = t->startsWith(u'-');
    const std::optional<qint64> value = parseFixedPoint(QStringView(*t).mid(negative ? 1 : 0), 2);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
}

}  // namespace core
