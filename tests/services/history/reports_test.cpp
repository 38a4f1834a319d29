/*
 * Builds a small shop's records by hand and checks that Reports::period adds them up to the same
 * figures. The records are sales, expenses, stock moves and shifts, and the result is a
 * PeriodReport. The fixture opens a database in a temporary directory, sets Arabic as the app
 * language and pins the clock. It loads settings through a key-file secret box and builds a
 * catalogue over them. Sales, expenses and moves are written into the ledger of their own month,
 * while products, categories and shifts go into the main database. reports() reloads the catalogue
 * every time, so the records written after SetUp are seen.
 */
#include "services/history/reports.h"

#include "../posting_test_support.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/settings/app_settings.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

using data::Payment;
using data::Sale;
using data::SaleLine;
using services::PeriodReport;
using services::ProductStat;
using services::Reports;
using shoptest::cairo;

// Turns a FirstSeenMap into a plain list of key/value pairs, so that EXPECT_EQ against a Money
// list checks the order of the keys as well as their sums.
template <typename K, typename V>
QList<std::pair<K, V>> entries(const services::FirstSeenMap<K, V>& m) {
    return m.entries();
}
using Money = QList<std::pair<QString, qint64>>;
using FirstSeenExpect = QHash<QString, qint64>;

// Keeps the helpers and the database; each helper that writes a record takes its id from the same
// counter _n.
class ReportsTest : public ::testing::Test {
  protected:
    // The language is set before anything is loaded, so fallback labels such as the one for
    // uncategorised sales come out in Arabic. The settings and the catalogue are built over *_db,
    // so they must come after it.
    void SetUp() override {
        i18n::setAppLang(u"ar"_s);
        _db = data::Db::openAt(_tmp.path() + u"/data"_s, mireld::databaseFactoryIo());
        _settings = services::AppSettings::load(*_db, *_box);
        _catalog = std::make_unique<services::Catalog>(*_db, *_settings, platform::Clock::instance());
    }
    // Restores Arabic so that the English test leaves no trace. The catalogue is dropped before
    // the database it was built over is closed.
    void TearDown() override {
        i18n::setAppLang(u"ar"_s);
        _catalog.reset();
        if (_db->main().isOpen()) _db->close();
    }

    // Reports over the catalogue as stored now (products and categories are written straight
    // to the database here, so the catalogue loads them as a restart would).
    Reports reports() {
        // Reloading here is what lets a product or category written after an earlier report be
        // seen; the category test moves p1 between two reports.
        _catalog->load();
        return Reports(*_db, *_catalog);
    }

    // The target ledger is chosen by ts. A sale at 2026-02-28T23:59:59.999 lands in February's
    // ledger even though the range being tested starts in March.
    void put(const QString& store, const QString& id, qint64 ts, const mireld::ValueMap& map) {
        data::dbPut(*_db->ledgerAtMs(ts), data::st(store), id, map);
    }
    // An id is given only when the sale has none. The year and month tests rely on this, and the
    // clock-change test sets its own ids.
    void sale(Sale s) {
        if (s.id.isEmpty()) s.id = u"s"_s + QString::number(++_n);
        put(u"sales"_s, s.id, s.ts, s.toMap());
    }
    void expense(qint64 ts, const QString& category, qint64 amount) {
        const QString id = u"e"_s + QString::number(++_n);
        put(u"expenses"_s, id, ts,
            data::Expense{.id = id, .ts = ts, .category = category, .amount = amount}.toMap());
    }
    // Every move is for product p1. Quantities are in thousandths of a unit, so a loss is -qty ×
    // unitCost / 1000; for example, -2000 at 1250 gives 2500.
    void move(qint64 ts, const QString& type, qint64 qty, qint64 unitCost, const QString& reason) {
        const QString id = u"m"_s + QString::number(++_n);
        put(u"stock_moves"_s, id, ts,
            data::StockMove{.id = id,
                            .ts = ts,
                            .productId = u"p1"_s,
                            .type = type,
                            .qty = qty,
                            .unitCost = unitCost,
                            .reason = reason}
                .toMap());
    }
    // Shifts are written to the main database rather than a ledger. openedAt is set one
    // millisecond before closedAt, and the tests count a shift by its closing time.
    void shift(qint64 closedAt, qint64 variance) {
        const QString id = u"sh"_s + QString::number(++_n);
        data::dbPut(
            _db->main(), data::st(u"shifts"_s), id,
            data::Shift{.id = id, .openedAt = closedAt - 1, .closedAt = closedAt, .variance = variance}
                .toMap());
    }
    // Writes the product straight to storage, without going through the catalogue, which sees it
    // on the next reports().
    void product(const QString& id, const QString& categoryId) {
        data::dbPut(_db->main(), data::st(u"products"_s), id,
                    data::Product{.id = id, .name = id, .categoryId = categoryId}.toMap());
    }
    void category(const QString& id, const QString& name) {
        data::dbPut(_db->main(), data::st(u"categories"_s), id,
                    data::Category{.id = id, .name = name}.toMap());
    }

