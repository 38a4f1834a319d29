/*
 * Maps each of Filter's two factories to its own concrete filter class, built from the field path
 * text and the value and returned as a shared FilterPtr.
 */
#include "mireld/filter.h"

#include "mireld/mireld_equals_filter.h"

namespace mireld {

FilterPtr Filter::equals(const QString& field, const Value& value) {
    return std::make_shared<MireldEqualsFilter>(field, value);
}

FilterPtr Filter::notEquals(const QString& field, const Value& value) {
    return std::make_shared<MireldNotEqualsFilter>(field, value);
}

}  // namespace mireld
