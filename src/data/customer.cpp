#include "data/customer.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap Customer::toMap() const {
    return {
        {"id", id},
        {"name", name},
        {"phone", phone},
        {"address", address},
        {"creditLimit", creditLimit},
        {"active", active},
        {"note", note},
        {"createdAt", createdAt},
    };
}

Customer Customer::fromMap(const mireld::ValueMap& m) {
    return Customer{
        .id = _s(m[u"id"]),
        .name = _s(m[u"name"]),
        .phone = _s(m[u"phone"]),
        .address = _s(m[u"address"]),
        .creditLimit = _i(m[u"creditLimit"]),
        .active = _b(m[u"active"], true),
        .note = _s(m[u"note"]),
        .createdAt = _i(m[u"createdAt"]),
    };
}

}  // namespace data
