/*
 * Converts a Customer to and from a value map; toMap and fromMap share one key-to-member table, so
 * renaming a key here changes both the written and the read name.
 */
#include "data/customer.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &Customer::id),
    field(u"name", &Customer::name),
    field(u"phone", &Customer::phone),
    field(u"address", &Customer::address),
    field(u"creditLimit", &Customer::creditLimit),
    field(u"active", &Customer::active),
    field(u"note", &Customer::note),
    field(u"createdAt", &Customer::createdAt),
};

}  // namespace

mireld::ValueMap Customer::toMap() const {
    return writeFields(*this, kFields);
}

Customer Customer::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
