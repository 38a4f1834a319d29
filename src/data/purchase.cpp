#include "data/purchase.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap PurchaseLine::toMap() const {
    return {
        {"productId", productId}, {"name", name}, {"qty", qty}, {"unitCost", unitCost}, {"expiry", expiry},
    };
}

PurchaseLine PurchaseLine::fromMap(const mireld::ValueMap& m) {
    return PurchaseLine{
        .productId = _s(m[u"productId"]),
        .name = _s(m[u"name"]),
        .qty = _i(m[u"qty"]),
        .unitCost = _i(m[u"unitCost"]),
        .expiry = _i(m[u"expiry"]),
    };
}

mireld::ValueMap Purchase::toMap() const {
    return {
        {"id", id},
        {"no", no},
        {"ts", ts},
        {"supplierId", supplierId},
        {"supplierName", supplierName},
        {"lines", mapsOf(lines)},
        {"total", total},
        {"paid", paid},
        {"paidFromDrawer", paidFromDrawer},
        {"note", note},
        {"userName", userName},
    };
}

Purchase Purchase::fromMap(const mireld::ValueMap& m) {
    return Purchase{
        .id = _s(m[u"id"]),
        .no = _s(m[u"no"]),
        .ts = _i(m[u"ts"]),
        .supplierId = _s(m[u"supplierId"]),
        .supplierName = _s(m[u"supplierName"]),
        .lines = recordsOf<PurchaseLine>(m[u"lines"]),
        .total = _i(m[u"total"]),
        .paid = _i(m[u"paid"]),
        .paidFromDrawer = _b(m[u"paidFromDrawer"]),
        .note = _s(m[u"note"]),
        .userName = _s(m[u"userName"]),
    };
}

}  // namespace data
