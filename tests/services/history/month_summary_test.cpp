// Reports over closed months come from the months' summaries: they must give what the sales
// give one by one, for any range, and a summary that no longer matches its ledger (a posting
// into the month, a void of an old sale, a commit whose report never came) or that is damaged
// or gone must never be believed.
#include "services/history/month_summary.h"
#include "services/history/reports.h"

#include "core/i18n.h"
#include "core/rounding.h"
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/lenient.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/stock_move.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/history/sale_tally.h"
#include "services/settings/app_settings.h"

#include "ledger_cache_harms.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace {

using data::Payment;
using data::Sale;
using data::SaleLine;
using services::PeriodReport;
using services::Reports;

qint64 localMs(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// Everything a report shows, in the order it shows it.
void expectSameReport(const PeriodReport& got, const PeriodReport& want) {
    EXPECT_EQ(got.salesCount, want.salesCount);
    EXPECT_EQ(got.salesTotal, want.salesTotal);
    EXPECT_EQ(got.returnsCount, want.returnsCount);
    EXPECT_EQ(got.returnsTotal, want.returnsTotal);
    EXPECT_EQ(got.voidsCount, want.voidsCount);
    EXPECT_EQ(got.voidsTotal, want.voidsTotal);
    EXPECT_EQ(got.discount, want.discount);
    EXPECT_EQ(got.tax, want.tax);
    EXPECT_EQ(got.cost, want.cost);
    EXPECT_EQ(got.items, want.items);
    EXPECT_EQ(got.expenses, want.expenses);
    EXPECT_EQ(got.losses, want.losses);
    EXPECT_EQ(got.byMethod.entries(), want.byMethod.entries());
    EXPECT_EQ(got.byCashier.entries(), want.byCashier.entries());
    EXPECT_EQ(got.byDay.entries(), want.byDay.entries());
    EXPECT_EQ(got.byHour.entries(), want.byHour.entries());
    EXPECT_EQ(got.products.entries(), want.products.entries());
    EXPECT_EQ(got.byCategory.entries(), want.byCategory.entries());
    EXPECT_EQ(got.expensesByCategory.entries(), want.expensesByCategory.entries());
    EXPECT_EQ(got.lossesByReason.entries(), want.lossesByReason.entries());
}

class MonthSummaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::setAppLang(u"ar"_s);
        open();
        data::dbPut(_db->main(), data::st(u"categories"_s), u"c1"_s,
                    data::Category{.id = u"c1"_s, .name = u"ألبان"_s}.toMap());
        for (const auto& [id, category] :
             {std::pair{u"p1"_s, u"c1"_s}, {u"p2"_s, u"c1"_s}, {u"p3"_s, QString()}})
            data::dbPut(_db->main(), data::st(u"products"_s), id,
                        data::Product{.id = id, .name = id, .categoryId = category}.toMap());
        _catalog->load();
    }
    void TearDown() override { close(); }

    void open() {
        _db = data::Db::openAt(_tmp.path() + u"/data"_s, mireld::databaseFactoryIo());
        _settings = services::AppSettings::load(*_db, *_box);
        _catalog = std::make_unique<services::Catalog>(*_db, *_settings, platform::Clock::instance());
        _catalog->load();
        _reports = std::make_unique<Reports>(*_db, *_catalog);
    }
    void close() {
        _reports.reset();
        _catalog.reset();
        if (_db && _db->main().isOpen()) _db->close();
        _db.reset();
    }

    QString summaryPath(const QString& month) const {
        return _tmp.path() + u"/data/ledger/"_s + month + u".summary"_s;
    }
    bool summaryIsCurrent(const QString& month) const {
        const services::MonthSummaryFiles files(platform::FileSystem::standard(),
                                                _tmp.path() + u"/data/ledger"_s);
        const auto stamp = files.stampOf(month);
        return stamp && files.read(month, *stamp);
    }

    void put(const QString& store, const QString& id, qint64 ts, const mireld::ValueMap& map) {
        data::dbPut(*_db->ledgerAtMs(ts), data::st(store), id, map);
    }
    // A sale of qty milk (p1) and one cheese (p2) or, with bread, a loaf without tax (p3).
    Sale sale(const char* at, const QString& cashier, qint64 milk, bool bread = false,
              const QString& method = u"cash"_s) {
        Sale s{.id = u"s"_s + QString::number(++_n), .ts = localMs(at), .cashierName = cashier};
        s.lines.append(SaleLine{.productId = u"p1"_s,
                                .name = u"Milk"_s,
                                .qty = milk,
                                .net = milk * 15 / 10,
                                .tax = milk / 10,
                                .unitCost = 1000});
        s.lines.append(
            bread
                ? SaleLine{.productId = u"p3"_s, .name = u"Bread"_s, .qty = 1000, .net = 500, .unitCost = 300}
                : SaleLine{.productId = u"p2"_s,
                           .name = u"Cheese"_s,
                           .weighted = true,
                           .qty = 1250,
                           .net = 9500,
                           .tax = 900,
                           .unitCost = 6000});
        for (const SaleLine& line : s.lines) {
            s.total += line.net;
            s.tax += line.tax;
            s.cost += core::roundHalfUp(line.qty * line.unitCost, 1000);
        }
        s.payments = {Payment{method, s.total}};
        put(u"sales"_s, s.id, s.ts, s.toMap());
        return s;
    }
    void returnOf(const Sale& old, const char* at) {
        Sale r = old;
        r.id = u"s"_s + QString::number(++_n);
        r.kind = u"return"_s;
        r.ts = localMs(at);
        r.lines = {old.lines.first()};
        r.total = r.lines.first().net;
        r.tax = r.lines.first().tax;
        r.cost = core::roundHalfUp(r.lines.first().qty * r.lines.first().unitCost, 1000);
        r.payments = {Payment{u"cash"_s, r.total}};
        put(u"sales"_s, r.id, r.ts, r.toMap());
    }
    // A sale of one loose line without a product id; a name left empty is taken from an older line.
    void looseSale(const char* at, const QString& name) {
        Sale s{.id = u"s"_s + QString::number(++_n), .ts = localMs(at), .cashierName = u"Ali"_s};
        s.lines.append(SaleLine{.name = name, .qty = 1000, .net = 700, .unitCost = 400});
        s.total = 700;
        s.cost = 400;
        s.payments = {Payment{u"cash"_s, s.total}};
        put(u"sales"_s, s.id, s.ts, s.toMap());
    }
    void voidOf(Sale s) {
        s.status = u"void"_s;
        put(u"sales"_s, s.id, s.ts, s.toMap());
    }
    void expense(const char* at, const QString& category, qint64 amount) {
        const QString id = u"e"_s + QString::number(++_n);
        put(u"expenses"_s, id, localMs(at),
            data::Expense{.id = id, .ts = localMs(at), .category = category, .amount = amount}.toMap());
    }
    void loss(const char* at, qint64 qty, const QString& reason) {
        const QString id = u"m"_s + QString::number(++_n);
        put(u"stock_moves"_s, id, localMs(at),
            data::StockMove{.id = id,
                            .ts = localMs(at),
                            .productId = u"p1"_s,
                            .type = u"adjust"_s,
                            .qty = qty,
                            .unitCost = 700,
                            .reason = reason}
                .toMap());
    }

    // Three months of a small shop (March and April closed, May open on the 20th), with an old
    // sale voided and another returned on April 10th.
    void fillSpring() {
        const char* days[] = {"2026-03-01", "2026-03-15", "2026-03-28", "2026-03-31", "2026-04-01",
                              "2026-04-02", "2026-04-10", "2026-04-30", "2026-05-02", "2026-05-20"};
        int i = 0;
        for (const char* day : days) {
            const QString d = QString::fromLatin1(day);
            const QByteArray morning = (d + u"T09:15:00"_s).toLatin1(),
                             noon = (d + u"T12:00:00"_s).toLatin1(),
                             night = (d + u"T23:59:59.999"_s).toLatin1(),
                             first = (d + u"T00:00:00"_s).toLatin1();
            sale(first.constData(), u"Ali"_s, 1000 + 250 * i, i % 2 == 0);
            sale(morning.constData(), u"Mona"_s, 2000, false, i % 3 == 0 ? u"card"_s : u"cash"_s);
            sale(noon.constData(), i % 2 ? u"Ali"_s : u"Sara"_s, 500, true, u"wallet"_s);
            sale(night.constData(), u"Mona"_s, 3000 + i, i % 4 == 0);
            ++i;
        }
        _oldSale = sale("2026-03-15T17:00:00", u"Sara"_s, 4000);
        const Sale voided = sale("2026-03-28T18:00:00", u"Ali"_s, 1500, true);
        voidOf(voided);  // the void of an old sale is recorded on the sale in March's ledger
        returnOf(_oldSale, "2026-04-10T16:00:00");
        voidOf(sale("2026-04-10T16:30:00", u"Mona"_s, 2500));
        looseSale("2026-04-02T11:00:00", u"Loose"_s);
        looseSale("2026-04-30T11:00:00", QString());
        expense("2026-03-02T08:00:00", u"إيجار"_s, 2000);
        expense("2026-03-31T20:00:00", u"كهرباء"_s, 300);
        expense("2026-04-01T08:00:00", u"إيجار"_s, 2100);
        expense("2026-04-10T09:00:00", u"كهرباء"_s, 350);
        loss("2026-03-15T10:00:00", -2000, u"تالف"_s);
        loss("2026-04-01T10:00:00", -1000, u"تالف"_s);
        loss("2026-04-10T11:00:00", -500, u"جرد"_s);  // a count: no loss
        _clock.set(localMs("2026-05-20T20:00:00"));
    }

    // The report worked out sale by sale from the ledgers, as the reports add them up: sales
    // newest first, the later record first among equal times.
    PeriodReport recordByRecord(qint64 from, qint64 to) {
        PeriodReport r;
        const QList<mireld::ValueMap> rows = _db->queryRange(u"sales"_s, from, to);
        std::vector<qsizetype> order(std::size_t(rows.size()));
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const qint64 ta = data::_i(rows[a].value(u"ts")), tb = data::_i(rows[b].value(u"ts"));
            return ta != tb ? ta > tb : a > b;
        });
        for (const qsizetype i : order) {
            const Sale s = Sale::fromMap(rows[i]);
            const qint64 sign = services::tallySale(r, s);
            if (sign == 0) continue;
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(s.ts);
            r.byDay[local.date().toString(u"yyyy-MM-dd"_s)] += sign * s.total;
            r.byHour[local.time().hour()] += sign * s.total;
            r.byCashier[s.cashierName] += sign * s.total;
            for (const SaleLine& line : s.lines) {
                services::ProductStat& p = r.products[line.productId];
                if (p.productId.isEmpty() && p.name.isEmpty()) {
                    p.productId = line.productId;
                    p.name = line.name;
                }
                p.weighted = p.weighted || line.weighted;
                p.qty += sign * line.qty;
                p.revenue += sign * (line.net - line.tax);
                p.cost += sign * core::roundHalfUp(line.qty * line.unitCost, 1000);
                const bool uncategorised = line.productId == u"p3" || line.productId.isEmpty();
                r.byCategory[uncategorised ? u"بدون تصنيف"_s : u"ألبان"_s] += sign * line.net;
            }
        }
        for (const mireld::ValueMap& m : _db->queryRange(u"expenses"_s, from, to)) {
            const data::Expense e = data::Expense::fromMap(m);
            r.expenses += e.amount;
            r.expensesByCategory[e.category] += e.amount;
        }
        for (const mireld::ValueMap& m : _db->queryRange(u"stock_moves"_s, from, to)) {
            const data::StockMove move = data::StockMove::fromMap(m);
            if (move.type != u"adjust" || move.qty >= 0 || move.reason != u"تالف") continue;
            r.losses += core::roundHalfUp(-move.qty * move.unitCost, 1000);
            r.lossesByReason[move.reason] += core::roundHalfUp(-move.qty * move.unitCost, 1000);
        }
        return r;
    }

    void expectRecordByRecord(qint64 from, qint64 to) {
        expectSameReport(_reports->period(from, to), recordByRecord(from, to));
    }

    QTemporaryDir _tmp;
    platform::FixedClock _clock{localMs("2026-03-01T08:00:00")};
    platform::ScopedClock _pin{_clock};
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + u"/key/secret.key"_s);
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
    std::unique_ptr<services::Catalog> _catalog;
    std::unique_ptr<Reports> _reports;
    Sale _oldSale;
    int _n = 0;
};

