#pragma once
// One expense (month-ledger store "expenses").
#include <QString>

#include "mireld/value.h"

namespace data {

struct Expense {
    QString id{};
    qint64 ts = 0;
    QString category{};  // a label of the constant expense categories, as shown when recorded
    qint64 amount = 0;
    QString note{};
    QString shiftId{};  // empty when recorded outside a shift
    bool fromDrawer = true;
    QString userName{};

    mireld::ValueMap toMap() const;
    // Without a category it reads as the catch-all "other", in the language of the moment.
    static Expense fromMap(const mireld::ValueMap& m);
    bool operator==(const Expense&) const = default;
};

}  // namespace data
