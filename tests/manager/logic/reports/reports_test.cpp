// The arithmetic of the invoices page, the 30 days and the four lists.
#include "manager/logic/reports/reports.h"
#include "core/i18n.h"
#include "manager/logic/reports/pay_name.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace reports_test {

using namespace manager;
using mireld::Value;
using mireld::ValueMap;

// Builds a QString from UTF-8 bytes.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// Wraps a SaleDoc parsed from a flat map, keyed by device and invoice number. In these cases k
// holds "return" and st holds "void".
SaleRecord rec(const char* dev, qint64 ts, const char* no, qint64 t, const char* k = "", const char* st = "",
               const char* cs = "Mona", const char* cu = "") {
    return SaleRecord{S(dev), S(no),
                      cloud::SaleDoc::fromMap(
                          ValueMap{{"ts", ts}, {"no", no}, {"t", t}, {"k", k}, {"st", st}, {"cs", cs}, {"cu", cu}})};
}

// After sorting, ts 5 comes first. Net skips both voided rows and subtracts the return: 5000 - 700
// + 100 = 4400. Among queries, "23" matches 2023 and 123, but 2023 is void, so net is 100. " 02 "
// is trimmed and matches 1002, 2023 and 2024, giving -700. "Ali" and "Hoda" each find the last
// row, while lowercase "mona" finds nothing. An empty query shows all five.
TEST(MgrSales, NetLeavesOutVoidsAndSubtractsReturns) {
    QList<SaleRecord> sales{rec("D1", 1, "1001", 5000),       rec("D1", 2, "1002", 700, "return"),
                            rec("D2", 3, "2023", 900, "", "void"), rec("D2", 4, "2024", 300, "return", "void"),
                            rec("D2", 5, "123", 100, "", "", "Ali", "Hoda")};
    sortNewestFirst(sales);
    EXPECT_EQ(sales.first().key, S("123"));
    EXPECT_EQ(netOf(sales), 5000 - 700 + 100);
    EXPECT_EQ(saleState(sales[1].sale), SaleState::voided);  // a voided return is void first
    EXPECT_EQ(saleStateColor(SaleState::voided).name(), S("#94a3b8"));

    struct Case {
        const char* query;
        int count;
        qint64 net;
    };
    const Case cases[] = {{"23", 2, 100}, {" 02 ", 3, -700}, {"Ali", 1, 100}, {"Hoda", 1, 100},
                          {"mona", 0, 0},  {"", 5, 4400},    {"9", 0, 0}};
    for (const Case& c : cases) {
        const QList<SaleRecord> shown = shownSales(sales, S(c.query));
        EXPECT_EQ(shown.size(), c.count) << c.query;
        EXPECT_EQ(netOf(shown), c.net) << c.query;
    }
}

// Labels keep first-seen order and drop repeats, so card, cash, card, barter gives three.
TEST(MgrSales, PaymentLabelsAreDistinctInOrder) {
    const ValueMap sale{{"pm", ValueMap{{"0", ValueMap{{"m", "card"}, {"a", 100}}},
                                        {"1", ValueMap{{"m", "cash"}, {"a", 50}}},
                                        {"2", ValueMap{{"m", "card"}, {"a", 5}}},
                                        {"3", ValueMap{{"m", "barter"}, {"a", 5}}}}}};
    const QStringList labels = payLabels(cloud::SaleDoc::fromMap(sale));
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0], payName(S("card")));
    EXPECT_EQ(labels[2], S("barter"));  // an unknown key is shown as it is
}

// Day entries are added per date across computers, and the text "200" counts: 300 + 200 = 500 and
// n is 1 + 4 = 5. The junk value still creates a date, making three days. So the average is 1000 /
// 3 = 333 truncated, and a week with one 1000 gives 142.
TEST(MgrDays, DaysFromTwoComputersAreSummedOnceAndTheEarlierEqualDayIsBest) {
    DaySums sums;
    addDays(sums, ValueMap{{"2026-12-10", ValueMap{{"net", 500}, {"n", 2}, {"gp", 100}, {"x", 10}}},
                           {"2026-12-11", ValueMap{{"net", 300}, {"n", 1}}}});
    addDays(sums, ValueMap{{"2026-12-11", ValueMap{{"net", "200"}, {"n", 4}, {"gp", 50}, {"x", 5}}},
                           {"2026-12-12", Value("junk")}});
    ASSERT_EQ(sums.size(), 3);
    EXPECT_EQ(sums[S("2026-12-11")].net, 500);
    EXPECT_EQ(sums[S("2026-12-11")].count, 5);
    EXPECT_EQ(totalOf(sums).net, 1000);
    EXPECT_EQ(totalOf(sums).x, 15);
    EXPECT_EQ(bestDay(sums), S("2026-12-10"));  // 500 and 500: the earlier
    EXPECT_EQ(dailyAverage(sums), 333);
    EXPECT_FALSE(bestDay(DaySums()).has_value());
    EXPECT_EQ(dailyAverage(DaySums()), 0);

    DaySums week;
    for (int d = 1; d <= 7; ++d) week[QStringLiteral("2026-12-0%1").arg(d)].net = d == 3 ? 1000 : 0;
    EXPECT_EQ(dailyAverage(week), 142);
}

