#pragma once
// One cashier shift (store "shifts" of the main database, keyed by id).
#include <QString>

#include "mireld/value.h"

namespace data {

struct Shift {
    QString id{};
    QString deviceId{};
    QString cashierId{};
    QString cashierName{};
    qint64 openedAt = 0;
    qint64 openingCash = 0;
    qint64 closedAt = 0;
    qint64 countedCash = 0;
    qint64 expectedCash = 0;
    qint64 variance = 0;
    QString closeNote{};
    QString closedBy{};

    mireld::ValueMap toMap() const;
    static Shift fromMap(const mireld::ValueMap& m);
    bool operator==(const Shift&) const = default;
};

}  // namespace data