    // A week of a small shop, with records just outside it on both sides.
    void fillWeek() {
        // A category name stays as stored: it is shown in Arabic in the English report too.
        category(u"c1"_s, u"ألبان"_s);
        product(u"p1"_s, u"c1"_s);  // milk
        product(u"p2"_s, u"c1"_s);  // cheese, weighed
        // p4 is never written as a product, so its sales, like those of p3, fall under the
        // uncategorised label.
        product(u"p3"_s, {});       // bread, no category; p4 was purged since
        // A one-piece milk line (qty 1000 = 1 piece) at 1500 with a cost of 1000. It is shared by
        // the return and the voided return.
        const SaleLine milk{
            .productId = u"p1"_s, .name = u"Milk"_s, .qty = 1000, .net = 1500, .unitCost = 1000};

        // Cash 5000 for 3500: change 1500.
        sale({.kind = u"sale"_s,
              .ts = cairo("2026-03-01T10:15:00"),
              .cashierName = u"Ali"_s,
              .lines =
                  {SaleLine{
                       .productId = u"p1"_s, .name = u"Milk"_s, .qty = 2000, .net = 3000, .unitCost = 1000},
                   SaleLine{.productId = u"p3"_s,
                            .name = u"Bread (old)"_s,
                            .qty = 1000,
                            .net = 500,
                            .unitCost = 300}},
              .payments = {Payment{.method = u"cash"_s, .amount = 5000}},
              .total = 3500,
              .change = 1500,
              .cost = 2300});
        // Card and cash with change; a discount; a weighed line and a purged product's 1.4 pieces.
        sale({.ts = cairo("2026-03-02T18:40:00"),
              .cashierName = u"Mona"_s,
              .lines =
                  {SaleLine{.productId = u"p2"_s,
                            .name = u"Cheese"_s,
                            .weighted = true,
                            .qty = 1250,
                            .discount = 500,
                            .net = 9500,
                            .unitCost = 6000},
                   SaleLine{
                       .productId = u"p4"_s, .name = u"Gone"_s, .qty = 1400, .net = 1400, .unitCost = 700}},
              .payments = {Payment{.method = u"card"_s, .amount = 5000},
                           Payment{.method = u"cash"_s, .amount = 6000}},
              .invoiceDiscount = 500,
              .total = 10900,
              .change = 100,
              .cost = 8480});
        // Tax inside the price.
        sale({.ts = cairo("2026-03-03T09:05:00"),
              .cashierName = u"Ali"_s,
              .lines = {SaleLine{.productId = u"p1"_s,
                                 .name = u"Milk"_s,
                                 .qty = 1000,
                                 .net = 1500,
                                 .tax = 200,
                                 .unitCost = 1000}},
              .payments = {Payment{.method = u"wallet"_s, .amount = 1500}},
              .tax = 200,
              .total = 1500,
              .cost = 1000});
        // A return of one milk, paid back in cash.
        sale({.kind = u"return"_s,
              .ts = cairo("2026-03-04T12:00:00"),
              .cashierName = u"Mona"_s,
              .lines = {milk},
              .payments = {Payment{.method = u"cash"_s, .amount = 1500}},
              .total = 1500,
              .cost = 1000});
        // A voided sale and a voided return count only as voids.
        sale({.ts = cairo("2026-03-05T20:30:00"),
              .cashierName = u"Ali"_s,
              .lines = {SaleLine{
                  .productId = u"p1"_s, .name = u"Milk"_s, .qty = 3000, .net = 4500, .unitCost = 1000}},
              .payments = {Payment{.method = u"cash"_s, .amount = 4500}},
              .tax = 99,
              .total = 4500,
              .cost = 3000,
              .status = u"void"_s});
        // Counted only in voidsCount and voidsTotal: its 1500 adds neither to returnsTotal nor to
        // the cash method.
        sale({.kind = u"return"_s,
              .ts = cairo("2026-03-05T21:00:00"),
              .cashierName = u"Ali"_s,
              .lines = {milk},
              .payments = {Payment{.method = u"cash"_s, .amount = 1500}},
              .total = 1500,
              .status = u"void"_s});
        // Exactly at the end of the range.
        sale({.ts = cairo("2026-03-07T23:59:59.999"),
              .cashierName = u"Ali"_s,
              .lines = {SaleLine{
                  .productId = u"p3"_s, .name = u"Bread"_s, .qty = 3000, .net = 1500, .unitCost = 300}},
              .payments = {Payment{.method = u"cash"_s, .amount = 1500}},
              .total = 1500,
              .cost = 900});
        // One millisecond outside on either side (the earlier one in February's ledger).
        for (const qint64 ts : {cairo("2026-02-28T23:59:59.999"), cairo("2026-03-08T00:00:00")})
            sale({.ts = ts, .cashierName = u"Out"_s, .payments = {Payment{u"cash"_s, 999}}, .total = 999});

        // Expenses in range sum to 2000 + 300 = 2300. The 777 at 03-08 00:00 falls one millisecond
        // after the end.
        expense(cairo("2026-03-02T08:00:00"), u"إيجار"_s, 2000);
        expense(cairo("2026-03-06T08:00:00"), u"كهرباء"_s, 300);
        expense(cairo("2026-03-08T00:00:00"), u"إيجار"_s, 777);

        // -2000 × 1250 / 1000 = 2500, shown under this reason.
        move(cairo("2026-03-03T10:00:00"), u"adjust"_s, -2000, 1250, u"تالف"_s);  // 2500
        move(cairo("2026-03-05T10:00:00"), u"adjust"_s, -1000, 700,
             u"Expired"_s);                                                      // 700, recorded in English
        // Only adjustments out of stock with a loss reason count. This one, the stock-in, the
        // sale-type move and the one outside all leave losses at 2500 + 700.
        move(cairo("2026-03-05T11:00:00"), u"adjust"_s, -500, 700, u"جرد"_s);    // a count: no loss
        move(cairo("2026-03-05T12:00:00"), u"adjust"_s, 1000, 700, u"تالف"_s);   // into stock: no loss
        move(cairo("2026-03-05T13:00:00"), u"sale"_s, -1000, 700, u"تالف"_s);    // not an adjustment
        move(cairo("2026-03-08T00:00:00"), u"adjust"_s, -1000, 700, u"تالف"_s);  // outside

        // Only shifts closed within the range add up: -200 + 150 = -50.
        shift(cairo("2026-03-02T22:00:00"), -200);
        shift(cairo("2026-03-07T23:59:59.999"), 150);  // closed exactly at the end: counted
        shift(cairo("2026-03-08T00:00:00"), -999);     // one millisecond later: not
        // An open shift has no closedAt, so its -50 is left out of shiftVariance. The closed
        // shifts happen to sum to -50 as well.
        data::dbPut(
            _db->main(), data::st(u"shifts"_s), u"open"_s,
            data::Shift{.id = u"open"_s, .openedAt = cairo("2026-03-03T08:00:00"), .variance = -50}.toMap());
    }

