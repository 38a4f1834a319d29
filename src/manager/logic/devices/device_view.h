#pragma once
// One registered shop computer as the manager's screens see it: its registration and its
// live document, read leniently.
#include "mireld/value.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QString>

namespace manager {

enum class Presence { online, idle, offline, never };

// The label of a presence in the UI language.
QString presenceLabel(Presence presence);

class DeviceView {
  public:
    DeviceView(QString id, mireld::ValueMap registration, const mireld::ValueMap& live)
        : _id(std::move(id)), _registration(std::move(registration)), _live(cloud::LiveDoc::fromMap(live)) {}

    const QString& id() const { return _id; }
    const mireld::ValueMap& registration() const { return _registration; }
    const cloud::LiveDoc& live() const { return _live; }

    QString name() const;
    QString branch() const;
    const cloud::DayDoc& today() const { return _live.today; }
    const std::optional<cloud::OpenShiftDoc>& shift() const { return _live.shift; }
    bool hasShift() const { return _live.shift.has_value(); }
    const QString& user() const { return _live.user; }
    const QString& version() const { return _live.version; }
    bool locked() const { return _live.locked; }
    qint64 expiring() const { return _live.expiring; }
    qint64 lastSeen() const { return _live.seenAt; }
    bool signedOff() const { return _live.signedOff; }
    // Today's summary while it is of dayKey; an empty one (all zero) once the day has passed.
    cloud::DayDoc todayAs(const QString& dayKey) const;
    // nowMs is the server's clock.
    Presence presence(qint64 nowMs) const;

  private:
    QString _id;
    mireld::ValueMap _registration;
    cloud::LiveDoc _live;
};

}  // namespace manager
