#pragma once
// The posting journal: how a posting's documents and effects reach the disk, and how a posting
// a crash cut short is finished.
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
// Storage failures reach the caller as the database's own errors, never as success: a failed
// ledger commit leaves nothing; a failed apply leaves the main database as it was and the
// pending record (PostingIncomplete: stored, not to be entered again), which the next posting
// applies before it is taken, or the next start. A failed pending delete is no failure of the
// posting, which is done by then: it is written to the console, and the next start finds the
// mark and only deletes the record.
//
// The journal knows nothing of what is posted: the sale, stock and account postings build the
// documents and effects and hand them to commit().
#include "data/recovery_window.h"
#include "mireld/value.h"
#include "platform/io_error_kind.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Db;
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

// One stock change of a posting. cost and exp belong to goods received from a supplier.
struct StockEffect {
    QString p{};        // product id
    qint64 d = 0;       // signed change of the level, thousandths
    bool recv = false;  // a goods receipt
    qint64 cost = 0;    // receipt unit cost, piasters
    qint64 exp = 0;     // receipt expiry, ms; 0 = none
};

// What a posting changes in the main database, built by the posting operations, stored in the
// pending record as its map form (toMap) and applied as it is; recovery reads a stored map back
// (fromMap).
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
    // A return, kept with its sale so that the sale's next return finds it (ReturnsIndex).
    struct Returned {
        QString sale{};  // the sale's id
        QString id{};    // the return's
        qint64 ts = 0;   // the return's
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
    std::optional<Returned> returned{};

    // {id, stock?, cust?, sup?, index?, outbox?, returned?}; stock only when not empty.
    mireld::ValueMap toMap() const;
    // Leniently, as stored by any build: numbers as the records read them (data::_i), a missing
    // or mistyped member empty; a part that is not a map is absent.
    static Effects fromMap(const mireld::ValueMap& map);
};

// The steps of a posting, for tests that stop the program between them.
enum class PostingStep { LedgerCommitted, Applied, PendingDeleted };

class PostingJournal {
  public:
    // Receives the month ledger's transaction and puts the operation's documents through it.
    using LedgerWriter = std::function<void(mireld::MireldTransaction&)>;

    // No work. changed is called once postings a crash cut short were finished (the catalogue
    // reloaded); settled once nothing is pending any more, before the guards are pruned (the
    // start's checks that rely on it). clock must outlive the journal.
    PostingJournal(data::Db& db, AppSettings& settings, Catalog& catalog, const platform::Clock& clock,
                   std::function<void()> changed, std::function<void()> settled);
    PostingJournal(const PostingJournal&) = delete;
    PostingJournal& operator=(const PostingJournal&) = delete;

    // How many of the newest month ledgers recovery looks at for postings a crash cut short.
    static constexpr int kRecoveredMonths = data::kRecoveredMonths;
    // How long a refused posting waits before it tries the recovery again by itself.
    static constexpr qint64 kRecoveryRetryMs = 10'000;

    // Posts: ledger transaction (writer, then pending), apply, pending delete. Throws
    // EngineError with recoveryProblem() while postings a crash or a failed apply left pending
    // wait; the database's errors as above. A failed apply leaves its posting pending as a
    // start whose recovery the disk refused does: the next posting tries it again at once.
    // Returns normally once the effects are applied, whether or not the pending delete failed.
    void commit(const Effects& effects, qint64 ts, const LedgerWriter& writer);
    // Applies once (guarded by applied[id]) in one main transaction, then refreshes the
    // touched catalogue entries and notifies the catalogue, also when already applied.
    void apply(const Effects& effects);
    // Takes qty (above 0) out of the product's expiry batches, soonest expiry first, batches
    // without expiry last and oldest first; a shortfall is dropped.
    void consumeBatches(mireld::MireldTransaction& txn, const QString& productId, qint64 qty);

    // The start: finishes the postings a crash cut short; when none is left pending, settles
    // and prunes the guards. When the disk cannot take the writes (full, not writable, the file
    // held by another program) the start goes on with the postings left pending:
    // recoveryProblem() says why, and every new posting is refused until retryRecovery()
    // finishes them. Any other error reaches the caller: start-up must not go on over effects
    // it could not read.
    void start();
    // Applies and deletes the pending records of the kRecoveredMonths newest month ledgers,
    // oldest month first; when any was applied, reloads the catalogue and calls changed.
    // Answers how many.
    int recoverPending();
    // Why postings a crash cut short are still pending, in words for the shop ("the disk is
    // full: ..."); empty when none is.
    QString recoveryProblem() const;
    // Tries again, now, to finish the postings the start could not (then settles as at a
    // start). Answers whether none is left pending. Errors other than the disk's reach the
    // caller.
    bool retryRecovery();
    // Throws EngineError with recoveryProblem() while postings a crash cut short are pending,
    // after trying once more when kRecoveryRetryMs passed since the last try. Called before
    // anything of a posting is taken (a number, a ledger line).
    void requireRecovered();

    // Called after each step of a posting, with its effects id (crash tests stop the process here).
    void setStepHook(std::function<void(PostingStep, const QString&)> hook) { _stepHook = std::move(hook); }

  private:
    // recoverPending, with a failure of the disk kept as the reason postings wait (answered
    // false) instead of thrown.
    bool _recover();
    // Right after recovery: drops the applied marks and invoice-index entries older than the
    // replayed months (an index entry's month range is widened first), once per window.
    void _pruneGuards();
    // _pruneGuards as housekeeping: a failure is written to the console and left for a later
    // start, never thrown.
    void _tryPruneGuards();
    void step(PostingStep s, const QString& id) {
        if (_stepHook) _stepHook(s, id);
    }
    // The lenient integer of effects and stored records, the records' own (data::_i).
    static qint64 _n(const mireld::Value& v);

    data::Db& _db;
    AppSettings& _settings;
    Catalog& _catalog;
    const platform::Clock& _clock;
    std::function<void()> _changed;
    std::function<void()> _settled;
    std::function<void(PostingStep, const QString&)> _stepHook;
    // Set while postings a crash or a failed apply left pending wait for the disk: what failed,
    // and when it was tried.
    struct Stall {
        platform::IoErrorKind kind = platform::IoErrorKind::Other;
        qint64 triedAt = 0;
    };
    std::optional<Stall> _stall;
};

}  // namespace services
