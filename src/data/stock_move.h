#pragma once
// One stock movement (month-ledger store "stock_moves"); qty is positive into stock.
#include <QString>

#include "mireld/value.h"

namespace data {

struct StockMove {
    QString id{};
    qint64 ts = 0;
    QString productId{};
    QString productName{};
    QString type{};
    qint64 qty = 0;
    qint64 unitCost = 0;
    QString ref{};
    QString reason{};
    QString userName{};

    mireld::ValueMap toMap() const;
    static StockMove fromMap(const mireld::ValueMap& m);
    bool operator==(const StockMove&) const = default;
};

}  // namespace data
