/*
 * Turns a Meta into its meta line's map and back: one helper writes an empty optional as a null
 * Value, the other reads a missing or non-integer member as an empty optional.
 */
#include "mireld/meta.h"

namespace mireld {

namespace {

Value optionalInt(const std::optional<qint64>& v) {
    return v ? Value(*v) : Value();
}

// A member written as a double, such as 1.0, also reads as unset, because only isInt counts.
std::optional<qint64> intMember(const ValueMap& map, QStringView key) {
    const Value* v = map.find(key);
    if (!v || !v->isInt()) return std::nullopt;
    return v->asInt();
}

}  // namespace

ValueMap Meta::toMap() const {
    ValueMap m;
    // Room for exactly the members inserted below: two, or three when a codec is set.
    m.reserve(codec.isNull() ? 2 : 3);
    m.insert(QStringLiteral("version"), optionalInt(version));
    m.insert(QStringLiteral("mireld"), optionalInt(mireld));
    if (!codec.isNull()) m.insert(QStringLiteral("codec"), codec);
    return m;
}

Meta Meta::fromMap(const ValueMap& map) {
    return Meta(intMember(map, u"version"), intMember(map, u"mireld"), map.value(u"codec"));
}

}  // namespace mireld
