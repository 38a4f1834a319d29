// The database engine on a generated database shaped like a shop's main file, like a busy
// month's ledger, or on a given file: open speed beside a plain read and a plain JSON pass,
// memory per MB of file, commit latency with and without the device flush, commit latency
// while a compaction runs, and compaction time.
//
//   tovra_engine_bench [folder]                 a main-like file, generated in folder
//   tovra_engine_bench --ledger [folder]        a month ledger of large sale documents
//   tovra_engine_bench --file PATH [folder]     a copy of PATH
// (a temporary folder on the default volume when none is given)
//   tovra_engine_bench --write-main PATH        only writes the generated main-like file to PATH
//   tovra_engine_bench --write-ledger PATH      only writes the generated month ledger to PATH
//   tovra_engine_bench --open-only PATH [threads]  opens PATH five times and nothing else (for a
//                                                  profiler)
//   tovra_engine_bench --compact-only PATH [threads]  compacts PATH five times with the device
//                                                     flush (threads: encoding threads, -1 none)
//   tovra_engine_bench --during-compaction PATH [folder] [runs] [gap]  on a copy of PATH: the
//                      commits while a compaction becomes due and runs, on the cores the process
//                      may use (run it under taskset -c 0,1 for a two-core shop computer), where
//                      the slowest waited, and the median of the runs (3 unless given); gap: ms
//                      between the commits while it runs (none unless given)
#include "mireld/background_compaction.h"
#include "mireld/database_factory_io.h"
#include "mireld/database_internals.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/parallel_line_reader.h"
#include "mireld/usable_cores.h"
#include "platform/file_system.h"
#include "support/hold_meter.h"
#include "support/no_flush_file_system.h"

#include "commit_wait_meter.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace mireld;
using Clock = std::chrono::steady_clock;

namespace {

using benchsupport::NoFlushFileSystem;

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

// A sale document as a month ledger holds it: two to six lines with Arabic names,
// payments and totals.
Value saleRecord(int i, std::mt19937& rng) {
    ValueList lines;
    const int count = 2 + int(rng() % 5);
    qint64 total = 0;
    for (int l = 0; l < count; ++l) {
        const int product = int(rng() % 50000);
        const qint64 qty = 1000 * qint64(1 + rng() % 5);
        const qint64 price = qint64(500 + rng() % 50000);
        total += price * qty / 1000;
        lines.append(Value(ValueMap{
            {QStringLiteral("productId"), Value(productId(product))},
            {QStringLiteral("name"), Value(QString::fromUtf8(kWords[rng() % std::size(kWords)]) + u' ' +
                                           QString::fromUtf8(kSizes[rng() % std::size(kSizes)]))},
            {QStringLiteral("qty"), Value(qty)},
            {QStringLiteral("unitPrice"), Value(price)},
            {QStringLiteral("discount"), Value(qint64(0))},
            {QStringLiteral("total"), Value(price * qty / 1000)},
        }));
    }
    return Value(ValueMap{
        {QStringLiteral("id"), Value(QStringLiteral("0192%1-sale").arg(i, 8, 16, QChar(u'0')))},
        {QStringLiteral("invoiceNo"), Value(QStringLiteral("1-1-%1").arg(i + 1, 6, 10, QChar(u'0')))},
        {QStringLiteral("at"), Value(qint64(1764547200000LL + i * 6000LL))},
        {QStringLiteral("cashierId"), Value(QStringLiteral("user%1").arg(rng() % 6))},
        {QStringLiteral("shiftId"), Value(QStringLiteral("0192shift-%1").arg(i / 400))},
        {QStringLiteral("customerId"), Value(QString())},
        {QStringLiteral("lines"), Value(lines)},
        {QStringLiteral("payments"),
         Value(ValueList{Value(ValueMap{{QStringLiteral("method"), Value(QStringLiteral("cash"))},
                                        {QStringLiteral("amount"), Value(total)}})})},
        {QStringLiteral("subtotal"), Value(total)},
        {QStringLiteral("total"), Value(total)},
        {QStringLiteral("status"), Value(QStringLiteral("posted"))},
    });
}

// A busy month's ledger: sale documents, each written once.
void generateLedger(DatabaseFactoryIo& factory, const QString& path, int sales) {
    std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
    std::mt19937 rng(43);
    for (int from = 0; from < sales; from += 5000) {
        db->transaction([&](MireldTransaction& txn) {
            MireldStore& s = txn.store(QStringLiteral("sales"));
            for (int i = from; i < std::min(sales, from + 5000); ++i)
                s.txnPut(txn, saleRecord(i, rng),
                         Value(QStringLiteral("0192%1-sale").arg(i, 8, 16, QChar(u'0'))));
        });
    }
    db->close();
}

// Every value of a document: keys unescaped, texts unescaped, numbers parsed.
void visitAll(simdjson::ondemand::value value, qint64& seen) {
    ++seen;
    switch (value.type().value()) {
        case simdjson::ondemand::json_type::object:
            for (auto field : value.get_object()) {
                seen += qint64(field.unescaped_key().value().size());
                visitAll(field.value().value(), seen);
            }
            break;
        case simdjson::ondemand::json_type::array:
            for (auto element : value.get_array()) visitAll(element.value(), seen);
            break;
        case simdjson::ondemand::json_type::string:
            seen += qint64(value.get_string().value().size());
            break;
        case simdjson::ondemand::json_type::number:
            seen += qint64(value.get_number().value().get_number_type());
            break;
        case simdjson::ondemand::json_type::boolean:
            seen += value.get_bool().value();
            break;
        case simdjson::ondemand::json_type::null:
            seen += value.is_null().value();
            break;
    }
}

// The plain On-Demand pass of the table: every line parsed, every field visited.
double onDemandPass(const QByteArray& bytes) {
    simdjson::ondemand::parser parser;
    simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    qint64 seen = 0;
    const double t = timeOnce([&] {
        simdjson::ondemand::document_stream stream = parser.iterate_many(padded, 1 << 22).value();
        for (auto doc : stream) visitAll(doc.get_value().value(), seen);
    });
    benchmark::DoNotOptimize(seen);
    return t;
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
    double median, p99, slowest;
};

Latency summarize(std::vector<double> times) {
    if (times.empty()) return {0, 0, 0};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100], times.back()};
}

