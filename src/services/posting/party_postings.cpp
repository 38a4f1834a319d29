// Customer and supplier accounts: payments, balance corrections and the account statements.
#include "services/posting/party_postings.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/figure_refusal.h"
#include "data/cash_move.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/history/party_ledgers.h"
#include "services/posting/purchase_rules.h"
#include "services/store_names.h"

namespace services {
namespace {

using mireld::ValueMap;

}  // namespace

data::LedgerEntry PartyPostings::customerPayment(const Actor& actor, const data::Customer& customer, qint64 amount,
                                          const QString& method, const std::optional<data::Shift>& shift) {
    _finishPending();
    checkPaymentAmount(amount);
    // The change checked is the signed one the posting makes: a payment of 300 on a balance of
    // 1000 is checked as 1000 − 300.
    _requireBalanceWithin(_catalog.balanceOf(customer.id), -amount);
    // Only the method "cash" moves drawer money; any other method needs no shift and leaves no
    // cash move.
    const bool cash = method == u"cash";
    // A missing shift is passed as null, which requireOpenShift refuses like a closed one.
    if (cash) _requireOpenShift(shift ? &*shift : nullptr);
    // A non-cash payment passes no drawer even when a shift is open, so _postPayment writes no
    // cash move for it.
    return _postPayment(actor, true, customer.id, customer.name, amount, cash ? shift : std::nullopt);
}

data::LedgerEntry PartyPostings::supplierPayment(const Actor& actor, const data::Supplier& supplier, qint64 amount,
                                          bool fromDrawer, const std::optional<data::Shift>& shift) {
    _finishPending();
    checkPaymentAmount(amount);
    _requireBalanceWithin(_catalog.supplierBalance(supplier.id), -amount);
    // A payment not taken from the drawer needs no shift at all.
    if (fromDrawer) _requireOpenShift(shift ? &*shift : nullptr);
    return _postPayment(actor, false, supplier.id, supplier.name, amount, fromDrawer ? shift : std::nullopt);
}

data::LedgerEntry PartyPostings::_postPayment(const Actor& actor, bool fromCustomer, const QString& partyId,
                                       const QString& partyName, qint64 amount,
                                       const std::optional<data::Shift>& drawer) {
    // A customer's payment comes into the drawer and lowers what they owe; a payment to a
    // supplier leaves the drawer and lowers what the shop owes. Both reduce the account.
    const QString action = fromCustomer ? QStringLiteral("cust_payment") : QStringLiteral("sup_payment");
    const qint64 now = _clock.nowMs();
    const QString ref = fromCustomer ? _reference(QStringLiteral("CP-"), QStringLiteral("cp"))
                                     : _reference(QStringLiteral("SP-"), QStringLiteral("sp"));
    // One id serves the ledger entry, the effects id (with its "cp:"/"sp:" prefix) and the cash
    // move (with ":cash"), so the three can be traced to each other.
    const QString u = core::uuidV7(now);
    const data::LedgerEntry entry{
        .id = u,
        .ts = now,
        .partyId = partyId,
        .partyName = partyName,
        .kind = fromCustomer ? QStringLiteral("payment") : QStringLiteral("sup_payment"),
        .amount = -amount,
        .ref = ref,
        .note = {},
    };
    Effects effects;
    effects.id = (fromCustomer ? QStringLiteral("cp:") : QStringLiteral("sp:")) + u;
    (fromCustomer ? effects.cust : effects.sup) = Effects::Party{partyId, -amount, 0};
    // The first callback writes the ledger entry and any cash move together; the second only
    // audits, journals and bumps.
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn,
                    data::st(fromCustomer ? stores::kCustLedger : stores::kSupLedger),
                    entry.id, entry.toMap());
        if (drawer) {
            const data::CashMove move{
                .id = u + QStringLiteral(":cash"),
                .ts = now,
                .shiftId = drawer->id,
                .type = action,
                .amount = fromCustomer ? amount : -amount,
                .ref = ref,
                .note = partyName,
                .userName = actor.name,
            };
            data::dbPut(txn, data::st(stores::kCashMoves), move.id, move.toMap());
        }
    }, [&] {
        audit(actor, action, partyName + u' ' + core::fmtMoney(amount));
        // Payments go to the database journal under their action name; balance adjustments do not.
        _db.journal(action, entry.toMap());
        _bump();
    });
    return entry;
}

// Writes no cash move and needs no shift: an adjustment moves no drawer money.
void PartyPostings::adjustCustomerBalance(const data::Customer& customer, qint64 amount, const Actor& actor) {
    _finishPending();
    // The amount is signed, so the payments' floor of 1 is not applied here; only the money limit
    // is checked.
    refuseWith(core::moneyRefusal(amount));
    // A negative amount lowers the balance: −200 on 500 is checked as 300.
    _requireBalanceWithin(_catalog.balanceOf(customer.id), amount);
    const qint64 now = _clock.nowMs();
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
    // The "ca:" prefix keeps an adjustment's effects id apart from the payments' "cp:" and "sp:"
    // ids under the same kind of uuid.
    effects.id = QStringLiteral("ca:") + u;
    effects.cust = Effects::Party{customer.id, amount, 0};
    _commit(effects, now, [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(stores::kCustLedger), entry.id, entry.toMap());
    }, [&] {
        audit(actor, QStringLiteral("cust_adjust"), customer.name + u' ' + core::fmtMoney(amount));
        _bump();
    });
}

QList<data::LedgerEntry> PartyPostings::customerLedger(const QString& customerId) {
    return partyLedger(stores::kCustLedger, customerId);
}

QList<data::LedgerEntry> PartyPostings::supplierLedger(const QString& supplierId) {
    return partyLedger(stores::kSupLedger, supplierId);
}

// A new PartyLedgers is made over the database for each call; the store name picks customers' or
// suppliers' ledgers.
QList<data::LedgerEntry> PartyPostings::partyLedger(const QString& store, const QString& partyId) {
    return PartyLedgers(_db).of(store, partyId);
}

}  // namespace services
