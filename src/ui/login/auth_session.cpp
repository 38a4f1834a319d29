/*
 * Answers each Session question by forwarding to services::Auth, except business data and the data
 * folder, which come from data::Db.
 */
#include "ui/login/auth_session.h"

#include "data/db.h"
#include "services/back_office/shop_state.h"
#include "services/people/auth.h"

namespace ui {

AuthSession::AuthSession(services::Auth& auth, data::Db& db) : _auth(auth), _db(db) {
    // Auth's changed signal is relayed as Session::changed, so whoever watches the session hears
    // sign-in changes.
    connect(&_auth, &services::Auth::changed, this, &Session::changed);
}

const data::AppUser* AuthSession::current() const {
    // Null when Auth reports nobody signed in.
    return _auth.current() ? &*_auth.current() : nullptr;
}

bool AuthSession::hasUsers() const {
    return _auth.hasUsers();
}

bool AuthSession::hasBusinessData() const {
    return services::hasBusinessData(_db);
}

bool AuthSession::can(const QString& permission) const {
    return _auth.can(permission);
}

ApprovalAnswer AuthSession::approve(const QString& permission, const QString& pin,
                                    const std::optional<services::perm::DiscountAsk>& discount) {
    const services::ApprovalResult r = _auth.approve(permission, pin, discount);
    // The error is dropped whenever a user approved, so the answer holds an approver or a reason,
    // never both.
    return {r.user, r.user ? QString() : r.error};
}

qint64 AuthSession::approvalsLockedUntil() const {
    return _auth.approvalsLockedUntil();
}

void AuthSession::audit(const QString& action, const QString& detail) {
    _auth.audit(action, detail);
}

QString AuthSession::dataDir() const {
    return _db.dir();
}

}  // namespace ui
