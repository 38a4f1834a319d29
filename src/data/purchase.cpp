/*
 * Converts a supplier goods receipt and its lines to and from value maps, each through its own
 * field table; the lines member is a list of nested records.
 */
#include "data/purchase.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kPurchaseLineFields{
    field(u"productId", &PurchaseLine::productId),
    field(u"name", &PurchaseLine::name),
    field(u"qty", &PurchaseLine::qty),
    field(u"unitCost", &PurchaseLine::unitCost),
    field(u"expiry", &PurchaseLine::expiry),
};

// The lines entry is written with mapsOf over PurchaseLine::toMap and read with recordsOf over
// PurchaseLine::fromMap, chosen by the member's list type.
constexpr std::tuple kPurchaseFields{
    field(u"id", &Purchase::id),
    field(u"no", &Purchase::no),
    field(u"ts", &Purchase::ts),
    field(u"supplierId", &Purchase::supplierId),
    field(u"supplierName", &Purchase::supplierName),
    field(u"lines", &Purchase::lines),
    field(u"total", &Purchase::total),
    field(u"paid", &Purchase::paid),
    field(u"paidFromDrawer", &Purchase::paidFromDrawer),
    field(u"note", &Purchase::note),
    field(u"userName", &Purchase::userName),
};

}  // namespace

mireld::ValueMap PurchaseLine::toMap() const {
    return writeFields(*this, kPurchaseLineFields);
}

PurchaseLine PurchaseLine::fromMap(const mireld::ValueMap& m) {
    // An expiry missing from a stored line reads as 0, meaning none.
    return readFields(m, kPurchaseLineFields);
}

mireld::ValueMap Purchase::toMap() const {
    return writeFields(*this, kPurchaseFields);
}

Purchase Purchase::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kPurchaseFields);
}

}  // namespace data
