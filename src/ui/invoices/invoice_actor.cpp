/*
 * Picks the posting actor: the session's current user as id and name, else the auth service's
 * actor.
 */
#include "ui/invoices/invoice_actor.h"

#include "services/people/auth.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"

namespace ui {

services::Actor actorOf(const ShopContext& shop) {
    if (const data::AppUser* u = shop.session.current()) return services::Actor{u->id, u->name};
    return shop.auth.actor();
}

}  // namespace ui
