#include "data/promo.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap Promo::toMap() const {
    return {
        {"id", id},
        {"name", name},
        {"type", type},
        {"productId", productId},
        {"categoryId", categoryId},
        {"value", value},
        {"buyQty", buyQty},
        {"getQty", getQty},
        {"getPct", getPct},
        {"threshold", threshold},
        {"from", from},
        {"to", to},
        {"active", active},
    };
}

Promo Promo::fromMap(const mireld::ValueMap& m) {
    return Promo{
        .id = _s(m[u"id"]),
        .name = _s(m[u"name"]),
        .type = _s(m[u"type"], QStringLiteral("percent_off")),
        .productId = _s(m[u"productId"]),
        .categoryId = _s(m[u"categoryId"]),
        .value = _i(m[u"value"]),
        .buyQty = _i(m[u"buyQty"]),
        .getQty = _i(m[u"getQty"]),
        .getPct = _i(m[u"getPct"], 10000),
        .threshold = _i(m[u"threshold"]),
        .from = _i(m[u"from"]),
        .to = _i(m[u"to"]),
        .active = _b(m[u"active"], true),
    };
}

}  // namespace data
