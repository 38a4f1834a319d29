#pragma once
// The sale notifications' background task: signs in to the cloud on its own, watches the live
// documents of the owner's shop computers (a stream in instant mode, a poll at every repeat in
// grouped mode) and posts what SalesWatcherCore words.
#include "manager/logic/notify/sales_watcher_core.h"
#include "platform/background_task_host.h"
#include "services/sync/rest/fb_config.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace cloud {
class FirebaseRest;
class FbStream;
}
namespace platform {
class CredentialStore;
class Notifier;
}

namespace manager {

class SalesWatcher final : public platform::BackgroundTask {
    Q_OBJECT

  public:
    // The password comes from credentials (the start data carries none); notices go to
    // notifier.
    SalesWatcher(cloud::FbTransport transport, platform::CredentialStore* credentials, platform::Notifier* notifier);
    ~SalesWatcher() override;

    void onStart(const std::optional<QJsonObject>& cfg) override;
    void onRepeatEvent() override;
    void onDestroy() override;

    const QString& shop() const { return _shop; }
    const SalesWatcherCore* core() const { return _core.get(); }
    cloud::FbStream* stream() const { return _stream.get(); }
    // The cloud calls of all watchers that have not ended yet; a stopped or destroyed watcher's
    // calls end within a turn of the event loop.
    static int callsInFlight();

  signals:
    // After each pass has been handled (tests wait on it).
    void passed();

  private:
    QCoro::Task<> _begin();
    QCoro::Task<bool> _signIn();
    QCoro::Task<> _poll();
    QCoro::Task<> _repeat();
    void _openStream();
    void _onLive(const mireld::Value& tree);

    cloud::FbTransport _transport;
    platform::CredentialStore* _credentials;
    platform::Notifier* _notifier;
    std::optional<QJsonObject> _cfg;
    std::unique_ptr<SalesWatcherCore> _core;
    std::unique_ptr<cloud::FirebaseRest> _rest;
    std::unique_ptr<cloud::FbStream> _stream;
    QString _shop;
    bool _busy = false;  // a sign-in or a poll is on its way
};

}  // namespace manager