// Sale-sized commits until one starts a compaction, then while it runs: the latency of the
// commits made while it ran (the one that put it in place included), and how long it ran; and
// where the slowest of them waited.
struct DuringCompaction {
    Latency latency;
    int commits = 0;
    double runTime = 0;
    double startCommit = 0;
    double swapCommit = 0;
    enginebench::CommitWaits swapWaits;     // of the commit that put the new file in place
    enginebench::CommitWaits slowestWaits;  // of the slowest commit
    enginebench::CommitWaits mostWaits;     // the longest of each wait over all the commits
    // The commits' times less their waits for a processor: what they take on a machine whose
    // other programs leave the committing thread a core (a shop's till, not a busy build machine).
    Latency onOwnCore;
    double longestCompactionFlush = 0;      // the compaction's own longest device flush
    Latency quiet;                          // the same commits before, with no compaction
};

// gap: a pause before each commit while the compaction runs, as at a till where sales come
// seconds apart and the compaction's writes pile up in the device between two commits' flushes.
DuringCompaction commitsDuringCompaction(MireldDatabase& db, enginebench::CommitWaitMeter& meter,
                                         std::chrono::milliseconds gap = {}) {
    std::mt19937 rng(11);
    auto commit = [&](int n) {
        db.transaction([&](MireldTransaction& txn) {
            MireldStore& s = txn.store(QStringLiteral("bench_levels"));
            for (int i = 0; i < 10; ++i)
                s.txnPut(txn, levelRecord(rng, n), Value(productId(int(rng() % 50))));
        });
    };
    DuringCompaction out;
    int n = 0;
    // What the machine gives a commit with no compaction: the same commits, before one is due.
    std::vector<double> quiet;
    for (int i = 0; i < 500; ++i) quiet.push_back(timeOnce([&] { commit(n++); }));
    out.quiet = summarize(quiet);
    // Rewrites of a few keys: superseded lines pile up until the threshold is crossed; large
    // transactions bring it near first.
    for (;;) {
        const DatabaseExportStat stat = db.exportStat();
        if (double(stat.obsoleteLineCount + 2000) > 0.2 * double(stat.lineCount + 2000)) break;
        db.transaction([&](MireldTransaction& txn) {
            MireldStore& s = txn.store(QStringLiteral("bench_levels"));
            for (int i = 0; i < 1000; ++i) s.txnPut(txn, levelRecord(rng, n), Value(productId(i)));
        });
    }
    while (!DatabaseInternals::compactionUnderWay(db) && n < 10000000)
        out.startCommit = timeOnce([&] { commit(n++); });
    meter.takeLongestRewriteFlush();
    const auto start = Clock::now();
    std::vector<double> times, onOwnCore;
    double slowest = 0;
    while (DatabaseInternals::compactionUnderWay(db)) {
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
        const enginebench::CommitWaits before = meter.now();
        const double t = timeOnce([&] { commit(n++); });
        const enginebench::CommitWaits waits = meter.now() - before;
        if (times.empty() || t > slowest) {
            slowest = t;
            out.slowestWaits = waits;
        }
        out.mostWaits = {std::max(out.mostWaits.write, waits.write), std::max(out.mostWaits.flush, waits.flush),
                         std::max(out.mostWaits.runQueue, waits.runQueue)};
        times.push_back(t);
        onOwnCore.push_back(std::max(0.0, t - waits.runQueue));
        if (!DatabaseInternals::compactionUnderWay(db)) {
            out.swapCommit = t;
            out.swapWaits = waits;
        }
    }
    out.runTime = seconds(Clock::now() - start);
    out.longestCompactionFlush = meter.takeLongestRewriteFlush();
    out.commits = int(times.size());
    out.latency = summarize(times);
    out.onOwnCore = summarize(onOwnCore);
    return out;
}

