/*
 * Converts a Supplier to and from a mireld value map through one shared field table, so writing
 * and reading always use the same keys.
 */
#include "data/supplier.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &Supplier::id),         field(u"name", &Supplier::name),
    field(u"phone", &Supplier::phone),   field(u"address", &Supplier::address),
    field(u"active", &Supplier::active), field(u"note", &Supplier::note),
};

}  // namespace

mireld::ValueMap Supplier::toMap() const {
    return writeFields(*this, kFields);
}

Supplier Supplier::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
