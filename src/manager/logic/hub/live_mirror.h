#pragma once
// The hub's mirror of the linked shop computers: their registrations, read on demand, and the
// live documents of all of them, which one stream keeps current while the owner is signed in.
// A revocation of this phone found in the live documents is handed to the hub (revoked).
// changed() after every change a screen shows.
#include "manager/logic/devices/device_view.h"
#include "mireld/value.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace cloud {
class FbStream;
}

namespace manager {

class MgrData;

class LiveMirror : public QObject {
    Q_OBJECT

  public:
    explicit LiveMirror(MgrData& hub);
    ~LiveMirror() override;

    // Reads the registrations again; a network failure marks the hub offline and keeps them.
    QCoro::Task<> reload();
    // Starts the live stream on the signed-in client; stop() ends it.
    void start();
    void stop();
    void pause();
    void resume();
    // Forgets everything (a sign-out).
    void clear();

    // Takes a new mirrored tree of the live documents (the live stream's every change).
    void onLive(const mireld::Value& tree);

    cloud::FbStream* stream() const { return _stream.get(); }
    bool connected() const;
    const mireld::ValueMap& live() const { return _live; }
    QList<DeviceView> devices() const;
    std::optional<DeviceView> device(const QString& dev) const;
    // The registrations' keys in the order the cloud gave them.
    const QStringList& deviceKeys() const { return _order; }
    // The distinct branches of the listed computers, in text order.
    QStringList branches() const;

  signals:
    void changed();
    // The computer dev lists this phone as revoked.
    void revoked(const QString& dev);

  private:
    MgrData& _hub;
    std::unique_ptr<cloud::FbStream> _stream;
    QHash<QString, mireld::ValueMap> _records;
    QStringList _order;
    mireld::ValueMap _live;
};

}  // namespace manager
