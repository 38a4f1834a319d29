#pragma once
// One promotion (store "promos", keyed by id), evaluated by the cart calculation.
#include <QString>

#include "mireld/value.h"

namespace data {

struct Promo {
    QString id{};
    QString name{};
    QString type = QStringLiteral("percent_off");
    QString productId{};
    QString categoryId{};
    qint64 value = 0;
    qint64 buyQty = 0;
    qint64 getQty = 0;
    qint64 getPct = 10000;
    qint64 threshold = 0;
    qint64 from = 0;
    qint64 to = 0;
    bool active = true;

    mireld::ValueMap toMap() const;
    static Promo fromMap(const mireld::ValueMap& m);
    bool operator==(const Promo&) const = default;
};

}  // namespace data
