#include "core/fixed_point.h"

#include "core/digits.h"

#include <limits>

namespace core {
namespace {

// Whether the commas of whole (digits, no sign) separate thousands: a first group of one to
// three figures not led by a nought, then groups of exactly three ("0,750" is not a grouping).
bool groupsOfThree(QStringView whole) {
    const QList<QStringView> groups = whole.split(u',');
    if (groups.size() < 2 || groups.front().isEmpty() || groups.front().size() > 3 ||
        groups.front().front() == u'0')
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups.at(i).size() != 3) return false;
    return true;
}

}  // namespace

std::optional<QString> plainDecimal(QStringView text, Comma comma) {
    QString t = toWesternDigits(text).trimmed();
    t.replace(QChar(0x066B), u'.');  // Arabic decimal separator
    if (!t.contains(u',')) return t;
    if (comma == Comma::GroupsOrPoint) {
        const qsizetype sign = t.startsWith(u'-') ? 1 : 0;
        const qsizetype point = t.indexOf(u'.');
        const QStringView whole = QStringView(t).mid(sign, point < 0 ? -1 : point - sign);
        if (groupsOfThree(whole)) return t.remove(u',');
        if (point >= 0) return std::nullopt;  // the point is taken: a comma beside it must group
    }
    if (t.count(u',') > 1 || t.contains(u'.')) return std::nullopt;
    return t.replace(u',', u'.');
}

std::optional<qint64> parseFixedPoint(QStringView text, int decimals) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool seenPoint = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'.') {
            if (seenPoint) return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (u < u'0' || u > u'9') return std::nullopt;
        const int d = u - u'0';
        if (seenPoint) {
            if (fractionDigits < decimals) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            }
        } else {
            if (whole > (kMax - d) / 10) return std::nullopt;
            whole = whole * 10 + d;
        }
    }
    if (text.size() == (seenPoint ? 1 : 0)) return std::nullopt;  // no figure at all
    for (; fractionDigits < decimals; ++fractionDigits) fraction *= 10;

    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    if (whole > (kMax - fraction) / scale) return std::nullopt;
    return whole * scale + fraction;
}

}  // namespace core
