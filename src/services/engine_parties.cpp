// Customer and supplier accounts: payments, balance corrections and the account statements.
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "data/cash_move.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/engine.h"

#include <algorithm>

namespace services {
namespace {

using mireld::ValueMap;

// This is the store of drawer movements. Both a cash customer payment and a supplier payment from
// the drawer write their cash line here.
const QString kCashMoves = QStringLiteral("cash_moves");

}  // namespace

// A customer payment lowers what the customer owes. For 500 paid, the ledger entry is -500 and the
// balance change is -500. In cash, the drawer gets a +500 move on the open shift.
data::LedgerEntry Engine::customerPayment(const Actor& actor, const data::Customer& customer, qint64 amount,
                                          const QString& method, const std::optional<data::Shift>& shift) {
    if (amount < 1) throw EngineError(i18n::tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر")));
    const bool cash = method == u"cash";
    if (cash && !shift) throw EngineError(i18n::tr(QStringLiteral("افتح وردية الأول")));

    const qint64 now = platform::Clock::instance().nowMs();
    // The customer ledger line and the drawer move carry the same reference, so the two can be
    // matched.
    const QString ref = _reference(QStringLiteral("CP-"), QStringLiteral("cp"));
    // One id ties the posting together. It is the ledger entry's id, the effects id after "cp:",
    // and the drawer move's id before ":cash".
    const QString u = core::uuidV7(now);
    const data::LedgerEntry entry{
        .id = u,
        .ts = now,
        .partyId = customer.id,
        .partyName = customer.name,
        .kind = QStringLiteral("payment"),
        .amount = -amount,
        .ref = ref,
        .note = {},
    };
    Effects effects;
    effects.id = QStringLiteral("cp:") + u;
    effects.cust = Effects::Party{customer.id, -amount, 0};
    // The ledger line and the cash move go through the month ledger's transaction. The balance
    // change travels as effects and is applied to the main database by _commit.
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(QStringLiteral("cust_ledger")), entry.id, entry.toMap());
        if (cash) {
            // shift is present here because a cash payment without one was refused before anything
            // was written.
            const data::CashMove move{
                .id = u + QStringLiteral(":cash"),
                .ts = now,
                .shiftId = shift->id,
                .type = QStringLiteral("cust_payment"),
                .amount = amount,
                .ref = ref,
                .note = customer.name,
                .userName = actor.name,
            };
            data::dbPut(txn, data::st(kCashMoves), move.id, move.toMap());
        }
    });
    // The audit, the journal line and the change signal come only after _commit returned. A failed
    // posting throws before any of them.
    audit(actor, QStringLiteral("cust_payment"), customer.name + u' ' + core::fmtMoney(amount));
    _db.journal(QStringLiteral("cust_payment"), entry.toMap());
    _bump();
    return entry;
}

// The amount is signed and taken as it is, without any check. A positive amount raises what the
// customer owes. No drawer move and no journal line are written.
void Engine::adjustCustomerBalance(const data::Customer& customer, qint64 amount, const Actor& actor) {
    const qint64 now = platform::Clock::instance().nowMs();
    const QString u = core::uuidV7(now);
    const data::LedgerEntry entry{
        .id = u,
        .ts = now,
        .partyId = customer.id,
        .partyName = customer.name,
        .kind = QStringLiteral("adjust"),
        .amount = amount,
        .ref = {},
        .note = i18n::tr(QStringLiteral("رصيد افتتاحي / تسوية")),
    };
    Effects effects;
    effects.id = QStringLiteral("ca:") + u;
    effects.cust = Effects::Party{customer.id, amount, 0};
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(QStringLiteral("cust_ledger")), entry.id, entry.toMap());
    });
    audit(actor, QStringLiteral("cust_adjust"), customer.name + u' ' + core::fmtMoney(amount));
    _bump();
}

// A supplier payment lowers what the shop owes the supplier. For 300 paid, the entry and the
// supplier balance change are -300. Paid from the drawer, the cash move is -300, money leaving it,
// unlike a customer's +amount.
data::LedgerEntry Engine::supplierPayment(const Actor& actor, const data::Supplier& supplier, qint64 amount,
                                          bool fromDrawer, const std::optional<data::Shift>& shift) {
    if (amount < 1) throw EngineError(i18n::tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر")));
    if (fromDrawer && !shift) throw EngineError(i18n::tr(QStringLiteral("افتح وردية الأول")));

    const qint64 now = platform::Clock::instance().nowMs();
    const QString ref = _reference(QStringLiteral("SP-"), QStringLiteral("sp"));
    const QString u = core::uuidV7(now);
    const data::LedgerEntry entry{
        .id = u,
        .ts = now,
        .partyId = supplier.id,
        .partyName = supplier.name,
        .kind = QStringLiteral("sup_payment"),
        .amount = -amount,
        .ref = ref,
        .note = {},
    };
    Effects effects;
    effects.id = QStringLiteral("sp:") + u;
    effects.sup = Effects::Party{supplier.id, -amount, 0};
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(QStringLiteral("sup_ledger")), entry.id, entry.toMap());
        // Only a payment from the drawer needs the open shift, checked above. Any other payment
        // leaves the drawer and the shift untouched.
        if (fromDrawer) {
            const data::CashMove move{
                .id = u + QStringLiteral(":cash"),
                .ts = now,
                .shiftId = shift->id,
                .type = QStringLiteral("sup_payment"),
                .amount = -amount,
                .ref = ref,
                .note = supplier.name,
                .userName = actor.name,
            };
            data::dbPut(txn, data::st(kCashMoves), move.id, move.toMap());
        }
    });
    audit(actor, QStringLiteral("sup_payment"), supplier.name + u' ' + core::fmtMoney(amount));
    _db.journal(QStringLiteral("sup_payment"), entry.toMap());
    _bump();
    return entry;
}

QList<data::LedgerEntry> Engine::customerLedger(const QString& customerId) {
    return partyLedger(QStringLiteral("cust_ledger"), customerId);
}

QList<data::LedgerEntry> Engine::supplierLedger(const QString& supplierId) {
    return partyLedger(QStringLiteral("sup_ledger"), supplierId);
}

// This reads the given store of every month ledger in the order _db.months() gives, keeping the
// records whose partyId matches. Each month is released right after it is read. The stable sort by
// ts orders the statement by time and keeps entries with equal stamps in the order they were read.
QList<data::LedgerEntry> Engine::partyLedger(const QString& store, const QString& partyId) {
    QList<data::LedgerEntry> out;
    const mireld::MireldFinder finder(mireld::Filter::equals(QStringLiteral("partyId"), partyId));
    for (const QString& month : _db.months()) {
        for (const ValueMap& record : data::dbAll(_db.ledgerFor(month), data::st(store), finder))
            out.append(data::LedgerEntry::fromMap(record));
        // A statement reaches back years: each old month leaves memory once read.
        _db.releaseLedger(month);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const data::LedgerEntry& a, const data::LedgerEntry& b) { return a.ts < b.ts; });
    return out;
}

}  // namespace services
