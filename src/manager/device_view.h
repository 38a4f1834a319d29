#pragma once
// One registered shop computer as the manager's screens see it: its registration and its
// live document, read leniently.
#include "mireld/value.h"

#include <QString>

namespace manager {

enum class Presence { online, idle, offline, never };

// The label of a presence in the UI language.
QString presenceLabel(Presence presence);

class DeviceView {
  public:
    DeviceView(QString id, mireld::ValueMap registration, mireld::ValueMap live)
        : _id(std::move(id)), _registration(std::move(registration)), _live(std::move(live)) {}

    const QString& id() const { return _id; }
    const mireld::ValueMap& registration() const { return _registration; }
    const mireld::ValueMap& live() const { return _live; }

    QString name() const;
    QString branch() const;
    mireld::ValueMap today() const;
    mireld::ValueMap shift() const;
    bool hasShift() const { return !shift().isEmpty(); }
    QString user() const;
    QString version() const;
    bool locked() const;
    qint64 expiring() const;
    qint64 lastSeen() const;
    bool signedOff() const;
    // An entry of today's summary, counted only while the summary is of dayKey.
    qint64 todayVal(const QString& key, const QString& dayKey) const;
    // nowMs is the server's clock.
    Presence presence(qint64 nowMs) const;

  private:
    QString _id;
    mireld::ValueMap _registration;
    mireld::ValueMap _live;
};

}  // namespace manager
