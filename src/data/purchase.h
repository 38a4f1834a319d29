#pragma once
// One goods receipt from a supplier (month-ledger store "purchases"), with its lines.
#include <QList>
#include <QString>

#include "mireld/value.h"

namespace data {

struct PurchaseLine {
    QString productId{};
    QString name{};
    qint64 qty = 0;
    qint64 unitCost = 0;
    qint64 expiry = 0;  // ms; 0 = none

    mireld::ValueMap toMap() const;
    static PurchaseLine fromMap(const mireld::ValueMap& m);
    bool operator==(const PurchaseLine&) const = default;
};

struct Purchase {
    QString id{};
    QString no{};
    qint64 ts = 0;
    QString supplierId{};
    QString supplierName{};
    QList<PurchaseLine> lines{};
    qint64 total = 0;
    qint64 paid = 0;
    bool paidFromDrawer = false;
    QString note{};
    QString userName{};

    mireld::ValueMap toMap() const;
    // Elements of lines that are not maps are skipped.
    static Purchase fromMap(const mireld::ValueMap& m);
    bool operator==(const Purchase&) const = default;
};

}  // namespace data
