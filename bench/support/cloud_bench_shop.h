#pragma once
// What the cloud benchmarks share: the loopback cloud on a thread of its own, so that its work
// never counts as the shop's, and a shop computer's services over a data folder, linked to that
// cloud as computer D1 of shop S with its device account.
#include "cloud_server.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "mireld/value.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

namespace benchsupport {

class CloudOnThread {
  public:
    // The cloud with computer D1's account and its member record of shop S; the shop's timers
    // an hour long, so that only what a benchmark asks for runs.
    CloudOnThread() {
        _thread.start();
        _context.moveToThread(&_thread);
        run([this](cloudtest::CloudServer*&) {
            _server = new cloudtest::CloudServer;
            _server->addAccount(QStringLiteral("d1@devices.test"), QStringLiteral("device-pass"), QStringLiteral("U1"));
            _server->setTree(mireld::Value(mireld::ValueMap{
                {"members", mireld::ValueMap{{"S", mireld::ValueMap{{"U1", mireld::ValueMap{{"role", "device"}, {"dev", "D1"}}}}}}}}));
            cloud::FbTimings timings;
            timings.syncStartMs = timings.syncDebounceMs = timings.syncPushMs = timings.syncLiveMs = 3'600'000;
            _transport = _server->transport(timings);
            _dbUrl = _server->dbUrl();
            _apiKey = _server->apiKey();
        });
    }
    ~CloudOnThread() {
        run([](cloudtest::CloudServer*& server) {
            delete server;
            server = nullptr;
        });
        _thread.quit();
        _thread.wait();
    }
    CloudOnThread(const CloudOnThread&) = delete;
    CloudOnThread& operator=(const CloudOnThread&) = delete;

    // Runs f on the cloud's thread with the server and waits for it.
    template <typename F>
    void onServer(F&& f) {
        run([&f](cloudtest::CloudServer*& server) { f(*server); });
    }
    const cloud::FbTransport& transport() const { return _transport; }
    const QString& dbUrl() const { return _dbUrl; }
    const QString& apiKey() const { return _apiKey; }

  private:
    template <typename F>
    void run(F&& f) {
        QMetaObject::invokeMethod(&_context, [&] { f(_server); }, Qt::BlockingQueuedConnection);
    }
    QThread _thread;
    QObject _context;
    cloudtest::CloudServer* _server = nullptr;
    cloud::FbTransport _transport;
    QString _dbUrl, _apiKey;
};

// A shop computer's services over the folder dir (its secret key in keyFile), linked to cloud.
struct LinkedShop {
    LinkedShop(const QString& dir, const QString& keyFile, const CloudOnThread& cloud)
        : box(platform::makeKeyFileSecretBox(keyFile)),
          db(data::Db::openAt(dir, mireld::databaseFactoryIo())),
          settings(services::AppSettings::load(*db, *box)),
          catalog(*db, *settings, platform::Clock::instance()),
          engine(*db, *settings, catalog, platform::Clock::instance()),
          auth(*db, platform::Clock::instance()),
          reports(*db, catalog) {
        catalog.load();
        engine.init();
        auth.load();
        settings->setMany(mireld::ValueMap{{"cloudShop", "S"},
                                           {"cloudEmail", "d1@devices.test"},
                                           {"cloudPass", "device-pass"},
                                           {"cloudDev", "D1"},
                                           {"fbApiKey", cloud.apiKey()},
                                           {"fbDbUrl", cloud.dbUrl()}});
    }
    ~LinkedShop() { db->close(); }

    std::unique_ptr<platform::SecretBox> box;
    std::unique_ptr<data::Db> db;
    std::unique_ptr<services::AppSettings> settings;
    services::Catalog catalog;
    services::Engine engine;
    services::Auth auth;
    services::Reports reports;
};

}  // namespace benchsupport