    // dayStart turns 03-01 15:00 into 03-01 00:00. The end is 03-08 00:00 minus 1 ms, which is
    // 03-07 23:59:59.999, so both ends are inclusive.
    PeriodReport week() {
        return reports().period(
            Reports::dayStart(QDateTime::fromMSecsSinceEpoch(cairo("2026-03-01T15:00:00"))),
            cairo("2026-03-08T00:00:00") - 1);
    }

    QTemporaryDir _tmp;
    // Pins "now" to 2026-03-10 09:00 for as long as _pin lives. _clock is declared first because
    // _pin refers to it, and tests move it with set() to decide which months count as recent.
    platform::FixedClock _clock{cairo("2026-03-10T09:00:00")};
    platform::ScopedClock _pin{_clock};
    std::unique_ptr<data::Db> _db;
    // Built with the fixture, before SetUp, so *_box is ready when the settings are loaded.
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + u"/key/secret.key"_s);
    std::unique_ptr<services::AppSettings> _settings;
    std::unique_ptr<services::Catalog> _catalog;
    int _n = 0;
};

TEST_F(ReportsTest, AWeekOfMixedOperationsAddsUpByHand) {
    fillWeek();
    const PeriodReport r = week();
    EXPECT_EQ(r.from, cairo("2026-03-01T00:00:00"));
    EXPECT_EQ(r.to, cairo("2026-03-07T23:59:59.999"));
    // The sales counted are 03-01, 03-02, 03-03 and 03-07. The voided sale and the two sales one
    // millisecond outside the range are excluded.
    EXPECT_EQ(r.salesCount, 4);
    EXPECT_EQ(r.salesTotal, 3500 + 10900 + 1500 + 1500);
    EXPECT_EQ(r.returnsCount, 1);
    EXPECT_EQ(r.returnsTotal, 1500);
    EXPECT_EQ(r.voidsCount, 2);
    EXPECT_EQ(r.voidsTotal, 4500 + 1500);
    EXPECT_EQ(r.discount, 500);
    EXPECT_EQ(r.tax, 200);
    // The returned milk's cost of 1000 comes back off the cost of the sales.
    EXPECT_EQ(r.cost, 2300 + 8480 + 1000 + 900 - 1000);
    EXPECT_EQ(r.expenses, 2300);
    // Quantities are in thousandths and each line is rounded to whole pieces. So 2000 → 2, 1000 →
    // 1, weighed 1250 → 1, 1400 → 1, 1000 → 1, 3000 → 3, and the return takes off 1, giving 8.
    EXPECT_EQ(r.items, (2 + 1) + (1 + 1) + 1 + 3 - 1);  // weighed line 1, 1.4 pieces round to 1
    EXPECT_EQ(r.losses, 2500 + 700);
    EXPECT_EQ(r.shiftVariance, -200 + 150);
    // Traced: 17400 - 1500 = 15900, minus 200 tax = 15700, minus cost 11680 = 4020, minus expenses
    // 2300 = 1720, minus losses 3200 = -1480, minus the net drawer shortage 50 = -1530.
    EXPECT_EQ(r.netProfit(), 17400 - 1500 - 200 - 11680 - 2300 - 3200 - 50);
    // 17400 over 4 sales is 4350 exactly, so no rounding comes in.
    EXPECT_EQ(r.avgTicket(), 4350);

    // Maps filled from sales follow the sales newest first; a return subtracts; cash is net
    // of change.
    EXPECT_EQ(
        entries(r.byMethod),
        (Money{{u"cash"_s, 1500 - 1500 + 6000 - 100 + 5000 - 1500}, {u"wallet"_s, 1500}, {u"card"_s, 5000}}));
    // The key order is the newest sale's first: Ali at 03-07 comes before Mona's return on 03-04.
    EXPECT_EQ(entries(r.byCashier), (Money{{u"Ali"_s, 1500 + 1500 + 3500}, {u"Mona"_s, -1500 + 10900}}));
    EXPECT_EQ(entries(r.byDay), (Money{{u"2026-03-07"_s, 1500},
                                       {u"2026-03-04"_s, -1500},
                                       {u"2026-03-03"_s, 1500},
                                       {u"2026-03-02"_s, 10900},
                                       {u"2026-03-01"_s, 3500}}));
    // Hours follow the same newest-first order, so the keys are not sorted: 23 (03-07), 12
    // (03-04), 9 (03-03), 18 (03-02), 10 (03-01).
    EXPECT_EQ(entries(r.byHour),
              (QList<std::pair<int, qint64>>{{23, 1500}, {12, -1500}, {9, 1500}, {18, 10900}, {10, 3500}}));
    // Bread on 03-07 is seen first, so the uncategorised label leads. Category sums use the line
    // net with tax included (the 03-03 milk counts as 1500); product revenue below uses 1300.
    EXPECT_EQ(entries(r.byCategory),
              (Money{{u"بدون تصنيف"_s, 1500 + 1400 + 500}, {u"ألبان"_s, -1500 + 1500 + 9500 + 3000}}));
    EXPECT_EQ(entries(r.expensesByCategory), (Money{{u"إيجار"_s, 2000}, {u"كهرباء"_s, 300}}));
    // "Expired" was recorded in English but is shown under the Arabic label, so reasons are
    // grouped by their label in the current language.
    EXPECT_EQ(entries(r.lossesByReason), (Money{{u"تالف"_s, 2500}, {u"منتهي الصلاحية"_s, 700}}));

    // The fields are qty 3000 + 1000, revenue 1500 + 500 and cost 900 + 300. The 03-01 line called
    // "Bread (old)" loses to the name on the newer 03-07 line.
    const ProductStat bread{u"p3"_s, u"Bread"_s, 4000, 2000, 1200};  // name from the newest sale
    // Revenue for 03-03 is 1500 less its 200 tax, which is 1300. Cost is qty × 1000 / 1000 across
    // the return, 03-03 and 03-01: -1000 + 1000 + 2000.
    const ProductStat milk{u"p1"_s, u"Milk"_s, -1000 + 1000 + 2000, -1500 + 1300 + 3000, 2000};
    // The cost is 1250 × 6000 / 1000 = 7500, so the profit is 2000.
    const ProductStat cheese{u"p2"_s, u"Cheese"_s, 1250, 9500, 7500, true};  // sold by weight
    // The cost is 1400 × 700 / 1000 = 980, so the profit is 420.
    const ProductStat gone{u"p4"_s, u"Gone"_s, 1400, 1400, 980};
    // Keys come in first-seen order, newest sale first: p3 on 03-07, p1 on the 03-04 return, then
    // p2 and p4 on 03-02.
    EXPECT_EQ(r.products.keys(), (QStringList{u"p3"_s, u"p1"_s, u"p2"_s, u"p4"_s}));
    EXPECT_EQ(r.products.value(u"p3"_s), bread);
    EXPECT_EQ(r.products.value(u"p1"_s), milk);
    EXPECT_EQ(r.products.value(u"p2"_s), cheese);
    EXPECT_EQ(r.products.value(u"p4"_s), gone);
    // Quantities are bread 4000, milk 2000, gone 1400 and cheese 1250, so the first two are bread
    // and milk.
    EXPECT_EQ(r.topByQty(2), (QList<ProductStat>{bread, milk}));
    EXPECT_EQ(r.topByProfit(),
              (QList<ProductStat>{cheese, bread, milk, gone}));  // equal profits keep their order
    // Bread and milk both make 800, so they keep their first-seen order here as well.
    EXPECT_EQ(r.worstByProfit(), (QList<ProductStat>{gone, bread, milk, cheese}));
}

