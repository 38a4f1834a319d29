/*
 * Implements the shared steps of the posting parts by passing each one to the engine's journal,
 * numbers, audit writer or change callback, which the part holds as references and a copied
 * callback from the context it was built with. The parts reach the journal and the numbers only
 * through these protected methods. _thenTrail puts each posting's audit, journal line and signal
 * after its commit, including a commit that stored its documents but left its effects pending.
 */
#include "services/posting/engine_part.h"

#include "core/figure_refusal.h"
#include "data/lenient.h"
#include "platform/clock.h"
#include "services/errors/engine_error.h"
#include "services/people/audit_log.h"
#include "services/posting/open_shift_check.h"
#include "services/posting/posting_numbers.h"

namespace services {

EnginePart::EnginePart(const PostingContext& context)
    : _db(context.db),
      _settings(context.settings),
      _catalog(context.catalog),
      _clock(context.clock),
      _journal(context.journal),
      _numbers(context.numbers),
      _changed(context.changed) {}

void EnginePart::_finishPending() {
    _journal.requireRecovered();
}

void EnginePart::_requireBalanceWithin(qint64 balance, qint64 change) {
    refuseWith(core::balanceRefusal(balance, change));
}

void EnginePart::_commit(const Effects& effects, qint64 ts, const PostingJournal::LedgerWriter& writer,
                         const std::function<void()>& trail) {
    _thenTrail([&] { _journal.commit(effects, ts, writer); }, trail);
}

// Only PostingIncomplete runs the trail before it is rethrown; any other exception skips the
// trail, so a posting that never reached the ledger leaves no audit, journal line or signal.
void EnginePart::_thenTrail(const std::function<void()>& post, const std::function<void()>& trail) {
    try {
        post();
    } catch (const PostingIncomplete&) {
        trail();
        throw;
    }
    trail();
}

void EnginePart::_requireOpenShift(const data::Shift* shift) {
    requireOpenShift(_db, shift);
}

QString EnginePart::_takeInvoiceNo(bool isReturn) {
    return _numbers.takeInvoiceNo(isReturn);
}

QString EnginePart::_reference(const QString& prefix, const QString& counter) {
    return _numbers.reference(prefix, counter);
}

void EnginePart::audit(const Actor& actor, const QString& action, const QString& detail) noexcept {
    tryWriteAudit(_db, actor, action, detail, _clock.nowMs());
}

// _changed is the engine's [this]{ _bump(); } from _partContext, so this emits the engine's
// changed().
void EnginePart::_bump() {
    _changed();
}

qint64 EnginePart::_n(const mireld::Value& v) {
    // The records' own reader, as the engine's.
    return data::_i(v);
}

}  // namespace services
