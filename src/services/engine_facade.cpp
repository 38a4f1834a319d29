// The engine as its callers see it: made with what it works on, started, and the audit line and
// change signal every operation ends with. The postings live in the journal and the parts.
#include "services/engine.h"

#include "data/lenient.h"
#include "platform/clock.h"
#include "services/audit_log.h"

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

}  // namespace services
