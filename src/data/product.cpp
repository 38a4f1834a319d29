#include "data/product.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap Product::toMap() const {
    return {
        {"id", id},
        {"name", name},
        {"barcode", barcode},
        {"altBarcodes", textList(altBarcodes)},
        {"plu", plu},
        {"categoryId", categoryId},
        {"unit", unit},
        {"weighted", weighted},
        {"price", price},
        {"cost", cost},
        {"taxRateBps", taxRateBps},
        {"minStock", minStock},
        {"packSize", packSize},
        {"cartonBarcode", cartonBarcode},
        {"trackExpiry", trackExpiry},
        {"shelfLifeDays", shelfLifeDays},
        {"active", active},
        {"trend", trend},
        {"supplierId", supplierId},
        {"note", note},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
    };
}

Product Product::fromMap(const mireld::ValueMap& m) {
    return Product{
        .id = _s(m[u"id"]),
        .name = _s(m[u"name"]),
        .barcode = _s(m[u"barcode"]),
        .altBarcodes = _ls(m[u"altBarcodes"]),
        .plu = _s(m[u"plu"]),
        .categoryId = _s(m[u"categoryId"]),
        .unit = _s(m[u"unit"], QStringLiteral("piece")),
        .weighted = _b(m[u"weighted"]),
        .price = _i(m[u"price"]),
        .cost = _i(m[u"cost"]),
        .taxRateBps = _i(m[u"taxRateBps"]),
        .minStock = _i(m[u"minStock"]),
        .packSize = _i(m[u"packSize"]),
        .cartonBarcode = _s(m[u"cartonBarcode"]),
        .trackExpiry = _b(m[u"trackExpiry"]),
        .shelfLifeDays = _i(m[u"shelfLifeDays"]),
        .active = _b(m[u"active"], true),
        .trend = _b(m[u"trend"]),
        .supplierId = _s(m[u"supplierId"]),
        .note = _s(m[u"note"]),
        .createdAt = _i(m[u"createdAt"]),
        .updatedAt = _i(m[u"updatedAt"]),
    };
}

}  // namespace data
