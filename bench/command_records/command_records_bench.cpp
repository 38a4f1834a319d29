// What the till's records of the phone's orders cost its start: opening the shop's database with
// the records of 50,000 orders (product saves, counts, prices, stops over 50 days, about 270
// bytes each) all kept, and with them pruned by their life on the server's time
// (command_records.h), as the till does at its start; in milliseconds per open, with the records
// left.
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/file_system.h"
#include "services/store_names.h"
#include "services/sync/orders/command_records.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using mireld::ValueMap;

namespace {

constexpr int kOrders = 50'000;
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kFirstMs = 1'765'000'000'000;
constexpr qint64 kDays = 50;
const char* const kKinds[] = {"upsert_product", "adjust_stock", "set_price", "set_active"};

// The shop's database at dir opened as at a start: through a factory of its own, so nothing
// stays open from an earlier open.
struct OpenShop {
    mireld::DatabaseFactoryIo factory{platform::FileSystem::standard()};
    std::unique_ptr<data::Db> db;
    explicit OpenShop(const QString& dir) : db(data::Db::openAt(dir, factory)) {}
};

// The records as the till writes them, spread evenly over kDays of the server's time.
void writeOrders(const QString& dir) {
    OpenShop shop(dir);
    data::Db* db = shop.db.get();
    db->main().transaction([](mireld::MireldTransaction& txn) {
        for (int i = 0; i < kOrders; ++i) {
            const QString id = QStringLiteral("1765%1ABCD").arg(i, 9, 10, QLatin1Char('0'));
            const qint64 at = kFirstMs + qint64(i) * (kDays * kDayMs / kOrders);
            data::dbPut(txn, data::st(services::stores::kRemoteCmds), id,
                        ValueMap{{"id", id},
                                 {"at", at},
                                 {"doneAt", at + 350},
                                 {"type", kKinds[i % 4]},
                                 {"send", "K7M2Q9X4TB"},
                                 {"ans", ValueMap{{"ok", true},
                                                  {"msg", QStringLiteral("رصيد «صنف رقم %1» بقى 12.500").arg(i)},
                                                  {"data", ValueMap{{"id", QStringLiteral("p%1").arg(i)}}}}}});
        }
    });
}

struct Shops {
    QTemporaryDir dir;
    QString kept;
    QString pruned;
};

Shops& shops() {
    static Shops s = [] {
        Shops out;
        out.kept = out.dir.filePath(QStringLiteral("kept"));
        out.pruned = out.dir.filePath(QStringLiteral("pruned"));
        writeOrders(out.kept);
        writeOrders(out.pruned);
        {
            OpenShop shop(out.pruned);
            services::pruneCommandRecords(*shop.db, kFirstMs + kDays * kDayMs);
        }
        // Opened once more, as at the next start: what the prune left behind is tidied then.
        OpenShop again(out.pruned);
        return out;
    }();
    return s;
}

void openShop(benchmark::State& state, const QString& dir) {
    qsizetype records = 0;
    for (auto _ : state) {
        OpenShop shop(dir);
        records = data::dbCount(shop.db->main(), data::st(services::stores::kRemoteCmds));
        benchmark::DoNotOptimize(shop.db);
    }
    state.counters["records"] = double(records);
}

void BM_OpenShopWith50kOrderRecordsKept(benchmark::State& state) {
    openShop(state, shops().kept);
}
BENCHMARK(BM_OpenShopWith50kOrderRecordsKept)->Unit(benchmark::kMillisecond);

void BM_OpenShopWith50kOrderRecordsPruned(benchmark::State& state) {
    openShop(state, shops().pruned);
}
BENCHMARK(BM_OpenShopWith50kOrderRecordsPruned)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
