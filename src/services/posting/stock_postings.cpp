// Stock corrections, goods received from suppliers, and the batches about to expire.
#include "services/posting/stock_postings.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "data/cash_move.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/ledger_entry.h"
#include "data/stock_move.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/people/audit_log.h"
#include "services/posting/purchase_rules.h"
#include "services/store_names.h"

#include <algorithm>

namespace services {
namespace {

using mireld::ValueMap;

// One day in milliseconds, turning expiringBatches' day count into a time limit.
constexpr qint64 kDayMs = 86'400'000;

// A count or a correction is held to one line's most, as a sale's or a receipt's line is: a
// barcode typed into the count would otherwise become a level no figure made of it can hold.
void checkLineQty(std::optional<qint64> qty) {
    // An absent quantity is not checked; a given one is handed to refuseWith with whatever
    // core::qtyRefusal finds for it.
    if (qty) refuseWith(core::qtyRefusal(*qty));
}

}  // namespace

void StockPostings::adjustStock(const Actor& actor, const data::Product& product, const QString& reason,
                         std::optional<qint64> delta, std::optional<qint64> newQty) {
    // Only the quantity that will be used is checked: delta wins when both are given, and with
    // neither nothing is checked and change stays 0.
    checkLineQty(delta ? delta : newQty);
    // A count is taken against the level that includes a posting still pending.
    _finishPending();
    // Read only after _finishPending, so a count is measured against a level that already includes
    // the pending posting.
    const qint64 level = _catalog.levelOf(product.id);
    qint64 change = 0;
    // A count is never refused for the level it puts right: only a level no 64 bits hold is.
    if (delta)
        change = *delta;
    else if (newQty && __builtin_sub_overflow(*newQty, level, &change))
        throw EngineError(core::aboveLineQtyLimit());
    // Returning here writes no move, no audit line and calls no _bump, which also covers a call
    // with neither delta nor newQty.
    if (change == 0) return;

    const qint64 now = _clock.nowMs();
    const QString u = core::uuidV7(now);
    // The cost the stock is valued at now, which the editor's copy may lag behind.
    const data::Product* current = _catalog.products().find(product.id);
    // Falls back to the caller's copy of the cost when the catalog no longer finds the product.
    const qint64 unitCost = current ? current->cost : product.cost;

    Effects effects;
    // The posting's id and the stock move's id share one uuid, so the two can be matched.
    effects.id = QStringLiteral("adj:") + u;
    effects.stock.append(StockEffect{product.id, change});
    const data::StockMove move{
        .id = u,
        .ts = now,
        .productId = product.id,
        .productName = product.name,
        .type = QStringLiteral("adjust"),
        .qty = change,
        .unitCost = unitCost,
        .ref = {},
        .reason = reason,
        .userName = actor.name,
    };
    // The first lambda writes the stock move inside the transaction _commit passes in; the second
    // audits the change and calls _bump.
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(stores::kStockMoves), move.id, move.toMap());
    }, [&] {
        audit(actor, QStringLiteral("stock_adjust"),
              product.name + u' ' + core::fmtQty(change, product.weighted) + QStringLiteral(" — ") + reason);
        _bump();
    });
}

void StockPostings::adjustStock(const Actor& actor, const QList<StockAdjustment>& lines) {
    // Every line is checked before any effect is built, so one bad quantity refuses the whole
    // batch with nothing written.
    for (const StockAdjustment& line : lines) checkLineQty(line.delta);
    const qint64 now = _clock.nowMs();
    Effects effects;
    QList<data::StockMove> moves;
    QList<AuditLine> audits;
    for (const StockAdjustment& line : lines) {
        // A zero line adds no stock effect, move or audit line.
        if (line.delta == 0) continue;
        const data::Product& product = line.product;
        const data::Product* current = _catalog.products().find(product.id);
        effects.stock.append(StockEffect{product.id, line.delta});
        moves.append(data::StockMove{
            .id = core::uuidV7(now),
            .ts = now,
            .productId = product.id,
            .productName = product.name,
            .type = QStringLiteral("adjust"),
            .qty = line.delta,
            .unitCost = current ? current->cost : product.cost,
            .ref = {},
            .reason = line.reason,
            .userName = actor.name,
        });
        audits.append({QStringLiteral("stock_adjust"), product.name + u' ' +
                                                           core::fmtQty(line.delta, product.weighted) +
                                                           QStringLiteral(" — ") + line.reason});
    }
    // With no nonzero line nothing is committed and _bump is not called.
    if (moves.isEmpty()) return;

    // The batch's posting takes the first move's id as its own, as the single correction takes its
    // move's.
    effects.id = QStringLiteral("adj:") + moves.first().id;
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        for (const data::StockMove& move : std::as_const(moves))
            data::dbPut(txn, data::st(stores::kStockMoves), move.id, move.toMap());
    }, [&] {
        // All audit lines go out in one tryWriteAudits call under one clock reading rather than
        // one audit per line.
        tryWriteAudits(_db, actor, audits, _clock.nowMs());
        _bump();
    });
}

