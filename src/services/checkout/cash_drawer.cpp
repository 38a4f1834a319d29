/*
 * Checks the openDrawer right through Auth, then calls kick, or uses a not-connected message when
 * none was given. It audits the opening through the engine before turning the kick's answer into
 * Opened or Failed.
 */
#include "services/checkout/cash_drawer.h"

#include "core/i18n.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"

namespace services {

CashDrawer::CashDrawer(const Auth& auth, Engine& engine) : _auth(auth), _engine(engine) {}

DrawerResult CashDrawer::openWithoutSale(const Kick& kick) {
    if (!_auth.can(perm::kOpenDrawer))
        return {DrawerResult::Kind::Refused, i18n::tr(QStringLiteral("مفيش صلاحية لفتح الدرج"))};
    const std::optional<QString> failure =
        kick ? kick() : std::optional<QString>(i18n::tr(QStringLiteral("الطابعة مش متوصلة")));
    _engine.audit(_auth.actor(), QStringLiteral("drawer_no_sale"),
                  i18n::tr(QStringLiteral("فتح الدرج بالاختصار F10")));
    if (failure) return {DrawerResult::Kind::Failed, *failure};
    return {DrawerResult::Kind::Opened};
}

}  // namespace services
