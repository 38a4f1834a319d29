#pragma once
// services/posting/: the engine and its parts (sales, parties, stock, shifts), the posting journal
// and its recovery, the numbers, the guards and the purchase rules. It writes the history below it.
//
// The posting engine: the one way the shop's money and stock movements are written.
//
// Every posting goes through the posting journal (posting_journal.h), which says how its
// documents and effects reach the disk and how a posting a crash cut short is finished at the
// next start. The engine is the face its callers use: it checks the business rules, builds the
// documents and effects, and answers the records it posted.
//
// Business rules refuse with EngineError before anything is written. Storage failures reach the
// caller as the database's own errors, never as success (see the journal).
//
// Everything runs on the caller's thread and returns when done; changed() is emitted once per
// operation, after its documents, effects, catalogue, audit and journal line are written. A
// posting whose documents are stored but whose effects wait (PostingIncomplete) leaves its audit
// and journal lines and changed() before the failure reaches the caller, as one done at once.
#include "data/cash_move.h"
#include "data/customer.h"
#include "data/expense.h"
#include "data/ledger_entry.h"
#include "data/product.h"
#include "data/purchase.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/supplier.h"
#include "mireld/value.h"
#include "services/errors/engine_error.h"
#include "services/history/shift_summary.h"
#include "services/posting/party_postings.h"
#include "services/posting/posting_journal.h"
#include "services/posting/posting_numbers.h"
#include "services/posting/sale_postings.h"
#include "services/posting/stock_postings.h"
#include "services/pricing/cart.h"
#include "services/pricing/sale_returns.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Db;
struct AppUser;
}
namespace mireld {
class MireldTransaction;
}
namespace platform {
class Clock;
}

namespace services {

class AppSettings;
class Catalog;

class Engine : public QObject {
    Q_OBJECT

  public:
    using LedgerWriter = PostingJournal::LedgerWriter;

    // No work: the composition root calls init() before anything posts. Every time the engine
    // stamps or decides by (a posting, a shift, a number's month) is read from clock, which
    // must outlive the engine.
    Engine(data::Db& db, AppSettings& settings, Catalog& catalog, const platform::Clock& clock,
           QObject* parent = nullptr);

    data::Db& db() const { return _db; }
    AppSettings& settings() const { return _settings; }
    Catalog& catalog() const { return _catalog; }
    const platform::Clock& clock() const { return _clock; }

    // How many of the newest month ledgers recovery looks at for postings a crash cut short.
    static constexpr int kRecoveredMonths = PostingJournal::kRecoveredMonths;

    // Finishes the postings a crash cut short (recoverPending). When the disk cannot take the
    // writes (full, not writable, the file held by another program) the start goes on with the
    // postings left pending, as a failed apply at the counter leaves one: recoveryProblem()
    // says why, and every new posting is refused until retryRecovery() finishes them. Any
    // other error reaches the caller: start-up must not go on over effects it could not read.
    // Once nothing is pending, writes an audit line ("number_unused") for each sale or return
    // number taken since the last start that no document carries (how far it checked is kept
    // in store "meta"); that check never fails the start.
    void init();
    // Why postings a crash cut short are still pending, in words for the shop ("the disk is
    // full: ..."); empty when none is.
    QString recoveryProblem() const { return _journal.recoveryProblem(); }
    // Tries again, now, to finish the postings the start could not (then the numbers are
    // audited as at a start). Answers whether none is left pending. Errors other than the
    // disk's reach the caller.
    bool retryRecovery() { return _journal.retryRecovery(); }
    // How long a refused posting waits before it tries the recovery again by itself.
    static constexpr qint64 kRecoveryRetryMs = PostingJournal::kRecoveryRetryMs;
    // Applies and deletes the pending records of the three newest month ledgers, oldest month
    // first; when any was applied, reloads the catalogue and emits changed(). Answers how many.
    int recoverPending() { return _journal.recoverPending(); }

    // --- Sales, returns and voids (SalePostings: their rules and refusals) ---