TEST_F(MonthSummaryTest, EveryPeriodAddsUpAsItsSalesOneByOne) {
    fillSpring();
    const struct {
        const char* name;
        const char* from;
        const char* to;
    } periods[] = {
        {"today", "2026-05-20T00:00:00", "2026-05-20T20:00:00"},
        {"this month so far", "2026-05-01T00:00:00", "2026-05-20T20:00:00"},
        {"a closed month", "2026-04-01T00:00:00", "2026-04-30T23:59:59.999"},
        {"a year", "2025-05-21T00:00:00", "2026-05-20T20:00:00"},
        {"whole days across a month boundary", "2026-03-28T00:00:00", "2026-04-02T23:59:59.999"},
        {"days cut across a month boundary", "2026-03-15T12:00:00", "2026-04-01T09:15:00"},
        {"a day with a void and a return of an old sale", "2026-04-10T00:00:00", "2026-04-10T23:59:59.999"},
    };
    // Made from the ledgers, then read back from the summaries, then after a restart.
    for (const char* pass : {"made", "kept", "after a restart"}) {
        if (std::string(pass) == "after a restart") close(), open();
        for (const auto& p : periods) {
            SCOPED_TRACE(std::string(pass) + ": " + p.name);
            expectRecordByRecord(localMs(p.from), localMs(p.to));
        }
    }
    EXPECT_TRUE(summaryIsCurrent(u"2026-03"_s));
    EXPECT_TRUE(summaryIsCurrent(u"2026-04"_s));
    EXPECT_TRUE(summaryIsCurrent(u"2026-05"_s));  // the open month's too
    // The day with the void and the return, by hand: four sales, one return of a milk, one void.
    const PeriodReport day =
        _reports->period(localMs("2026-04-10T00:00:00"), localMs("2026-04-10T23:59:59.999"));
    EXPECT_EQ(day.salesCount, 4);
    EXPECT_EQ(day.returnsCount, 1);
    EXPECT_EQ(day.returnsTotal, 6000);
    EXPECT_EQ(day.voidsCount, 1);
    EXPECT_EQ(day.expenses, 350);
    EXPECT_EQ(day.losses, 0);
}

