/*
 * Checks values before they are written, and defines the order of values. sanitizeInputValue walks
 * a value once from the outside in, carrying the count of lists and maps around each part, and
 * throws on the first part that could not be written and read back the same. compareValue orders
 * values by kind rank first, compares Int and Double together by exact value, and then compares
 * within a kind.
 */
#include "mireld/value_check.h"

#include "mireld/errors.h"

#include <cmath>

namespace mireld {

namespace {

bool hasLoneSurrogate(QStringView s) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c <= 0xDBFF && i + 1 < n && s[i + 1].unicode() >= 0xDC00 && s[i + 1].unicode() <= 0xDFFF) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

[[noreturn]] void refuse(const Value& v, const QString& why) {
    throw ArgumentError(QStringLiteral("type ") + v.typeName() + QStringLiteral(" not supported: ") + why,
                        QStringLiteral("value"), v);
}

[[noreturn]] void refuseDeep(const Value& v) {
    refuse(v, QStringLiteral("lists and maps nested more than %1 deep cannot be read back").arg(kMaxNesting));
}

void checkText(QStringView text) {
    if (hasLoneSurrogate(text))
        refuse(Value(text.toString()),
               QStringLiteral("text with an unpaired UTF-16 surrogate cannot be written as UTF-8"));
}

// Inside an escaped map nothing is encoded, so a Timestamp or Blob there could not be written.
void checkEscaped(const Value& v) {
    switch (v.type()) {
        case Value::Type::Timestamp:
        case Value::Type::Blob:
            refuse(v, QStringLiteral("inside a map whose only key starts with \"@\""));
        case Value::Type::List:
            for (const Value& e : v.asList()) checkEscaped(e);
            break;
        case Value::Type::Map:
            for (const auto& e : v.asMap()) checkEscaped(e.value);
            break;
        default:
            break;
    }
}

// `depth`: the lists and maps around v in its line.
void walk(const Value& v, int depth) {
    switch (v.type()) {
        case Value::Type::Double:
            if (!std::isfinite(v.asDouble()))
                refuse(v, QStringLiteral("a non-finite number (") + v.toString() +
                              QStringLiteral(") has no JSON form"));
            break;
        case Value::Type::Text:
            checkText(v.asText());
            break;
        case Value::Type::List:
            // Depth counts the containers around v. A top-level list is at 0 and its elements at
            // 1, so a list with kMaxNesting containers around it is refused.
            if (depth + 1 > kMaxNesting) refuseDeep(v);
            for (const Value& e : v.asList()) walk(e, depth + 1);
            break;
        case Value::Type::Map: {
            const ValueMap& m = v.asMap();
            // A map whose single key starts with "@" is written escaped, which costs one extra
            // level in its line. Its entries are therefore walked at depth + 2, and a plain map's
            // at depth + 1.
            const bool escaped = m.size() == 1 && m.begin()->key.startsWith(QLatin1Char('@'));
            const int inner = depth + (escaped ? 2 : 1);
            if (inner > kMaxNesting) refuseDeep(v);
            for (const auto& e : m) {
                checkText(e.key);
                walk(e.value, inner);
            }
            // Bounded: the walk above has refused whatever nests too deep.
            if (escaped) checkEscaped(m.begin()->value);
            break;
        }
        case Value::Type::Timestamp:
        case Value::Type::Blob:
            // A Timestamp or Blob is written as a map, so it needs one level of room, just as a
            // list does.
            if (depth + 1 > kMaxNesting) refuseDeep(v);
            break;
        default:
            break;
    }
}

// Int and Double share rank 2, so numbers of either type sort among each other rather than by
// type.
int kindRank(Value::Type t) {
    switch (t) {
        case Value::Type::Null:
            return 0;
        case Value::Type::Bool:
            return 1;
        case Value::Type::Int:
        case Value::Type::Double:
            return 2;
        case Value::Type::Timestamp:
            return 3;
        case Value::Type::Text:
            return 4;
        case Value::Type::Blob:
            return 5;
        case Value::Type::List:
            return 6;
        case Value::Type::Map:
            return 7;
    }
    return 8;
}

int sign(auto a, auto b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Doubles in a total order: -0.0 before 0.0, NaN after everything and equal to itself.
int compareDoubles(double a, double b) {
    // Any NaN sorts last: NaN against NaN gives 0, NaN against 1.0 gives 1, and 1.0 against NaN
    // gives -1.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) ? (std::isnan(b) ? 0 : 1) : -1;
    if (a == b) {
        // IEEE treats -0.0 == 0.0, so the sign bit decides, and compareDoubles(-0.0, 0.0) is -1.
        if (a == 0.0 && std::signbit(a) != std::signbit(b)) return std::signbit(a) ? -1 : 1;
        return 0;
    }
    return a < b ? -1 : 1;
}

// An integer against a double by exact value, without rounding the integer.
int compareIntDouble(qint64 i, double d) {
    if (std::isnan(d)) return -1;
    // 9223372036854775808.0 is 2^63, one past the largest qint64, so any d at or above it exceeds
    // every integer. Past these two checks, trunc(d) fits in qint64.
    if (d >= 9223372036854775808.0) return -1;
    if (d < -9223372036854775808.0) return 1;
    const double t = std::trunc(d);
    const qint64 ti = qint64(t);
    if (i != ti) return i < ti ? -1 : 1;
    // When the integer parts are equal, the fraction decides. For i=3 and d=3.5, frac is 0.5, so
    // the result is -1. For i=-3 and d=-3.5, frac is -0.5, so the result is 1.
    const double frac = d - t;
    if (frac > 0) return -1;
    if (frac < 0) return 1;
    // Integer 0 sorts after -0.0, just as 0.0 follows -0.0 in compareDoubles.
    if (i == 0 && std::signbit(d)) return 1;
    return 0;
}

int compareNumbers(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return sign(a.asInt(), b.asInt());
    if (a.isDouble() && b.isDouble()) return compareDoubles(a.asDouble(), b.asDouble());
    if (a.isInt()) return compareIntDouble(a.asInt(), b.asDouble());
    return -compareIntDouble(b.asInt(), a.asDouble());
}

}  // namespace

void sanitizeInputValue(const Value& value) {
    walk(value, 0);
}

Value cloneValue(const Value& value) {
    return value;
}

int compareValueType(const Value& a, const Value& b) {
    return sign(kindRank(a.type()), kindRank(b.type()));
}

int compareValue(const Value& a, const Value& b) {
    using T = Value::Type;
    const T ta = a.type();
    const T tb = b.type();
    // Int and Double are different types with the same rank, so without this check Int 2 and
    // Double 2.5 would compare equal by kind.
    if (a.isNumber() && b.isNumber()) return compareNumbers(a, b);
    if (ta == tb) {
        switch (ta) {
            case T::Text: {
                const int c = QStringView(a.asText()).compare(QStringView(b.asText()), Qt::CaseSensitive);
                return sign(c, 0);
            }
            case T::Timestamp:
                return a.asTimestamp().compareTo(b.asTimestamp());
            case T::Blob:
                return a.asBlob().compareTo(b.asBlob());
            case T::Bool:
                return sign(a.asBool(), b.asBool());
            case T::List: {
                const ValueList& la = a.asList();
                const ValueList& lb = b.asList();
                const qsizetype n = std::min(la.size(), lb.size());
                for (qsizetype i = 0; i < n; ++i) {
                    // The first differing element decides, and a list that is a prefix of the
                    // other sorts first: [1] comes before [1, 0].
                    if (const int c = compareValue(la[i], lb[i])) return c;
                }
                return sign(la.size(), lb.size());
            }
            default:
                return 0;
        }
    }
    // Values of different kinds compare by rank alone, so any text sorts before any Blob.
    return compareValueType(a, b);
}

}  // namespace mireld
