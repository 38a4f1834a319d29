#pragma once
// A session with one user signed in who may do everything and whose approvals and audit lines
// go nowhere: for the tools that draw or time the checkout without the users service.
#include "ui/login/session.h"

namespace ui {

class FixedSession final : public Session {
  public:
    explicit FixedSession(data::AppUser signedIn) : _user(std::move(signedIn)) {}
    const data::AppUser* current() const override { return &_user; }
    bool hasUsers() const override { return true; }
    bool hasBusinessData() const override { return true; }
    bool can(const QString&) const override { return true; }
    ApprovalAnswer approve(const QString&, const QString&,
                           const std::optional<services::perm::DiscountAsk>&) override {
        return {};
    }
    qint64 approvalsLockedUntil() const override { return 0; }
    void audit(const QString&, const QString&) override {}
    QString dataDir() const override { return {}; }

  private:
    data::AppUser _user;
};

}  // namespace ui
