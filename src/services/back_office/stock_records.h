#pragma once
// Typed readers of the stock and purchase records the back office lists (the rules of a
// receipt are in purchase_rules.h).
//
// The readers go through the posting engine's database and answer records, never stored
// maps; a database error reaches the caller.
#include "data/purchase.h"
#include "data/stock_move.h"
#include "mireld/value.h"

#include <QList>
#include <QString>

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

}  // namespace services
