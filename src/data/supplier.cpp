#include "data/supplier.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap Supplier::toMap() const {
    return {
        {"id", id},           {"name", name},     {"phone", phone},
        {"address", address}, {"active", active}, {"note", note},
    };
}

Supplier Supplier::fromMap(const mireld::ValueMap& m) {
    return Supplier{
        .id = _s(m[u"id"]),
        .name = _s(m[u"name"]),
        .phone = _s(m[u"phone"]),
        .address = _s(m[u"address"]),
        .active = _b(m[u"active"], true),
        .note = _s(m[u"note"]),
    };
}

}  // namespace data