// Days and hours are the local ones of each sale, also around the clock changes of the shop's
// zone: a sale every nine seconds over both nights of change, thousands a night (decoded on
// several threads).
TEST_F(ReportsTest, DaysAndHoursAreLocalAcrossClockChanges) {
    // A one-piece line whose revenue is 100, used for every sale of both nights.
    const SaleLine line{.productId = u"p1"_s, .name = u"Milk"_s, .qty = 1000, .net = 100, .unitCost = 50};
    FirstSeenExpect days;
    QHash<int, qint64> hours;
    qint64 from = 0, to = 0;
    int n = 0;
    for (const char* night : {"2026-04-23T20:00:00", "2026-10-29T20:00:00"}) {
        const qint64 start = cairo(night);
        if (from == 0) from = start;
        // All of a night's sales go into the ledger of the night's start in one transaction. Both
        // ten-hour nights stay inside their own month.
        _db->ledgerAtMs(start)->transaction([&](mireld::MireldTransaction& txn) {
            // From 20:00, one sale every 9001 ms for ten hours gives 4000 sales a night, since
            // 9001 × 3999 < 36,000,000. Each sale totals n + 1, so no two sums can be confused.
            for (qint64 ts = start; ts < start + 10 * 3'600'000; ts += 9'001, ++n) {
                const Sale s{.id = u"s"_s + QString::number(n), .kind = u"sale"_s, .ts = ts, .cashierName = u"Ali"_s,
                             .lines = {line}, .payments = {data::Payment{u"cash"_s, n + 1, {}}}, .total = n + 1};
                data::dbPut(txn, data::st(u"sales"_s), s.id, s.toMap());
                // The expected day and hour are taken from QDateTime's own local conversion of
                // each timestamp; the report must match it sale by sale.
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(ts);
                days[local.date().toString(u"yyyy-MM-dd"_s)] += n + 1;
                hours[local.time().hour()] += n + 1;
                to = ts;
            }
        });
    }
    // One range spans from April's first sale to October's last, including the empty months
    // between them.
    const PeriodReport r = reports().period(from, to);
    EXPECT_EQ(r.salesCount, n);
    QHash<QString, qint64> gotDays;
    for (const auto& [day, total] : r.byDay) gotDays.insert(day, total);
    EXPECT_EQ(gotDays, days);
    QHash<int, qint64> gotHours;
    for (const auto& [hour, total] : r.byHour) gotHours.insert(hour, total);
    EXPECT_EQ(gotHours, hours);
}

