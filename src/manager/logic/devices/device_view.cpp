/*
 * Derives the names, branch, day summary and presence the manager shows for one shop computer from
 * its registration and live document.
 */
#include "manager/logic/devices/device_view.h"

#include "core/i18n.h"
#include "manager/logic/hub/login_names.h"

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

// Falls back from the registered name, to the name the computer reports live, to the device id.
QString DeviceView::name() const {
    QString n = asStr(_registration.value(u"name"));
    if (!n.isEmpty()) return n;
    n = _live.name;
    return n.isEmpty() ? _id : n;
}

QString DeviceView::branch() const {
    QString b = asStr(_registration.value(u"branch"));
    return b.isEmpty() ? tr(QStringLiteral("الفرع الرئيسي")) : b;
}

cloud::DayDoc DeviceView::todayAs(const QString& dayKey) const {
    return _live.today.day == dayKey ? _live.today : cloud::DayDoc{};
}

// Signed off is offline however recent the last sighting; no sighting is never. Under 240000 ms (4
// minutes) is online, under 900000 ms idle: seen 300000 ms ago gives idle.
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
