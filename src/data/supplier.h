#pragma once
// One supplier (store "suppliers", keyed by id). What the shop owes lives in "sup_bal".
#include <QString>

#include "mireld/value.h"

namespace data {

struct Supplier {
    QString id{};
    QString name{};
    QString phone{};
    QString address{};
    bool active = true;
    QString note{};

    mireld::ValueMap toMap() const;
    static Supplier fromMap(const mireld::ValueMap& m);
    bool operator==(const Supplier&) const = default;
};

}  // namespace data
