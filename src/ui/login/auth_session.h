#pragma once
// The shop face's session over the users service: sign-in state, permissions and supervisor
// approvals come from Auth; whether business data exists is read from the data folder.
//
// Until the posting engine is built, the approval's audit line is written here, in the form
// the engine's audit log writes (store "audit" of this month's ledger); a failed write throws.
#include "ui/login/session.h"

namespace services {
class Auth;
}

namespace ui {

class AuthSession final : public Session {
    Q_OBJECT

  public:
    AuthSession(services::Auth& auth, data::Db& db);
    const data::AppUser* current() const override;
    bool hasUsers() const override;
    bool hasBusinessData() const override;
    bool can(const QString& permission) const override;
    ApprovalAnswer approve(const QString& permission, const QString& pin) override;
    // Read from the users service's stored approval lock of this device.
    qint64 approvalsLockedUntil() const override;
    void audit(const QString& action, const QString& detail) override;
    QString dataDir() const override;

  private:
    services::Auth& _auth;
    data::Db& _db;
    StoredSession _stored;
};

}  // namespace ui