    data::Sale commitSale(const Actor& actor, const CartTotals& totals, const QList<data::Payment>& payments,
                          const data::Shift& shift, const QString& note,
                          const std::optional<data::Customer>& customer = std::nullopt) {
        return _sales.commitSale(actor, totals, payments, shift, note, customer);
    }
    data::Sale commitReturn(const Actor& actor, const QList<data::SaleLine>& lines,
                            const QList<data::Payment>& payments, const std::optional<data::Shift>& shift,
                            const QString& note = {}, const std::optional<data::Sale>& original = std::nullopt) {
        return _sales.commitReturn(actor, lines, payments, shift, note, original);
    }
    void voidSale(data::Sale& sale, const QString& reason, const Actor& actor, const data::Shift& shift) {
        _sales.voidSale(sale, reason, actor, shift);
    }
    qint64 _pointsFor(qint64 amount) const { return _sales._pointsFor(amount); }

    // --- Reading sales ---

    std::optional<data::Sale> getSaleById(const QString& id, qint64 ts) { return _sales.getSaleById(id, ts); }
    // By its exact number, else by the digits typed (padded to 6) at the end of a number: the
    // first such number in key order that names a stored sale. Numbers of the recent months
    // come from the invoice index; an older month's ledger is read (and let go) only when its
    // number range holds the number asked for.
    std::optional<data::Sale> findSaleByNo(const QString& text);
    QList<data::Sale> salesBetween(qint64 from, qint64 to, bool includeVoid = true) {
        return _sales.salesBetween(from, to, includeVoid);
    }
    SaleReturns returnsOf(const data::Sale& sale) { return _sales.returnsOf(sale); }
    QHash<QString, qint64> returnedQtyFor(const data::Sale& sale) { return _sales.returnedQtyFor(sale); }

    // --- Shifts, cash moves and expenses ---
    // None of these has effects on the main database's derived stores: the shift record is
    // written to the main database, its cash moves and expenses to the month ledger of their time.

    // The device's open shift, or a new one. With a shift already open on this device it is
    // returned as stored: the opening cash given is ignored and nothing is written. A new shift
    // writes its "opening" cash move (also of 0) before the shift record, so a failure between
    // the two leaves no open shift without its opening cash. Throws EngineError, before writing,
    // for an opening cash below 0 or beyond the money limit.
    data::Shift openShift(const Actor& actor, qint64 openingCash);
    // Closes the shift with the counted cash: stores its closing time, expected cash (from the
    // summary taken before the close), variance, note and closer. Throws EngineError when the
    // stored shift is closed already (a second press, or the phone closing it meanwhile), so a
    // recorded count is never overwritten, and for a count below 0 or beyond the money limit.
    // Answers the summary of the closed shift.
    ShiftSummary closeShift(const data::Shift& shift, qint64 countedCash, const Actor& actor,
                            const QString& note);
    // A drawer move of the open shift: "deposit" adds the amount, any other type ("withdraw",
    // "drop") takes it out. Throws EngineError, before writing: the amount below 1 or above the
    // money limit; the shift not open as stored. Answers the move as stored, for its voucher.
    data::CashMove cashMove(const QString& type, qint64 amount, const Actor& actor, const data::Shift& shift,
                            const QString& note);
    // Records an expense under user (null: nobody signed in), and its "expense" cash move when
    // paid from the drawer of a shift. Throws EngineError before any write, in this order: user
    // not allowed "expenses" ("مفيش صلاحية لـ «المصروفات»"); amount below 1 or above the money
    // limit; from the drawer without a shift, or with one not open as stored.
    data::Expense addExpense(const data::AppUser* user, qint64 amount, const QString& category, bool fromDrawer,
                             const QString& note, const std::optional<data::Shift>& shift);
    // The shift's totals from the sales and cash moves carrying its id, stamped from one second
    // before its opening to one second after its close (now for an open shift).
    ShiftSummary shiftSummary(const data::Shift& shift);
    // The first open shift of the device in key order, or none.
    std::optional<data::Shift> openShiftOf(const QString& deviceId);
    // Every shift, newest opening first.
    QList<data::Shift> allShifts();

    // --- Stock and purchases (StockPostings: their rules and refusals) ---

