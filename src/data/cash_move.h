#pragma once
// One movement of cash in the drawer (month-ledger store "cash_moves"); amount is positive into
// the drawer. Written only: readers work on the stored maps.
#include <QString>

#include "mireld/value.h"

namespace data {

struct CashMove {
    QString id{};
    qint64 ts = 0;
    QString shiftId{};
    QString type{};
    qint64 amount = 0;
    QString ref{};
    QString note{};
    QString userName{};

    mireld::ValueMap toMap() const;
    bool operator==(const CashMove&) const = default;
};

}  // namespace data
