#pragma once
// The shop face's session over the users service: sign-in state, permissions, supervisor
// approvals, this device's approval lock and the audit line all come from Auth; whether
// business data exists from the services. No store is named here.
#include "ui/login/session.h"

namespace data {
class Db;
}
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
    ApprovalAnswer approve(const QString& permission, const QString& pin,
                           const std::optional<services::perm::DiscountAsk>& discount) override;
    qint64 approvalsLockedUntil() const override;
    void audit(const QString& action, const QString& detail) override;
    QString dataDir() const override;

  private:
    services::Auth& _auth;
    data::Db& _db;
};

}  // namespace ui
