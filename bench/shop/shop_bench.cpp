// A shop five years old at the counter: how long the program takes to start to a ready
// composition of its services, how much memory it holds then, and what the counter waits for
// on it: a durable sale, a scan, a search, and a year report.
//
//   tovra_shop_bench [--shop DIR] [Google Benchmark flags]
//
// DIR keeps the generated shop between runs (made there when it holds none; TOVRA_SHOP_DIR
// does the same); without it the shop is made in a temporary folder and removed afterwards.
// Each run works on a fresh copy of it ("DIR.run", removed at the end): the sales, crashed
// postings and month summaries a run leaves never reach the next run, so every run measures
// the same shop. The shop is generated, and every start-up measured, in a child process of its
// own, so each figure carries no memory or warm cache of the process but the files' pages in
// the system's cache, as on a shop computer that was used yesterday.
#include "shop_generator.h"

#include "support/no_flush_file_system.h"
#include "support/process_figures.h"

#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/sale.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/services.h"
#include "services/settings/app_settings.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using benchsupport::cpuSeconds;
using benchsupport::resetPeak;
using benchsupport::residentMb;
using benchsupport::statusKb;
using benchsupport::trimmedResidentMb;

const shopgen::ShopShape kShape;

double since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

struct Places {
    QString shop;  // the generated shop, kept as made
    QString dir;   // this run's copy of it, which the figures are taken on
    QString keyFile;
};

Places& places() {
    static Places p;
    return p;
}

qint64 megabytes(const QString& path) {
    qint64 bytes = 0;
    if (QFileInfo(path).isFile()) return QFileInfo(path).size() / (1024 * 1024);
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) bytes += QFileInfo(it.next()).size();
    return bytes / (1024 * 1024);
}

