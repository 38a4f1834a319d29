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

    // Switched on, and now within from..to (both included; 0 leaves that side open). The cart
    // and the promotions list judge by this one rule.
    bool liveAt(qint64 nowMs) const { return active && (from == 0 || from <= nowMs) && (to == 0 || to >= nowMs); }

    mireld::ValueMap toMap() const;
    static Promo fromMap(const mireld::ValueMap& m);
    bool operator==(const Promo&) const = default;
};

}  // namespace data
