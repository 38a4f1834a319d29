#pragma once
// Typed readers of the stock and purchase records the back office lists, and the checks a
// screen runs before it asks for a shift, with the posting engine's own messages, so that a
// payment or receipt the engine would refuse never opens one first.
//
// The readers go through the posting engine's database and answer records, never stored
// maps; a database error reaches the caller.
#include "data/purchase.h"
#include "data/stock_move.h"
#include "mireld/value.h"

#include <QList>
#include <QString>
#include <optional>

namespace services {

class Engine;

// One expiry batch of a product (main-database store "batches"): what is left of one goods
// receipt's quantity with one expiry date.
struct ExpiryBatch {
    QString id{};
    QString productId{};
    qint64 qty = 0;   // thousandths left
    qint64 exp = 0;   // ms; 0 = none
    qint64 cost = 0;  // piasters per unit
    qint64 ts = 0;    // when received

    // Leniently, as Engine::_n reads numbers.
    static ExpiryBatch fromMap(const mireld::ValueMap& map);
    bool operator==(const ExpiryBatch&) const = default;
};

// The batches holding stock whose expiry falls before now + days, past ones included, soonest
// first (Engine::expiringBatches, typed).
QList<ExpiryBatch> expiryBatches(Engine& engine, qint64 days);

// The newest limit stock moves stamped from..to (both included), newest first; moves of one
// time keep their stored order. limit below 0: all of them.
QList<data::StockMove> stockMovesBetween(Engine& engine, qint64 from, qint64 to, int limit = -1);

// The goods receipts stamped from..to (both included), newest first.
QList<data::Purchase> purchasesBetween(Engine& engine, qint64 from, qint64 to);

// The largest quantity a receipt line takes (one million units, as a counter line), thousandths.
inline constexpr qint64 kMaxReceiptQty = 1'000'000'000;
// Above this quantity (ten thousand units) a receipt line is more likely a barcode or a price
// typed into the quantity field than goods received: the screen asks before saving.
inline constexpr qint64 kPlausibleReceiptQty = 10'000'000;

// The line's amount, lineGross(unitCost, qty); throws the EngineError of a quantity or unit cost
// beyond the bounds above (either sign), naming the product.
qint64 purchaseLineAmount(const data::PurchaseLine& line);
// A receipt's total as the engine posts it: the sum of the lines' amounts. Throws as
// purchaseLineAmount.
qint64 purchaseTotal(const QList<data::PurchaseLine>& lines);
// The first line whose quantity is above kPlausibleReceiptQty, or none.
std::optional<data::PurchaseLine> implausibleLine(const QList<data::PurchaseLine>& lines);

// Throws the EngineError Engine::receivePurchase would throw for these lines and paid, other
// than the shift's: no lines; a line beyond the bounds; paid above the total.
void checkPurchase(const QList<data::PurchaseLine>& lines, qint64 paid);

// Throws the EngineError of a payment amount below 1 piaster (Engine::supplierPayment,
// Engine::customerPayment).
void checkPaymentAmount(qint64 amount);

}  // namespace services
