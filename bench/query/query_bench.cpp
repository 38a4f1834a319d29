// What a find and a count cost: an equals filter over a store of 300,000 batch-like records,
// and a count and a find inside a transaction holding 1,000 uncommitted writes. Each figure is
// also given as nanoseconds per record visited (ns_per_record).
#include "mireld/mireld.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>

using namespace mireld;

namespace {

constexpr int kRecords = 300'000;
constexpr int kProducts = 1'000;  // so an equals filter on productId keeps 300 records
constexpr int kUncommitted = 1'000;

const MireldStoreRef kBatches = stringMapStoreFactory.store("batches");

QString productId(int i) {
    return QStringLiteral("p%1").arg(i % kProducts, 4, 10, QLatin1Char('0'));
}

ValueMap batch(int i) {
    return ValueMap{{"productId", productId(i)},
                    {"qty", qint64(1000 * (i % 17 + 1))},
                    {"cost", qint64(250 + i % 900)},
                    {"expiry", QStringLiteral("2027-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0'))},
                    {"lot", QStringLiteral("L%1").arg(i)},
                    {"supplierId", QStringLiteral("s%1").arg(i % 40)},
                    {"tags", ValueList{"cold", i % 2 ? "shelf" : "store"}},
                    {"at", qint64(1'760'000'000'000LL + i)}};
}

// One database for every benchmark of the program, filled once.
MireldDatabase& database() {
    static QTemporaryDir dir;
    static std::shared_ptr<MireldDatabase> db = [] {
        auto opened = databaseFactoryIo().openDatabase(dir.filePath("bench.db"));
        constexpr int kPerTransaction = 30'000;
        for (int from = 0; from < kRecords; from += kPerTransaction) {
            opened->transaction([&](MireldTransaction& txn) {
                for (int i = from; i < from + kPerTransaction; ++i)
                    kBatches.record(QStringLiteral("b%1").arg(i, 7, 10, QLatin1Char('0'))).put(txn, batch(i));
            });
        }
        // Measure the records as an open reads them from the file, as the shop's program has them.
        const QString path = opened->path();
        opened->close();
        opened = databaseFactoryIo().openDatabase(path);
        // Build the cached key-ordered array now, not in the first measured find.
        kBatches.find(opened, Finder(Filter::equals("_key", "")));
        return opened;
    }();
    return *db;
}

// Times the loop's body on a steady clock, so the figure per record is plain nanoseconds.
class PerRecord {
  public:
    void start() { _from = std::chrono::steady_clock::now(); }
    void stop() {
        _total += std::chrono::steady_clock::now() - _from;
        ++_runs;
    }
    double nanosPer(double visited) const {
        return _runs ? std::chrono::duration<double, std::nano>(_total).count() / (double(_runs) * visited)
                     : 0;
    }

  private:
    std::chrono::steady_clock::time_point _from;
    std::chrono::steady_clock::duration _total{};
    qint64 _runs = 0;
};

void runFind(benchmark::State& state, const std::optional<Finder>& finder) {
    MireldDatabase& db = database();
    std::size_t found = 0;
    PerRecord timer;
    for (auto _ : state) {
        timer.start();
        const auto result = kBatches.find(db, finder);
        timer.stop();
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["found"] = double(found);
    state.counters["ns_per_record"] = timer.nanosPer(kRecords);
}

void BM_FindEqualsField(benchmark::State& state) {
    runFind(state, Finder(Filter::equals("productId", productId(123))));
}
BENCHMARK(BM_FindEqualsField)->Unit(benchmark::kMillisecond);

void BM_FindEqualsAnyElement(benchmark::State& state) {
    runFind(state, Finder(Filter::equals("tags.@", "missing")));
}
BENCHMARK(BM_FindEqualsAnyElement)->Unit(benchmark::kMillisecond);

// Nearly every record matches: the cost of handing out 299,700 snapshots.
void BM_FindNotEqualsField(benchmark::State& state) {
    runFind(state, Finder(Filter::notEquals("productId", productId(123))));
}
BENCHMARK(BM_FindNotEqualsField)->Unit(benchmark::kMillisecond);

// Runs the loop inside a transaction holding kUncommitted writes (half replacing committed
// records, half new), then abandons it so nothing is written.
struct Abandon {};
template <typename Body>
void insideTransactionWithWrites(benchmark::State& state, const Body& body) {
    MireldDatabase& db = database();
    try {
        db.transaction([&](MireldTransaction& txn) {
            for (int i = 0; i < kUncommitted; ++i) {
                const int n = i % 2 ? i * 250 : kRecords + i;
                kBatches.record(QStringLiteral("b%1").arg(n, 7, 10, QLatin1Char('0'))).put(txn, batch(n));
            }
            for (auto _ : state) body(txn);
            throw Abandon{};
        });
    } catch (const Abandon&) {
    }
}

void BM_CountInTransaction(benchmark::State& state) {
    qsizetype count = 0;
    PerRecord timer;
    insideTransactionWithWrites(state, [&](MireldTransaction& txn) {
        timer.start();
        count = kBatches.count(txn);
        timer.stop();
        benchmark::DoNotOptimize(count);
    });
    state.counters["count"] = double(count);
    state.counters["ns_per_overlay_record"] = timer.nanosPer(kUncommitted);
}
BENCHMARK(BM_CountInTransaction)->Unit(benchmark::kMicrosecond);

void BM_FindEqualsInTransaction(benchmark::State& state) {
    std::size_t found = 0;
    const Finder finder(Filter::equals("productId", productId(123)));
    PerRecord timer;
    insideTransactionWithWrites(state, [&](MireldTransaction& txn) {
        timer.start();
        const auto result = kBatches.find(txn, finder);
        timer.stop();
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    });
    state.counters["found"] = double(found);
    state.counters["ns_per_record"] = timer.nanosPer(kRecords + kUncommitted);
}
BENCHMARK(BM_FindEqualsInTransaction)->Unit(benchmark::kMillisecond);

void BM_CountCommitted(benchmark::State& state) {
    MireldDatabase& db = database();
    for (auto _ : state) benchmark::DoNotOptimize(kBatches.count(db));
}
BENCHMARK(BM_CountCommitted);

}  // namespace

BENCHMARK_MAIN();
