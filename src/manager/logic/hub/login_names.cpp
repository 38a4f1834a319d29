/*
 * Builds the owner's login addresses from what the owner types, and turns the built-in owners'
 * addresses back into plain names for display.
 */
#include "manager/logic/hub/login_names.h"

#include "platform/cloud_defaults.h"
#include "services/sync/vocabulary/cloud_documents.h"

namespace manager {

using mireld::Value;
using mireld::ValueMap;

Value serverTimestamp() { return cloud::serverTime(); }

QString ownersSuffix() {
    return QStringLiteral("@") + platform::builtInOwnersDomain();
}

QString loginEmail(const QString& text) {
    QString t = text.trimmed().toLower();
    // An address is only trimmed and lower-cased. In a user name, every character outside a-z,
    // 0-9, '.', '_' and '-' is dropped, so "Ali Shop!" becomes "alishop" plus the suffix.
    if (t.isEmpty() || t.contains(u'@')) return t;
    QString local;
    for (QChar c : t) {
        ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-') local.append(c);
    }
    return local + ownersSuffix();
}

QString displayLogin(const QString& email) {
    // Cuts at the first '@', so an owners' address shows as its bare user name.
    if (email.endsWith(ownersSuffix())) return email.left(email.indexOf(u'@'));
    return email;
}

}  // namespace manager
