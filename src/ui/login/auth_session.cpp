#include "ui/login/auth_session.h"

#include "core/ids.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "platform/clock.h"
#include "services/auth.h"

namespace ui {

AuthSession::AuthSession(services::Auth& auth, data::Db& db) : _auth(auth), _db(db), _stored(db) {
    connect(&_auth, &services::Auth::changed, this, &Session::changed);
}

const data::AppUser* AuthSession::current() const {
    return _auth.current() ? &*_auth.current() : nullptr;
}

bool AuthSession::hasUsers() const {
    return _auth.hasUsers();
}

bool AuthSession::hasBusinessData() const {
    return _stored.hasBusinessData();
}

bool AuthSession::can(const QString& permission) const {
    return _auth.can(permission);
}

ApprovalAnswer AuthSession::approve(const QString& permission, const QString& pin) {
    const services::ApprovalResult r = _auth.approve(permission, pin);
    return {r.user, r.user ? QString() : r.error};
}

qint64 AuthSession::approvalsLockedUntil() const {
    const auto lock =
        data::dbGet(_db.main(), data::st(QStringLiteral("auth")), QStringLiteral("approvalLock"));
    return lock ? lock->value(u"lockedUntil").asInt() : 0;
}

void AuthSession::audit(const QString& action, const QString& detail) {
    const services::Actor who = _auth.actor();
    const qint64 now = platform::Clock::instance().nowMs();
    const QString id = core::uuidV7(now);
    data::dbPut(*_db.currentLedger(), data::st(QStringLiteral("audit")), id,
                {{"id", id},
                 {"ts", now},
                 {"userId", who.userId},
                 {"user", who.name},
                 {"action", action},
                 {"detail", detail}});
}

QString AuthSession::dataDir() const {
    return _db.dir();
}

}  // namespace ui
