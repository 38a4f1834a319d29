#pragma once
// What each posting part of the engine (sales, stock, accounts) works with: the engine's
// databases, settings, catalogue and clock, the journal every posting goes through, and the
// steps the parts share (an open shift's check, a reference number, the audit, the change
// signal). The engine composes its parts from these and outlives them; a part never sees the
// engine itself.
#include "mireld/value.h"
#include "services/posting/posting_journal.h"

#include <QString>
#include <functional>

namespace data {
class Db;
struct Shift;
}  // namespace data

namespace services {

class AppSettings;
class Catalog;
class PostingNumbers;
struct Actor;

// What the engine hands each of its parts; everything named outlives them.
struct PostingContext {
    data::Db& db;
    AppSettings& settings;
    Catalog& catalog;
    const platform::Clock& clock;
    PostingJournal& journal;
    PostingNumbers& numbers;
    // Tells the engine's callers an operation changed what they show (the engine's changed()).
    std::function<void()> changed;
};

class EnginePart {
  protected:
    explicit EnginePart(const PostingContext& context);
    EnginePart(const EnginePart&) = delete;
    EnginePart& operator=(const EnginePart&) = delete;
    ~EnginePart() = default;

    // Finishes a posting a failed apply left pending before this one checks or computes anything
    // against the levels, balances or points it changes; throws EngineError with the reason
    // while the disk still refuses (see PostingJournal::requireRecovered).
    void _finishPending();
    // Throws EngineError when change would carry a customer's or supplier's balance past the
    // money limit on its side (core::balanceAfter).
    static void _requireBalanceWithin(qint64 balance, qint64 change);
    // Through the journal: ledger transaction (writer, then pending), apply, pending delete;
    // then trail: the posting's audit and journal lines and its change signal.
    void _commit(const Effects& effects, qint64 ts, const PostingJournal::LedgerWriter& writer,
                 const std::function<void()>& trail);
    // post, then trail. A posting whose documents reached the ledger is stored even while its
    // effects wait (PostingIncomplete, completed later): its trail is left all the same before
    // the failure goes on, so a posting completed later reads as one completed at once.
    static void _thenTrail(const std::function<void()>& post, const std::function<void()>& trail);
    // Throws EngineError "افتح وردية الأول" unless the shift is given and its stored record
    // exists and is open.
    void _requireOpenShift(const data::Shift* shift);
    // The next sale (or return) number of this device, as printed.
    QString _takeInvoiceNo(bool isReturn);
    // prefix + the counter's next number padded to 6 digits ("PU-000001").
    QString _reference(const QString& prefix, const QString& counter);
    // One audit record in this month's ledger. Never fails: errors go to the console.
    void audit(const Actor& actor, const QString& action, const QString& detail) noexcept;
    // The engine emits changed().
    void _bump();
    // The records' lenient integer, as the engine reads it.
    static qint64 _n(const mireld::Value& v);

    data::Db& _db;
    AppSettings& _settings;
    Catalog& _catalog;
    const platform::Clock& _clock;

  private:
    PostingJournal& _journal;
    PostingNumbers& _numbers;
    std::function<void()> _changed;
};

}  // namespace services
