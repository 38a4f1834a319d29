#pragma once
// The largest amount the counter takes where a person types one, in piasters
// (10,000,000.00): the money prompts of the shop face refuse above it, and so does every order
// from the owner's phone. Quantities have theirs in checkout/code_grammar.h (kMaxLineQty).
#include <QtGlobal>

namespace services {

inline constexpr qint64 kMaxEnteredMoney = 1'000'000'000;

}  // namespace services
