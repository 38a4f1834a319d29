/*
 * Converts loosely typed cloud values to a map, a text or an integer, giving an empty or zero
 * result instead of failing when the type is unexpected. Each function branches on the value's
 * type. asStr keeps the most information and falls back to JSON text for anything that is not a
 * scalar, while asPlainText gives the empty text for such values.
 */
#include "services/sync/vocabulary/lenient_value.h"

#include "mireld/json_writer.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace cloud {

using mireld::Value;
using mireld::ValueMap;

ValueMap asMap(const Value& value) {
    return value.isMap() ? value.asMap() : ValueMap();
}

QString asStr(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null: return {};
        case Value::Type::Text: return value.asText();
        case Value::Type::Bool: return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Value::Type::Int: return QString::number(value.asInt());
        case Value::Type::Double: {
            double d = value.asDouble();
            // A whole double within ±10^15 prints as an integer, so 1000000.0 gives "1000000"
            // rather than "1e+06".
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
            // Other doubles use the shortest text that reads back to the same value, e.g. 0.1
            // gives "0.1".
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        // Maps, lists and any other type become their JSON text.
        default: return QString::fromUtf8(mireld::JsonWriter::write(value));
    }
}

QString asPlainText(const Value& value) {
    if (value.isText()) return value.asText();
    if (value.isInt()) return QString::number(value.asInt());
    // Unlike asStr, this uses QString::number's default six significant digits, so 1234567.0 shows
    // as "1.23457e+06".
    if (value.isDouble()) return QString::number(value.asDouble());
    if (value.isBool()) return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 asInt(const Value& value) {
    if (value.isInt()) return value.asInt();
    if (value.isDouble()) {
        double d = value.asDouble();
        // NaN has no integer part and reads as 0.
        if (std::isnan(d)) return 0;
        // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
        if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        // The cast truncates toward zero, so -2.7 gives -2.
        return qint64(d);
    }
    if (value.isText()) {
        bool ok = false;
        // Surrounding spaces are allowed, but any fraction or other character fails the parse: "
        // 12 " gives 12 and "12.5" gives 0.
        qint64 n = value.asText().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

}  // namespace cloud