// A summary is believed only while its ledger is the one it was made from.
TEST_F(MonthSummaryTest, ASummaryGoesStaleWhenItsLedgerChanges) {
    fillSpring();
    const qint64 marchFrom = localMs("2026-03-01T00:00:00"), marchTo = localMs("2026-03-31T23:59:59.999");
    const qint64 yearFrom = localMs("2025-06-01T00:00:00"), now = localMs("2026-05-20T20:00:00");
    expectRecordByRecord(marchFrom, marchTo);
    const PeriodReport before = _reports->period(marchFrom, marchTo);

    // A late posting into the closed month.
    sale("2026-03-20T10:00:00", u"Ali"_s, 7000);
    expectRecordByRecord(marchFrom, marchTo);
    EXPECT_EQ(_reports->period(marchFrom, marchTo).salesCount, before.salesCount + 1);

    // A void of an old sale rewrites it in its month's ledger.
    voidOf(_oldSale);
    expectRecordByRecord(marchFrom, marchTo);
    expectRecordByRecord(yearFrom, now);
    EXPECT_EQ(_reports->period(marchFrom, marchTo).voidsCount, before.voidsCount + 1);

    // A commit that no report followed: the program stops after the ledger took the posting,
    // with the summary of the month as it was before (even one written back over a newer one).
    const QByteArray stale = [&] {
        QFile f(summaryPath(u"2026-03"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stale.isEmpty());
    returnOf(_oldSale, "2026-03-30T10:00:00");
    close();
    {
        QFile f(summaryPath(u"2026-03"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stale);
    }
    open();
    expectRecordByRecord(marchFrom, marchTo);
    expectRecordByRecord(yearFrom, now);
    EXPECT_TRUE(summaryIsCurrent(u"2026-03"_s));
}

// The open month's summary follows every posting from the lines its ledger gained, whether it is
// held in memory or read back from its file after a restart.
TEST_F(MonthSummaryTest, TheOpenMonthFollowsEveryPosting) {
    fillSpring();
    const qint64 now = localMs("2026-05-20T20:00:00");
    const qint64 periods[][2] = {
        {localMs("2026-05-20T00:00:00"), now},                          // today
        {localMs("2026-05-01T00:00:00"), now},                          // this month so far
        {localMs("2025-06-01T00:00:00"), now},                          // a year
        {localMs("2026-04-30T00:00:00"), localMs("2026-05-02T23:59:59.999")},  // across the month's start
    };
    const auto expectEveryPeriod = [&] {
        for (const auto& [from, to] : periods) expectRecordByRecord(from, to);
    };
    expectEveryPeriod();
    const Sale early = sale("2026-05-02T10:00:00", u"Ali"_s, 1200);
    const auto restart = [&] { close(), open(); };
    const auto summaryBytes = [&] {
        QFile f(summaryPath(u"2026-05"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a sale today", [&] { sale("2026-05-20T19:00:00", u"Sara"_s, 800, true, u"card"_s); }},
        {"a late sale on a day without sales", [&] { sale("2026-05-11T10:00:00", u"Ali"_s, 900); }},
        {"a void of a sale of this month", [&] { voidOf(early); }},
        {"a return today of a sale of March", [&] { returnOf(_oldSale, "2026-05-20T19:30:00"); }},
        {"a loose line today without a name", [&] { looseSale("2026-05-20T19:40:00", QString()); }},
        {"an expense and a loss today",
         [&] {
             expense("2026-05-20T19:50:00", u"كهرباء"_s, 400);
             loss("2026-05-20T19:55:00", -1500, u"تالف"_s);
         }},
        {"a sale, then a restart", [&] { sale("2026-05-20T19:56:00", u"Mona"_s, 700), restart(); }},
        {"a commit whose summary a crash kept from being written",
         [&] {
             const QByteArray stale = summaryBytes();
             sale("2026-05-20T19:57:00", u"Mona"_s, 600);
             voidOf(early);
             restart();
             QFile f(summaryPath(u"2026-05"_s));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(stale);
         }},
        {"a compaction rewrote the ledger",
         [&] {
             sale("2026-05-20T19:58:00", u"Ali"_s, 500);
             _db->ledgerFor(u"2026-05"_s)->compact();
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        expectEveryPeriod();
    }
    // What the reports brought up to date since is kept when the shop closes.
    close();
    EXPECT_TRUE(summaryIsCurrent(u"2026-05"_s));
    open();
    expectEveryPeriod();
    const PeriodReport today = _reports->period(localMs("2026-05-20T00:00:00"), now);
    EXPECT_EQ(today.returnsCount, 1);
    EXPECT_EQ(today.expenses, 400);
    EXPECT_EQ(today.losses, 1050);
}

// A report right after a posting writes no file: the open month's summary is kept in its file
// when made whole, a quarter of an hour after it was last kept, and at the close. A file a crash
// left behind is brought up to date from the ledger.
TEST_F(MonthSummaryTest, TheOpenMonthsFileIsKeptNowAndThenAndAtTheClose) {
    fillSpring();
    const qint64 dayStart = localMs("2026-05-20T00:00:00");
    const auto expectToday = [&] { expectRecordByRecord(dayStart, _clock.nowMs()); };
    const auto summaryBytes = [&] {
        QFile f(summaryPath(u"2026-05"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    expectToday();
    ASSERT_TRUE(summaryIsCurrent(u"2026-05"_s));  // made whole
    const QByteArray made = summaryBytes();

    sale("2026-05-20T19:00:00", u"Sara"_s, 800);
    expectToday();
    EXPECT_EQ(summaryBytes(), made);
    _clock.advance(10 * 60'000);
    sale("2026-05-20T20:05:00", u"Sara"_s, 700, true);
    expectToday();
    EXPECT_EQ(summaryBytes(), made);

    // A quarter of an hour on, the next report keeps it, with or without a posting since.
    _clock.advance(6 * 60'000);
    expectToday();
    EXPECT_TRUE(summaryIsCurrent(u"2026-05"_s));

    // A crash before the close: the file is the one kept last, and the start brings it up to date.
    sale("2026-05-20T20:15:00", u"Mona"_s, 600);
    expectToday();
    const QByteArray beforeTheCrash = summaryBytes();
    close();
    EXPECT_TRUE(summaryIsCurrent(u"2026-05"_s));  // the close keeps it
    {
        QFile f(summaryPath(u"2026-05"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(beforeTheCrash);
    }
    open();
    EXPECT_FALSE(summaryIsCurrent(u"2026-05"_s));
    expectToday();
    expectRecordByRecord(localMs("2026-05-01T00:00:00"), _clock.nowMs());
    EXPECT_TRUE(summaryIsCurrent(u"2026-05"_s));  // the first report after a start keeps what it caught up
}

// A summary that is gone, cut short or damaged is made again from the ledger, which loses nothing.
TEST_F(MonthSummaryTest, ADamagedOrDeletedSummaryIsMadeAgain) {
    fillSpring();
    const qint64 from = localMs("2026-03-01T00:00:00"), to = localMs("2026-04-30T23:59:59.999");
    const PeriodReport want = recordByRecord(from, to);
    expectSameReport(_reports->period(from, to), want);
    cachetest::afterEachHarm(
        summaryPath(u"2026-04"_s), [] { return services::encodeMonthSummary(services::LedgerStamp{.length = 12345, .tail = 1}, {}); },
        [&] {
            expectSameReport(_reports->period(from, to), want);
            EXPECT_TRUE(summaryIsCurrent(u"2026-04"_s));
            EXPECT_TRUE(summaryIsCurrent(u"2026-03"_s));
        });
}

}  // namespace
