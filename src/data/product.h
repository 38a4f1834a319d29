#pragma once
// One catalogue item (store "products", keyed by id).
#include <QString>
#include <QStringList>

#include "mireld/value.h"

namespace data {

// Make one with designated initializers: Product{.id = ..., .name = ..., .price = ...}; id
// and name are always given. The service that creates or saves one stamps its times from its
// clock; a record never reads the time itself.
struct Product {
    QString id{};
    QString name{};
    QString barcode{};
    QStringList altBarcodes{};
    QString plu{};
    QString categoryId{};
    QString unit = QStringLiteral("piece");
    bool weighted = false;
    qint64 price = 0;
    qint64 cost = 0;
    qint64 taxRateBps = 0;
    qint64 minStock = 0;
    qint64 packSize = 0;
    QString cartonBarcode{};
    bool trackExpiry = false;
    qint64 shelfLifeDays = 0;
    bool active = true;
    bool trend = false;
    QString supplierId{};
    QString note{};
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    mireld::ValueMap toMap() const;
    // A stored product without times reads them as 0.
    static Product fromMap(const mireld::ValueMap& m);
    bool operator==(const Product&) const = default;
};

}  // namespace data