// Runs work in a child process and answers the line it wrote, or an empty text when it failed.
template <typename F>
std::string inChild(F&& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string line;
        try {
            line = work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            _exit(1);
        }
        (void)!write(fds[1], line.data(), line.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

void generateIfMissing() {
    if (QFileInfo::exists(places().shop + QStringLiteral("/main.db"))) {
        std::printf("shop: %s (kept from an earlier run)\n", qPrintable(places().shop));
        return;
    }
    std::printf("generating the shop in %s ...\n", qPrintable(places().shop));
    const auto start = Steady::now();
    const std::string line = inChild([] {
        const shopgen::GeneratedShop made = shopgen::generateShop(
            places().shop, places().keyFile, kShape,
            [](const QString& text) { std::printf("  %s\n", qPrintable(text)), std::fflush(stdout); });
        char out[256];
        std::snprintf(out, sizeof out, "%lld older postings, %lld sales, %lld returns, %lld voids posted",
                      static_cast<long long>(made.olderSales), static_cast<long long>(made.postedSales),
                      static_cast<long long>(made.postedReturns), static_cast<long long>(made.postedVoids));
        return std::string(out);
    });
    if (line.empty()) {
        std::fprintf(stderr, "generation failed\n");
        std::exit(1);
    }
    std::printf("generated in %.0f s: %s\n", since(start), line.c_str());
}

void printSizes() {
    const QString& d = places().dir;
    std::printf("files: main.db %lld MB, ledgers %lld MB (%lld months), journal %lld MB\n",
                static_cast<long long>(megabytes(d + QStringLiteral("/main.db"))),
                static_cast<long long>(megabytes(d + QStringLiteral("/ledger"))),
                static_cast<long long>(
                    QDir(d + QStringLiteral("/ledger")).entryList({QStringLiteral("*.db")}).size()),
                static_cast<long long>(megabytes(d + QStringLiteral("/journal"))));
}

// Runs work in a child process as the program runs: with its application, the shop's clock at
// at, and the secret box.
template <typename F>
std::string startedChild(qint64 at, F&& work) {
    return inChild([at, &work] {
        int argc = 1;
        char name[] = "tovra_shop_bench";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        platform::FixedClock clock(at);
        platform::ScopedClock pin(clock);
        const auto box = platform::makeKeyFileSecretBox(places().keyFile);
        return work(box.get());
    });
}

// The clock of the running shop: an hour into the first day after the five years.
qint64 shopStartMs() {
    return shopgen::shopNow(kShape) + 3'600'000;
}

qint64 yearFrom() {
    return QDateTime::fromMSecsSinceEpoch(shopgen::shopNow(kShape)).addYears(-1).toMSecsSinceEpoch();
}

// Brings the generated shop's month summaries up to date (made once after the generation, as
// the first report of a shop makes them), so that every run's copy holds them as kept by a shop
// in use: a year report in a child process on the generated shop.
void keepSummariesOfTheShop() {
    const auto start = Steady::now();
    const std::string line = startedChild(shopStartMs(), [](const platform::SecretBox* box) {
        auto services = services::Services::init(services::StartOptions{.dataDir = places().shop, .box = box});
        services->reports->period(yearFrom(), platform::Clock::instance().nowMs());
        services->db->close();
        return std::string("kept");
    });
    if (line.empty()) {
        std::fprintf(stderr, "could not report on the shop\n");
        std::exit(1);
    }
    std::printf("the shop's month summaries brought up to date in %.1f s\n", since(start));
}

// This run's copy of the generated shop, made afresh.
void copyShop() {
    QDir(places().dir).removeRecursively();
    QDirIterator it(places().shop, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(places().dir);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = places().dir + from.mid(places().shop.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(to) : !QFile::copy(from, to)) {
            std::fprintf(stderr, "could not copy %s\n", qPrintable(from));
            std::exit(1);
        }
    }
}

// One start in a fresh process: the whole composition, then its resident memory.
std::string startOnce(qint64 at) {
    return startedChild(at, [](const platform::SecretBox* box) {
        const double cpuBefore = cpuSeconds();
        const auto start = Steady::now();
        auto services = services::Services::init(services::StartOptions{.dataDir = places().dir, .box = box});
        const double seconds = since(start), cpu = cpuSeconds() - cpuBefore;
        const double rss = residentMb(), peak = double(statusKb("VmHWM")) / 1024.0,
                     trimmed = trimmedResidentMb();
        char out[256];
        std::snprintf(out, sizeof out,
                      "%.2f s (%.2f s of processor time), resident %.0f MB (%.0f MB after handing freed heap "
                      "back), peak %.0f MB",
                      seconds, cpu, rss, trimmed, peak);
        services->db->close();
        return std::string(out);
    });
}

// The same steps one by one, to show where the time goes.
std::string startSteps(qint64 at) {
    return startedChild(at, [](const platform::SecretBox* box) {
        std::string out;
        char step[160];
        auto timed = [&](const char* what, auto&& work) {
            const double before = residentMb(), cpuBefore = cpuSeconds();
            const auto start = Steady::now();
            work();
            std::snprintf(step, sizeof step, "  %-36s %6.2f s (%5.2f s processor)  %+5.0f MB\n", what,
                          since(start), cpuSeconds() - cpuBefore, residentMb() - before);
            out += step;
        };
        std::unique_ptr<data::Db> db;
        std::unique_ptr<services::AppSettings> settings;
        std::unique_ptr<services::Catalog> catalog;
        std::unique_ptr<services::Engine> engine;
        std::unique_ptr<services::Auth> auth;
        timed("main database open",
              [&] { db = data::Db::openAt(places().dir, mireld::databaseFactoryIo()); });
        timed("settings", [&] { settings = services::AppSettings::load(*db, *box); });
        timed("catalogue load", [&] {
            catalog = std::make_unique<services::Catalog>(*db, *settings, platform::Clock::instance());
            catalog->load();
        });
        timed("engine init (recovery, guards)", [&] {
            engine =
                std::make_unique<services::Engine>(*db, *settings, *catalog, platform::Clock::instance());
            engine->init();
        });
        timed("users", [&] {
            auth = std::make_unique<services::Auth>(*db, platform::Clock::instance());
            auth->load();
        });
        std::snprintf(step, sizeof step, "  main database: %lld lines;",
                      static_cast<long long>(db->main().exportStat().lineCount));
        out += step;
        for (const char* store : {"products", "levels", "applied", "invoice_index", "invoice_ranges", "outbox", "shifts"}) {
            std::snprintf(
                step, sizeof step, " %s %lld", store,
                static_cast<long long>(data::dbCount(db->main(), data::st(QString::fromLatin1(store)))));
            out += step;
        }
        out += "\n";
        db->close();
        return out;
    });
}

// What the main database would hold if applied marks and invoice-index entries older than the
// three newest months were not kept there: a copy with them removed, opened in a fresh process.
std::string prunedMainOpen() {
    const QString folder = QFileInfo(places().dir).absolutePath() + QStringLiteral("/pruned");
    const QString path = folder + QStringLiteral("/main.db");
    if (!QFileInfo::exists(path)) {
        const std::string made = inChild([&] {
            QDir().mkpath(folder);
            QFile::copy(places().dir + QStringLiteral("/main.db"), path);
            benchsupport::NoFlushFileSystem fs;
            mireld::DatabaseFactoryIo factory(fs);
            const auto db = factory.openDatabase(path);
            const QDate now = QDateTime::fromMSecsSinceEpoch(shopgen::shopNow(kShape)).date();
            const qint64 cutoff =
                QDateTime(QDate(now.year(), now.month(), 1).addMonths(-3), QTime(0, 0)).toMSecsSinceEpoch();
            db->transaction([&](mireld::MireldTransaction& txn) {
                for (const char* name : {"applied", "invoice_index"}) {
                    mireld::MireldStore& store = txn.store(QString::fromLatin1(name));
                    const auto records = store.sharedCurrentRecords();
                    for (const mireld::ImmutableMireldRecord& r : *records)
                        if (services::Engine::_n(r.rawValue()[u"ts"]) < cutoff) store.txnDelete(txn, r.key());
                }
            });
            db->compact();
            db->close();
            return std::string("made");
        });
        if (made.empty()) return "  could not make the pruned copy\n";
    }
    return inChild([&] {
        const double cpuBefore = cpuSeconds(), before = residentMb();
        const auto start = Steady::now();
        const auto db = mireld::databaseFactoryIo().openDatabase(path);
        char out[200];
        std::snprintf(out, sizeof out,
                      "  open %.2f s (%.2f s processor), %+.0f MB resident, %lld MB file, %lld lines\n",
                      since(start), cpuSeconds() - cpuBefore, residentMb() - before,
                      static_cast<long long>(megabytes(path)),
                      static_cast<long long>(db->exportStat().lineCount));
        db->close();
        return std::string(out);
    });
}

// --- A start and the counter's first sale after it -----------------------------------------------

// The start as Services::init makes it, up to the posting engine, in one of three ways: this
// month's ledger opened ahead on a worker while the catalogue loads (as the program starts); not
// opened at all, so the first sale opens it (as it started before); or opened by the start
// itself before recovery, as recovery opened the ledger that held a pending posting before.
enum class LedgerAtStart { OpenedAhead, LeftToTheFirstSale, OpenedForRecovery };

struct StartedShop {
    std::unique_ptr<data::Db> db;
    std::unique_ptr<services::AppSettings> settings;
    std::unique_ptr<services::Catalog> catalog;
    std::unique_ptr<services::Engine> engine;
};

StartedShop startShopAs(const platform::SecretBox& box, LedgerAtStart ledger) {
    StartedShop s;
    s.db = data::Db::openAt(places().dir, mireld::databaseFactoryIo());
    const QStringList newest = s.db->months();
    s.db->startLedgerScan(newest.mid(std::max<qsizetype>(0, newest.size() - services::Engine::kRecoveredMonths)),
                          QStringLiteral("pending"));
    const QString month = core::monthKey(platform::Clock::instance().nowMs());
    if (ledger == LedgerAtStart::OpenedAhead) s.db->openLedgerAhead(month);
    s.settings = services::AppSettings::load(*s.db, box);
    s.catalog = std::make_unique<services::Catalog>(*s.db, *s.settings, platform::Clock::instance());
    s.catalog->load();
    if (ledger == LedgerAtStart::OpenedForRecovery) s.db->ledgerFor(month);
    s.engine = std::make_unique<services::Engine>(*s.db, *s.settings, *s.catalog, platform::Clock::instance());
    s.engine->init();
    return s;
}

// A sale of five products paid in cash, against the bench's shift (stored open first).
void sellFive(StartedShop& s, std::mt19937& rng) {
    const data::Shift shift{.id = QStringLiteral("bench-shift"), .openedAt = platform::Clock::instance().nowMs()};
    if (!data::dbGet(s.db->main(), data::st(QStringLiteral("shifts")), shift.id))
        data::dbPut(s.db->main(), data::st(QStringLiteral("shifts")), shift.id, shift.toMap());
    QList<services::CartLine> lines;
    for (int l = 0; l < 5; ++l) {
        const data::Product p = s.catalog->products().value(shopgen::productId(int(rng() % kShape.products)));
        lines.append(services::CartLine{QStringLiteral("L%1").arg(l + 1), p, 1000, p.price, 0});
    }
    const services::CartTotals totals = services::calcCart(lines, *s.settings, {});
    s.engine->commitSale(services::Actor{QStringLiteral("bench"), QStringLiteral("منى")}, totals,
                         {data::Payment{QStringLiteral("cash"), totals.total + 500, {}}}, shift, {});
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What a start makes the counter wait for, each figure the median of three fresh processes: the
// first sale right after a start, and a start that finds a sale a crash left pending.
void printStartAndFirstSale(qint64 at) {
    std::printf("a start and the first sale after it (median of three fresh processes each):\n");
    for (const auto& [ledger, name] : {std::pair{LedgerAtStart::LeftToTheFirstSale, "opened by the first sale"},
                                       std::pair{LedgerAtStart::OpenedAhead, "opened ahead on a worker"}}) {
        std::vector<double> starts, sales;
        for (int run = 0; run < 3; ++run) {
            const std::string line = startedChild(at + run * 60'000, [&](const platform::SecretBox* box) {
                std::mt19937 rng{unsigned(run)};
                const auto start = Steady::now();
                StartedShop s = startShopAs(*box, ledger);
                const double started = since(start);
                const auto saleStart = Steady::now();
                sellFive(s, rng);
                char out[64];
                std::snprintf(out, sizeof out, "%f %f", started, since(saleStart));
                s.db->close();
                return std::string(out);
            });
            double started = 0, sale = 0;
            if (std::sscanf(line.c_str(), "%lf %lf", &started, &sale) == 2) {
                starts.push_back(started);
                sales.push_back(sale);
            }
        }
        std::printf("  month's ledger %-26s start %.3f s, first sale %.3f s\n", name, median(starts), median(sales));
    }
    for (const auto& [ledger, name] : {std::pair{LedgerAtStart::OpenedForRecovery, "recovery opens the month"},
                                       std::pair{LedgerAtStart::OpenedAhead, "recovery reads its lines"}}) {
        std::vector<double> starts;
        for (int run = 0; run < 3; ++run) {
            const qint64 t = at + 5 * 60'000 + run * 60'000;
            // A sale stopped by a crash right after its ledger commit.
            startedChild(t, [&](const platform::SecretBox* box) {
                std::mt19937 rng(unsigned(100 + run));
                StartedShop s = startShopAs(*box, LedgerAtStart::OpenedAhead);
                s.engine->setStepHook([](services::PostingStep step, const QString&) {
                    if (step == services::PostingStep::LedgerCommitted) _exit(0);
                });
                sellFive(s, rng);
                return std::string();
            });
            const std::string seconds = startedChild(t + 20'000, [&](const platform::SecretBox* box) {
                const auto start = Steady::now();
                StartedShop s = startShopAs(*box, ledger);
                const double took = since(start);
                s.db->close();
                return std::to_string(took);
            });
            if (!seconds.empty()) starts.push_back(std::stod(seconds));
        }
        std::printf("  a start with a sale left pending, %-26s %.3f s\n", name, median(starts));
    }
}

// --- The running shop, for the counter's figures -----------------------------------------------

platform::FixedClock& shopClock() {
    static platform::FixedClock clock(shopStartMs());
    return clock;
}

// The running shop: started once over the real file system, or again over one that skips the
// device flushes, to tell the engine's own work on a sale from the waits for the disk.
std::unique_ptr<services::Services>& running() {
    static std::unique_ptr<services::Services> s;
    return s;
}

void startShop(mireld::DatabaseFactoryIo* factory) {
    static const auto box = platform::makeKeyFileSecretBox(places().keyFile);
    if (running()) running()->db->close();
    running().reset();
    running() = services::Services::init(
        services::StartOptions{.dataDir = places().dir, .factory = factory, .box = box.get()});
}

services::Services& shop() {
    if (!running()) startShop(nullptr);
    return *running();
}

void commitSales(benchmark::State& state) {
    services::Services& s = shop();
    const services::Actor actor{QStringLiteral("bench"), QStringLiteral("منى")};
    const data::Shift shift{.id = QStringLiteral("bench-shift"), .openedAt = shopClock().nowMs()};
    // Sales are taken only against a shift open as stored.
    data::dbPut(s.db->main(), data::st(QStringLiteral("shifts")), shift.id, shift.toMap());
    std::mt19937 rng(7);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        QList<services::CartLine> lines;
        for (int l = 0; l < 5; ++l) {
            const data::Product p =
                s.catalog->products().value(shopgen::productId(int(rng() % kShape.products)));
            lines.append(services::CartLine{QStringLiteral("L%1").arg(l + 1), p, 1000, p.price, 0});
        }
        const services::CartTotals totals = services::calcCart(lines, *s.settings, {});
        const QList<data::Payment> pays{data::Payment{QStringLiteral("cash"), totals.total + 500, {}}};
        shopClock().advance(1000);
        state.ResumeTiming();
        const auto start = Steady::now();
        benchmark::DoNotOptimize(s.engine->commitSale(actor, totals, pays, shift, {}));
        micros.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}
// Nine device flushes per sale (counter, ledger, main and pending delete, a note and an append
// each, and the journal line).
void BM_DurableSaleFiveLinesCash(benchmark::State& state) {
    commitSales(state);
}
BENCHMARK(BM_DurableSaleFiveLinesCash)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The same sale with the flushes left out: the engine's own work on a five-year shop. Runs last.
void BM_SaleWithoutDeviceFlush(benchmark::State& state) {
    static benchsupport::NoFlushFileSystem fs;
    static mireld::DatabaseFactoryIo factory(fs);
    static const bool started = (startShop(&factory), true);
    (void)started;
    commitSales(state);
}

void BM_ScanBarcode(benchmark::State& state) {
    services::Services& s = shop();
    std::mt19937 rng(11);
    std::vector<double> micros;
    for (auto _ : state) {
        const QString code = shopgen::productBarcode(int(rng() % kShape.products));
        const auto start = Steady::now();
        benchmark::DoNotOptimize(s.catalog->scan(code));
        micros.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(BM_ScanBarcode)->Iterations(20'000)->Unit(benchmark::kMicrosecond);

void BM_SearchByName(benchmark::State& state) {
    services::Services& s = shop();
    const QStringList queries{
        QStringLiteral("زيت"),          QStringLiteral("جبنة رومي"), QStringLiteral("عصير بالمانجو الوادي"),
        QStringLiteral("مكرونة"),       QStringLiteral("شاي الهرم"), QStringLiteral("لبن كامل"),
        QStringLiteral("بسكويت الفجر"), QStringLiteral("ملح")};
    std::vector<double> micros;
    int i = 0;
    for (auto _ : state) {
        const QString& q = queries[i++ % queries.size()];
        const auto start = Steady::now();
        benchmark::DoNotOptimize(s.catalog->search(q));
        micros.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(BM_SearchByName)->Iterations(2'000)->Unit(benchmark::kMicrosecond);

// The last twelve months, as the reports screen asks for them: each month but the open one from
// its summary beside its ledger (made on the first report of a fresh shop, kept afterwards).
void BM_YearReport(benchmark::State& state) {
    services::Services& s = shop();
    qint64 sales = 0;
    for (auto _ : state) {
        const services::PeriodReport r = s.reports->period(yearFrom(), shopClock().nowMs());
        sales = r.salesCount;
        benchmark::DoNotOptimize(r);
    }
    state.counters["sales"] = double(sales);
}
BENCHMARK(BM_YearReport)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaleWithoutDeviceFlush)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The year report in this process: its time and processor time, the peak resident memory and
// the memory before it, its sales and returns.
std::string yearReportFigures(services::Reports& reports) {
    const double before = residentMb();
    resetPeak();
    const double cpuBefore = cpuSeconds();
    const auto start = Steady::now();
    const services::PeriodReport r = reports.period(yearFrom(), platform::Clock::instance().nowMs());
    char out[160];
    std::snprintf(out, sizeof out, "%f %f %f %f %lld %lld", since(start), cpuSeconds() - cpuBefore,
                  double(statusKb("VmHWM")) / 1024.0, before, static_cast<long long>(r.salesCount),
                  static_cast<long long>(r.returnsCount));
    return out;
}

void printYearFigures(const char* what, const std::string& figures) {
    double seconds = 0, cpu = 0, peak = 0, before = 0;
    long long sales = 0, returns = 0;
    if (std::sscanf(figures.c_str(), "%lf %lf %lf %lf %lld %lld", &seconds, &cpu, &peak, &before, &sales,
                    &returns) != 6) {
        std::printf("%s: failed\n", what);
        return;
    }
    std::printf("%s: %.2f s (%.2f s processor), peak resident %.0f MB (%.0f MB before); %lld sales, %lld returns\n",
                what, seconds, cpu, peak, before, sales, returns);
}

// The year as the owner meets it after a start: a fresh process on the shop as it was kept,
// every month reported from its summary. The median of three processes, each timed from the
// composition's end; taken before this run posts anything.
void printColdYear() {
    std::vector<std::string> runs;
    for (int run = 0; run < 3; ++run)
        runs.push_back(startedChild(shopStartMs(), [](const platform::SecretBox* box) {
            auto services = services::Services::init(services::StartOptions{.dataDir = places().dir, .box = box});
            std::string figures = yearReportFigures(*services->reports);
            services->db->close();
            return figures;
        }));
    std::sort(runs.begin(), runs.end(), [](const std::string& a, const std::string& b) {
        return std::atof(a.c_str()) < std::atof(b.c_str());
    });
    printYearFigures("year report from cold (median of three fresh processes)", runs[1]);
}

// The year again in this process, right after its start: the first-sale figures have posted
// sales into the last day of the month before since its summary was kept, so that month's
// summary is brought up to date from its ledger first, as after a day of sales with no report.
void printYearAfterPostings() {
    services::Services& s = shop();
    printYearFigures("year report after sales on the last day of a closed month", yearReportFigures(*s.reports));
    // The same year's sales as the checkout's engine gives them, all decoded at once.
    const double salesCpu = cpuSeconds();
    const auto salesStart = Steady::now();
    const qsizetype sales = s.engine->salesBetween(yearFrom(), shopClock().nowMs()).size();
    std::printf("a year's sales through the engine: %.2f s (%.2f s processor), %lld sales, resident %.0f MB\n",
                since(salesStart), cpuSeconds() - salesCpu, static_cast<long long>(sales), residentMb());
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tzset();
    QString dir = qEnvironmentVariable("TOVRA_SHOP_DIR");
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--shop" && i + 1 < argc)
            dir = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.filePath(QStringLiteral("data"));
    places().shop = QDir(dir).absolutePath();
    places().dir = places().shop + QStringLiteral(".run");
    places().keyFile = QFileInfo(places().shop).absolutePath() + QStringLiteral("/tovra-shop-bench.key");

    generateIfMissing();
    keepSummariesOfTheShop();
    copyShop();
    printSizes();
    // The first start of a day also makes the daily backup; the later ones are the usual start.
    const qint64 now = shopgen::shopNow(kShape);
    std::printf("start-up to a ready composition, each in a fresh process:\n");
    const auto backups = [] {
        return QDir(places().dir + QStringLiteral("/backups"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype backupsBefore = backups();
    const std::string first = startOnce(now);
    std::printf("  start 1%s: %s\n", backups() > backupsBefore ? " (with the daily backup)" : "",
                first.c_str());
    for (int i = 1; i <= 3; ++i) std::printf("  start %d: %s\n", i + 1, startOnce(now + i * 60'000).c_str());
    std::printf("where a start's time goes:\n%s", startSteps(now + 5 * 60'000).c_str());
    printColdYear();
    // The shop's day is the first of a month: its figures are taken on the last day of the month
    // before, whose ledger holds a whole month.
    printStartAndFirstSale(now - 86'400'000);
    std::printf("the main database without applied marks and index entries older than three months:\n%s",
                prunedMainOpen().c_str());

    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    platform::ScopedClock pin(shopClock());
    const auto start = Steady::now();
    shop();
    std::printf("this process: started in %.3f s, resident %.0f MB\n", since(start), residentMb());
    printYearAfterPostings();

    int benchArgc = int(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shop().db->close();
    running().reset();
    QDir(places().dir).removeRecursively();
    return 0;
}
