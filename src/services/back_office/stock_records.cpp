/*
 * Typed readers over the posting engine's data: expiry batches from the engine, stock moves
 * through StockMoves over its database, and goods receipts from the purchases store, each decoded
 * from stored maps into records.
 */
#include "services/back_office/stock_records.h"

#include "data/db.h"
#include "services/history/stock_moves.h"
#include "services/posting/engine.h"
#include "services/store_names.h"

#include <algorithm>

namespace services {

using mireld::ValueMap;

ExpiryBatch ExpiryBatch::fromMap(const ValueMap& map) {
    return ExpiryBatch{
        .id = map.value(u"id").asText(),
        .productId = map.value(u"productId").asText(),
        .qty = Engine::_n(map.value(u"qty")),
        .exp = Engine::_n(map.value(u"exp")),
        .cost = Engine::_n(map.value(u"cost")),
        .ts = Engine::_n(map.value(u"ts")),
    };
}

QList<ExpiryBatch> expiryBatches(Engine& engine, qint64 days) {
    QList<ExpiryBatch> out;
    for (const ValueMap& map : engine.expiringBatches(days)) out.append(ExpiryBatch::fromMap(map));
    return out;
}

QList<data::StockMove> stockMovesBetween(Engine& engine, qint64 from, qint64 to, int limit) {
    // A StockMoves reader is made per call over the engine's database; the range, order and limit
    // are its work.
    return StockMoves(engine.db()).newest(from, to, limit);
}

QList<data::Purchase> purchasesBetween(Engine& engine, qint64 from, qint64 to) {
    QList<data::Purchase> out;
    for (const ValueMap& map : engine.db().queryRange(stores::kPurchases, from, to))
        out.append(data::Purchase::fromMap(map));
    // Newest first by ts; stable_sort keeps receipts of one time in the order queryRange gave
    // them.
    std::stable_sort(out.begin(), out.end(), [](const data::Purchase& a, const data::Purchase& b) { return a.ts > b.ts; });
    return out;
}

}  // namespace services
