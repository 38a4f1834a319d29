#pragma once
// The largest amount a person may enter anywhere, in piasters (10,000,000.00): a money prompt,
// a money field of any form, a product's price or cost, a receipt's unit cost and total, a
// payment, an expense, a drawer's cash, every order from the owner's phone and every balance
// a posting leaves refuse above it. Quantities have theirs in core/quantity.h (kMaxLineQty).
#include <QString>
#include <QtGlobal>
#include <optional>

namespace core {

inline constexpr qint64 kMaxAmount = 1'000'000'000;

// Whether amount lies within -kMaxAmount..kMaxAmount.
constexpr bool withinMoneyLimit(qint64 amount) {
    return amount <= kMaxAmount && amount >= -kMaxAmount;
}

// The balance once change is added, or none when the change would carry it past the limit on
// its side (or past 64 bits). A change back toward zero is always taken, so that a balance an
// older build left beyond the limit can still be paid off.
std::optional<qint64> balanceAfter(qint64 balance, qint64 change);

// Says, in the interface language, that an amount is above the limit (naming it).
QString aboveMoneyLimit();

}  // namespace core
