/*
 * Coerces stored values into record members. Each reader switches on the value's type and returns
 * the caller's fallback for any type it does not accept, and the list helpers drop elements they
 * cannot use.
 */
#include "data/lenient.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace data {
namespace {

std::optional<qint64> parseWholeInteger(const QString& raw) {
    const QString text = raw.trimmed();
    qsizetype start = 0;
    // A leading '+' is skipped here by index and below by pointer, as from_chars accepts only '-'.
    // A lone sign or an empty text has no digits and fails.
    if (text.startsWith(u'+') || text.startsWith(u'-')) start = 1;
    if (start == text.size()) return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    // Only ASCII digits passed the loop above, so the Latin-1 copy holds the same characters; e.g.
    // " -42 " trims to "-42" and parses to -42.
    const QByteArray latin = text.toLatin1();
    const char* first = latin.constData() + (text.at(0) == u'+' ? 1 : 0);
    const char* last = latin.constData() + latin.size();
    qint64 out = 0;
    const auto res = std::from_chars(first, last, out);
    if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;  // too long for 64 bits
    return out;
}

qint64 roundHalfAwayFromZero(double d, qint64 fallback) {
    if (!std::isfinite(d)) return fallback;
    const double r = std::round(d);  // halves away from zero
    // Out-of-range values saturate rather than overflow.
    if (r >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

}  // namespace

QString _s(const mireld::Value& v, const QString& fallback) {
    // The value's own text form: decimal numbers, "true"/"false", a text as itself.
    return v.isNull() ? fallback : v.toString();
}

qint64 _i(const mireld::Value& v, qint64 fallback) {
    switch (v.type()) {
        case mireld::Value::Type::Int:
            return v.asInt();
        case mireld::Value::Type::Double:
            // E.g. 2.5 reads as 3 and -2.5 as -3.
            return roundHalfAwayFromZero(v.asDouble(), fallback);
        case mireld::Value::Type::Text:
            return parseWholeInteger(v.asText()).value_or(fallback);
        // Any other type, bools included, takes the fallback.
        default:
            return fallback;
    }
}

bool _b(const mireld::Value& v, bool fallback) {
    switch (v.type()) {
        case mireld::Value::Type::Bool:
            return v.asBool();
        case mireld::Value::Type::Int:
            return v.asInt() != 0;
        case mireld::Value::Type::Double:
            return v.asDouble() != 0;
        default:
            return fallback;
    }
}

QList<mireld::ValueMap> _lm(const mireld::Value& v) {
    QList<mireld::ValueMap> out;
    if (!v.isList()) return out;
    const mireld::ValueList& list = v.asList();
    out.reserve(list.size());
    for (const mireld::Value& e : list) {
        if (e.isMap()) out.append(e.asMap());
    }
    return out;
}

QStringList _ls(const mireld::Value& v) {
    QStringList out;
    if (!v.isList()) return out;
    const mireld::ValueList& list = v.asList();
    out.reserve(list.size());
    // A null element becomes an empty text, as _s falls back to {} here.
    for (const mireld::Value& e : list) out.append(_s(e));
    return out;
}

mireld::ValueList textList(const QStringList& texts) {
    mireld::ValueList out;
    out.reserve(texts.size());
    for (const QString& t : texts) out.append(mireld::Value(t));
    return out;
}

}  // namespace data
