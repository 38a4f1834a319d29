// The database engine on a generated database shaped like a shop's main file after a year:
// open speed beside a plain read and a plain JSON pass, memory per MB of file, commit latency
// with and without the device flush, and compaction time.
//
//   tovra_engine_bench [folder]    (a temporary folder on the default volume when none is given)
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/file_system.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <random>
#include <string>
#include <vector>

using namespace mireld;
using Clock = std::chrono::steady_clock;

namespace {

// The real file system with the device flush left out: what a commit costs before its flush.
class NoFlushFileSystem final : public platform::FileSystem {
  public:
    explicit NoFlushFileSystem(platform::FileSystem& real) : _real(real) {}
    class File final : public platform::AppendFile {
      public:
        explicit File(std::unique_ptr<platform::AppendFile> real) : _real(std::move(real)) {}
        void append(QByteArrayView bytes) override { _real->append(bytes); }
        void sync() override {}
        qint64 size() override { return _real->size(); }
        void truncate(qint64 length) override { _real->truncate(length); }
        void close() override { _real->close(); }
        const QString& path() const override { return _real->path(); }

      private:
        std::unique_ptr<platform::AppendFile> _real;
    };
    std::unique_ptr<platform::AppendFile> openAppend(const QString& p) override {
        return std::make_unique<File>(_real.openAppend(p));
    }
    std::unique_ptr<platform::AppendFile> openTruncate(const QString& p) override {
        return std::make_unique<File>(_real.openTruncate(p));
    }
    std::unique_ptr<platform::ReadFile> openRead(const QString& p) override { return _real.openRead(p); }
    QByteArray readAll(const QString& p) override { return _real.readAll(p); }
    bool exists(const QString& p) override { return _real.exists(p); }
    bool isFile(const QString& p) override { return _real.isFile(p); }
    bool isDir(const QString& p) override { return _real.isDir(p); }
    qint64 fileSize(const QString& p) override { return _real.fileSize(p); }
    void makeDirs(const QString& p) override { _real.makeDirs(p); }
    bool remove(const QString& p) override { return _real.remove(p); }
    bool removeAll(const QString& p) override { return _real.removeAll(p); }
    void copyFile(const QString& from, const QString& to) override { _real.copyFile(from, to); }
    void replace(const QString& from, const QString& to) override { _real.replace(from, to); }
    void syncDir(const QString&) override {}
    QStringList list(const QString& p) override { return _real.list(p); }

