#pragma once
// One customer (store "customers", keyed by id). Balance and points live in "cust_bal", not here.
#include <QString>

#include "mireld/value.h"
#include "platform/clock.h"

namespace data {

// Make one with designated initializers; id and name are always given, createdAt defaults to now.
struct Customer {
    QString id{};
    QString name{};
    QString phone{};
    QString address{};
    qint64 creditLimit = 0;
    bool active = true;
    QString note{};
    qint64 createdAt = platform::Clock::instance().nowMs();

    mireld::ValueMap toMap() const;
    static Customer fromMap(const mireld::ValueMap& m);
    bool operator==(const Customer&) const = default;
};

}  // namespace data