data::Purchase StockPostings::receivePurchase(const Actor& actor, const QList<data::PurchaseLine>& lines,
                                       qint64 paid, bool paidFromDrawer,
                                       const std::optional<data::Shift>& shift,
                                       const std::optional<data::Supplier>& chosen, const QString& note) {
    // A picker's "no supplier" choice is a supplier without an id: no supplier at all.
    const std::optional<data::Supplier> supplier =
        chosen && !chosen->id.isEmpty() ? chosen : std::optional<data::Supplier>();
    // Pending postings are finished before any check, as in adjustStock.
    _finishPending();
    if (lines.isEmpty()) throw EngineError(i18n::tr(QStringLiteral("مفيش أصناف في إذن الاستلام")));
    // Paid below zero would put the supplier's balance at odds with their ledger's entries.
    checkCountedAmount(paid);
    // An open shift is demanded only when money actually leaves the drawer; an unpaid or
    // off-drawer receipt needs none.
    if (paid > 0 && paidFromDrawer) _requireOpenShift(shift ? &*shift : nullptr);
    const qint64 total = purchaseTotal(lines);
    // Example: a total of 10000 with 12000 paid is refused; paid equal to the total is accepted.
    if (total < paid) throw EngineError(i18n::tr(QStringLiteral("المدفوع أكبر من إجمالي الفاتورة")));
    // Only the unpaid part, total minus paid, is added to the supplier's balance, so that is what
    // is checked against the limit.
    if (supplier) _requireBalanceWithin(_catalog.supplierBalance(supplier->id), total - paid);

    const qint64 now = _clock.nowMs();
    data::Purchase purchase;
    purchase.no = _reference(QStringLiteral("PU-"), QStringLiteral("pu"));
    purchase.id = core::uuidV7(now);
    purchase.ts = now;
    if (supplier) {
        purchase.supplierId = supplier->id;
        purchase.supplierName = supplier->name;
    }
    purchase.lines = lines;
    purchase.total = total;
    purchase.paid = paid;
    purchase.paidFromDrawer = paidFromDrawer;
    purchase.note = note;
    purchase.userName = actor.name;
    const QString& u = purchase.id;

    Effects effects;
    effects.id = QStringLiteral("pu:") + u;
    for (const data::PurchaseLine& line : lines)
        effects.stock.append(StockEffect{line.productId, line.qty, true, line.unitCost, line.expiry});
    // Example: total 10000 and paid 4000 raise the supplier's balance by 6000.
    if (supplier) effects.sup = Effects::Party{supplier->id, total - paid, 0};

    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(stores::kPurchases), u, purchase.toMap());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const data::PurchaseLine& line = lines[i];
            const data::StockMove move{
                .id = u + u':' + QString::number(i),
                .ts = now,
                .productId = line.productId,
                .productName = line.name,
                .type = QStringLiteral("purchase"),
                .qty = line.qty,
                .unitCost = line.unitCost,
                .ref = purchase.no,
                .reason = {},
                .userName = actor.name,
            };
            data::dbPut(txn, data::st(stores::kStockMoves), move.id, move.toMap());
        }
        if (supplier) {
            const mireld::MireldStoreRef ledger = data::st(stores::kSupLedger);
            const data::LedgerEntry invoice{
                .id = u + QStringLiteral(":inv"),
                .ts = now,
                .partyId = supplier->id,
                .partyName = supplier->name,
                .kind = QStringLiteral("purchase"),
                .amount = total,
                .ref = purchase.no,
                .note = {},
            };
            // The invoice carries the whole total and the payment below carries -paid, so the
            // supplier's ledger nets to total minus paid, matching effects.sup.
            data::dbPut(txn, ledger, invoice.id, invoice.toMap());
            if (paid > 0) {
                data::LedgerEntry payment = invoice;
                payment.id = u + QStringLiteral(":pay");
                payment.kind = QStringLiteral("sup_payment");
                payment.amount = -paid;
                data::dbPut(txn, ledger, payment.id, payment.toMap());
            }
        }
        // The drawer's cash move is tied to the shift and notes the supplier's name, which stays
        // empty for a receipt without a supplier.
        if (paid > 0 && paidFromDrawer) {
            const data::CashMove cash{
                .id = u + QStringLiteral(":cash"),
                .ts = now,
                .shiftId = shift->id,
                .type = QStringLiteral("sup_payment"),
                .amount = -paid,
                .ref = purchase.no,
                .note = purchase.supplierName,
                .userName = actor.name,
            };
            data::dbPut(txn, data::st(stores::kCashMoves), cash.id, cash.toMap());
        }
    }, [&] {
        audit(actor, QStringLiteral("purchase"), purchase.no + u' ' + core::fmtMoney(total));
        // Besides the audit line, the whole receipt is written to the database journal.
        _db.journal(QStringLiteral("purchase"), purchase.toMap());
        _bump();
    });
    return purchase;
}

QList<mireld::ValueMap> StockPostings::expiringBatches(qint64 days) {
    // Example: days 7 gives a limit of now plus 604,800,000 ms; anything already expired lies
    // below it too.
    const qint64 limit = _clock.nowMs() + days * kDayMs;
    QList<ValueMap> out;
    for (ValueMap& batch : data::dbAll(_db.main(), data::st(stores::kBatches))) {
        const qint64 exp = _n(batch.value(u"exp"));
        // An expiry of 0 or below is skipped, and so is a batch holding no stock.
        if (exp > 0 && exp <= limit && _n(batch.value(u"qty")) > 0) out.append(std::move(batch));
    }
    // A stable sort keeps batches with the same expiry in their stored order.
    std::stable_sort(out.begin(), out.end(), [](const ValueMap& a, const ValueMap& b) {
        return _n(a.value(u"exp")) < _n(b.value(u"exp"));
    });
    return out;
}

}  // namespace services
