#pragma once
// A linked shop computer for the sync tests: real services over a temporary data folder, a
// clock that stands still in Cairo, ids from a counting random source (so the cloud tree of a
// scripted day is the same on every run), the loopback cloud with the owner's shop S and this
// computer's account and member record, and the sync service with timers scaled down.
#include "../posting_test_support.h"
#include "cloud_fixture.h"
#include "data/app_user.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/random.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/cloud_sync_service.h"

#include "test_certificates.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace synctest {

using mireld::Value;
using mireld::ValueMap;
using shoptest::cairo;

// The same bytes on every run, never repeating within a test: a counter through splitmix64.
class CountingRandom final : public platform::Random {
  public:
    void fill(std::span<quint8> out) override {
        for (quint8& b : out) {
            if (_left == 0) {
                quint64 z = (_counter += 0x9E3779B97F4A7C15ULL);
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
                _word = z ^ (z >> 31);
                _left = 8;
            }
            b = quint8(_word);
            _word >>= 8;
            --_left;
        }
    }

  private:
    quint64 _counter = 0;
    quint64 _word = 0;
    int _left = 0;
};

inline std::string json(const Value& v) {
    return v.isNull() ? "null" : mireld::JsonWriter::write(v).toStdString();
}

// Timers that stay out of the way unless a test shortens one; the quit, which only a command
// starts, comes soon.
inline cloud::FbTimings quietTimings() {
    cloud::FbTimings t = cloudtest::testTimings();
    t.syncStartMs = 600000;
    t.syncDebounceMs = 600000;
    t.syncPushMs = 600000;
    t.syncLiveMs = 600000;
    t.syncQuitMs = 30;  // the quit command's 3 s, scaled: a test sees the quit come, or not
    t.syncAnswerRetryMs = 600000;  // an answer that failed waits for the next delivery
    return t;
}

class SyncTest : public cloudtest::CloudTest {
  protected:
    static constexpr auto kEmail = "d1@devices.test";
    static constexpr auto kPass = "device-pass-1";
    // The shop's owner, whose approval hands the link on or ends it.
    inline static const data::AppUser kOwner{.id = "u-owner", .name = "صاحب المحل", .role = "owner"};

