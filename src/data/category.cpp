/*
 * Converts a Category to and from a value map; both directions use the same key-to-member table,
 * so each stored key name is given once.
 */
#include "data/category.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &Category::id),
    field(u"name", &Category::name),
    field(u"color", &Category::color),
    field(u"sort", &Category::sort),
};

}  // namespace

mireld::ValueMap Category::toMap() const {
    return writeFields(*this, kFields);
}

Category Category::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