// The product lists put only their first entries in order: they must be the first entries of
// the whole list in order, equal figures in the order the products were first seen.
TEST(PeriodReportLists, AreTheHeadOfTheWholeListInOrderTiesFirstSeenFirst) {
    // Builds the report by hand, without a database. The products map's insertion order is the
    // first-seen order the lists must keep on ties.
    PeriodReport r;
    for (int i = 0; i < 500; ++i) {
        ProductStat& s = r.products[QStringLiteral("p%1").arg(i)];
        s.productId = QStringLiteral("p%1").arg(i);
        // i × 37 mod 7 has only 7 values over 500 products, so nearly every comparison is a tie.
        s.qty = (i * 37) % 7;                      // few distinct quantities: many ties
        // Every eleventh product has no revenue. These are the ones worstByProfit must leave out.
        s.revenue = i % 11 == 0 ? 0 : (i * 53) % 13;
        s.cost = (i * 17) % 5;
    }
    // Builds the reference list as a stable sort of the products in map order, so ties stay in
    // first-seen order.
    const auto whole = [&](auto keep, auto less) {
        QList<ProductStat> all;
        for (const auto& [id, s] : r.products)
            if (keep(s)) all.append(s);
        std::stable_sort(all.begin(), all.end(), less);
        return all;
    };
    const auto any = [](const ProductStat&) { return true; };
    const QList<ProductStat> byQty =
        whole(any, [](const ProductStat& a, const ProductStat& b) { return a.qty > b.qty; });
    // A negative or zero count gives an empty list, and 800 is past the 500 products and gives all
    // of them; mid(0, max(n, 0)) expresses both.
    for (const qsizetype n : {qsizetype(-1), qsizetype(0), qsizetype(1), qsizetype(15), qsizetype(499),
                              qsizetype(500), qsizetype(800)}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(r.topByQty(n), byQty.mid(0, std::max<qsizetype>(n, 0)));
    }
    // Without an argument, both profit lists give their first 10.
    EXPECT_EQ(r.topByProfit(),
              whole(any, [](const ProductStat& a, const ProductStat& b) { return a.profit() > b.profit(); }).mid(0, 10));
    // The worst list leaves out products with zero revenue; the top list keeps them.
    EXPECT_EQ(r.worstByProfit(), whole([](const ProductStat& s) { return s.revenue != 0; },
                                       [](const ProductStat& a, const ProductStat& b) { return a.profit() < b.profit(); })
                                     .mid(0, 10));
    // A report with no products gives an empty list for any count.
    EXPECT_TRUE(PeriodReport{}.topByQty(10).isEmpty());
}

// Switching the language after the first report changes only the labels. Every number and every
// key order stays the same.
TEST_F(ReportsTest, TheSameWeekGivesTheSameFiguresInEnglish) {
    fillWeek();
    const PeriodReport ar = week();
    i18n::setAppLang(u"en"_s);
    const PeriodReport en = week();
    const auto figures = [](const PeriodReport& r) {
        return QList<qint64>{r.salesCount, r.salesTotal, r.returnsCount,  r.returnsTotal, r.voidsCount,
                             r.voidsTotal, r.discount,   r.tax,           r.cost,         r.expenses,
                             r.items,      r.losses,     r.shiftVariance, r.netProfit(),  r.avgTicket()};
    };
    EXPECT_EQ(figures(en), figures(ar));
    EXPECT_EQ(entries(en.byMethod), entries(ar.byMethod));
    EXPECT_EQ(entries(en.byDay), entries(ar.byDay));
    // Reasons recorded in Arabic and in English both come out in English now.
    EXPECT_EQ(en.lossesByReason.entries(), (Money{{u"Damaged"_s, 2500}, {u"Expired"_s, 700}}));
    // Only the fallback label is translated; the stored category name "ألبان" stays as written.
    // 12500 = -1500 + 1500 + 9500 + 3000.
    EXPECT_EQ(en.byCategory.entries(), (Money{{u"Uncategorized"_s, 3400}, {u"ألبان"_s, 12500}}));
}

TEST_F(ReportsTest, AnEmptyRangeGivesZeros) {
    fillWeek();
    // January 2026 falls before every record written, and 2025 falls before them too.
    const PeriodReport r = reports().period(cairo("2026-01-01T00:00:00"), cairo("2026-01-31T23:59:59"));
    const PeriodReport none = reports().period(cairo("2025-01-01T00:00:00"), cairo("2025-01-31T23:59:59"));
    for (const PeriodReport* p : {&r, &none}) {
        // Adding all the totals together checks that every one is zero, as long as none of them is
        // negative and cancels another. With no sales, neither of them can be.
        EXPECT_EQ(p->salesCount + p->salesTotal + p->returnsCount + p->returnsTotal + p->voidsCount +
                      p->voidsTotal + p->discount + p->tax + p->cost + p->expenses + p->items + p->losses +
                      p->shiftVariance,
                  0);
        EXPECT_TRUE(p->byMethod.isEmpty() && p->byCashier.isEmpty() && p->byDay.isEmpty() &&
                    p->byHour.isEmpty() && p->expensesByCategory.isEmpty() && p->lossesByReason.isEmpty() &&
                    p->products.isEmpty() && p->byCategory.isEmpty());
        // A zero sales count gives an average of 0 rather than a division by zero.
        EXPECT_EQ(p->avgTicket(), 0);
        EXPECT_EQ(p->netProfit(), 0);
        EXPECT_TRUE(p->topByQty(5).isEmpty());
    }
}

