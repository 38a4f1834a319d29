#pragma once
// One user account (store "users", keyed by id). PIN checks and lockout live with Auth.
#include <QString>
#include <QStringList>

#include "mireld/value.h"

namespace data {

// The 21 permission keys in their fixed order.
const QStringList& allPermKeys();

// What a new user of the role is granted: everything for "owner" and "manager", a short list
// for "cashier" and "stock", nothing for any other role. A fresh, modifiable copy each time.
QStringList defaultPermsFor(const QString& role);

// Make one with designated initializers: AppUser{.id = ..., .name = ..., .role = ...}. When
// perms is not given it is the role's default list.
struct AppUser {
    QString id{};
    QString name{};
    QString role = QStringLiteral("cashier");
    QString pinHash{};
    QString pinSalt{};
    QStringList perms = defaultPermsFor(role);
    qint64 maxDiscountBps = 500;
    bool active = true;
    qint64 failed = 0;
    qint64 lockedUntil = 0;

    mireld::ValueMap toMap() const;
    // Never applies the role defaults: a stored user without perms has none.
    static AppUser fromMap(const mireld::ValueMap& m);
    // An owner may do everything; anyone else what perms grants.
    bool can(const QString& key) const;
    bool operator==(const AppUser&) const = default;
};

}  // namespace data
