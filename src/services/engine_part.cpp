/*
 * EnginePart gives a part of the posting engine the engine's database, settings, catalogue and
 * clock, taken once when it is made. It forwards posting, the open-shift check, number and
 * reference taking, audit and the change signal to that same Engine, so every part posts through
 * the engine's one path.
 */
#include "services/engine_part.h"

#include "services/engine.h"

namespace services {

EnginePart::EnginePart(Engine& engine)
    : _engine(engine),
      _db(engine.db()),
      _settings(engine.settings()),
      _catalog(engine.catalog()),
      _clock(engine.clock()) {}

void EnginePart::_commit(const Effects& effects, qint64 ts, const PostingJournal::LedgerWriter& writer) {
    _engine._commit(effects, ts, writer);
}

void EnginePart::_requireOpenShift(const data::Shift* shift) {
    _engine._requireOpenShift(shift);
}

QString EnginePart::_takeInvoiceNo(bool isReturn) {
    return _engine._takeInvoiceNo(isReturn);
}

QString EnginePart::_reference(const QString& prefix, const QString& counter) {
    return _engine._reference(prefix, counter);
}

void EnginePart::audit(const Actor& actor, const QString& action, const QString& detail) noexcept {
    _engine.audit(actor, action, detail);
}

void EnginePart::_bump() {
    _engine._bump();
}

qint64 EnginePart::_n(const mireld::Value& v) {
    return Engine::_n(v);
}

}  // namespace services
