// What the counter waits for: one durable cash sale of five lines (counter, ledger commit, main
// commit, pending delete and journal line, each forced to the device) on a shop with 50,000
// products and a month of sales, as median and 99th percentile with the device flushes per sale;
// and the cart calculation of a 50-line cart against 20 live promotions.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/settings/app_settings.h"
#include "support/flush_counting_file_system.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

using mireld::ValueMap;

namespace {

// Product ids and barcodes are formed with five and ten digits, so they all have the same length
// up to this count.
constexpr int kProducts = 50'000;
// This is 300 sales a day over 30 days.
constexpr int kSalesInMonth = 9'000;  // 300 a day
// The ISO text has no zone, so Qt reads it as local time.
const qint64 kMonthStart =
    QDateTime::fromString(QStringLiteral("2026-03-01T08:00:00"), Qt::ISODate).toMSecsSinceEpoch();

// Gives the same product for the same i every time. The ledger lines and cartOf both use it to
// find products without storing them. Price is 500 + (i·37) mod 20,000, which gives 500 to 20,499.
// Cost is price × 3 / 4 with integer division, so a price of 501 gives 375. Every seventh product
// carries 1400 bps of tax.
data::Product makeProduct(int i) {
    data::Product p{.id = QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')),
                    .name = QStringLiteral("صنف رقم %1").arg(i),
                    .barcode = QStringLiteral("622%1").arg(i, 10, 10, QLatin1Char('0'))};
    p.categoryId = QStringLiteral("c%1").arg(i % 40);
    p.price = 500 + (i * 37) % 20000;
    p.cost = p.price * 3 / 4;
    p.taxRateBps = i % 7 == 0 ? 1400 : 0;
    p.createdAt = p.updatedAt = kMonthStart;
    return p;
}


// fs is declared before factory, which holds it by reference, and dir comes before db. Members are
// destroyed in reverse order, so engine goes before catalog, settings, box and db.
struct Shop {
    explicit Shop(const QString& base) : dir(base + QStringLiteral("/tovra-posting-bench-XXXXXX")) {}
    benchsupport::FlushCountingFileSystem fs;
    mireld::DatabaseFactoryIo factory{fs};
    QTemporaryDir dir;
    // The fixed clock stands 29 days after kMonthStart.
    platform::FixedClock clock{kMonthStart + 29LL * 86'400'000};
    std::unique_ptr<data::Db> db;
    std::unique_ptr<platform::SecretBox> box;
    std::unique_ptr<services::AppSettings> settings;
    std::unique_ptr<services::Catalog> catalog;
    std::unique_ptr<services::Engine> engine;
};

// Built once per place: on the machine's disk, where every flush waits for the device, or in
// memory-backed storage, where a flush costs nothing and what is left is the engine's own work.
std::unique_ptr<Shop> build(const QString& base) {
    auto made = std::make_unique<Shop>(base);
    Shop& out = *made;
    {
        // The clock is installed before the database opens and the services are built, so each of
        // them sees this shop's clock.
        platform::Clock::setInstance(&out.clock);
        out.db = data::Db::openAt(out.dir.filePath("data"), out.factory);
        // One transaction writes all 50,000 products, each with a stock level of 100,000.
        out.db->main().transaction([&](mireld::MireldTransaction& txn) {
            for (int i = 0; i < kProducts; ++i) {
                const data::Product p = makeProduct(i);
                data::dbPut(txn, data::st("products"), p.id, p.toMap());
                data::dbPut(txn, data::st("levels"), p.id, ValueMap{{"id", p.id}, {"qty", 100'000}});
            }
            // What a month of sales left in the main database.
            for (int i = 0; i < kSalesInMonth; ++i) {
                const QString id = QStringLiteral("s%1").arg(i, 6, 10, QLatin1Char('0'));
                const QString no = QStringLiteral("01-P1-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
                // Sales are 280,000 ms apart, which is 4 min 40 s.
                const qint64 ts = kMonthStart + qint64(i) * 280'000;
                data::dbPut(txn, data::st("invoice_index"), no, ValueMap{{"no", no}, {"id", id}, {"ts", ts}});
                data::dbPut(txn, data::st("applied"), id + ":sale", ValueMap{{"ts", ts}});
            }
            // Records 9,000 under inv-P1, matching the number of invoices seeded above.
            data::dbPut(txn, data::st("seq"), "inv-P1", ValueMap{{"n", kSalesInMonth}});
        });
        // The month's ledger: its sales with five lines each, their moves and cash.
        auto ledger = out.db->ledgerAtMs(kMonthStart);
        ledger->transaction([&](mireld::MireldTransaction& txn) {
            for (int i = 0; i < kSalesInMonth; ++i) {
                data::Sale sale;
                sale.id = QStringLiteral("s%1").arg(i, 6, 10, QLatin1Char('0'));
                sale.no = QStringLiteral("01-P1-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
                sale.ts = kMonthStart + qint64(i) * 280'000;
                for (int l = 0; l < 5; ++l) {
                    const data::Product p = makeProduct((i * 5 + l) % kProducts);
                    sale.lines.append(data::SaleLine{.productId = p.id,
                                                     .name = p.name,
                                                     .qty = 1000,
                                                     .unitPrice = p.price,
                                                     .gross = p.price,
                                                     .net = p.price});
                    data::dbPut(
                        txn, data::st("stock_moves"), sale.id + QStringLiteral(":sale:%1").arg(l),
                        ValueMap{{"id", sale.id}, {"ts", sale.ts}, {"productId", p.id}, {"qty", -1000}});
                }
                // Each seeded sale is paid 10,000 in cash, which matches its cash move.
                sale.payments = {data::Payment{"cash", 10000, {}}};
                data::dbPut(txn, data::st("sales"), sale.id, sale.toMap());
                data::dbPut(txn, data::st("cash_moves"), sale.id + ":sale:cash",
                            ValueMap{{"id", sale.id}, {"ts", sale.ts}, {"amount", 10000}});
            }
        });
        // The key file lives inside the shop's temporary folder.
        out.box = platform::makeKeyFileSecretBox(out.dir.filePath("key/secret.key"));
        // The build order follows the dependencies: settings need db and box, catalog needs
        // settings, and engine needs catalog. load and init finish before the shop is returned.
        out.settings = services::AppSettings::load(*out.db, *out.box);
        out.catalog =
            std::make_unique<services::Catalog>(*out.db, *out.settings, platform::Clock::instance());
        out.catalog->load();
        out.engine = std::make_unique<services::Engine>(*out.db, *out.settings, *out.catalog,
                                                        platform::Clock::instance());
        out.engine->init();
    }
    return made;
}

// Built on the first call. The clock is installed again on every call, because memoryShop may have
// put in its own clock in between.
Shop& diskShop() {
    static std::unique_ptr<Shop> s = build(QDir::tempPath());
    platform::Clock::setInstance(&s->clock);
    return *s;
}

// Uses /dev/shm where it is writable and otherwise falls back to the temp folder, which then hits
// the disk.
Shop& memoryShop() {
    static std::unique_ptr<Shop> s = build(
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath());
    platform::Clock::setInstance(&s->clock);
    return *s;
}

// Line i takes product (first + 997i) mod 50,000, so first 7 and i = 2 gives product 2001.
// Quantities cycle 1000, 1500, 2000. value() returns a default Product for an id that is not in
// the catalog.
QList<services::CartLine> cartOf(Shop& s, int n, int first) {
    QList<services::CartLine> lines;
    for (int i = 0; i < n; ++i) {
        const data::Product p = s.catalog->products().value(makeProduct((first + i * 997) % kProducts).id);
        lines.append(
            services::CartLine{QStringLiteral("L%1").arg(i + 1), p, 1000 + (i % 3) * 500, p.price, 0});
    }
    return lines;
}

// The index is floor(q·n), capped at the last element, so q = 1.0 gives the maximum.
double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void commitSales(benchmark::State& state, Shop& s) {
    const services::Actor actor{QStringLiteral("u1"), QStringLiteral("كاشير")};
    const data::Shift shift{.id = QStringLiteral("sh1")};
    // Sales are taken only against a shift open as stored.
    data::dbPut(s.db->main(), data::st(QStringLiteral("shifts")), shift.id, shift.toMap());
    std::vector<double> micros;
    int n = 0;
    const qint64 flushesBefore = s.fs.flushes();
    for (auto _ : state) {
        // Building the cart and advancing the clock one second fall outside the timing. Each sale
        // gets its own time, and the n·13 offset changes the products.
        state.PauseTiming();
        const services::CartTotals totals = services::calcCart(cartOf(s, 5, n * 13), *s.settings, {});
        // Cash tendered is 500 more than the total.
        const QList<data::Payment> pays{data::Payment{QStringLiteral("cash"), totals.total + 500, {}}};
        s.clock.advance(1000);
        ++n;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // The steady-clock micros give the percentiles, alongside the library's own timing.
        benchmark::DoNotOptimize(s.engine->commitSale(actor, totals, pays, shift, {}));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
    // Flushes counted from before the loop, divided by the number of sales.
    state.counters["flushes_per_sale"] = double(s.fs.flushes() - flushesBefore) / double(micros.size());
}

// Device flushes per sale: the counter, the ledger commit, the main commit and the pending delete
// (one each), and the journal line.
void BM_CommitSaleFiveLinesCash_DeviceFlush(benchmark::State& state) {
    // The disk-backed shop, so each flush waits for the device.
    commitSales(state, diskShop());
}
BENCHMARK(BM_CommitSaleFiveLinesCash_DeviceFlush)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The memory-backed shop, so flushes cost almost nothing.
void BM_CommitSaleFiveLinesCash_MemoryBacked(benchmark::State& state) {
    commitSales(state, memoryShop());
}
BENCHMARK(BM_CommitSaleFiveLinesCash_MemoryBacked)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The memory shop is used because only pricing runs here and no storage is touched.
void BM_CalcCartFiftyLinesTwentyPromos(benchmark::State& state) {
    Shop& s = memoryShop();
    const QList<services::CartLine> lines = cartOf(s, 50, 7);
    // Twenty live promotions of every kind: half aimed at products in the cart, the rest at
    // categories, one invoice threshold.
    QList<data::Promo> promos;
    // Promotions 0 to 18 cycle these four types with i mod 4, and promotion 19 is the invoice
    // threshold.
    const char* types[] = {"percent_off", "amount_off", "fixed_price", "buy_x_get_y"};
    for (int i = 0; i < 20; ++i) {
        data::Promo p;
        p.id = QStringLiteral("promo%1").arg(i);
        p.name = QStringLiteral("عرض %1").arg(i);
        p.type = QString::fromLatin1(i == 19 ? "invoice_threshold" : types[i % 4]);
        if (i < 10)
            p.productId = lines[i * 4].product.id;
        else
            p.categoryId = QStringLiteral("c%1").arg(i);
        // fixed_price gets 300, amount_off gets 50, and every other type gets 1000.
        p.value = p.type == u"fixed_price" ? 300 : p.type == u"amount_off" ? 50 : 1000;
        p.buyQty = 1000;
        p.getQty = 1000;
        p.threshold = 5000;
        // Every promotion stays live until one day after the shop's clock.
        p.to = s.clock.nowMs() + 86'400'000;
        promos.append(p);
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(services::calcCart(lines, *s.settings, {promos, s.clock.nowMs()}, 100));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
// The library picks the iteration count here, unlike the fixed 1,000 for commits.
BENCHMARK(BM_CalcCartFiftyLinesTwentyPromos)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
