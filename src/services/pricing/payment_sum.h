#pragma once
// The one sum of a sale's payments that the payment dialog, the payment rules and the engine all
// take, so that none of them can add amounts past the money limit and wrap around.
#include "data/sale.h"

#include <QList>
#include <optional>

namespace services {

// The sum of the payments' amounts, or none when an amount or the sum passes core::kMaxAmount
// (or an amount is below -core::kMaxAmount): no payment of a shop comes near it, a scan's digits
// in a payment field do, and a sum past it would wrap around to a wrong amount.
std::optional<qint64> paymentSum(const QList<data::Payment>& payments);

}  // namespace services
