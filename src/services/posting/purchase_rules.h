#pragma once
// The rules of a goods receipt and of a party payment, with the posting engine's own messages:
// the engine posts by them, and a screen runs them before it asks for a shift, so that a
// payment or receipt the engine would refuse never opens one first. Pure: no database, no
// engine.
#include "core/quantity.h"
#include "data/purchase.h"

#include <QList>
#include <optional>

namespace services {

// Above this quantity (ten thousand units) a receipt line is more likely a barcode or a price
// typed into the quantity field than goods received: the screen asks before saving.
inline constexpr qint64 kPlausibleReceiptQty = 10'000'000;

// The line's amount, lineGross(unitCost, qty); throws the EngineError of a quantity beyond the
// bounds above (either sign) or a unit cost below 0 or above the money limit, naming the product.
qint64 purchaseLineAmount(const data::PurchaseLine& line);
// A receipt's total as the engine posts it: the sum of the lines' amounts. Throws as
// purchaseLineAmount, and when the total passes the money limit.
qint64 purchaseTotal(const QList<data::PurchaseLine>& lines);
// The first line whose quantity is above kPlausibleReceiptQty, or none.
std::optional<data::PurchaseLine> implausibleLine(const QList<data::PurchaseLine>& lines);

// Throws the EngineError Engine::receivePurchase would throw for these lines and paid, other
// than the shift's and the supplier's balance: no lines; paid below 0 or beyond the money limit;
// a line or the total beyond the bounds; paid above the total.
void checkPurchase(const QList<data::PurchaseLine>& lines, qint64 paid);

// Throws the EngineError of an amount counted or paid out that is below 0 or above the money
// limit; 0 is taken (a receipt paid nothing now, a drawer opened or counted empty).
void checkCountedAmount(qint64 amount);

// Throws the EngineError of a payment amount below 1 piaster or above the money limit
// (Engine::supplierPayment, Engine::customerPayment, and an expense or a drawer move).
void checkPaymentAmount(qint64 amount);

}  // namespace services
