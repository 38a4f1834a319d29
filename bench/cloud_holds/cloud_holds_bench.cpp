// How long the counter's event loop is held by what the cloud sends, with the loopback cloud
// on a thread of its own so that its work never counts as the shop's:
// - the phone's mirror of a 50,000-product stock map: its size in JSON (names as a grocery
//   writes them, and every name at its longest), and its read through the client (total and
//   longest hold of the loop);
// - one delivery of 3,000 orders to a linked shop computer: the time until every one is
//   answered and the longest hold of the loop meanwhile.
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "services/sync/link/cloud_sync_service.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/uploads/sync_docs.h"
#include "support/cloud_bench_shop.h"
#include "support/hold_meter.h"
#include "wait_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using mireld::Value;
using mireld::ValueMap;

namespace {

constexpr int kProducts = 50'000;
constexpr int kOrders = 3'000;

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

    benchsupport::CloudOnThread cloud;
    const QByteArray grocery = stockMap(false);
    const QByteArray longest = stockMap(true);
    std::printf("stock map of %d products: %.1f MB as a grocery names them, %.1f MB with every name at %lld characters "
                "(the client takes %.0f MB)\n",
                kProducts, grocery.size() / 1e6, longest.size() / 1e6,
                static_cast<long long>(services::Catalog::kMaxNameLength),
                double(cloud.transport().limits.answerBytes) / 1e6);
    cloud.onServer([&](cloudtest::CloudServer& server) {
        server.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"), QStringLiteral("S"));
        server.setTree(Value(ValueMap{
            {"members", ValueMap{{"S", ValueMap{{"U1", ValueMap{{"role", "device"}, {"dev", "D1"}}}}}}},
            {"shops", ValueMap{{"S", ValueMap{{"stock", ValueMap{{"D1", mireld::JsonReader().read(longest)}}}}}}}}));
    });

    // The phone's read of the stock map.
    {
        cloud::FirebaseRest phone(cloud::FbConfig(cloud.apiKey(), cloud.dbUrl()), QStringLiteral("owner@shop.test"),
                                  QStringLiteral("owner-pass"), cloud.transport());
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
        benchsupport::LinkedShop shop(tmp.filePath(QStringLiteral("data")), tmp.filePath(QStringLiteral("bench.key")), cloud);
        ValueMap cmds;
        for (int i = 0; i < kOrders; ++i)
            cmds.insert(QStringLiteral("c%1").arg(i, 5, 10, QChar(u'0')), ValueMap{{"type", "ping"}, {"ts", qint64(0)}});
        cloud.onServer([&](cloudtest::CloudServer& server) {
            server.setTree(Value(ValueMap{
                {"members", ValueMap{{"S", ValueMap{{"U1", ValueMap{{"role", "device"}, {"dev", "D1"}}}}}}},
                {"shops", ValueMap{{"S", ValueMap{{"ctl", ValueMap{{"D1", ValueMap{{"cmds", cmds}}}}}}}}}}));
        });
        services::CloudSyncService sync(*shop.db, *shop.settings, shop.engine, shop.catalog, shop.reports, shop.auth,
                                        cloud.transport());
        benchsupport::HoldMeter hold;
        hold.start();
        QElapsedTimer took;
        took.start();
        sync.start();
        qsizetype answered = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            cloud.onServer([&](cloudtest::CloudServer& server) {
                answered = server.valueAt(QStringLiteral("shops/S/out")).asMap().size();
            });
        });
        poll.start(100);
        while (answered < kOrders && took.elapsed() < 300'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        hold.stop();
        std::printf("one delivery of %d orders: %lld answered in %.1f s, longest hold of the event loop %.1f ms of "
                    "processor time (%.1f ms on the wall clock) [target: no hold over 16 ms]\n",
                    kOrders, static_cast<long long>(answered), took.elapsed() / 1000.0, hold.cpuMs(), hold.wallMs());
        sync.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("load average at the end %.1f\n", benchsupport::loadAverage());
    return 0;
}
