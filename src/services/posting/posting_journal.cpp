#include "services/posting/posting_journal.h"
#include "services/posting/returns_index.h"
#include "services/store_names.h"

#include "core/rounding.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "data/product.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/settings/app_settings.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <limits>

namespace services {
namespace {

using mireld::MireldTransaction;
using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

using stores::kPending;
using stores::kApplied;
using stores::kLevels;
using stores::kProducts;
using stores::kBatches;
using stores::kCustBal;
using stores::kSupBal;
using stores::kInvoiceIndex;
using stores::kOutbox;

ValueMap partyMap(const Effects::Party& p, bool withPoints) {
    ValueMap m{{"id", p.id}, {"bal", p.bal}};
    if (withPoints) m.insert(QStringLiteral("pts"), p.pts);
    return m;
}

// A balance plus a posting's change. The postings keep balances within the money limit; a sum
// past 64 bits, which only effects stored by another build could reach, stays at the end it went
// toward instead of wrapping around to the other sign (a payment must never become a debt).
qint64 balancePlus(qint64 balance, qint64 change) {
    return core::addAmounts(balance, change)
        .value_or(change > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
}

// Puts a batch, or adds to the one this posting already made under the same id (the same
// product and expiry twice in one receipt, or a product on two lines of a return): the first
// creation time stays, the cost becomes the quantity-weighted mean.
void putBatch(MireldTransaction& txn, const QString& id, const QString& productId, qint64 qty, qint64 exp,
              qint64 cost, qint64 now) {
    const mireld::MireldStoreRef store = data::st(kBatches);
    qint64 ts = now;
    if (const auto old = data::dbGet(txn, store, id)) {
        const qint64 oldQty = data::_i(old->value(u"qty"));
        const qint64 oldCost = data::_i(old->value(u"cost"));
        ts = data::_i(old->value(u"ts"));
        if (oldQty > 0) {
            cost = core::roundHalfUp(oldQty * oldCost + qty * cost, oldQty + qty);
            qty += oldQty;
        }
    }
    data::dbPut(
        txn, store, id,
        ValueMap{
            {"id", id}, {"productId", productId}, {"qty", qty}, {"exp", exp}, {"cost", cost}, {"ts", ts}});
}

}  // namespace

ValueMap Effects::toMap() const {
    ValueMap m{{"id", id}};
    if (!stock.isEmpty()) {
        ValueList items;
        items.reserve(stock.size());
        for (const StockEffect& s : stock) {
            ValueMap item{{"p", s.p}, {"d", s.d}, {"recv", s.recv}};
            if (s.recv) {
                item.insert(QStringLiteral("cost"), s.cost);
                item.insert(QStringLiteral("exp"), s.exp);
            }
            items.append(Value(std::move(item)));
        }
        m.insert(QStringLiteral("stock"), items);
    }
    if (cust) m.insert(QStringLiteral("cust"), partyMap(*cust, true));
    if (sup) m.insert(QStringLiteral("sup"), partyMap(*sup, false));
    if (index)
        m.insert(QStringLiteral("index"), ValueMap{{"no", index->no}, {"id", index->id}, {"ts", index->ts}});
    if (outbox)
        m.insert(
            QStringLiteral("outbox"),
            ValueMap{
                {"kind", outbox->kind}, {"ref", outbox->ref}, {"ts", outbox->ts}, {"month", outbox->month}});
    if (returned)
        m.insert(QStringLiteral("returned"),
                 ValueMap{{"sale", returned->sale}, {"id", returned->id}, {"ts", returned->ts}});
    return m;
}

Effects Effects::fromMap(const ValueMap& map) {
    const auto text = [](const Value& v) { return v.isText() ? v.asText() : QString(); };
    Effects e;
    e.id = text(map.value(u"id"));
    if (const Value stock = map.value(u"stock"); stock.isList()) {
        for (const Value& itemValue : stock.asList()) {
            if (!itemValue.isMap()) continue;
            const Value recv = itemValue[u"recv"];
            e.stock.append(StockEffect{text(itemValue[u"p"]), data::_i(itemValue[u"d"]),
                                       recv.isBool() && recv.asBool(), data::_i(itemValue[u"cost"]),
                                       data::_i(itemValue[u"exp"])});
        }
    }
    const auto party = [&](const Value& v) -> std::optional<Party> {
        if (!v.isMap()) return std::nullopt;
        return Party{text(v[u"id"]), data::_i(v[u"bal"]), data::_i(v[u"pts"])};
    };
    e.cust = party(map.value(u"cust"));
    e.sup = party(map.value(u"sup"));
    if (const Value index = map.value(u"index"); index.isMap())
        e.index = Index{text(index[u"no"]), text(index[u"id"]), data::_i(index[u"ts"])};
    if (const Value outbox = map.value(u"outbox"); outbox.isMap())
        e.outbox = Outbox{text(outbox[u"kind"]), text(outbox[u"ref"]), data::_i(outbox[u"ts"]),
                          text(outbox[u"month"])};
    if (const Value returned = map.value(u"returned"); returned.isMap())
        e.returned = Returned{text(returned[u"sale"]), text(returned[u"id"]), data::_i(returned[u"ts"])};
    return e;
}

PostingJournal::PostingJournal(data::Db& db, AppSettings& settings, Catalog& catalog,
                               const platform::Clock& clock, std::function<void()> changed,
                               std::function<void()> settled)
    : _db(db),
      _settings(settings),
      _catalog(catalog),
      _clock(clock),
      _changed(std::move(changed)),
      _settled(std::move(settled)) {}

qint64 PostingJournal::_n(const Value& v) {
    // The records' own reader: a level the catalogue shows must be the level a posting adds to.
    return data::_i(v);
}

void PostingJournal::start() {
    // What settles and the pruning of guards both rely on nothing being left pending.
    if (!_recover()) return;
    _settled();
    _tryPruneGuards();
}

int PostingJournal::recoverPending() {
    QStringList months = _db.months();
    if (months.size() > kRecoveredMonths) months = months.mid(months.size() - kRecoveredMonths);
    int count = 0;
    const mireld::MireldStoreRef pending = data::st(kPending);
    for (const QString& month : months) {
        // Only the pending records are read from the ledger's file, not the whole month: nearly
        // always there is none. A month being opened on a worker meanwhile (the current one, for
        // the counter's first sale) is applied from those lines; another is opened, as it is
        // when the file cannot tell.
        const std::optional<QList<data::Db::KeyedRecord>> records = _db.ledgerRecords(month, kPending);
        if (records && records->isEmpty()) continue;
        if (!records || !_db.opensAhead(month)) {
            const auto ledger = _db.ledgerFor(month);
            for (const mireld::MireldRecordSnapshot& record : pending.find(ledger, std::nullopt)) {
                apply(Effects::fromMap(record.value()[u"eff"].asMap()));
                // Deleted by its key: the record's own fields are only witnesses, and a damaged
                // one must not leave the record behind to be found at every start.
                data::dbDel(ledger, pending, record.key().asText());
                ++count;
            }
            continue;
        }
        QStringList applied;
        for (const data::Db::KeyedRecord& record : *records) {
            try {
                apply(Effects::fromMap(record.value.value(u"eff").asMap()));
            } catch (...) {
                _db.deleteWhenOpen(month, kPending, applied);
                throw;
            }
            applied.append(record.key);
            ++count;
        }
        // Once applied, a pending record only waits to be tidied (its applied mark makes another
        // apply change nothing, and the mark outlives it while its month is replayed): it goes
        // when the ledger is opened anyway, so the start never waits for the month to be read.
        _db.deleteWhenOpen(month, kPending, applied);
    }
    if (count > 0) {
        _catalog.load();
        _changed();
    }
    return count;
}

void PostingJournal::commit(const Effects& effects, qint64 ts, const LedgerWriter& writer) {
    // Effects applied before those still pending would change what those find (an average cost).
    requireRecovered();
    const QString& id = effects.id;
    const auto ledger = _db.ledgerAtMs(ts);
    ledger->transaction([&](MireldTransaction& txn) {
        writer(txn);
        data::dbPut(txn, data::st(kPending), id, ValueMap{{"id", id}, {"eff", effects.toMap()}});
    });
    step(PostingStep::LedgerCommitted, id);
    try {
        apply(effects);
    } catch (const mireld::DatabaseException& e) {
        // The documents are stored and the pending record waits. No later posting may be applied
        // before it (an average cost, a balance, the order of the outbox would differ from the
        // ledger's), so the next one finishes it first, at once, or is refused with the reason.
        _stall = Stall{e.ioKind(), _clock.nowMs() - kRecoveryRetryMs};
        throw PostingIncomplete(e);
    }
    step(PostingStep::Applied, id);
    try {
        data::dbDel(ledger, data::st(kPending), id);
    } catch (const std::exception& e) {
        // The posting is done: documents and effects are stored, and the applied mark makes the
        // record harmless. Only tidying is left, which the next start does; a caller told of this
        // would take the posting for lost and enter it a second time.
        qWarning().noquote() << "posting" << id << "done, its pending record stays until the next start -"
                             << e.what();
        return;
    }
    step(PostingStep::PendingDeleted, id);
}

void PostingJournal::apply(const Effects& effects) {
    const QString& id = effects.id;
    const qint64 now = _clock.nowMs();
    QStringList touched;

    _db.main().transaction([&](MireldTransaction& txn) {
        if (data::dbGet(txn, data::st(kApplied), id)) return;
        const bool expiryOn = _settings.expiryEnabled();
        QSet<QString> seen;
        for (const StockEffect& item : effects.stock) {
            const QString& p = item.p;
            const qint64 d = item.d;
            if (!seen.contains(p)) {
                seen.insert(p);
                touched.append(p);
            }
            const auto level = data::dbGet(txn, data::st(kLevels), p);
            const qint64 oldLevel = level ? _n(level->value(u"qty")) : 0;
            auto product = data::dbGet(txn, data::st(kProducts), p);
            data::dbPut(txn, data::st(kLevels), p, ValueMap{{"id", p}, {"qty", oldLevel + d}});
            if (!product) continue;

            // Read as the catalogue reads it: a product shown as tracked gets its batches.
            const bool tracked = expiryOn && data::_b(product->value(u"trackExpiry"));
            if (item.recv && d > 0) {
                if (item.cost >= 0) {
                    const qint64 base = oldLevel > 0 ? oldLevel : 0;
                    const qint64 newCost =
                        core::weightedAverage(_n(product->value(u"cost")), base, item.cost, d);
                    product->insert(QStringLiteral("cost"), newCost);
                    product->insert(QStringLiteral("updatedAt"), now);
                    data::dbPut(txn, data::st(kProducts), p, *product);
                }
                if (tracked)
                    putBatch(txn, id + u':' + p + u':' + QString::number(item.exp), p, d, item.exp, item.cost,
                             now);
            } else if (tracked) {
                if (d < 0)
                    consumeBatches(txn, p, -d);
                else if (d > 0)
                    putBatch(txn, id + u':' + p + QStringLiteral(":r"), p, d, 0, _n(product->value(u"cost")),
                             now);
            }
        }
        if (effects.cust) {
            const Effects::Party& cust = *effects.cust;
            const auto old = data::dbGet(txn, data::st(kCustBal), cust.id).value_or(ValueMap());
            data::dbPut(txn, data::st(kCustBal), cust.id,
                        ValueMap{{"id", cust.id},
                                 {"bal", balancePlus(_n(old.value(u"bal")), cust.bal)},
                                 {"points", qMax<qint64>(0, _n(old.value(u"points")) + cust.pts)}});
        }
        if (effects.sup) {
            const Effects::Party& sup = *effects.sup;
            const auto old = data::dbGet(txn, data::st(kSupBal), sup.id).value_or(ValueMap());
            data::dbPut(txn, data::st(kSupBal), sup.id,
                        ValueMap{{"id", sup.id}, {"bal", balancePlus(_n(old.value(u"bal")), sup.bal)}});
        }
        if (const auto& index = effects.index)
            data::dbPut(txn, data::st(kInvoiceIndex), index->no,
                        ValueMap{{"no", index->no}, {"id", index->id}, {"ts", index->ts}});
        if (const auto& outbox = effects.outbox)
            data::dbPut(txn, data::st(kOutbox), id,
                        ValueMap{{"kind", outbox->kind},
                                 {"ref", outbox->ref},
                                 {"ts", outbox->ts},
                                 {"month", outbox->month},
                                 {"id", id}});
        if (const auto& returned = effects.returned) {
            const mireld::MireldStoreRef index = data::st(stores::kSaleReturns);
            data::dbPut(txn, index, returned->sale,
                        ReturnsIndex::withReturn(data::dbGet(txn, index, returned->sale), returned->sale,
                                                 returned->id, returned->ts));
        }
        data::dbPut(txn, data::st(kApplied), id, ValueMap{{"ts", now}});
    });

    // The catalogue follows what the main database now holds, entry by entry.
    mireld::MireldDatabase& main = _db.main();
    PostingChange change;
    for (const QString& p : std::as_const(touched)) {
        const auto level = data::dbGet(main, data::st(kLevels), p);
        change.levels.append({p, level ? _n(level->value(u"qty")) : 0});
        if (const auto product = data::dbGet(main, data::st(kProducts), p))
            change.products.append(data::Product::fromMap(*product));
    }
    if (effects.cust) {
        const QString& cid = effects.cust->id;
        const ValueMap bal = data::dbGet(main, data::st(kCustBal), cid).value_or(ValueMap());
        change.customer = PostingChange::Party{cid, _n(bal.value(u"bal")), _n(bal.value(u"points"))};
    }
    if (effects.sup) {
        const QString& sid = effects.sup->id;
        const ValueMap bal = data::dbGet(main, data::st(kSupBal), sid).value_or(ValueMap());
        change.supplier = PostingChange::Party{sid, _n(bal.value(u"bal")), 0};
    }
    _catalog.applyPosting(change);
}

void PostingJournal::consumeBatches(MireldTransaction& txn, const QString& productId, qint64 qty) {
    QList<ValueMap> batches =
        data::dbAll(txn, data::st(kBatches),
                    mireld::MireldFinder(mireld::Filter::equals(QStringLiteral("productId"), productId)));
    // Soonest expiry first; batches without expiry after every dated one, oldest first.
    std::stable_sort(batches.begin(), batches.end(), [](const ValueMap& a, const ValueMap& b) {
        const qint64 ea = _n(a.value(u"exp")), eb = _n(b.value(u"exp"));
        if (ea == 0 && eb == 0) return _n(a.value(u"ts")) < _n(b.value(u"ts"));
        if (ea == 0 || eb == 0) return eb == 0;
        return ea < eb;
    });
    qint64 remaining = qty;
    for (ValueMap& batch : batches) {
        if (remaining < 1) break;
        const QString id = batch.value(u"id").asText();
        const qint64 have = _n(batch.value(u"qty"));
        const qint64 take = qMin(have, remaining);
        if (have - take > 0) {
            batch.insert(QStringLiteral("qty"), have - take);
            data::dbPut(txn, data::st(kBatches), id, batch);
        } else {
            data::dbDel(txn, data::st(kBatches), id);
        }
        remaining -= take;
    }
}

}  // namespace services