// A loss is a quantity times a cost: a level an older build let past a line's most, put right by a
// theft count, is worked out wide and never wraps into a gain; one past even 64 bits is held at
// the most they hold, as is the profit it leaves.
TEST_F(ReportsTest, ALossOfACountPastOneLinesMostIsNeverWrapped) {
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    // This is 1,234,567,890,123 pieces in thousandths. Multiplied by 7500, it goes past the 64-bit
    // maximum before the division by 1000.
    constexpr qint64 kBarcode = 1'234'567'890'123'000;  // 13 digits counted as pieces
    const struct {
        const char* name;
        QList<std::pair<qint64, qint64>> moves;  // quantity, unit cost
        qint64 losses;
    } cases[] = {
        {"a 13-digit level at 75.00 counted to nothing", {{-kBarcode, 7500}}, 9'259'259'175'922'500},
        {"the same beside an ordinary loss",
         {{-kBarcode, 7500}, {-2000, 1250}},
         9'259'259'175'922'500 + 2500},
        {"two past 64 bits even so", {{-9'000'000'000'000'000'000, 1'000'000'000}, {-kBarcode, 7500}}, kMost},
    };
    int day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own day from 03-10 onwards, so the moves of earlier cases fall
        // outside its range.
        const qint64 from = cairo("2026-03-10T00:00:00") + qint64(day++) * 86'400'000;
        for (const auto& [qty, cost] : c.moves) move(from + 3'600'000, u"adjust"_s, qty, cost, u"سرقة/عجز"_s);
        const PeriodReport r = reports().period(from, from + 86'400'000 - 1);
        EXPECT_EQ(r.losses, c.losses);
        EXPECT_EQ(entries(r.lossesByReason), (Money{{u"سرقة/عجز"_s, c.losses}}));
        // -kMost still fits in a qint64, so the profit for the capped case is exactly its
        // negation.
        EXPECT_EQ(r.netProfit(), -c.losses);
    }
}

// netProfit here is the sales total plus the variance only when it is negative. avgTicket is the
// total over the count, rounded.
TEST(PeriodReportTest, ProfitAndAverageTicket) {
    const struct {
        qint64 salesCount, salesTotal, variance, avg, profit;
    } cases[] = {
        {3, 1000, 0, 333, 1000},     //
        {2, 1001, 0, 501, 1001},     // halves away from zero
        {1, 1000, -200, 1000, 800},  // a shortage in the drawer is a loss
        {1, 1000, 200, 1000, 1000},  // a surplus is not profit
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        PeriodReport r;
        r.salesCount = c.salesCount;
        r.salesTotal = c.salesTotal;
        r.shiftVariance = c.variance;
        // Traced: 1000 / 3 = 333.3 gives 333, and 1001 / 2 = 500.5 gives 501.
        EXPECT_EQ(r.avgTicket(), c.avg) << c.salesTotal;
        EXPECT_EQ(r.netProfit(), c.profit) << c.variance;
    }
}

TEST_F(ReportsTest, AFullyReturnedProductIsNotAmongTheWorst) {
    const SaleLine tea{.productId = u"tea"_s, .name = u"Tea"_s, .qty = 1000, .net = 800, .unitCost = 900};
    // The tea line sells at 800 and costs 900. Selling and then returning it nets both revenue and
    // cost to 0.
    sale({.ts = cairo("2026-03-02T10:00:00"), .lines = {tea}, .total = 800});
    sale({.kind = u"return"_s, .ts = cairo("2026-03-02T11:00:00"), .lines = {tea}, .total = 800});
    // Rice loses 100 (500 against a cost of 600), so it is the only product left in the worst
    // list.
    const SaleLine rice{.productId = u"rice"_s, .name = u"Rice"_s, .qty = 1000, .net = 500, .unitCost = 600};
    sale({.ts = cairo("2026-03-02T12:00:00"), .lines = {rice}, .total = 500});
    const PeriodReport r = reports().period(cairo("2026-03-02T00:00:00"), cairo("2026-03-02T23:59:59"));
    EXPECT_EQ(r.products.value(u"tea"_s).revenue, 0);
    EXPECT_EQ(r.products.value(u"tea"_s).cost, 0);
    ASSERT_EQ(r.worstByProfit().size(), 1);
    EXPECT_EQ(r.worstByProfit().first().productId, u"rice"_s);
    // The top list keeps the tea, even at zero revenue.
    EXPECT_EQ(r.topByProfit().size(), 2);
}

// A product sold by weight keeps grams' precision in the figures shown: 1.250 kg, not 1.25.
TEST_F(ReportsTest, WeighedProductsAreKnownAsSuch) {
    // The qty is in grams, 1250 = 1.250 kg.
    const SaleLine cheese{.productId = u"cheese"_s, .name = u"Cheese"_s, .weighted = true, .qty = 1250, .net = 47500};
    const SaleLine tea{.productId = u"tea"_s, .name = u"Tea"_s, .qty = 2000, .net = 1600};
    sale({.ts = cairo("2026-03-02T10:00:00"), .lines = {cheese, tea}, .total = 49100});
    // In another month too: the months' figures add up with the kind kept.
    sale({.ts = cairo("2026-02-27T10:00:00"), .lines = {cheese}, .total = 47500});
    const PeriodReport r = reports().period(cairo("2026-02-01T00:00:00"), cairo("2026-03-02T23:59:59"));
    EXPECT_TRUE(r.products.value(u"cheese"_s).weighted);
    EXPECT_EQ(r.products.value(u"cheese"_s).qty, 2500);
    EXPECT_FALSE(r.products.value(u"tea"_s).weighted);
}

// A product's revenue leaves the tax out whether the tax was inside the price or added on top;
// each sale tells which by its own figures, whatever the setting says today.
TEST_F(ReportsTest, ProductRevenueLeavesTaxOutWhetherInsideOrAddedOnTop) {
    // Every line is one piece costing 600, so a product's cost is 600 for each line sold.
    const auto line = [](const char* id, qint64 net, qint64 tax) {
        return SaleLine{.productId = QString::fromLatin1(id), .qty = 1000, .net = net, .tax = tax, .unitCost = 600};
    };
    // Inside: the net holds the 14 %.
    sale({.ts = cairo("2026-03-02T10:00:00"), .lines = {line("in", 1140, 140)}, .tax = 140, .total = 1140});
    // On top: 10.00 net, 1.40 added, and a rounding step of 0.10 on the total.
    sale({.ts = cairo("2026-03-02T10:01:00"),
          .lines = {line("top", 1000, 140)},
          .tax = 140,
          .rounding = 10,
          .total = 1150});
    // Two lines on top, one of them returned as the engine records a return.
    sale({.ts = cairo("2026-03-02T10:02:00"),
          .lines = {line("two", 1000, 140), line("top", 1000, 140)},
          .tax = 280,
          .total = 2280});
    // The total 1140 = 1000 + 140 marks this return as tax on top, so it takes 1000 off "two",
    // leaving 0.
    sale({.kind = u"return"_s,
          .ts = cairo("2026-03-02T10:03:00"),
          .lines = {line("two", 1000, 140)},
          .tax = 140,
          .total = 1140});
    const PeriodReport r = reports().period(cairo("2026-03-02T00:00:00"), cairo("2026-03-02T23:59:59"));
    EXPECT_EQ(r.products.value(u"in"_s).revenue, 1000);
    // 1000 from each of the two on-top sales. The profit is 2000 - 2 × 600 = 800, which puts it
    // ahead of "in" at 1000 - 600 = 400.
    EXPECT_EQ(r.products.value(u"top"_s).revenue, 2000);
    EXPECT_EQ(r.products.value(u"two"_s).revenue, 0);
    EXPECT_EQ(r.products.value(u"top"_s).profit(), 2000 - 1200);
    ASSERT_FALSE(r.topByProfit().isEmpty());
    EXPECT_EQ(r.topByProfit().first().productId, u"top"_s);
    EXPECT_EQ(r.topByProfit().first().profit(), 800);
}

TEST_F(ReportsTest, CategoriesAreTheCatalogueAsItStandsNow) {
    category(u"c1"_s, u"Old"_s);
    category(u"c2"_s, u"Drinks"_s);
    product(u"p1"_s, u"c1"_s);
    // A category id with no stored category falls under the fallback label, just as no category
    // does.
    product(u"p2"_s, u"missing"_s);  // its category is gone
    sale({.ts = cairo("2026-03-02T10:00:00"),
          .lines = {SaleLine{.productId = u"p1"_s, .qty = 1000, .net = 100},
                    SaleLine{.productId = u"p2"_s, .qty = 1000, .net = 10}},
          .total = 110});
    const auto byCategory = [this] {
        return reports()
            .period(cairo("2026-03-01T00:00:00"), cairo("2026-03-31T00:00:00"))
            .byCategory.entries();
    };
    EXPECT_EQ(byCategory(), (Money{{u"Old"_s, 100}, {u"بدون تصنيف"_s, 10}}));
    // Rewriting the product moves the whole 100 on the second read, because categories come from
    // the catalogue at report time, not from the sale.
    product(u"p1"_s, u"c2"_s);  // moved: its past sales move with it
    EXPECT_EQ(byCategory(), (Money{{u"Drinks"_s, 100}, {u"بدون تصنيف"_s, 10}}));
}

// Months are added up apart and then together, newest first: every figure and first-seen order
// must be what the sales give one by one, whether a month's ledger is open or read from its file.
TEST_F(ReportsTest, MonthsAddUpAsTheirSalesOneByOneNewestFirst) {
    category(u"c1"_s, u"ألبان"_s);
    category(u"c2"_s, u"Drinks"_s);
    product(u"p1"_s, u"c1"_s);
    product(u"p2"_s, u"c2"_s);
    product(u"p3"_s, {});
    const auto line = [](const QString& id, const QString& name, qint64 qty, qint64 net, qint64 unitCost) {
        return SaleLine{.productId = id, .name = name, .qty = qty, .net = net, .unitCost = unitCost};
    };
    // Sales span January to March, so the report adds up three months newest first.
    sale({.ts = cairo("2026-01-10T10:00:00"),
          .cashierName = u"Sara"_s,
          .lines = {line(u"p2"_s, u"Cheese"_s, 1000, 800, 500), line(u"p1"_s, u"Milk"_s, 1000, 1000, 600),
                    line({}, u"Bulk"_s, 1000, 100, 50)},
          .payments = {Payment{u"card"_s, 1900}},
          .total = 1900,
          .cost = 1150});
    sale({.kind = u"return"_s,
          .ts = cairo("2026-01-20T11:00:00"),
          .cashierName = u"Sara"_s,
          .lines = {line(u"p1"_s, u"Milk"_s, 1000, 1000, 600)},
          .payments = {Payment{u"cash"_s, 1000}},
          .total = 1000,
          .cost = 600});
    // A line without a product id: its name comes from the newest line that has one.
    sale({.ts = cairo("2026-02-05T18:00:00"),
          .cashierName = u"Ali"_s,
          .lines = {line(u"p1"_s, u"Milk"_s, 2000, 2000, 600), line({}, u"Loose"_s, 500, 250, 100)},
          .payments = {Payment{u"cash"_s, 3000}},
          .total = 2250,
          .change = 750,
          .cost = 1250});
    // Voided: its 800 counts only as a void, not for Mona or for cash.
    sale({.ts = cairo("2026-02-06T09:00:00"),
          .cashierName = u"Mona"_s,
          .lines = {line(u"p2"_s, u"Cheese"_s, 1000, 800, 500)},
          .payments = {Payment{u"cash"_s, 800}},
          .total = 800,
          .status = u"void"_s});
    sale({.ts = cairo("2026-02-07T09:30:00"),
          .cashierName = u"Mona"_s,
          .lines = {line(u"p2"_s, u"Cheese"_s, 1000, 800, 500)},
          .payments = {Payment{u"cash"_s, 800}},
          .total = 800,
          .cost = 500});
    // The line without an id has no name either, so the empty-id product takes "Loose" from the
    // February line. Milk takes "Milk 1L" from this newest sale.
    sale({.ts = cairo("2026-03-03T09:00:00"),
          .cashierName = u"Mona"_s,
          .lines = {line(u"p1"_s, u"Milk 1L"_s, 1000, 1000, 600), line({}, {}, 1000, 300, 100),
                    line(u"p3"_s, u"Bread"_s, 1000, 500, 200)},
          .payments = {Payment{u"wallet"_s, 1800}},
          .total = 1800,
          .cost = 900});
    // Three newer months, so that the report lets January to March go and reads them from their
    // files the second time.
    for (const char* ts : {"2026-04-01T10:00:00", "2026-05-01T10:00:00", "2026-06-01T10:00:00"})
        sale({.ts = cairo(ts), .total = 1});
    // With "now" in mid-June, January to March are no longer the recent months.
    _clock.set(cairo("2026-06-15T12:00:00"));

    // Both passes must give the same figures and the same key orders.
    for (const char* read : {"open", "from the files"}) {
        SCOPED_TRACE(read);
        const PeriodReport r = reports().period(cairo("2026-01-01T00:00:00"), cairo("2026-03-31T23:59:59.999"));
        EXPECT_EQ(r.salesCount, 4);
        EXPECT_EQ(r.salesTotal, 1800 + 800 + 2250 + 1900);
        EXPECT_EQ(r.returnsCount, 1);
        EXPECT_EQ(r.returnsTotal, 1000);
        EXPECT_EQ(r.voidsCount, 1);
        EXPECT_EQ(r.voidsTotal, 800);
        // The return's cost of 600 comes back off. The voided sale's cost is never entered, so it
        // has nothing to remove.
        EXPECT_EQ(r.cost, 900 + 500 + 1250 + 1150 - 600);
        // Traced: March has 3 lines of one piece each, the 07 Feb sale 1, the 05 Feb sale 2 + 1
        // (0.5 rounds up), the January return -1 and the January sale 3.
        EXPECT_EQ(r.items, 3 + 1 + (2 + 1) - 1 + 3);  // 0.5 pieces round to 1
        EXPECT_EQ(entries(r.byMethod),
                  (Money{{u"wallet"_s, 1800}, {u"cash"_s, 800 + 3000 - 750 - 1000}, {u"card"_s, 1900}}));
        // Sara's 1900 less her 1000 return gives 900. Mona's voided 800 is left out.
        EXPECT_EQ(entries(r.byCashier), (Money{{u"Mona"_s, 1800 + 800}, {u"Ali"_s, 2250}, {u"Sara"_s, 900}}));
        EXPECT_EQ(entries(r.byDay), (Money{{u"2026-03-03"_s, 1800},
                                           {u"2026-02-07"_s, 800},
                                           {u"2026-02-05"_s, 2250},
                                           {u"2026-01-20"_s, -1000},
                                           {u"2026-01-10"_s, 1900}}));
        EXPECT_EQ(entries(r.byHour),
                  (QList<std::pair<int, qint64>>{{9, 1800 + 800}, {18, 2250}, {11, -1000}, {10, 1900}}));
        // Lines without an id are pooled under an empty key. qty 1000 + 500 + 1000 = 2500, revenue
        // 300 + 250 + 100 = 650, and cost 100 + 50 + 50 = 200.
        EXPECT_EQ(entries(r.products),
                  (QList<std::pair<QString, ProductStat>>{
                      {u"p1"_s, ProductStat{u"p1"_s, u"Milk 1L"_s, 3000, 3000, 1800}},
                      {QString(), ProductStat{QString(), u"Loose"_s, 2500, 650, 200}},
                      {u"p3"_s, ProductStat{u"p3"_s, u"Bread"_s, 1000, 500, 200}},
                      {u"p2"_s, ProductStat{u"p2"_s, u"Cheese"_s, 2000, 1600, 1000}}}));
        // The order comes from March's lines: p1 first, then the empty-id line, then p3, with
        // Drinks first seen on 07 Feb.
        EXPECT_EQ(entries(r.byCategory),
                  (Money{{u"ألبان"_s, 3000}, {u"بدون تصنيف"_s, 300 + 250 + 500 + 100}, {u"Drinks"_s, 1600}}));
    }
}

// A year report opens every month it reads; it must not keep them all open afterwards.
TEST_F(ReportsTest, AYearReportKeepsOnlyTheRecentLedgersOpen) {
    // With "now" on 15 December, the recent months are October to December.
    _clock.set(cairo("2026-12-15T12:00:00"));
    QList<std::shared_ptr<mireld::MireldDatabase>> ledgers;
    for (int m = 1; m <= 12; ++m) {
        const qint64 ts = QDateTime(QDate(2026, m, 10), QTime(12, 0)).toMSecsSinceEpoch();
        sale({.ts = ts, .cashierName = u"Ali"_s, .total = 100 * m});
        // Holds each month's ledger object so that it can still be asked afterwards whether it was
        // closed.
        ledgers.append(_db->ledgerAtMs(ts));
    }
    const PeriodReport r = reports().period(cairo("2026-01-01T00:00:00"), cairo("2026-12-31T23:59:59.999"));
    EXPECT_EQ(r.salesCount, 12);
    // 100 × (1 + 2 + … + 12) = 7800.
    EXPECT_EQ(r.salesTotal, 100 * 78);
    EXPECT_EQ(r.byDay.keys().first(), u"2026-12-10"_s);  // newest month first
    EXPECT_EQ(r.byDay.keys().last(), u"2026-01-10"_s);
    // Months 1 to 9 are closed after the report, and the three most recent stay open.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(ledgers[m - 1]->isClosed(), m <= 9) << m;
    // A closed month opens again on the next request.
    EXPECT_EQ(reports().period(cairo("2026-02-01T00:00:00"), cairo("2026-02-28T00:00:00")).salesTotal, 200);
}

}  // namespace
