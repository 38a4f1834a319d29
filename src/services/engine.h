#pragma once
// The posting engine: the one way the shop's money and stock movements are written.
//
// A posting is two transactions joined by a pending record. First the operation's documents
// and pending[effects id] = {id, eff} commit together in the month ledger of the operation's
// time; then the effects (stock levels, cost, expiry batches, balances, points, the invoice
// index, the sync outbox) commit to the main database together with applied[effects id]; then
// the pending record is deleted. Every commit is on the device before the next step starts, so
// the ledger's lines always reach the device before the main database's. A crash between the
// steps leaves a pending record that recoverPending() applies at the next start; the applied
// mark makes applying twice change nothing.
//
// Business rules refuse with EngineError before anything is written. Storage failures reach the
// caller as the database's own errors, never as success: a failed ledger commit leaves nothing;
// a failed apply leaves the main database as it was and the pending record for the next start;
// a failed pending delete comes after the effects were applied, and the next start finds the
// mark and only deletes the record.
//
// Everything runs on the caller's thread and returns when done; changed() is emitted once per
// operation, after its documents, effects, catalogue, audit and journal line are written.
#include "data/customer.h"
#include "data/sale.h"
#include "data/shift.h"
#include "mireld/value.h"
#include "services/cart.h"
#include "services/engine_error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Db;
}
namespace mireld {
class MireldTransaction;
}

namespace services {

class AppSettings;
class Catalog;

// One stock change of a posting. cost and exp belong to goods received from a supplier.
struct StockEffect {
    QString p{};        // product id
    qint64 d = 0;       // signed change of the level, thousandths
    bool recv = false;  // a goods receipt
    qint64 cost = 0;    // receipt unit cost, piasters
    qint64 exp = 0;     // receipt expiry, ms; 0 = none
};

// What a posting changes in the main database, built by the posting operations and stored in
// the pending record as its map form (toMap); the applying step reads the map back.
struct Effects {
    struct Party {
        QString id{};
        qint64 bal = 0;  // signed change of the balance
        qint64 pts = 0;  // signed change of loyalty points (customers only)
    };
    struct Index {
        QString no{};
        QString id{};
        qint64 ts = 0;
    };
    struct Outbox {
        QString kind{};
        QString ref{};
        qint64 ts = 0;
        QString month{};
    };

    QString id{};
    QList<StockEffect> stock{};
    std::optional<Party> cust{};
    std::optional<Party> sup{};
    std::optional<Index> index{};
    std::optional<Outbox> outbox{};

    // {id, stock?, cust?, sup?, index?, outbox?}; stock only when not empty.
    mireld::ValueMap toMap() const;
};

// The steps of a posting, for tests that stop the program between them.
enum class PostingStep { LedgerCommitted, Applied, PendingDeleted };

class Engine : public QObject {
    Q_OBJECT

  public:
    // Receives the month ledger's transaction and puts the operation's documents through it.
    using LedgerWriter = std::function<void(mireld::MireldTransaction&)>;

    // No work: the composition root calls init() before anything posts.
    Engine(data::Db& db, AppSettings& settings, Catalog& catalog, QObject* parent = nullptr);

    data::Db& db() const { return _db; }
    AppSettings& settings() const { return _settings; }
    Catalog& catalog() const { return _catalog; }

    // Finishes the postings a crash cut short (recoverPending). Its errors reach the caller:
    // start-up must not go on over effects it could not apply.
    void init();
    // Applies and deletes the pending records of the three newest month ledgers, oldest month
    // first; when any was applied, reloads the catalogue and emits changed(). Answers how many.
    int recoverPending();

    // --- Sales, returns and voids ---

    // Posts a sale of the cart's totals paid by payments (only amounts above 0 count and are
    // kept). Throws EngineError, in this order: no lines; paid below the total; change above the
    // cash paid; credit without a customer or beyond the customer's credit limit; points
    // without a customer or beyond the customer's points; with negative stock not allowed, a
    // line above its product's level. Answers the posted sale once its effects are applied.
    data::Sale commitSale(const Actor& actor, const CartTotals& totals, const QList<data::Payment>& payments,
                          const data::Shift& shift, const QString& note,
                          const std::optional<data::Customer>& customer = std::nullopt);
    // Posts a return of lines refunded by payments. Throws EngineError: no lines; a cash
    // refund without an open shift; with the original sale given, a quantity above what was
    // sold less what earlier (not voided) returns took back, or a refund above the lines'
    // amount plus one rounding step.
    data::Sale commitReturn(const Actor& actor, const QList<data::SaleLine>& lines,
                            const QList<data::Payment>& payments, const std::optional<data::Shift>& shift,
                            const QString& note = {},
                            const std::optional<data::Sale>& original = std::nullopt);
    // Cancels a sale of the given shift. Throws EngineError: already void; another shift; a
    // return. The caller's sale becomes void only once the posting succeeded, so a failure
    // leaves it showing what is stored.
    void voidSale(data::Sale& sale, const QString& reason, const Actor& actor, const data::Shift& shift);

    // Loyalty points earned by an amount (0 while points are off).
    qint64 _pointsFor(qint64 amount) const;

    // --- Reading sales ---

    // The sale from the ledger of ts's month; none when absent.
    std::optional<data::Sale> getSaleById(const QString& id, qint64 ts);
    // By its exact number, else by the digits typed (padded to 6) at the end of a number.
    std::optional<data::Sale> findSaleByNo(const QString& text);
    // Sales stamped within from..to (both included), newest first.
    QList<data::Sale> salesBetween(qint64 from, qint64 to, bool includeVoid = true);
    // Product id -> thousandths already taken back by the sale's returns that are not void.
    QHash<QString, qint64> returnedQtyFor(const data::Sale& sale);

    // --- The posting journal ---

    // Posts: ledger transaction (writer, then pending), apply, pending delete.
    void _commit(const mireld::ValueMap& effects, qint64 ts, const LedgerWriter& writer);
    void _commit(const Effects& effects, qint64 ts, const LedgerWriter& writer) {
        _commit(effects.toMap(), ts, writer);
    }
    // Applies once (guarded by applied[id]) in one main transaction, then refreshes the
    // touched catalogue entries and notifies the catalogue, also when already applied.
    void _applyEffects(const mireld::ValueMap& effects);
    // Takes qty (above 0) out of the product's expiry batches, soonest expiry first, batches
    // without expiry last and oldest first; a shortfall is dropped.
    void _consumeBatches(mireld::MireldTransaction& txn, const QString& productId, qint64 qty);
    // The next number of a counter (1 for a new one), in its own main transaction.
    qint64 nextSeq(const QString& key);
    // One audit record in this month's ledger. Never fails: errors go to the console.
    void audit(const Actor& actor, const QString& action, const QString& detail) noexcept;
    // Emits changed().
    void _bump();

    // Called after each step of a posting, with its effects id (crash tests stop the process here).
    void setStepHook(std::function<void(PostingStep, const QString&)> hook) { _stepHook = std::move(hook); }

    // The lenient integer of effects and stored records: an integer as is, another number
    // rounded half away from zero, anything else 0.
    static qint64 _n(const mireld::Value& v);

  signals:
    void changed();

  private:
    void _postSale(const data::Sale& sale, const QString& op);
    void step(PostingStep s, const QString& id) {
        if (_stepHook) _stepHook(s, id);
    }

    data::Db& _db;
    AppSettings& _settings;
    Catalog& _catalog;
    std::function<void(PostingStep, const QString&)> _stepHook;
};

}  // namespace services