// The first day is 29 calendar days back: 15 Dec gives 16 Nov, and 1 Mar crosses February's 28
// days to 31 Jan.
TEST(MgrDays, ThirtyCalendarDaysAlsoAcrossAClockChange) {
    EXPECT_EQ(firstOfThirtyDays(QDate(2026, 12, 15)), S("2026-11-16"));
    // Cairo moves its clocks on the last Friday of April: 29 days of 86,400 s would land a
    // day off from one of those midnights.
    EXPECT_EQ(firstOfThirtyDays(QDate(2026, 5, 10)), S("2026-04-11"));
    EXPECT_EQ(firstOfThirtyDays(QDate(2026, 3, 1)), S("2026-01-31"));
}

// Summaries per kind: shifts add "va" (-500 + 200, with the third row lacking it, = -300), debtors
// add "b" (1400), expiry counts rows (3), and expenses add "a" (40 + 60). An unknown kind name
// falls back to expenses.
TEST(MgrLists, SortingAndSummaries) {
    QList<ListRow> rows{{S("D1"), ValueMap{{"b", 100}, {"e", 30}, {"o", 1}, {"ts", 7}, {"va", -500}, {"a", 40}}},
                        {S("D2"), ValueMap{{"b", 900}, {"e", 10}, {"o", 3}, {"ts", 2}, {"va", 200}, {"a", 60}}},
                        {S("D1"), ValueMap{{"b", 400}, {"e", 20}, {"o", 2}, {"ts", 9}}}};
    auto order = [&rows](ListKind kind) {
        QList<ListRow> r = rows;
        sortRows(kind, r);
        QStringList keys;
        for (const ListRow& x : r) keys.append(QString::number(x.entry.value(S("b")).asInt()));
        return keys.join(u',');
    };
    EXPECT_EQ(order(ListKind::debtors), S("900,400,100"));
    EXPECT_EQ(order(ListKind::expiry), S("900,400,100"));
    EXPECT_EQ(order(ListKind::shifts), S("900,400,100"));
    EXPECT_EQ(order(ListKind::expenses), S("400,100,900"));
    EXPECT_EQ(listSummary(ListKind::shifts, rows), -300);  // a shortage overall
    EXPECT_EQ(listSummary(ListKind::debtors, rows), 1400);
    EXPECT_EQ(listSummary(ListKind::expiry, rows), 3);
    EXPECT_EQ(listSummary(ListKind::expenses, rows), 100);
    EXPECT_EQ(listKindOf(S("nonsense")), ListKind::expenses);
}

// The limit check is strictly greater than, and a limit of 0 never triggers.
TEST(MgrLists, DebtorLimitAndExpiryDays) {
    EXPECT_FALSE(overLimit(5000, 5000));
    EXPECT_TRUE(overLimit(5001, 5000));
    EXPECT_FALSE(overLimit(999999, 0));  // no limit

    // at() builds times in the system zone, so the spring-change cases only mean something with
    // Cairo as the local zone.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Africa/Cairo"));
    auto at = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)).toMSecsSinceEpoch(); };
    struct Case {
        QDate today;
        qint64 expiry;
        qint64 days;
        const char* color;
    };
    const Case cases[] = {
        {QDate(2026, 12, 15), at(2026, 12, 15, 23), 0, "#f59e0b"},  // later today
        {QDate(2026, 12, 15), at(2026, 12, 14, 23), -1, "#dc2626"},
        {QDate(2026, 12, 15), at(2026, 12, 19, 0), 4, "#2563eb"},
        {QDate(2026, 12, 15), at(2026, 12, 18, 12), 3, "#f59e0b"},
        // Across the spring change (the last Friday of April 2026, 24 April): a batch due
        // tomorrow is tomorrow, not today.
        {QDate(2026, 4, 23), at(2026, 4, 24, 12), 1, "#f59e0b"},
        {QDate(2026, 4, 23), at(2026, 4, 24, 0) + 3600000, 1, "#f59e0b"},
    };
    // Calendar days are counted, not hours: 23:00 later today is 0, and 23:00 yesterday is -1. The
    // colors are #dc2626 when negative, #f59e0b for 0 to 3, and #2563eb at 4.
    for (const Case& c : cases) {
        EXPECT_EQ(daysLeft(c.today, c.expiry), c.days) << c.today.toString().toStdString();
        EXPECT_EQ(expiryColor(c.days).name(), S(c.color));
    }
}

}  // namespace
