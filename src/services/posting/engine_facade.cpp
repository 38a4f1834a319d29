// The engine as its callers see it: made with what it works on, started, and the audit line and
// change signal every operation ends with. The postings live in the journal and the parts.
#include "services/posting/engine.h"

#include "data/app_user.h"
#include "data/lenient.h"
#include "platform/clock.h"
#include "services/people/audit_log.h"
#include "services/people/auth.h"

namespace services {

using mireld::Value;

Engine::Engine(data::Db& db, AppSettings& settings, Catalog& catalog, const platform::Clock& clock,
               QObject* parent)
    : QObject(parent),
      _db(db),
      _settings(settings),
      _catalog(catalog),
      _clock(clock),
      _journal(db, settings, catalog, clock, [this] { _bump(); }, [this] { _numbers.auditUnused(); }) {}

qint64 Engine::_n(const Value& v) {
    // The records' own reader: a level the catalogue shows must be the level a posting adds to.
    return data::_i(v);
}

void Engine::init() {
    _journal.start();
}

void Engine::audit(const Actor& actor, const QString& action, const QString& detail) noexcept {
    tryWriteAudit(_db, actor, action, detail, _clock.nowMs());
}

void Engine::_bump() {
    emit changed();
}

namespace {

// The back office's postings are refused, before any of their own checks, to whoever does not
// hold their right; the posting then names the user as its actor.
Actor actingAs(const data::AppUser* user, const QString& right) {
    if (!perm::allows(user, right)) throw EngineError(perm::refusalText(right));
    return Actor{user->id, user->name};
}

}  // namespace

data::Purchase Engine::receivePurchase(const data::AppUser* user, const QList<data::PurchaseLine>& lines, qint64 paid,
                                       bool paidFromDrawer, const std::optional<data::Shift>& shift,
                                       const std::optional<data::Supplier>& supplier, const QString& note) {
    return _stock.receivePurchase(actingAs(user, perm::kPurchases), lines, paid, paidFromDrawer, shift,
                                  supplier, note);
}

data::Expense Engine::addExpense(const data::AppUser* user, qint64 amount, const QString& category, bool fromDrawer,
                                 const QString& note, const std::optional<data::Shift>& shift) {
    return _addExpense(actingAs(user, perm::kExpenses), amount, category, fromDrawer, note, shift);
}

}  // namespace services
