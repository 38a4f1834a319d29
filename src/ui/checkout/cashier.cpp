#include "ui/checkout/cashier.h"

#include "services/auth.h"
#include "ui/login/session.h"

namespace ui {

services::Cashier cashierOf(Session& session) {
    const data::AppUser* user = session.current();
    return services::Cashier{session.can(services::perm::kDiscount), user ? user->maxDiscountBps : 0,
                             [&session](const QString& action, const QString& detail) {
                                 session.audit(action, detail);
                             }};
}

}  // namespace ui
