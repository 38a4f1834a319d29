// A busy linked shop's uploads against the loopback cloud, which runs on a thread of its own so
// that its work never counts as the shop's: 50,000 products, 300 sales a day, the last day's
// sales still queued. Prints the first upload after a start (the day's sales 60 at a time, the
// whole stock map, the 30-day backfill) in total and its longest hold of the event loop, then
// the upload of one sale (with the live document and today's summary) and its hold; then the
// round trip of the phone's set_price and mobile_sale orders.
//
// Usage: tovra_sync_bench [--shop DIR]. Without a folder the shop is generated in a temporary
// one (a year of trading, the last two months posted through the engine); the uploads change
// the outbox, so a folder given is copied first.
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "services/pricing/cart.h"
#include "services/sync/link/cloud_sync_service.h"
#include "services/sync/rest/firebase_rest.h"
#include "shop/shop_generator.h"
#include "support/cloud_bench_shop.h"
#include "support/hold_meter.h"
#include "wait_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

using mireld::ValueMap;

namespace {

using benchsupport::HoldMeter;
using benchsupport::loadAverage;

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    tzset();
    QCoreApplication app(argc, argv);
    QString given;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--shop") given = QString::fromLocal8Bit(argv[i + 1]);

    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("data"));
    const QString keyFile = tmp.filePath(QStringLiteral("tovra-sync-bench.key"));
    shopgen::ShopShape shape;
    if (given.isEmpty()) {
        shape.years = 1;
        shape.postedMonths = 2;
        shape.firstDay = QDate(2025, 12, 1);
        std::printf("generating the shop (%d products, %d sales a day) ...\n", shape.products, shape.salesPerDay);
        std::fflush(stdout);
        QElapsedTimer took;
        took.start();
        shopgen::generateShop(dir, keyFile, shape, [](const QString&) {});
        std::printf("  generated in %.0f s\n", took.elapsed() / 1000.0);
    } else {
        // The shop bench's folder and key: copied, since the uploads empty the outbox.
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), given, dir});
        QFile::copy(QFileInfo(given).absolutePath() + QStringLiteral("/tovra-shop-bench.key"), keyFile);
    }
    platform::FixedClock clock(shopgen::shopNow(shape) + 10 * 60'000);
    platform::ScopedClock pin(clock);

    benchsupport::CloudOnThread cloud;
    benchsupport::LinkedShop shop(dir, keyFile, cloud);
    shop.settings->setMany(ValueMap{{"cloudBackfilled", false}});
    data::Db* const db = shop.db.get();
    services::Catalog& catalog = shop.catalog;
    services::Engine& engine = shop.engine;
    const int queued = int(data::dbCount(db->main(), data::st(QStringLiteral("outbox"))));
    std::printf("shop: %lld products, %d sales queued; load average %.1f\n",
                static_cast<long long>(catalog.products().size()), queued, loadAverage());

    // A month's ledger is opened by whatever reads it first after a start (the first sale, a
    // report, an upload); its open is the database's own figure, measured apart.
    {
        QElapsedTimer open;
        open.start();
        db->currentLedger();
        db->ledgerAtMs(clock.nowMs() - 86'400'000);  // the queued sales are yesterday's
        std::printf("the ledgers of this month and of the queued sales opened in %.0f ms (before the uploads)\n",
                    double(open.nsecsElapsed()) / 1e6);
    }
    services::CloudSyncService sync(*db, *shop.settings, engine, catalog, shop.reports, shop.auth, cloud.transport());
    sync.start();
    QElapsedTimer connecting;
    connecting.start();
    while (!sync.connected() && connecting.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!sync.connected()) {
        std::fprintf(stderr, "the control stream did not connect\n");
        return 1;
    }

    int patchesBefore = 0;
    qint64 servingBefore = 0;
    cloud.onServer([&](cloudtest::CloudServer& server) {
        patchesBefore = server.count(QStringLiteral("PATCH"), QStringLiteral("/shops/S"));
        servingBefore = server.servingNs();
    });
    HoldMeter hold;
    hold.start();
    QElapsedTimer first;
    first.start();
    cloudtest::wait(sync.push(true, true));
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    hold.stop();
    int patches = 0;
    double servingMs = 0;
    qsizetype stock = 0, days = 0, sales = 0;
    cloud.onServer([&](cloudtest::CloudServer& server) {
        patches = server.count(QStringLiteral("PATCH"), QStringLiteral("/shops/S")) - patchesBefore;
        servingMs = double(server.servingNs() - servingBefore) / 1e6;
        stock = server.valueAt(QStringLiteral("shops/S/stock/D1")).asMap().size();
        days = server.valueAt(QStringLiteral("shops/S/days/D1")).asMap().size();
        sales = server.valueAt(QStringLiteral("shops/S/sales/D1")).asMap().size();
    });
    // The loopback cloud shares the two cores: its answering is printed apart, the rest is the shop's.
    std::printf("first upload after start: %.0f ms in %d merges (%lld sales, %lld stock entries, %lld days), "
                "of which the loopback cloud answering %.0f ms; "
                "longest hold of the event loop %.1f ms of processor time (%.1f ms on the wall clock); %s left queued "
                "[targets: under 5000 ms, no hold over 16 ms]\n",
                firstMs, patches, static_cast<long long>(sales), static_cast<long long>(stock),
                static_cast<long long>(days), servingMs, hold.cpuMs(), hold.wallMs(), sync.pending() == 0 ? "nothing" : "some");

    // One sale at a time, each uploaded with the live document and today's summary. The runs are
    // 16 s apart, so one of them passes the 300 s mark and also compares the whole stock: the max.
    const data::Shift shift = engine.openShift(services::Actor{"u1", "bench"}, 10000);
    std::vector<double> one, holds, wallHolds;
    for (int i = 0; i < 20; ++i) {
        clock.advance(16'000);
        const data::Product p = catalog.products().value(shopgen::productId(i * 97));
        const services::CartTotals t =
            services::calcCart({services::CartLine{QStringLiteral("L1"), p, 1000, p.price, 0}}, *shop.settings, {});
        engine.commitSale(services::Actor{"u1", "bench"}, t, {data::Payment{"cash", t.total, {}}}, shift, {});
        hold.start();
        QElapsedTimer took;
        took.start();
        cloudtest::wait(sync.push());
        one.push_back(double(took.nsecsElapsed()) / 1e6);
        hold.stop();
        holds.push_back(hold.cpuMs());
        wallHolds.push_back(hold.wallMs());
    }
    std::sort(one.begin(), one.end());
    std::sort(holds.begin(), holds.end());
    std::sort(wallHolds.begin(), wallHolds.end());
    std::printf("one sale's upload (live document and day summary included), 20 runs: median %.1f ms, "
                "max %.1f ms (the run that also gathers the heavy state); "
                "longest hold median %.1f ms, max %.1f ms of processor time (wall clock median %.1f, max %.1f) "
                "[target: under 100 ms]\n",
                one[one.size() / 2], one.back(), holds[holds.size() / 2], holds.back(),
                wallHolds[wallHolds.size() / 2], wallHolds.back());
    // Commands from the phone: from its write of the order to the answer it can read.
    {
        auto phone = std::make_unique<cloud::FirebaseRest>(cloud::FbConfig(cloud.apiKey(), cloud.dbUrl()),
                                                           QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"),
                                                           cloud.transport());
        cloud.onServer([&](cloudtest::CloudServer& server) {
            server.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"), QStringLiteral("S"));
        });
        cloudtest::wait(phone->signIn());
        int next = 0;
        const auto roundTrip = [&](ValueMap cmd) {
            const QString id = QStringLiteral("b%1").arg(next++);
            cmd.insert(QStringLiteral("ts"), ValueMap{{".sv", "timestamp"}});
            QElapsedTimer took;
            took.start();
            cloudtest::wait(phone->put(QStringLiteral("shops/S/ctl/D1/cmds/") + id, cmd));
            bool answered = false;
            while (!answered && took.elapsed() < 60'000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                cloud.onServer([&](cloudtest::CloudServer& server) {
                    answered = !server.valueAt(QStringLiteral("shops/S/out/") + id).isNull();
                });
            }
            return answered ? double(took.nsecsElapsed()) / 1e6 : -1.0;
        };
        const auto setPrice = [&](int i) {
            return ValueMap{{"type", "set_price"}, {"productId", shopgen::productId(i * 31)}, {"price", 1000 + i}};
        };
        const auto mobileSale = [&](int i) {
            return ValueMap{{"type", "mobile_sale"},
                            {"pay", "cash"},
                            {"lines", ValueMap{{"l0", ValueMap{{"id", shopgen::productId(i * 53)}, {"q", 1000}}},
                                               {"l1", ValueMap{{"id", shopgen::productId(i * 59 + 1)}, {"q", 2000}}}}}};
        };
        for (const auto& [name, make] : {std::pair<const char*, std::function<ValueMap(int)>>{"set_price", setPrice},
                                         std::pair<const char*, std::function<ValueMap(int)>>{"mobile_sale", mobileSale}}) {
            std::vector<double> ms;
            // The clock stands still here: the shop's idea of the server's time already runs
            // 320 s ahead (the sales above), and the guarded orders must stay inside 15 minutes.
            for (int i = 0; i < 20; ++i) ms.push_back(roundTrip(make(i)));
            std::sort(ms.begin(), ms.end());
            std::printf("%s from the phone's write to its answer, 20 runs: median %.0f ms, p99 %.0f ms [target: p99 under 2000 ms]\n",
                        name, ms[ms.size() / 2], ms.back());
        }
        // Right after a start: the order comes with the first delivery of the new stream.
        sync.stop();
        sync.start();
        std::printf("set_price right after a start: %.0f ms [target: under 12000 ms]\n", roundTrip(setPrice(99)));
    }
    std::printf("load average at the end %.1f\n", loadAverage());

    sync.stop();
    return 0;
}
