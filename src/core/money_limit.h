#pragma once
// The largest amount a person may enter anywhere, in piasters (10,000,000.00): a money prompt,
// a product's price or cost, a receipt's unit cost and every order from the owner's phone
// refuse above it. Quantities have theirs beside the code grammar (kMaxLineQty).
#include <QtGlobal>

namespace core {

inline constexpr qint64 kMaxAmount = 1'000'000'000;

}  // namespace core
