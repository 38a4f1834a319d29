/*
 * Keeps, per sale, the ids and times of its returns in the main database so that a sale's returns
 * are found by reading only the months they fall in. of() first makes sure the index was built
 * once from every month ledger (_fillOnce), then gathers return ids by month from the sale's entry
 * and from pending records still waiting in the replayed months, and reads only those months'
 * sales lines. Entries grow only through withReturn, which ignores a return already listed.
 */
#include "services/posting/returns_index.h"

#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "data/recovery_window.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "services/store_names.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace services {
namespace {

using mireld::ValueMap;

// Its presence in store meta says the one-time fill ran; it holds how many returns that fill
// found.
const QString kFilledMark = QStringLiteral("saleReturnsFilled");

bool isReturnOf(const ValueMap& record, const QString& saleId) {
    return record.value(u"kind").asText() == u"return" && record.value(u"refSaleId").asText() == saleId;
}

}  // namespace

// Adding a return id already listed answers the entry unchanged, so a replayed posting or a
// repeated fill leaves one item per return: an entry holding r1, given r1 again, stays as it was;
// given r2, it gains {id: r2, ts}. A stored "returns" that is not a list starts over empty.
ValueMap ReturnsIndex::withReturn(const std::optional<ValueMap>& entry, const QString& saleId,
                                  const QString& returnId, qint64 ts) {
    ValueMap out = entry.value_or(ValueMap{{"id", saleId}});
    mireld::ValueList returns;
    if (const mireld::Value kept = out.value(u"returns"); kept.isList()) returns = kept.asList();
    for (const mireld::Value& r : std::as_const(returns))
        if (r.isMap() && r[u"id"].isText() && r[u"id"].asText() == returnId) return out;
    returns.append(mireld::Value(ValueMap{{"id", returnId}, {"ts", ts}}));
    out.insert(QStringLiteral("returns"), returns);
    return out;
}

QList<data::Sale> ReturnsIndex::of(const QString& saleId) {
    _fillOnce();
    if (saleId.isEmpty()) return {};
    // Keyed by the month of each return's time, so each month ledger is queried once; the set
    // drops a return named by both the index and a pending record.
    QMap<QString, QSet<QString>> byMonth;
    const auto add = [&byMonth](const mireld::Value& r) {
        if (r.isMap() && r[u"id"].isText()) byMonth[core::monthKey(data::_i(r[u"ts"]))].insert(r[u"id"].asText());
    };
    if (const auto entry = data::dbGet(_db.main(), data::st(stores::kSaleReturns), saleId))
        if (const mireld::Value returns = entry->value(u"returns"); returns.isList())
            for (const mireld::Value& r : returns.asList()) add(r);
    const QStringList existing = _db.months();
    const QByteArray id = saleId.toUtf8();
    // A return stored whose effects wait (the disk refused them) is in the index only once they
    // are applied; till then its pending record names it, in a month recovery replays.
    for (const QString& month : existing.mid(qMax<qsizetype>(0, existing.size() - data::kRecoveredMonths))) {
        // Only the newest kRecoveredMonths months are searched, since recovery replays pending
        // records only there; with fewer months than that, all are searched.
        const auto waiting = _db.queryMonth(
            month, stores::kPending,
            [&](const ValueMap& p) {
                const mireld::Value returned = p.value(u"eff")[u"returned"];
                return returned.isMap() && returned[u"sale"].isText() && returned[u"sale"].asText() == saleId;
            },
            id);
        for (const ValueMap& p : waiting) add(p.value(u"eff")[u"returned"]);
    }
    QList<data::Sale> out;
    for (auto it = byMonth.cbegin(); it != byMonth.cend(); ++it) {
        // A month derived from a stored time that has no ledger is skipped rather than opened.
        if (!existing.contains(it.key())) continue;
        const QSet<QString>& ids = it.value();
        // Read without loading a month that is not open: only the lines naming the sale parse.
        const auto found = _db.queryMonth(
            it.key(), stores::kSales,
            [&](const ValueMap& r) { return isReturnOf(r, saleId) && ids.contains(r.value(u"id").asText()); },
            id);
        for (const ValueMap& r : found) out.append(data::Sale::fromMap(r));
    }
    return out;
}

void ReturnsIndex::_fillOnce() {
    if (_filled) return;
    mireld::MireldDatabase& main = _db.main();
    const mireld::MireldStoreRef meta = data::st(stores::kMeta);
    if (!data::dbGet(main, meta, kFilledMark)) {
        // Once per data folder: every month's file is read, but only its returns' lines parse.
        const QList<ValueMap> returns = _db.queryAllMonths(
            stores::kSales,
            [](const ValueMap& r) {
                return r.value(u"kind").asText() == u"return" && !r.value(u"refSaleId").asText().isEmpty();
            },
            "\"return\"");
        // The entries and the mark commit together: a fill cut short leaves no mark and runs again
        // in full, and merging through withReturn keeps what the index already held.
        main.transaction([&](mireld::MireldTransaction& txn) {
            const mireld::MireldStoreRef index = data::st(stores::kSaleReturns);
            QHash<QString, ValueMap> entries;
            for (const ValueMap& r : returns) {
                const QString sale = r.value(u"refSaleId").asText();
                auto it = entries.find(sale);
                // Each sale's stored entry is read once; an empty map stands for none, so
                // withReturn seeds it with the sale's id.
                if (it == entries.end())
                    it = entries.insert(sale, data::dbGet(txn, index, sale).value_or(ValueMap()));
                *it = withReturn(it->isEmpty() ? std::nullopt : std::optional<ValueMap>(*it), sale,
                                 r.value(u"id").asText(), data::_i(r.value(u"ts")));
            }
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                data::dbPut(txn, index, it.key(), it.value());
            data::dbPut(txn, meta, kFilledMark, ValueMap{{"returns", qint64(returns.size())}});
        });
    }
    // Set after either path, so later calls on this object skip even the mark's read.
    _filled = true;
}

}  // namespace services