  private:
    platform::FileSystem& _real;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <typename F>
double timeOnce(F&& f) {
    const auto start = Clock::now();
    f();
    return seconds(Clock::now() - start);
}

// The best of a few runs: the figure least disturbed by the rest of the machine.
template <typename F>
double best(int runs, F&& f) {
    double t = 1e100;
    for (int i = 0; i < runs; ++i) t = std::min(t, timeOnce(f));
    return t;
}

double residentMb() {
#if defined(__GLIBC__)
    // Hand freed heap back first, so what an earlier database left behind is not counted.
    malloc_trim(0);
#endif
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

const char* const kWords[] = {"أرز",  "سكر",     "زيت",   "شاي",   "مكرونة", "عدس",   "فول",  "جبنة", "لبن",
                              "عصير", "بسكويت",  "صابون", "شامبو", "منظف",   "تونة",  "صلصة", "ملح",  "دقيق",
                              "قهوة", "نسكافيه", "مياه",  "بيبسي", "شيبسي",  "حلاوة", "مربى", "عسل",  "بيض"};
const char* const kSizes[] = {"١ كيلو", "٥٠٠ جرام", "٢٥٠ جرام", "١ لتر", "٢ لتر", "عبوة", "كرتونة", "علبة"};

QString productId(int i) {
    return QStringLiteral("0190a%1-prod").arg(i, 7, 10, QChar(u'0'));
}

Value productRecord(int i, std::mt19937& rng) {
    const QString name = QString::fromUtf8(kWords[rng() % std::size(kWords)]) + u' ' +
                         QString::fromUtf8(kWords[rng() % std::size(kWords)]) + u' ' +
                         QString::fromUtf8(kSizes[rng() % std::size(kSizes)]);
    return Value(ValueMap{
        {QStringLiteral("id"), Value(productId(i))},
        {QStringLiteral("name"), Value(name)},
        {QStringLiteral("nameEn"), Value(QString())},
        {QStringLiteral("barcode"), Value(QString::number(6220000000000LL + i))},
        {QStringLiteral("categoryId"), Value(QStringLiteral("cat%1").arg(rng() % 40))},
        {QStringLiteral("unit"), Value(QStringLiteral("pcs"))},
        {QStringLiteral("price"), Value(qint64(500 + rng() % 50000))},
        {QStringLiteral("cost"), Value(qint64(400 + rng() % 40000))},
        {QStringLiteral("taxRate"), Value(0)},
        {QStringLiteral("minStock"), Value(qint64(5000))},
        {QStringLiteral("weighed"), Value(false)},
        {QStringLiteral("active"), Value(true)},
        {QStringLiteral("searchKey"), Value(name)},
        {QStringLiteral("createdAt"), Value(qint64(1735689600000LL + i * 1000LL))},
        {QStringLiteral("updatedAt"), Value(qint64(1735689600000LL + i * 1000LL))},
    });
}

Value levelRecord(std::mt19937& rng, qint64 at) {
    return Value(
        ValueMap{{QStringLiteral("qty"), Value(qint64(rng() % 200000))}, {QStringLiteral("at"), Value(at)}});
}

// Writes the database through the engine, in large transactions.
void generate(DatabaseFactoryIo& factory, const QString& path) {
    std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
    std::mt19937 rng(42);
    auto batches = [&](const QString& store, int count, const auto& make) {
        for (int from = 0; from < count; from += 10000) {
            db->transaction([&](MireldTransaction& txn) {
                MireldStore& s = txn.store(store);
                for (int i = from; i < std::min(count, from + 10000); ++i) {
                    auto [key, value] = make(i);
                    s.txnPut(txn, value, Value(key));
                }
            });
        }
    };
    batches(QStringLiteral("products"), 50000,
            [&](int i) { return std::pair(productId(i), productRecord(i, rng)); });
    batches(QStringLiteral("stock_levels"), 50000,
            [&](int i) { return std::pair(productId(i), levelRecord(rng, 1735689600000LL)); });
    batches(QStringLiteral("applied"), 300000, [&](int i) {
        return std::pair(
            QStringLiteral("0191%1-post").arg(i, 8, 16, QChar(u'0')),
            Value(ValueMap{{QStringLiteral("at"), Value(qint64(1735689600000LL + i * 60000LL))}}));
    });
    batches(QStringLiteral("invoice_index"), 300000, [&](int i) {
        return std::pair(
            QStringLiteral("1-1-%1").arg(i + 1, 6, 10, QChar(u'0')),
            Value(ValueMap{
                {QStringLiteral("id"), Value(QStringLiteral("0191%1-sale").arg(i, 8, 16, QChar(u'0')))},
                {QStringLiteral("month"),
                 Value(QStringLiteral("2025-%1").arg(1 + i % 12, 2, 10, QChar(u'0')))},
                {QStringLiteral("total"), Value(qint64(rng() % 500000))}}));
    });
    // Stock levels rewritten by later sales: the superseded lines a year of selling leaves.
    // A stride coprime to 50,000 keeps the keys of one batch apart, so every line stays a line.
    batches(QStringLiteral("stock_levels"), 100000, [&](int i) {
        return std::pair(productId(int((qint64(i) * 7919) % 50000)), levelRecord(rng, 1735689600000LL + i));
    });
    db->close();
}

double simdjsonPass(const QByteArray& bytes) {
    simdjson::dom::parser parser;
    simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    qint64 docs = 0;
    const double t = timeOnce([&] {
        simdjson::dom::document_stream stream;
        if (parser.parse_many(padded, 1 << 22).get(stream)) std::abort();
        for (auto doc : stream) {
            simdjson::dom::element e;
            if (doc.get(e)) std::abort();
            ++docs;
        }
    });
    benchmark::DoNotOptimize(docs);
    return t;
}

struct Latency {
    double median, p99;
};

// Sale-sized transactions: 10 stock levels rewritten.
Latency commitLatency(MireldDatabase& db, int commits) {
    std::mt19937 rng(7);
    std::vector<double> times;
    for (int n = 0; n < commits; ++n) {
        times.push_back(timeOnce([&] {
            db.transaction([&](MireldTransaction& txn) {
                MireldStore& s = txn.store(QStringLiteral("stock_levels"));
                for (int i = 0; i < 10; ++i)
                    s.txnPut(txn, levelRecord(rng, n), Value(productId(int(rng() % 50000))));
            });
        }));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString path = folder + QStringLiteral("/main.db");
    platform::FileSystem& real = platform::FileSystem::standard();
    NoFlushFileSystem noFlush(real);
    real.makeDirs(folder);
    real.remove(path);

    std::printf(
        "generating 50,000 products, 50,000 levels, 300,000 applied marks, 300,000 invoice index records,\n"
        "100,000 superseded level lines in %s ...\n",
        qPrintable(folder));
    {
        DatabaseFactoryIo factory(noFlush);
        generate(factory, path);
    }
    const double mb = double(real.fileSize(path)) / (1024.0 * 1024.0);

    QByteArray bytes;
    const double readTime = best(3, [&] { bytes = real.readAll(path); });
    const double jsonTime = std::min({simdjsonPass(bytes), simdjsonPass(bytes), simdjsonPass(bytes)});
    bytes = QByteArray();

    DatabaseFactoryIo factory(real);
    const double openTime = best(3, [&] {
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        db->close();
    });
    const double rssBefore = residentMb();
    std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
    const double rssAfter = residentMb();
    const DatabaseExportStat stat = db->exportStat();
    std::printf("file: %.1f MB, %lld lines, %lld superseded\n", mb, stat.lineCount, stat.obsoleteLineCount);
    std::printf("read the bytes:      %8.1f ms  %8.0f MB/s\n", readTime * 1e3, mb / readTime);
    std::printf("plain simdjson pass: %8.1f ms  %8.0f MB/s\n", jsonTime * 1e3, mb / jsonTime);
    std::printf("open:                %8.1f ms  %8.0f MB/s  = %.2f x the simdjson pass (target <= 4)\n",
                openTime * 1e3, mb / openTime, openTime / jsonTime);
    std::printf("resident after open: %8.1f MB   %.2f MB per MB of file\n", rssAfter - rssBefore,
                (rssAfter - rssBefore) / mb);

    const Latency flushed = commitLatency(*db, 300);
    db->close();
    DatabaseFactoryIo noFlushFactory(noFlush);
    std::shared_ptr<MireldDatabase> fast = noFlushFactory.openDatabase(path);
    const Latency unflushed = commitLatency(*fast, 3000);
    std::printf("10-record commit, device flush:    median %8.1f us  p99 %8.1f us\n", flushed.median * 1e6,
                flushed.p99 * 1e6);
    std::printf(
        "10-record commit, no device flush: median %8.1f us  p99 %8.1f us  (target < 100 us: %.2f x)\n",
        unflushed.median * 1e6, unflushed.p99 * 1e6, unflushed.median * 1e6 / 100.0);

    const double compactNoFlush = timeOnce([&] { fast->compact(); });
    fast->close();
    std::shared_ptr<MireldDatabase> again = factory.openDatabase(path);
    const double compactFlush = timeOnce([&] { again->compact(); });
    std::printf("compaction before the device flush: %8.1f ms  (target < 300 ms: %.2f x)\n",
                compactNoFlush * 1e3, compactNoFlush * 1e3 / 300.0);
    std::printf("compaction with the device flush:   %8.1f ms  -> %.1f MB\n", compactFlush * 1e3,
                double(real.fileSize(path)) / (1024.0 * 1024.0));
    again->close();
    return 0;
}
