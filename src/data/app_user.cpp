#include "data/app_user.h"

#include "data/lenient.h"

namespace data {

const QStringList& allPermKeys() {
    static const QStringList keys{
        QStringLiteral("sell"),       QStringLiteral("discount"),   QStringLiteral("priceChange"),
        QStringLiteral("voidLine"),   QStringLiteral("voidSale"),   QStringLiteral("refund"),
        QStringLiteral("openDrawer"), QStringLiteral("shiftClose"), QStringLiteral("viewReports"),
        QStringLiteral("viewCost"),   QStringLiteral("products"),   QStringLiteral("stock"),
        QStringLiteral("customers"),  QStringLiteral("purchases"),  QStringLiteral("expenses"),
        QStringLiteral("credit"),     QStringLiteral("settings"),   QStringLiteral("users"),
        QStringLiteral("backup"),     QStringLiteral("promos"),     QStringLiteral("managerFace"),
    };
    return keys;
}

QStringList defaultPermsFor(const QString& role) {
    if (role == u"owner" || role == u"manager") return allPermKeys();
    if (role == u"cashier")
        return {QStringLiteral("sell"), QStringLiteral("openDrawer"), QStringLiteral("customers")};
    if (role == u"stock")
        return {QStringLiteral("products"), QStringLiteral("stock"), QStringLiteral("purchases")};
    return {};
}

mireld::ValueMap AppUser::toMap() const {
    return {
        {"id", id},
        {"name", name},
        {"role", role},
        {"pinHash", pinHash},
        {"pinSalt", pinSalt},
        {"perms", textList(perms)},
        {"maxDiscountBps", maxDiscountBps},
        {"active", active},
        {"failed", failed},
        {"lockedUntil", lockedUntil},
    };
}

AppUser AppUser::fromMap(const mireld::ValueMap& m) {
    return AppUser{
        .id = _s(m[u"id"]),
        .name = _s(m[u"name"]),
        .role = _s(m[u"role"], QStringLiteral("cashier")),
        .pinHash = _s(m[u"pinHash"]),
        .pinSalt = _s(m[u"pinSalt"]),
        .perms = _ls(m[u"perms"]),
        .maxDiscountBps = _i(m[u"maxDiscountBps"], 500),
        .active = _b(m[u"active"], true),
        .failed = _i(m[u"failed"]),
        .lockedUntil = _i(m[u"lockedUntil"]),
    };
}

bool AppUser::can(const QString& key) const {
    return role == u"owner" || perms.contains(key);
}

}  // namespace data
