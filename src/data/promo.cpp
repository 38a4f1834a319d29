/*
 * Converts a promotion to and from a value map through one field table.
 */
#include "data/promo.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &Promo::id),
    field(u"name", &Promo::name),
    field(u"type", &Promo::type),
    field(u"productId", &Promo::productId),
    field(u"categoryId", &Promo::categoryId),
    field(u"value", &Promo::value),
    field(u"buyQty", &Promo::buyQty),
    field(u"getQty", &Promo::getQty),
    field(u"getPct", &Promo::getPct),
    field(u"threshold", &Promo::threshold),
    field(u"from", &Promo::from),
    field(u"to", &Promo::to),
    field(u"active", &Promo::active),
};

}  // namespace

mireld::ValueMap Promo::toMap() const {
    return writeFields(*this, kFields);
}

Promo Promo::fromMap(const mireld::ValueMap& m) {
    // Reads over a default Promo, so a stored promotion without type or getPct keeps "percent_off"
    // and 10000, and one without active stays switched on.
    return readFields(m, kFields);
}

}  // namespace data
