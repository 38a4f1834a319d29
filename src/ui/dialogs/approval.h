#pragma once
// A supervisor's approval of one action the signed-in user may not do alone.
//
// Unless forced, a signed-in user who holds the permission is answered at once, with no
// dialog and no audit line. Otherwise a dialog asks for the PIN of any user who holds it (forced,
// the signed-in holder's own PIN answers too, except for a discount beyond its own limit); a
// wrong PIN empties the PIN and says so. Escape takes back a typed PIN, then closes with none.
// While the users service refuses approvals after too many wrong PINs, the dialog shows its
// refusal and keeps the pad and the approve button locked until the refusal ends. An approval
// is answered only after its audit line ("approval": permission — approver — reason) was
// written; when that write fails, the error is shown as a toast and the answer is none, so the
// approved action does not go ahead.
#include "data/app_user.h"
#include "services/people/auth.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

class Session;

// reason comes translated and is shown and audited unchanged.
QCoro::Task<std::optional<data::AppUser>> askApproval(QWidget* context, Session& session, QString permission,
                                                      QString reason, bool force = false);

// A discount beyond what the signed-in user may give alone, asked every time: the PIN of one who
// may approve discount (services::perm::approvesDiscount), audited as an approval of "discount".
QCoro::Task<std::optional<data::AppUser>> askDiscountApproval(QWidget* context, Session& session,
                                                              QString reason,
                                                              services::perm::DiscountAsk discount);

// The PIN of a holder of the permission, the signed-in user's own included, asked every time:
// a confirmation before an action that cannot be undone (the owner's data maintenance).
QCoro::Task<std::optional<data::AppUser>> askPinConfirmation(QWidget* context, Session& session, QString permission,
                                                             QString reason);

}  // namespace ui
