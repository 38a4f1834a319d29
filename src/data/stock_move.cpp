/*
 * Converts a stock movement to and from a value map through one field table, with keys written in
 * table order. Reading is lenient: a missing or unreadable key keeps the value a default-made
 * StockMove holds.
 */
#include "data/stock_move.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &StockMove::id),
    field(u"ts", &StockMove::ts),
    field(u"productId", &StockMove::productId),
    field(u"productName", &StockMove::productName),
    field(u"type", &StockMove::type),
    field(u"qty", &StockMove::qty),
    field(u"unitCost", &StockMove::unitCost),
    field(u"ref", &StockMove::ref),
    field(u"reason", &StockMove::reason),
    field(u"userName", &StockMove::userName),
};

}  // namespace

mireld::ValueMap StockMove::toMap() const {
    return writeFields(*this, kFields);
}

StockMove StockMove::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
