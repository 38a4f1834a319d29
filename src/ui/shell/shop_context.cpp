/*
 * Builds a ShopContext from a composition. Required services are dereferenced into references, and
 * optional ones are passed as raw, possibly null, pointers.
 */
#include "ui/shell/shop_context.h"

#include "services/services.h"

namespace ui {

ShopContext shopContextOf(services::Services& s, Session& session, ShopActions actions) {
    return ShopContext{*s.settings,        *s.auth,       session,         *s.engine,        *s.sync,
                       std::move(actions), s.print.get(), s.catalog.get(), s.checkout.get(), s.reports.get(),
                       s.db.get()};
}

}  // namespace ui
