#include "data/stock_move.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap StockMove::toMap() const {
    return {
        {"id", id},
        {"ts", ts},
        {"productId", productId},
        {"productName", productName},
        {"type", type},
        {"qty", qty},
        {"unitCost", unitCost},
        {"ref", ref},
        {"reason", reason},
        {"userName", userName},
    };
}

StockMove StockMove::fromMap(const mireld::ValueMap& m) {
    return StockMove{
        .id = _s(m[u"id"]),
        .ts = _i(m[u"ts"]),
        .productId = _s(m[u"productId"]),
        .productName = _s(m[u"productName"]),
        .type = _s(m[u"type"]),
        .qty = _i(m[u"qty"]),
        .unitCost = _i(m[u"unitCost"]),
        .ref = _s(m[u"ref"]),
        .reason = _s(m[u"reason"]),
        .userName = _s(m[u"userName"]),
    };
}

}  // namespace data