    void adjustStock(const Actor& actor, const data::Product& product, const QString& reason,
                     std::optional<qint64> delta = std::nullopt, std::optional<qint64> newQty = std::nullopt) {
        _stock.adjustStock(actor, product, reason, delta, newQty);
    }
    void adjustStock(const Actor& actor, const QList<StockAdjustment>& lines) { _stock.adjustStock(actor, lines); }
    // Receives goods under user (null: nobody signed in), who must be allowed "purchases": else
    // refused with EngineError (the right's "مفيش صلاحية لـ «…»") before StockPostings' own
    // checks and any write.
    data::Purchase receivePurchase(const data::AppUser* user, const QList<data::PurchaseLine>& lines, qint64 paid,
                                   bool paidFromDrawer, const std::optional<data::Shift>& shift,
                                   const std::optional<data::Supplier>& supplier, const QString& note = {});
    QList<mireld::ValueMap> expiringBatches(qint64 days) { return _stock.expiringBatches(days); }

    // --- Party accounts (PartyPostings: their rules and refusals) ---

    data::LedgerEntry customerPayment(const Actor& actor, const data::Customer& customer, qint64 amount,
                                      const QString& method, const std::optional<data::Shift>& shift) {
        return _parties.customerPayment(actor, customer, amount, method, shift);
    }
    void adjustCustomerBalance(const data::Customer& customer, qint64 amount, const Actor& actor) {
        _parties.adjustCustomerBalance(customer, amount, actor);
    }
    data::LedgerEntry supplierPayment(const Actor& actor, const data::Supplier& supplier, qint64 amount,
                                      bool fromDrawer, const std::optional<data::Shift>& shift) {
        return _parties.supplierPayment(actor, supplier, amount, fromDrawer, shift);
    }
    QList<data::LedgerEntry> customerLedger(const QString& customerId) { return _parties.customerLedger(customerId); }
    QList<data::LedgerEntry> supplierLedger(const QString& supplierId) { return _parties.supplierLedger(supplierId); }

    // --- The posting journal (see PostingJournal) ---

    void _commit(const Effects& effects, qint64 ts, const LedgerWriter& writer) {
        _journal.commit(effects, ts, writer);
    }
    void _commit(const mireld::ValueMap& effects, qint64 ts, const LedgerWriter& writer) {
        _commit(Effects::fromMap(effects), ts, writer);
    }
    void _applyEffects(const Effects& effects) { _journal.apply(effects); }
    void _applyEffects(const mireld::ValueMap& effects) { _applyEffects(Effects::fromMap(effects)); }
    // The next number of a counter (see PostingNumbers).
    qint64 nextSeq(const QString& key) { return _numbers.nextSeq(key); }
    // One audit record in this month's ledger. Never fails: errors go to the console.
    void audit(const Actor& actor, const QString& action, const QString& detail) noexcept;
    // Emits changed().
    void _bump();

    // Called after each step of a posting, with its effects id (crash tests stop the process here).
    void setStepHook(std::function<void(PostingStep, const QString&)> hook) {
        _journal.setStepHook(std::move(hook));
    }

    // The lenient integer of effects and stored records, the records' own (data::_i): an
    // integer as is, another number rounded half away from zero, a text holding a whole number
    // parsed, anything else 0.
    static qint64 _n(const mireld::Value& v);

  signals:
    void changed();

  private:
    // What the posting parts are made with: this engine's databases, journal, numbers and signal.
    PostingContext _partContext() {
        return {_db, _settings, _catalog, _clock, _journal, _numbers, [this] { _bump(); }};
    }
    // The sale numbered no from the older months whose range holds it, newest first.
    std::optional<data::Sale> _saleFromRanges(const QString& no);
    // The expense as addExpense posts it once the user's right is checked: the only way in is
    // through that check, so no screen can post one without it.
    data::Expense _addExpense(const Actor& actor, qint64 amount, const QString& category, bool fromDrawer,
                              const QString& note, const std::optional<data::Shift>& shift);

    data::Db& _db;
    AppSettings& _settings;
    Catalog& _catalog;
    const platform::Clock& _clock;
    PostingJournal _journal;
    PostingNumbers _numbers{_db, _settings, _journal, _clock};
    SalePostings _sales{_partContext()};
    StockPostings _stock{_partContext()};
    PartyPostings _parties{_partContext()};
};

}  // namespace services