    SyncTest() {
        server->addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPass), QStringLiteral("U1"));
        server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"), QStringLiteral("S"));
        server->setTree(mireld::JsonReader().read(QByteArray(R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}}})")));
    }
    ~SyncTest() override { closeShop(); }

    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        openShop();
        link();
    }

    void openShop(cloud::FbTimings timings = quietTimings()) {
        _db = data::Db::openAt(_tmp.path() + QStringLiteral("/data"), *_factory);
        _settings = services::AppSettings::load(*_db, *_box);
        _catalog = std::make_unique<services::Catalog>(*_db, *_settings, platform::Clock::instance());
        _catalog->load();
        _engine =
            std::make_unique<services::Engine>(*_db, *_settings, *_catalog, platform::Clock::instance());
        _engine->init();
        _auth = std::make_unique<services::Auth>(*_db, platform::Clock::instance());
        _auth->load();
        _reports = std::make_unique<services::Reports>(*_db, *_catalog);
        makeSync(timings);
    }
    void makeSync(cloud::FbTimings timings) {
        _sync.reset();
        _sync = std::make_unique<services::CloudSyncService>(*_db, *_settings, *_engine, *_catalog, *_reports, *_auth,
                                                             server->transport(timings));
    }
    void closeShop() {
        if (_sync) _sync->stop();
        // Let an upload that the stop cut short end before its services go: it ends with the
        // client it holds. A client the test still holds keeps the count up, hence the bound.
        waitUntil([] { return cloud::FirebaseRest::liveClients() == 0; }, 20);
        _sync.reset();
        // The stopped link's client is let go in a later turn of the loop: that turn must come
        // before the program ends, or its network thread still connects while the process exits.
        waitUntil([] { return cloud::FirebaseRest::liveClients() == 0; }, 20);
        _reports.reset();
        _auth.reset();
        _engine.reset();
        _catalog.reset();
        _settings.reset();
        if (_db) _db->close();
        _db.reset();
    }
    void link() {
        _settings->setMany(ValueMap{{"cloudShop", "S"},
                                    {"cloudEmail", QString::fromLatin1(kEmail)},
                                    {"cloudPass", QString::fromLatin1(kPass)},
                                    {"cloudDev", "D1"},
                                    {"fbApiKey", server->apiKey()},
                                    {"fbDbUrl", server->dbUrl()},
                                    {"deviceName", "كاشير ١"},
                                    {"storeName", "سوبر ماركت النيل"}});
    }

    // Products p1..pn at 10.00 (cost 7.00), 50 pieces each.
    void addProducts(int n) {
        _db->main().transaction([&](mireld::MireldTransaction& txn) {
            for (int i = 1; i <= n; ++i) {
                data::Product p = shoptest::product(QStringLiteral("p%1").arg(i), 1000, 700);
                data::dbPut(txn, data::st("products"), p.id, p.toMap());
                data::dbPut(txn, data::st("levels"), p.id, ValueMap{{"id", p.id}, {"qty", 50'000}});
            }
        });
        _catalog->load();
    }
    data::Shift openShift(qint64 cash = 10000) { return _engine->openShift(_actor, cash); }
    // A cash sale of one piece of each product given.
    data::Sale sell(const data::Shift& shift, const QStringList& ids,
                    std::optional<data::Customer> customer = std::nullopt, const QString& method = "cash") {
        QList<services::CartLine> lines;
        for (const QString& id : ids) {
            const data::Product p = _catalog->products().value(id);
            lines.append(services::CartLine{QStringLiteral("L%1").arg(lines.size() + 1), p, 1000, p.price, 0});
        }
        const services::CartTotals t = services::calcCart(lines, *_settings, {});
        return _engine->commitSale(_actor, t, {data::Payment{method, t.total, {}}}, shift, {}, customer);
    }
    // Runs this program's crash child (SyncCrashChild) over the shop's folder, linked to this
    // test's cloud, and waits for it to end: mode "command" ends it at the nth write to the main
    // database while it carries out orders, the default after its upload's merge.
    QProcess::ExitStatus runCrashChild(const QString& mode = {}, int nth = 1) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOVRA_SYNC_CRASH_DIR", _tmp.path());
        env.insert("TOVRA_SYNC_CRASH_IDENTITY", server->identityHost());
        env.insert("TOVRA_SYNC_CRASH_TOKEN", server->tokenHost());
        env.insert("TOVRA_SYNC_CRASH_CA", QString::fromLatin1(cloudtest::TestCertificates::instance().ca().toPem()));
        env.insert("TOVRA_SYNC_CRASH_MODE", mode);
        env.insert("TOVRA_SYNC_CRASH_NTH", QString::number(nth));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SyncCrashChild.*"});
        waitUntil([&child] { return child.state() == QProcess::NotRunning; }, 60000);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        return child.exitStatus();
    }

    int outboxRows() { return int(data::dbCount(_db->main(), data::st("outbox"))); }
    int patches() const { return server->count(QStringLiteral("PATCH"), QStringLiteral("/shops/S")); }
    Value cloud(const QString& path) const { return server->valueAt(path); }
    void push(bool live = false, bool heavy = false) { cloudtest::wait(_sync->push(live, heavy)); }
    bool streamConnected() { return waitUntil([this] { return _sync->connected(); }); }

    QTemporaryDir _tmp;
    platform::FixedClock _clock{cairo("2026-03-05T10:00:00")};
    platform::ScopedClock _clockScope{_clock};
    CountingRandom _random;
    platform::Random::Scoped _randomScope{_random};
    platform::FaultInjectingFileSystem _fs;
    std::unique_ptr<mireld::DatabaseFactoryIo> _factory = std::make_unique<mireld::DatabaseFactoryIo>(_fs);
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + QStringLiteral("/user/secret.key"));
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
    std::unique_ptr<services::Catalog> _catalog;
    std::unique_ptr<services::Engine> _engine;
    std::unique_ptr<services::Auth> _auth;
    std::unique_ptr<services::Reports> _reports;
    std::unique_ptr<services::CloudSyncService> _sync;
    const services::Actor _actor{"u-mona", QStringLiteral("منى")};
};

}  // namespace synctest
