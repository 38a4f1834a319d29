#pragma once
// What the shop face asks of the users of this computer: who is signed in, whether anyone or
// any business data exists yet, what the signed-in user may do, a supervisor's approval by
// PIN and the audit line of an approval; changed() after each sign-in, sign-out or user save.
//
// The screens call this interface, never a store.
#include "data/app_user.h"
#include "services/people/auth.h"

#include <QObject>
#include <QString>
#include <optional>

namespace ui {

// A supervisor's answer: the approver, or none; refusal is set (a translated text) while
// approvals are refused after too many wrong PINs, and then no PIN was compared.
struct ApprovalAnswer {
    std::optional<data::AppUser> approver;
    QString refusal;
};

class Session : public QObject {
    Q_OBJECT

  public:
    // The signed-in user, or null.
    virtual const data::AppUser* current() const = 0;
    // At least one user exists, active or not.
    virtual bool hasUsers() const = 0;
    // Products or sales exist in the data folder.
    virtual bool hasBusinessData() const = 0;
    // The signed-in user holds the permission (an owner holds every one); false when nobody is.
    virtual bool can(const QString& permission) const = 0;
    // The first eligible user whose PIN matches, the signed-in user's own when it holds the
    // permission; for a discount (discount given) only one who may approve it
    // (services::perm::approvesDiscount). See ApprovalAnswer.
    virtual ApprovalAnswer approve(const QString& permission, const QString& pin,
                                   const std::optional<services::perm::DiscountAsk>& discount) = 0;
    // Until when approvals are refused (milliseconds since the epoch); 0 when they are not.
    virtual qint64 approvalsLockedUntil() const = 0;
    // Appends the audit line under the signed-in user (the system when nobody is). Throws
    // when the line could not be written.
    virtual void audit(const QString& action, const QString& detail) = 0;
    // The data folder, for messages that must name it.
    virtual QString dataDir() const = 0;

  signals:
    void changed();
};

}  // namespace ui
