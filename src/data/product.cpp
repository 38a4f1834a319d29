/*
 * Converts a catalogue item to and from a value map through one field table. fromMap reads over a
 * default Product, so a missing or unreadable key keeps its initializer, such as unit "piece".
 */
#include "data/product.h"

#include "data/record_fields.h"

namespace data {

namespace {

// Keep the keys in their written order: readFields first checks each key at its own index in the
// map and only then searches, so the same order keeps reading fast.
constexpr std::tuple kFields{
    field(u"id", &Product::id),
    field(u"name", &Product::name),
    field(u"barcode", &Product::barcode),
    field(u"altBarcodes", &Product::altBarcodes),
    field(u"plu", &Product::plu),
    field(u"categoryId", &Product::categoryId),
    field(u"unit", &Product::unit),
    field(u"weighted", &Product::weighted),
    field(u"price", &Product::price),
    field(u"cost", &Product::cost),
    field(u"taxRateBps", &Product::taxRateBps),
    field(u"minStock", &Product::minStock),
    field(u"packSize", &Product::packSize),
    field(u"cartonBarcode", &Product::cartonBarcode),
    field(u"trackExpiry", &Product::trackExpiry),
    field(u"shelfLifeDays", &Product::shelfLifeDays),
    field(u"active", &Product::active),
    field(u"trend", &Product::trend),
    field(u"supplierId", &Product::supplierId),
    field(u"note", &Product::note),
    field(u"createdAt", &Product::createdAt),
    field(u"updatedAt", &Product::updatedAt),
};

}  // namespace

mireld::ValueMap Product::toMap() const {
    return writeFields(*this, kFields);
}

Product Product::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
