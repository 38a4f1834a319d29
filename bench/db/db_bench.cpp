// What a report's range read costs: queryRange over three month ledgers of 10,000 sales each
// (every record read, a third kept), given as nanoseconds per record visited; and what a typed
// settings read costs, which documents and screens make many times per build.
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/secret_box.h"
#include "services/settings/app_settings.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

using mireld::ValueMap;

namespace {

// Each month gets 10,000 sales 240,000 ms (four minutes) apart, so they span about 27.8 days from
// 08:00 on its first day.
constexpr int kSalesPerMonth = 10'000;
const char* const kMonths[] = {"2026-01", "2026-02", "2026-03"};

// Both the written timestamps and the query bounds go through this one parse, so they share the
// same zone handling.
qint64 ms(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// Members are destroyed in reverse order, so the temporary folder outlives the database, secret
// box and settings that use it.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<data::Db> db;
    std::unique_ptr<platform::SecretBox> box;
    std::unique_ptr<services::AppSettings> settings;
};

Shop& shop() {
    // Built once on first use and shared by both benchmarks, so the writing of 30,000 sales stays
    // outside every timed loop.
    static Shop s = [] {
        Shop out;
        out.db = data::Db::openAt(out.dir.filePath("data"), mireld::databaseFactoryIo());
        for (const char* month : kMonths) {
            auto ledger = out.db->ledgerFor(QString::fromLatin1(month));
            const qint64 start = ms((QByteArray(month) + "-01T08:00:00").constData());
            ledger->transaction([&](mireld::MireldTransaction& txn) {
                for (int i = 0; i < kSalesPerMonth; ++i) {
                    const QString id = QStringLiteral("s%1").arg(i, 6, 10, QLatin1Char('0'));
                    // Keys run s000000 to s009999 in each month; every 50th sale (i % 50 == 0) is
                    // marked void.
                    data::dbPut(txn, data::st("sales"), id,
                                ValueMap{{"id", id},
                                         {"ts", start + qint64(i) * 240'000},
                                         {"total", qint64(100 + i % 5000)},
                                         {"status", i % 50 ? "done" : "void"}});
                }
            });
        }
        out.box = platform::makeKeyFileSecretBox(out.dir.filePath("key/secret.key"));
        out.settings = services::AppSettings::load(*out.db, *out.box);
        // Stored before any read, so each typed read finds a saved value.
        out.settings->setMany(ValueMap{{"storeName", "بقالة"}, {"roundingStep", 25.5}, {"printQr", false}});
        return out;
    }();
    return s;
}

void BM_QueryRangeThreeMonths(benchmark::State& state) {
    Shop& s = shop();
    // The middle month whole, plus the end of the first and the start of the last.
    const qint64 from = ms("2026-01-20T00:00:00");
    const qint64 to = ms("2026-03-10T00:00:00");
    qsizetype kept = 0;
    for (auto _ : state) {
        // Reads all three month ledgers and keeps only sales whose ts falls between the bounds.
        auto sales = s.db->queryRange("sales", from, to);
        kept = sales.size();
        benchmark::DoNotOptimize(sales);
    }
    state.counters["kept"] = double(kept);
    // An iteration-invariant rate, inverted, is time per record, counted over all 30,000 records
    // read rather than the third kept.
    state.counters["ns_per_record"] =
        benchmark::Counter(double(3 * kSalesPerMonth),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueryRangeThreeMonths)->Unit(benchmark::kMillisecond);

void BM_SettingsTypedReads(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        // Each result goes through DoNotOptimize so the reads are not dropped.
        benchmark::DoNotOptimize(s.settings->storeName());
        benchmark::DoNotOptimize(s.settings->roundingStep());
        benchmark::DoNotOptimize(s.settings->printQr());
        benchmark::DoNotOptimize(s.settings->route(u"receipt"));
    }
}
BENCHMARK(BM_SettingsTypedReads);

}  // namespace

BENCHMARK_MAIN();
