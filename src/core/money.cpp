#include "core/money.h"

#include "core/fixed_point.h"

namespace core {

namespace {

// Digits of a non-negative number with "," between groups of three from the right.
QString _groupThousands(const QString& digits) {
    const qsizetype n = digits.size();
    QString out;
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        out += digits[i];
        const qsizetype left = n - i;
        if (left > 1 && left % 3 == 1) out += u',';
    }
    return out;
}

}  // namespace

QString fmtMoney(qint64 amount, bool showSign) {
    const quint64 m = magnitude(amount);
    QString text = _groupThousands(QString::number(m / 100));
    text += u'.';
    text += zeroPadded(m % 100, 2);
    if (amount < 0) return u'-' + text;
    if (showSign && amount > 0) return u'+' + text;
    return text;
}

QString fmtMoneyShort(qint64 amount) {
    if (amount % 100 != 0) return fmtMoney(amount);
    const QString pounds = _groupThousands(QString::number(magnitude(amount) / 100));
    return amount < 0 ? u'-' + pounds : pounds;
}

QString fmtBps(qint64 rate) {
    if (rate % 100 == 0) return QString::number(rate / 100) + u'%';
    const quint64 m = magnitude(rate);
    QString text = QString::number(m / 100) + u'.' + zeroPadded(m % 100, 2) + u'%';
    return rate < 0 ? u'-' + text : text;
}

std::optional<qint64> parseMoney(QStringView text) {
    QString t = toWesternDigits(text).trimmed();
    t.remove(u',');
    t.replace(QChar(0x066B), u'.');  // Arabic decimal separator
    if (t.isEmpty()) return std::nullopt;
    const bool negative = t.startsWith(u'-');
    const std::optional<qint64> value = parseFixedPoint(QStringView(t).mid(negative ? 1 : 0), 2);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
}

}  // namespace core
