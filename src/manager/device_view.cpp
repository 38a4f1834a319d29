/*
 * Reads one computer's registration and live mirror document. Every value goes through the asStr,
 * asInt and asMap helpers, and name and branch fall back when empty. Presence is worked out from
 * the last report time against a clock the caller passes.
 */
#include "manager/device_view.h"

#include "core/i18n.h"
#include "manager/mgr_values.h"

namespace manager {

using i18n::tr;

QString presenceLabel(Presence presence) {
    switch (presence) {
        case Presence::online: return tr(QStringLiteral("أونلاين"));
        case Presence::idle: return tr(QStringLiteral("مش بيرد من شوية"));
        case Presence::offline: return tr(QStringLiteral("أوفلاين"));
        case Presence::never: break;
    }
    return tr(QStringLiteral("لسه مااتصلش"));
}

// The order of preference is the registered name, then the name the computer reports live, then
// the id.
QString DeviceView::name() const {
    QString n = asStr(_registration.value(u"name"));
    if (!n.isEmpty()) return n;
    n = asStr(_live.value(u"n"));
    return n.isEmpty() ? _id : n;
}

QString DeviceView::branch() const {
    QString b = asStr(_registration.value(u"branch"));
    return b.isEmpty() ? tr(QStringLiteral("الفرع الرئيسي")) : b;
}

mireld::ValueMap DeviceView::today() const { return asMap(_live.value(u"td")); }
mireld::ValueMap DeviceView::shift() const { return asMap(_live.value(u"sh")); }
QString DeviceView::user() const { return asStr(_live.value(u"u")); }
QString DeviceView::version() const { return asStr(_live.value(u"v")); }
// Only an entry equal to boolean true counts; any other value reads as not locked. The same holds
// for signedOff.
bool DeviceView::locked() const { return _live.value(u"lk") == mireld::Value(true); }
qint64 DeviceView::expiring() const { return asInt(_live.value(u"exp")); }
qint64 DeviceView::lastSeen() const { return asInt(_live.value(u"t")); }
bool DeviceView::signedOff() const { return _live.value(u"off") == mireld::Value(true); }

qint64 DeviceView::todayVal(const QString& key, const QString& dayKey) const {
    mireld::ValueMap td = today();
    // The summary names its own day under d. When that is not dayKey, for example yesterday's
    // summary after midnight, every figure reads 0.
    if (asStr(td.value(u"d")) != dayKey) return 0;
    return asInt(td.value(key));
}

// A signed-off flag wins over any age, and a lastSeen below 1 means the computer never reported.
// Otherwise an age under 240000 ms (4 minutes) is online, under 900000 ms (15 minutes) is idle,
// and older is offline. Example: seen at 1000 with now at 601000 gives an age of 600000, which is
// idle. A negative age from clock skew counts as online.
Presence DeviceView::presence(qint64 nowMs) const {
    if (signedOff()) return Presence::offline;
    qint64 seen = lastSeen();
    if (seen < 1) return Presence::never;
    qint64 age = nowMs - seen;
    if (age < 240000) return Presence::online;
    if (age < 900000) return Presence::idle;
    return Presence::offline;
}

}  // namespace manager
