#pragma once
// One product category (store "categories", keyed by id); lists sort by sort, then name.
#include <QString>

#include "mireld/value.h"

namespace data {

struct Category {
    QString id{};
    QString name{};
    qint64 color = 0xFF0F766E;
    qint64 sort = 0;

    mireld::ValueMap toMap() const;
    static Category fromMap(const mireld::ValueMap& m);
    bool operator==(const Category&) const = default;
};

}  // namespace data
