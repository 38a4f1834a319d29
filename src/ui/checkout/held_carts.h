#pragma once
// Carts put aside at the counter ("held invoices"): kept in memory for the life of the
// process, oldest first, without a limit. A held cart keeps its lines, its customer and its
// invoice discount, so resuming it gives back exactly the cart that was held.
#include "data/customer.h"
#include "services/cart.h"

#include <QList>
#include <optional>

namespace ui {

struct HeldCart {
    qint64 seq = 0;  // unique within the process, so a dialog can name one held cart
    qint64 heldAt = 0;
    QList<services::CartLine> lines;
    std::optional<data::Customer> customer;
    qint64 discountAmount = 0;   // piasters
    qint64 discountPercent = 0;  // basis points
};

QList<HeldCart>& heldCarts();

}  // namespace ui