// Where the slowest commit of a run waited, and the longest wait of each kind.
void printWaits(const DuringCompaction& d) {
    const enginebench::CommitWaits& w = d.slowestWaits;
    // The wait for a processor is counted apart: part of it may fall inside the write or the flush
    // (the thread woken from the flush waits for a core).
    std::printf("  the slowest commit: %.1f ms in write, %.1f ms in the device flush, %.1f ms the rest; %.1f ms "
                "of it waiting for a processor; the longest over all: write %.1f ms, flush %.1f ms, processor "
                "%.1f ms\n",
                w.write * 1e3, w.flush * 1e3, (d.latency.slowest - w.write - w.flush) * 1e3, w.runQueue * 1e3,
                d.mostWaits.write * 1e3, d.mostWaits.flush * 1e3, d.mostWaits.runQueue * 1e3);
    const enginebench::CommitWaits& s = d.swapWaits;
    std::printf("  the commit that put the file in place: %.1f ms, of it %.1f ms its own write and flush, %.1f ms "
                "the new file's flush, %.1f ms the rename, %.1f ms the folder's flush, %.1f ms the rest; %.1f ms "
                "waiting for a processor\n",
                d.swapCommit * 1e3, (s.write + s.flush) * 1e3, s.tailFlush * 1e3, s.rename * 1e3,
                s.folderFlush * 1e3,
                (d.swapCommit - s.write - s.flush - s.tailFlush - s.rename - s.folderFlush) * 1e3,
                s.runQueue * 1e3);
    std::printf("  less each commit's wait for a processor: slowest %.1f ms  p99 %.1f ms\n",
                d.onOwnCore.slowest * 1e3, d.onOwnCore.p99 * 1e3);
    std::printf("  the compaction's own longest device flush %.1f ms; the same commits before it was due, with "
                "no compaction: slowest %.1f ms  p99 %.1f ms  median %.2f ms\n",
                d.longestCompactionFlush * 1e3, d.quiet.slowest * 1e3, d.quiet.p99 * 1e3, d.quiet.median * 1e3);
}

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
    return summarize(times);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString given;
    bool ledger = false;
    if (args.value(0) == QStringLiteral("--write-main") ||
        args.value(0) == QStringLiteral("--write-ledger")) {
        NoFlushFileSystem noFlush(platform::FileSystem::standard());
        DatabaseFactoryIo factory(noFlush);
        if (args.value(0) == QStringLiteral("--write-main"))
            generate(factory, args.value(1));
        else
            generateLedger(factory, args.value(1), 390000);
        return 0;
    }
    if (args.value(0) == QStringLiteral("--open-only")) {
        setOpenThreadCount(args.value(2).toInt());
        DatabaseFactoryIo factory(platform::FileSystem::standard());
        const double mb =
            double(platform::FileSystem::standard().fileSize(args.value(1))) / (1024.0 * 1024.0);
        for (int i = 0; i < 5; ++i) {
            const double before = residentMb();
            std::shared_ptr<MireldDatabase> db;
            const double t = timeOnce([&] {
                db = factory.openDatabaseWithOptions(
                    args.value(1), DatabaseOpenOptions{std::nullopt, DatabaseMode::readOnly});
            });
            const double after = residentMb();
            db->close();
            db.reset();
            std::printf("open: %.1f ms, resident %.2f MB per MB of file%s\n", t * 1e3, (after - before) / mb,
                        i == 0 ? " (fresh process)" : "");
        }
        return 0;
    }
    if (args.value(0) == QStringLiteral("--compact-only")) {
        if (!args.value(2).isEmpty()) setCompactionThreadCount(args.value(2).toInt());
        DatabaseFactoryIo factory(platform::FileSystem::standard());
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(args.value(1));
        for (int i = 0; i < 5; ++i)
            std::printf("compact() with the device flush: %.1f ms\n", timeOnce([&] { db->compact(); }) * 1e3);
        db->close();
        return 0;
    }
    if (args.value(0) == QStringLiteral("--during-compaction")) {
        QTemporaryDir scratch;
        const QString copy = (args.size() > 2 && !args.value(2).isEmpty() ? args.value(2) : scratch.path()) +
                             QStringLiteral("/main.db");
        const int runs = std::max(1, args.size() > 3 ? args.value(3).toInt() : 3);
        const std::chrono::milliseconds gap(args.size() > 4 ? args.value(4).toInt() : 0);
        std::printf("load average at the start: %.2f; %d cores usable, %d encoding threads; %lld ms between "
                    "commits\n",
                    benchsupport::loadAverage(), usableCores(), compactionThreadCount(), qint64(gap.count()));
        std::vector<double> slowest, p99, ownSlowest, ownP99;
        for (int run = 0; run < runs; ++run) {
            QFile::remove(copy);
            if (!QFile::copy(args.value(1), copy)) return 1;
            // The copy's pages on the device first, so that each run starts from the same state.
            ::sync();
            enginebench::CommitWaitMeter meter(platform::FileSystem::standard());
            DatabaseFactoryIo factory(meter);
            std::shared_ptr<MireldDatabase> db = factory.openDatabase(copy);
            const DuringCompaction during = commitsDuringCompaction(*db, meter, gap);
            db->close();
            std::printf("run %d: 10-record commits with the device flush while a compaction runs: slowest "
                        "%.1f ms  p99 %.1f ms  median %.2f ms  (%d commits); the one that started it %.1f ms, "
                        "the one that put its file in place %.1f ms; the compaction ran %.1f ms; load average "
                        "%.2f\n",
                        run + 1, during.latency.slowest * 1e3, during.latency.p99 * 1e3,
                        during.latency.median * 1e3, during.commits, during.startCommit * 1e3,
                        during.swapCommit * 1e3, during.runTime * 1e3, benchsupport::loadAverage());
            printWaits(during);
            slowest.push_back(during.latency.slowest);
            p99.push_back(during.latency.p99);
            ownSlowest.push_back(during.onOwnCore.slowest);
            ownP99.push_back(during.onOwnCore.p99);
            QFile::remove(copy);
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2] * 1e3;
        };
        std::printf("median of %d runs on %d cores: slowest commit %.1f ms, p99 %.1f ms; less the waits for a "
                    "processor: slowest %.1f ms, p99 %.1f ms (target on two cores: slowest < 16 ms; on eight: "
                    "< 5 ms); load average now %.2f\n",
                    runs, usableCores(), median(slowest), median(p99), median(ownSlowest), median(ownP99),
                    benchsupport::loadAverage());
        return 0;
    }
    if (args.value(0) == QStringLiteral("--file")) {
        given = args.value(1);
        args = args.mid(2);
    } else if (args.value(0) == QStringLiteral("--ledger")) {
        ledger = true;
        args = args.mid(1);
    }
    QTemporaryDir tmp;
    const QString folder = args.isEmpty() ? tmp.path() : args.value(0);
    const QString path = folder + QStringLiteral("/main.db");
    platform::FileSystem& real = platform::FileSystem::standard();
    NoFlushFileSystem noFlush(real);
    real.makeDirs(folder);
    real.remove(path);
    real.remove(path + QStringLiteral(".commit"));

    if (!given.isEmpty()) {
        std::printf("copying %s to %s ...\n", qPrintable(given), qPrintable(folder));
        real.copyFile(given, path);
    } else if (ledger) {
        std::printf("generating a month ledger of 390,000 sale documents in %s ...\n", qPrintable(folder));
        DatabaseFactoryIo factory(noFlush);
        generateLedger(factory, path, 390000);
    } else {
        std::printf(
            "generating 50,000 products, 50,000 levels, 300,000 applied marks, 300,000 invoice index "
            "records,\n"
            "100,000 superseded level lines in %s ...\n",
            qPrintable(folder));
        DatabaseFactoryIo factory(noFlush);
        generate(factory, path);
    }
    const double mb = double(real.fileSize(path)) / (1024.0 * 1024.0);

    QByteArray bytes;
    const double readTime = best(3, [&] { bytes = real.readAll(path); });
    const double domTime = std::min({simdjsonPass(bytes), simdjsonPass(bytes), simdjsonPass(bytes)});
    const double jsonTime = std::min({onDemandPass(bytes), onDemandPass(bytes), onDemandPass(bytes)});
    bytes = QByteArray();

    enginebench::CommitWaitMeter meter(real);
    DatabaseFactoryIo factory(meter);
    const int allThreads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Resident memory in a process of its own (what a shop's start-up sees): a child opens
    // the file and reports, before this process has touched it.
    const double rssPerMb = [&] {
        int fds[2];
        if (::pipe(fds) != 0) return 0.0;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const double before = residentMb();
            DatabaseFactoryIo own(real);
            std::shared_ptr<MireldDatabase> db = own.openDatabase(path);
            const double after = residentMb();
            const double perMb = (after - before) / mb;
            if (::write(fds[1], &perMb, sizeof perMb) != sizeof perMb) ::_exit(1);
            ::_exit(0);
        }
        double perMb = 0;
        if (::read(fds[0], &perMb, sizeof perMb) != sizeof perMb) perMb = 0;
        ::waitpid(pid, nullptr, 0);
        ::close(fds[0]);
        ::close(fds[1]);
        return perMb;
    }();
    std::vector<std::pair<int, double>> opens;
    for (int threads : {1, 2, allThreads}) {
        if (!opens.empty() && opens.back().first == threads) continue;
        setOpenThreadCount(threads);
        opens.emplace_back(threads, best(3, [&] {
                               std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
                               db->close();
                           }));
    }
    setOpenThreadCount(0);
    const double openTime = opens.back().second;
    const double rssBefore = residentMb();
    std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
    const double rssAfter = residentMb();
    const DatabaseExportStat stat = db->exportStat();
    std::printf("file: %.1f MB, %lld lines, %lld superseded\n", mb, stat.lineCount, stat.obsoleteLineCount);
    std::printf("read the bytes:      %8.1f ms  %8.0f MB/s\n", readTime * 1e3, mb / readTime);
    std::printf("plain simdjson DOM pass: %8.1f ms  %8.0f MB/s\n", domTime * 1e3, mb / domTime);
    std::printf("plain simdjson On-Demand pass, every field visited: %8.1f ms  %8.0f MB/s\n", jsonTime * 1e3,
                mb / jsonTime);
    for (const auto& [threads, time] : opens)
        std::printf("open, %d thread%s: %8.1f ms  %8.0f MB/s  = %.2f x the simdjson pass (target <= 4)\n",
                    threads, threads == 1 ? " " : "s", time * 1e3, mb / time, time / jsonTime);
    std::printf("resident after open in a fresh process: %.2f MB per MB of file (target <= 2.5)\n", rssPerMb);
    std::printf("resident after open in this process:  %8.1f MB   %.2f MB per MB of file\n",
                rssAfter - rssBefore, (rssAfter - rssBefore) / mb);
    (void)openTime;

    const Latency flushed = commitLatency(*db, 300);
    const DuringCompaction during = commitsDuringCompaction(*db, meter);
    db->close();
    DatabaseFactoryIo noFlushFactory(noFlush);
    std::shared_ptr<MireldDatabase> fast = noFlushFactory.openDatabase(path);
    const Latency unflushed = commitLatency(*fast, 3000);
    // Whether what slows the first commits after an open is work still running beside them (it
    // would be gone after an idle while) or the commits' own first touches of what the open
    // built (the next commits at once would be as quick as those after the idle while).
    const Latency unflushedNext = commitLatency(*fast, 3000);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Latency unflushedIdle = commitLatency(*fast, 3000);
    std::printf("10-record commit, device flush:    median %8.1f us  p99 %8.1f us\n", flushed.median * 1e6,
                flushed.p99 * 1e6);
    std::printf(
        "10-record commit, no device flush: median %8.1f us  p99 %8.1f us  (target < 100 us: %.2f x)\n",
        unflushed.median * 1e6, unflushed.p99 * 1e6, unflushed.median * 1e6 / 100.0);
    std::printf("  the next 3,000 at once:         median %8.1f us  p99 %8.1f us\n"
                "  3,000 more after 3 s idle:      median %8.1f us  p99 %8.1f us\n",
                unflushedNext.median * 1e6, unflushedNext.p99 * 1e6, unflushedIdle.median * 1e6,
                unflushedIdle.p99 * 1e6);

    std::printf(
        "10-record commit, device flush, while a compaction runs: median %8.1f us  p99 %8.1f us  slowest "
        "%8.1f us  (%d commits, %d cores usable)\n"
        "  the commit that started it (snapshot): %.1f ms; the one that put the new file in place: %.1f ms;\n"
        "  the compaction ran %.1f ms from its start to its swap\n",
        during.latency.median * 1e6, during.latency.p99 * 1e6, during.latency.slowest * 1e6, during.commits,
        usableCores(), during.startCommit * 1e3,
        during.swapCommit * 1e3, during.runTime * 1e3);
    printWaits(during);
    const double compactNoFlush = timeOnce([&] { fast->compact(); });
    fast->close();
    std::shared_ptr<MireldDatabase> again = factory.openDatabase(path);
    // The run above left its file to the kernel's writeback: on the device first, so this
    // flush waits for its own file only.
    ::sync();
    const double compactFlush = timeOnce([&] { again->compact(); });
    std::printf("compaction before the device flush: %8.1f ms  (on a worker; compact() waits for it)\n",
                compactNoFlush * 1e3);
    std::printf("compaction with the device flush:   %8.1f ms  -> %.1f MB\n", compactFlush * 1e3,
                double(real.fileSize(path)) / (1024.0 * 1024.0));
    again->close();
    // The same on fewer threads (a shop computer may have two cores): no encoding thread (all on
    // the writing one), then 1 and 2 beside it.
    for (int threads : {-1, 1, 2}) {
        setCompactionThreadCount(threads);
        std::shared_ptr<MireldDatabase> few = noFlushFactory.openDatabase(path);
        const double t = timeOnce([&] { few->compact(); });
        few->close();
        std::printf(
            "compaction before the device flush, %d encoding thread%s beside the writing one: %8.1f ms\n",
            std::max(threads, 0), threads == 1 ? "" : "s", t * 1e3);
    }
    setCompactionThreadCount(0);
    return 0;
}
