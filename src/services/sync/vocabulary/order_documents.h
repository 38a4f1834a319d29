#pragma once
// The orders' arguments, named once for both sides: the phone writes an order's arguments by
// these names (the documents below, and those of cloud_documents.h) and the shop computer reads
// them by the same names, so a key renamed on one side breaks the other's build, not a shop.
#include "mireld/value.h"

#include <QString>
#include <optional>

namespace cloud {

// The argument names of every order kind that has arguments.
struct OrderArg {
    static constexpr auto productId = "productId";  // set_price, set_active, adjust_stock, upsert_product
    static constexpr auto price = "price";          // set_price, upsert_product
    static constexpr auto active = "active";        // set_active
    static constexpr auto qty = "qty";              // adjust_stock, upsert_product
    static constexpr auto reason = "reason";        // adjust_stock, void_sale
    static constexpr auto no = "no";                // void_sale
    static constexpr auto mode = "mode";            // close_shift
    static constexpr auto text = "text";            // message
};

// A message's (message): the text shown on the counter's screen.
struct MessageOrderDoc {
    QString text;
    mireld::ValueMap toMap() const;
    static MessageOrderDoc fromMap(const mireld::ValueMap& map);
};

// A shift close's (close_shift): asked of the cashier, or forced from the phone.
struct CloseShiftOrderDoc {
    static constexpr auto request = "request";
    static constexpr auto force = "force";
    QString mode;
    bool forced() const { return mode == QLatin1String(force); }
    mireld::ValueMap toMap() const;
    static CloseShiftOrderDoc fromMap(const mireld::ValueMap& map);
};

// A stop or a resume of a product's sale (set_active).
struct SetActiveOrderDoc {
    QString productId;
    bool active = false;
    mireld::ValueMap toMap() const;
    static SetActiveOrderDoc fromMap(const mireld::ValueMap& map);
};

// A void (void_sale): the invoice's number as the computer made it, and why (none: not given).
struct VoidOrderDoc {
    QString no;
    std::optional<QString> reason;
    mireld::ValueMap toMap() const;
    static VoidOrderDoc fromMap(const mireld::ValueMap& map);
};

}  // namespace cloud
