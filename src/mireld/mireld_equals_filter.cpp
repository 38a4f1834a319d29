/*
 * Decides whether a record's field, reached through its FieldPath, equals a wanted value, and
 * writes the text of the equals and not-equals filters. valuesAreEquals is the shared rule,
 * equalsMatches applies it at the path, and the not-equals filter negates that answer.
 */
#include "mireld/mireld_equals_filter.h"

#include <cmath>

namespace mireld {

namespace {

// Exact, so that a large integer never equals a nearby double that merely rounds to it.
bool numbersEqual(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return a.asInt() == b.asInt();
    if (a.isDouble() && b.isDouble()) return a.asDouble() == b.asDouble();
    // Only a mixed int and double reach here, so one side is the int and the other the double.
    const qint64 i = a.isInt() ? a.asInt() : b.asInt();
    const double d = a.isDouble() ? a.asDouble() : b.asDouble();
    // A double that is NaN, lies outside the int64 range or has a fraction never equals an int.
    // The range is checked first so that qint64(d) cannot overflow. Example: 3.0 equals 3, but 3.5
    // does not.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d) return false;
    return qint64(d) == i;
}

}  // namespace

MireldEqualsFilter::MireldEqualsFilter(QString field, Value value)
    : _field(std::move(field)), _value(std::move(value)), _path(_field) {}

bool MireldEqualsFilter::valuesAreEquals(const Value& stored, const Value& wanted) {
    switch (stored.type()) {
        case Value::Type::Null:
        case Value::Type::List:
        case Value::Type::Map:
            return false;
        case Value::Type::Int:
        case Value::Type::Double:
            return wanted.isNumber() && numbersEqual(stored, wanted);
        default:
            return stored == wanted;
    }
}

bool MireldEqualsFilter::equalsMatches(const Value& key, const Value& value) const {
    return _path.test(key, value, [this](const Value& reached) { return valuesAreEquals(reached, _value); });
}

bool MireldEqualsFilter::matchesRecord(const Value& key, const Value& value) const {
    return equalsMatches(key, value);
}

QString MireldEqualsFilter::toString() const {
    return _field + QStringLiteral(" == ") + _value.toString();
}

QString MireldNotEqualsFilter::toString() const {
    return field() + QStringLiteral(" != ") + value().toString();
}

}  // namespace mireld
