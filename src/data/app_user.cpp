/*
 * Maps user accounts to and from stored value maps and holds the permission rules. kFields pairs
 * each stored key with a member, and both writeFields and readFields walk that one table. New
 * users get their role's list through the struct's default, while fromMap starts from an empty
 * list. can() checks the owner role before the list.
 */
#include "data/app_user.h"

#include "data/record_fields.h"

namespace data {

namespace {

// A field added to AppUser must also be added here, or it is neither stored nor read.
constexpr std::tuple kFields{
    field(u"id", &AppUser::id),
    field(u"name", &AppUser::name),
    field(u"role", &AppUser::role),
    field(u"pinHash", &AppUser::pinHash),
    field(u"pinSalt", &AppUser::pinSalt),
    field(u"perms", &AppUser::perms),
    field(u"maxDiscountBps", &AppUser::maxDiscountBps),
    field(u"active", &AppUser::active),
    field(u"failed", &AppUser::failed),
    field(u"lockedUntil", &AppUser::lockedUntil),
};

}  // namespace

const QStringList& allPermKeys() {
    // Built once. defaultPermsFor returns it by value, so callers get their own list.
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
    // Any role not named here, including an empty or misspelled one, gets no permissions.
    if (role == u"owner" || role == u"manager") return allPermKeys();
    if (role == u"cashier")
        return {QStringLiteral("sell"), QStringLiteral("openDrawer"), QStringLiteral("customers")};
    if (role == u"stock")
        return {QStringLiteral("products"), QStringLiteral("stock"), QStringLiteral("purchases")};
    return {};
}

mireld::ValueMap AppUser::toMap() const {
    return writeFields(*this, kFields);
}

AppUser AppUser::fromMap(const mireld::ValueMap& m) {
    // The role's list is for new users: a stored user without perms was granted nothing.
    return readFields(m, kFields, AppUser{.perms = {}});
}

bool AppUser::can(const QString& key) const {
    // An owner passes every check even when their perms list is empty.
    return role == u"owner" || perms.contains(key);
}

}  // namespace data
