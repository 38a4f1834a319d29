// How long the counter's event loop is held by what the cloud sends, with the loopback cloud
// on a thread of its own so that its work never counts as the shop's:
// - the phone's mirror of a 50,000-product stock map: its size in JSON (names as a grocery
//   writes them, and every name at its longest), and its read through the client (total and
//   longest hold of the loop);
// - one delivery of 3,000 orders to a linked shop computer: the time until every one is
//   answered and the longest hold of the loop meanwhile.
#include "cloud_server.h"
#include "platform/clock.h"
#include "support/hold_meter.h"
#include "wait_task.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
#include "platform/secret_box.h"
#include "services/app_settings.h"
#include "services/auth.h"
#include "services/catalog.h"
#include "services/engine.h"
#include "services/reports.h"
#include "services/sync/cloud_sync_service.h"
#include "services/sync/firebase_rest.h"
#include "services/sync/sync_docs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using mireld::Value;
using mireld::ValueMap;

namespace {

constexpr int kProducts = 50'000;
constexpr int kOrders = 3'000;

// Runs f on the server's thread and waits for it.
template <typename F>
void onServer(QObject* context, F&& f) {
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// The stock map as the computer uploads it: names of a grocery ("شاي العروسة ٢٥٠ جم 123"), or
// every name at the catalogue's longest.
QByteArray stockMap(bool longestNames) {
    static const char* const kinds[] = {"شاي", "سكر", "رز", "مكرونة", "زيت", "لبن", "جبنة", "عصير", "بسكويت", "صابون"};
    static const char* const brands[] = {"العروسة", "الضحى", "جهينة", "دومتي", "كريستال", "ريحانة", "المراعي", "بيتي"};
    QByteArray out("{");
    for (int i = 0; i < kProducts; ++i) {
        data::Product p;
        p.id = QStringLiteral("P%1").arg(i, 8, 10, QChar(u'0'));
        p.name = QString::fromUtf8(kinds[i % 10]) + u' ' + QString::fromUtf8(brands[(i / 10) % 8]) +
                 QStringLiteral(" ٢٥٠ جم ") + QString::number(i);
        if (longestNames) p.name = p.name.leftJustified(services::Catalog::kMaxNameLength, QChar(u'ش'), true);
        p.barcode = QStringLiteral("622%1").arg(i, 10, 10, QChar(u'0'));
        p.price = 100 + (i * 37) % 20'000;
        p.cost = 50 + (i * 17) % 10'000;
        p.minStock = (i % 3) * 5000;
        p.unit = QStringLiteral("piece");
        if (i > 0) out += ',';
        out += mireld::JsonWriter::write(Value(p.id)) + ':' +
               mireld::JsonWriter::write(Value(services::SyncDocs::stockEntry(p, (i * 13) % 40'000).toMap()));
    }
    return out + '}';
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    tzset();
    QCoreApplication app(argc, argv);
    std::printf("load average %.1f\n", benchsupport::loadAverage());

    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    cloudtest::CloudServer* server = nullptr;
    cloud::FbTransport transport;
    QString dbUrl, apiKey;
    const QByteArray grocery = stockMap(false);
    const QByteArray longest = stockMap(true);
    std::printf("stock map of %d products: %.1f MB as a grocery names them, %.1f MB with every name at %lld characters "
                "(the client takes %.0f MB)\n",
                kProducts, grocery.size() / 1e6, longest.size() / 1e6,
                static_cast<long long>(services::Catalog::kMaxNameLength), double(transport.limits.answerBytes) / 1e6);
    onServer(&serverContext, [&] {
        server = new cloudtest::CloudServer;
        server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"), QStringLiteral("S"));
        server->addAccount(QStringLiteral("d1@devices.test"), QStringLiteral("device-pass"), QStringLiteral("U1"));
        server->setTree(Value(ValueMap{
            {"members", ValueMap{{"S", ValueMap{{"U1", ValueMap{{"role", "device"}, {"dev", "D1"}}}}}}},
            {"shops", ValueMap{{"S", ValueMap{{"stock", ValueMap{{"D1", mireld::JsonReader().read(longest)}}}}}}}}));
        cloud::FbTimings timings;
        timings.syncStartMs = timings.syncDebounceMs = timings.syncPushMs = timings.syncLiveMs = 3'600'000;
        transport = server->transport(timings);
        dbUrl = server->dbUrl();
        apiKey = server->apiKey();
    });

    // The phone's read of the stock map.
    {
        cloud::FirebaseRest phone(cloud::FbConfig(apiKey, dbUrl), QStringLiteral("owner@shop.test"),
                                  QStringLiteral("owner-pass"), transport);
        cloudtest::wait(phone.signIn());
        for (int run = 0; run < 3; ++run) {
            benchsupport::HoldMeter hold;
            hold.start();
            QElapsedTimer took;
            took.start();
            const Value stock = cloudtest::wait(phone.get(QStringLiteral("shops/S/stock/D1")));
            const double ms = double(took.nsecsElapsed()) / 1e6;
            hold.stop();
            std::printf("the phone's read of the longest-named stock map (%lld products): %.0f ms, longest hold of the "
                        "event loop %.1f ms of processor time (%.1f ms on the wall clock) [target: no hold over 16 ms]\n",
                        static_cast<long long>(stock.asMap().size()), ms, hold.cpuMs(), hold.wallMs());
        }
    }

    // One delivery of 3,000 orders to a linked computer.
    {
        QTemporaryDir tmp;
        mireld::DatabaseFactoryIo& factory = mireld::databaseFactoryIo();
        const auto box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("bench.key")));
        auto db = data::Db::openAt(tmp.filePath(QStringLiteral("data")), factory);
        auto settings = services::AppSettings::load(*db, *box);
        services::Catalog catalog(*db, *settings, platform::Clock::instance());
        catalog.load();
        services::Engine engine(*db, *settings, catalog, platform::Clock::instance());
        engine.init();
        services::Auth auth(*db, platform::Clock::instance());
        auth.load();
        services::Reports reports(*db, catalog);
        settings->setMany(ValueMap{{"cloudShop", "S"},
                                   {"cloudEmail", "d1@devices.test"},
                                   {"cloudPass", "device-pass"},
                                   {"cloudDev", "D1"},
                                   {"fbApiKey", apiKey},
                                   {"fbDbUrl", dbUrl}});
        ValueMap cmds;
        for (int i = 0; i < kOrders; ++i)
            cmds.insert(QStringLiteral("c%1").arg(i, 5, 10, QChar(u'0')), ValueMap{{"type", "ping"}, {"ts", qint64(0)}});
        onServer(&serverContext, [&] {
            server->setTree(Value(ValueMap{
                {"members", ValueMap{{"S", ValueMap{{"U1", ValueMap{{"role", "device"}, {"dev", "D1"}}}}}}},
                {"shops", ValueMap{{"S", ValueMap{{"ctl", ValueMap{{"D1", ValueMap{{"cmds", cmds}}}}}}}}}}));
        });
        services::CloudSyncService sync(*db, *settings, engine, catalog, reports, auth, transport);
        benchsupport::HoldMeter hold;
        hold.start();
        QElapsedTimer took;
        took.start();
        sync.start();
        qsizetype answered = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            onServer(&serverContext, [&] { answered = server->valueAt(QStringLiteral("shops/S/out")).asMap().size(); });
        });
        poll.start(100);
        while (answered < kOrders && took.elapsed() < 300'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        hold.stop();
        std::printf("one delivery of %d orders: %lld answered in %.1f s, longest hold of the event loop %.1f ms of "
                    "processor time (%.1f ms on the wall clock) [target: no hold over 16 ms]\n",
                    kOrders, static_cast<long long>(answered), took.elapsed() / 1000.0, hold.cpuMs(), hold.wallMs());
        sync.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db->close();
    }
    std::printf("load average at the end %.1f\n", benchsupport::loadAverage());
    onServer(&serverContext, [&] { delete server; });
    serverThread.quit();
    serverThread.wait();
    return 0;
}
