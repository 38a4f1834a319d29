// What the reports screen and the login cost on a busy shop: a year of month ledgers (about 400
// sales a day of four lines each, their stock and cash moves, expenses, stock write-offs and two
// shifts a day), 2,000 products in 30 categories.
//
// Printed first: what opening the twelve ledgers alone costs, then the year report once from
// cold (the nine older months opened from their files, the three newest already open as after
// start-up), its wall and processor time and the peak resident memory of the process while it
// ran. Then Google Benchmark: the year again, the current month and one day of it (its ledger
// open, as on the till: the report's own work), and a login with the right PIN (one PBKDF2 of
// 20,000 rounds and the user's write). The shop is generated in a child process, so the figures
// carry none of its memory; TOVRA_REPORTS_SHOP names a folder that keeps it between runs.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "support/process_figures.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>

using mireld::ValueMap;

namespace {

using benchsupport::cpuSeconds;
using benchsupport::resetPeak;
using benchsupport::statusKb;

constexpr int kSalesPerDay = 400;
constexpr int kLinesPerSale = 4;
constexpr int kProducts = 2000;
constexpr int kYear = 2026;

qint64 at(int month, int day, int hour, int minute) {
    return QDateTime(QDate(kYear, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

QString productId(int i) {
    return QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'));
}

// One month of a busy shop, written in one transaction per day.
void writeMonth(data::Db& db, int month, std::mt19937& rng) {
    auto ledger = db.ledgerFor(QStringLiteral("%1-%2").arg(kYear).arg(month, 2, 10, QLatin1Char('0')));
    const char* const reasons[] = {"تالف", "منتهي الصلاحية", "سرقة/عجز", "جرد", "تصحيح"};
    const char* const cashiers[] = {"Ali", "Mona", "Hassan"};
    const int days = QDate(kYear, month, 1).daysInMonth();
    int n = 0;
    for (int day = 1; day <= days; ++day) {
        ledger->transaction([&](mireld::MireldTransaction& txn) {
            for (int s = 0; s < kSalesPerDay; ++s) {
                const qint64 ts = at(month, day, 8, 0) + qint64(s) * (14 * 3600 * 1000 / kSalesPerDay);
                data::Sale sale{.id = QStringLiteral("s%1").arg(++n),
                                .no = QStringLiteral("01-P1-%1").arg(n, 6, 10, QLatin1Char('0')),
                                .kind = s % 40 == 7 ? QStringLiteral("return") : QStringLiteral("sale"),
                                .ts = ts,
                                .cashierName = QString::fromLatin1(cashiers[s % 3]),
                                .status = s % 97 == 5 ? QStringLiteral("void") : QStringLiteral("done")};
                for (int l = 0; l < kLinesPerSale; ++l) {
                    const int p = int(rng() % kProducts);
                    const qint64 qty = 1000 * qint64(1 + rng() % 3);
                    const qint64 price = 500 + qint64(rng() % 5000);
                    const qint64 net = price * qty / 1000;
                    sale.lines.append(data::SaleLine{.productId = productId(p),
                                                     .name = QStringLiteral("صنف رقم %1").arg(p),
                                                     .barcode = QString::number(6220000000000LL + p),
                                                     .qty = qty,
                                                     .unitPrice = price,
                                                     .gross = net,
                                                     .net = net,
                                                     .unitCost = price * 8 / 10});
                    sale.subtotal += net;
                    sale.cost += price * 8 / 10 * qty / 1000;
                    const QString moveId = sale.id + u'-' + QString::number(l);
                    data::dbPut(txn, data::st("stock_moves"), moveId,
                                data::StockMove{.id = moveId,
                                                .ts = ts,
                                                .productId = productId(p),
                                                .type = QStringLiteral("sale"),
                                                .qty = -qty,
                                                .unitCost = price * 8 / 10,
                                                .ref = sale.id}
                                    .toMap());
                }
                sale.total = sale.subtotal;
                const qint64 paid = (sale.total / 1000 + 1) * 1000;
                sale.payments = {data::Payment{.method = QStringLiteral("cash"), .amount = paid}};
                sale.paid = paid;
                sale.change = paid - sale.total;
                data::dbPut(txn, data::st("sales"), sale.id, sale.toMap());
                data::dbPut(
                    txn, data::st("cash_moves"), sale.id + u'c',
                    ValueMap{{"id", sale.id + u'c'}, {"ts", ts}, {"type", "sale"}, {"amount", sale.total}});
            }
            for (int e = 0; e < 3; ++e) {
                const QString id = QStringLiteral("e%1-%2").arg(day).arg(e);
                data::dbPut(txn, data::st("expenses"), id,
                            data::Expense{.id = id,
                                          .ts = at(month, day, 12, e),
                                          .category = QStringLiteral("كهرباء"),
                                          .amount = 1000 + qint64(rng() % 10000)}
                                .toMap());
            }
            for (int a = 0; a < 5; ++a) {
                const QString id = QStringLiteral("a%1-%2").arg(day).arg(a);
                data::dbPut(txn, data::st("stock_moves"), id,
                            data::StockMove{.id = id,
                                            .ts = at(month, day, 21, a),
                                            .productId = productId(int(rng() % kProducts)),
                                            .type = QStringLiteral("adjust"),
                                            .qty = -1000 * qint64(1 + rng() % 4),
                                            .unitCost = 700,
                                            .reason = QString::fromUtf8(reasons[a])}
                                .toMap());
            }
        });
    }
    db.main().transaction([&](mireld::MireldTransaction& txn) {
        for (int day = 1; day <= days; ++day)
            for (int sh = 0; sh < 2; ++sh) {
                const QString id = QStringLiteral("sh%1-%2-%3").arg(month).arg(day).arg(sh);
                data::dbPut(txn, data::st("shifts"), id,
                            data::Shift{.id = id,
                                        .openedAt = at(month, day, 8 + 7 * sh, 0),
                                        .closedAt = at(month, day, 15 + 7 * sh, 0),
                                        .variance = qint64(rng() % 400) - 200}
                                .toMap());
            }
    });
}

void generate(const QString& dir) {
    auto db = data::Db::openAt(dir, mireld::databaseFactoryIo());
    db->main().transaction([&](mireld::MireldTransaction& txn) {
        for (int c = 0; c < 30; ++c)
            data::dbPut(
                txn, data::st("categories"), QStringLiteral("c%1").arg(c),
                ValueMap{{"id", QStringLiteral("c%1").arg(c)}, {"name", QStringLiteral("قسم %1").arg(c)}});
        for (int p = 0; p < kProducts; ++p)
            data::dbPut(txn, data::st("products"), productId(p),
                        ValueMap{{"id", productId(p)},
                                 {"name", QStringLiteral("صنف رقم %1").arg(p)},
                                 {"categoryId", QStringLiteral("c%1").arg(p % 31)}});  // some uncategorised
    });
    std::mt19937 rng(42);
    for (int month = 1; month <= 12; ++month) {
        writeMonth(*db, month, rng);
        db->releaseLedger(QStringLiteral("%1-%2").arg(kYear).arg(month, 2, 10, QLatin1Char('0')));
    }
    services::Auth auth(*db, platform::Clock::instance());
    auth.load();
    auth.saveUser(auth.newUser(QStringLiteral("Owner"), QStringLiteral("owner")), QStringLiteral("2580"), {});
    db->close();
}

// The shop's folder, made once by a child process.
const QString& shopDir() {
    static QTemporaryDir tmp;
    static const QString dir = [] {
        // TOVRA_REPORTS_SHOP names a folder to keep the shop in between runs.
        const QString kept = qEnvironmentVariable("TOVRA_REPORTS_SHOP");
        if (!kept.isEmpty() && QFileInfo::exists(kept + QStringLiteral("/main.db"))) return kept;
        const QString d = kept.isEmpty() ? tmp.filePath(QStringLiteral("data")) : kept;
        const pid_t child = fork();
        if (child == 0) {
            generate(d);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
        return d;
    }();
    return dir;
}

platform::FixedClock& shopClock() {
    static platform::FixedClock c(at(12, 20, 18, 0));
    return c;
}

data::Db& db() {
    static std::unique_ptr<data::Db> d = data::Db::openAt(shopDir(), mireld::databaseFactoryIo());
    return *d;
}

// The catalogue the reports file their categories by, loaded once as at start-up.
const services::Catalog& catalog() {
    static QTemporaryDir keyDir;
    static const auto box = platform::makeKeyFileSecretBox(keyDir.filePath(QStringLiteral("secret.key")));
    static const auto settings = services::AppSettings::load(db(), *box);
    static const auto c = [] {
        auto out = std::make_unique<services::Catalog>(db(), *settings, platform::Clock::instance());
        out->load();
        return out;
    }();
    return *c;
}

qint64 yearFrom() {
    return at(1, 1, 0, 0);
}
qint64 yearTo() {
    return QDateTime(QDate(kYear + 1, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() - 1;
}

void printColdYear() {
    data::Db& d = db();
    catalog();  // loaded at start-up, not by the report
    // What opening the twelve files alone costs: the floor under a cold year report. It leaves
    // the three newest months open, as start-up recovery does on the shop computer.
    auto start = std::chrono::steady_clock::now();
    for (const QString& m : d.months()) {
        benchmark::DoNotOptimize(d.ledgerFor(m));
        d.releaseLedger(m);
    }
    std::printf("opening the 12 ledgers alone: %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    const long before = statusKb("VmRSS");
    resetPeak();
    const double cpuBefore = cpuSeconds();
    start = std::chrono::steady_clock::now();
    const services::PeriodReport r = services::Reports(d, catalog()).period(yearFrom(), yearTo());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const long peak = statusKb("VmHWM");
    std::printf(
        "year report, cold: %.2f s (%.2f s of processor time), peak resident %.1f MB (%.1f MB before); "
        "%lld sales, %lld returns, %lld voids, %lld products\n",
        seconds, cpu, peak / 1024.0, before / 1024.0, static_cast<long long>(r.salesCount),
        static_cast<long long>(r.returnsCount), static_cast<long long>(r.voidsCount),
        static_cast<long long>(r.products.size()));
    qint64 fileBytes = 0;
    for (const QString& m : d.months())
        fileBytes += QFileInfo(d.dir() + QStringLiteral("/ledger/") + m + QStringLiteral(".db")).size();
    std::printf("ledgers: %lld months, %.1f MB of files\n", static_cast<long long>(d.months().size()),
                fileBytes / 1048576.0);
}

void BM_YearReport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(services::Reports(db(), catalog()).period(yearFrom(), yearTo()));
}
BENCHMARK(BM_YearReport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DayReport(benchmark::State& state) {
    const qint64 from = services::Reports::dayStart(QDateTime::fromMSecsSinceEpoch(at(12, 15, 12, 0)));
    const qint64 to = services::Reports::dayStart(QDateTime::fromMSecsSinceEpoch(at(12, 16, 12, 0))) - 1;
    qint64 sales = 0;
    for (auto _ : state) {
        const services::PeriodReport r = services::Reports(db(), catalog()).period(from, to);
        sales = r.salesCount;
        benchmark::DoNotOptimize(r);
    }
    state.counters["sales"] = double(sales);
}
BENCHMARK(BM_DayReport)->Unit(benchmark::kMillisecond);

// The current month whole, its ledger open: the report's own work on a month, without the open.
void BM_MonthReport(benchmark::State& state) {
    const qint64 from = at(12, 1, 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(services::Reports(db(), catalog()).period(from, yearTo()));
}
BENCHMARK(BM_MonthReport)->Unit(benchmark::kMillisecond);

void BM_Login(benchmark::State& state) {
    services::Auth auth(db(), platform::Clock::instance());
    auth.load();
    const QString id = auth.users().first().id;
    for (auto _ : state) {
        const services::LoginResult r = auth.login(id, QStringLiteral("2580"));
        if (!r.user) state.SkipWithError("login refused");
    }
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    platform::ScopedClock pin(shopClock());
    benchmark::Initialize(&argc, argv);
    printColdYear();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db().close();
    return 0;
}
