/*
 * Builds the checkout's view of the signed-in user from the session: each permission key it
 * grants, a discount limit and an audit callback.
 */
#include "ui/checkout/cashier.h"

#include "data/app_user.h"
#include "ui/login/session.h"

namespace ui {

services::Cashier cashierOf(Session& session) {
    const data::AppUser* user = session.current();
    QStringList rights;
    for (const QString& right : data::allPermKeys())
        if (session.can(right)) rights << right;
    // With no user signed in, the discount limit is zero; the audit lambda holds the session by
    // reference.
    return services::Cashier{
        rights, user ? user->maxDiscountBps : 0,
        [&session](const QString& action, const QString& detail) { session.audit(action, detail); }};
}

}  // namespace ui
