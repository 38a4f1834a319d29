#pragma once
// One entry of a customer account ("cust_ledger") or a supplier account ("sup_ledger");
// amount is positive when it adds to what the customer owes, or to what the shop owes the supplier.
#include <QString>

#include "mireld/value.h"

namespace data {

struct LedgerEntry {
    QString id{};
    qint64 ts = 0;
    QString partyId{};
    QString partyName{};
    QString kind{};
    qint64 amount = 0;
    QString ref{};
    QString note{};

    mireld::ValueMap toMap() const;
    static LedgerEntry fromMap(const mireld::ValueMap& m);
    bool operator==(const LedgerEntry&) const = default;
};

}  // namespace data
