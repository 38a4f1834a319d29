#pragma once
// One customer (store "customers", keyed by id). Balance and points live in "cust_bal", not here.
#include <QString>

#include "mireld/value.h"

namespace data {

// Make one with designated initializers; id and name are always given. The service that creates
// one stamps createdAt from its clock; a record never reads the time itself.
struct Customer {
    QString id{};
    QString name{};
    QString phone{};
    QString address{};
    qint64 creditLimit = 0;
    bool active = true;
    QString note{};
    qint64 createdAt = 0;

    mireld::ValueMap toMap() const;
    static Customer fromMap(const mireld::ValueMap& m);
    bool operator==(const Customer&) const = default;
};

}  // namespace data
