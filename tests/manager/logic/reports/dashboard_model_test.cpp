// The dashboard's figures and smart alerts, worked out on the model with no widget.
#include "manager/logic/reports/dashboard_model.h"
#include "../../hub_fixture.h"

// The cases name only the fields they change; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mgrtest {
namespace {

using manager::Alert;
using manager::DashboardModel;
using manager::DeviceView;

// The two clocks go into each insights and compute call below, and Dev stamps a device's heartbeat
// and day summary from them, so a device counts as beating and its summary as today's unless a
// case overrides them.
constexpr qint64 kNow = 1'781'000'000'000;  // server clock of the cases
const QString kToday = QStringLiteral("2026-06-09");

// A computer that beat a second ago with a quiet day and no shift; the cases change one thing.
struct Dev {
    // When branch is left empty, view() writes no "branch" key at all, so the device is grouped
    // under the name the model gives a computer with no branch.
    QString id = QStringLiteral("d1");
    QString name = QStringLiteral("Till 1");
    QString branch;
    ValueMap live;
    ValueMap td;
    // Builds the registry map from name and branch, and the live map from live. Live gets "t" only
    // when the case left it out, and the day map gets "d" only when absent. The day is then nested
    // under "td" in the live map. So a case sets "t" to 0 or to 20 minutes back to make a computer
    // silent, or sets "d" to yesterday to make its summary stale.
    DeviceView view() const {
        ValueMap reg{{S("name"), Value(name)}};
        if (!branch.isEmpty()) reg.insert(S("branch"), Value(branch));
        ValueMap l = live;
        // Insert only when missing, so a case's own heartbeat wins over the default one second
        // ago.
        if (!l.contains(u"t")) l.insert(S("t"), Value(kNow - 1000));
        ValueMap day = td;
        if (!day.contains(u"d")) day.insert(S("d"), Value(kToday));
        // The day summary travels inside the live map under "td", so DeviceView reads today's
        // counts from the same map as the heartbeat.
        l.insert(S("td"), Value(day));
        return DeviceView(id, reg, l);
    }
};

// Builds a ValueMap from C-string keys, which keeps the case tables short. The keys are passed
// through S like every other text here.
ValueMap M(std::initializer_list<std::pair<const char*, Value>> kv) {
    ValueMap m;
    for (const auto& [k, v] : kv) m.insert(S(k), v);
    return m;
}

// Keeps only each alert's text, in the model's order, so comparisons check wording and order but
// not tone.
QStringList texts(const QList<Alert>& alerts) {
    QStringList out;
    for (const Alert& a : alerts) out.append(a.text);
    return out;
}

const QString kAllGood = S("كل حاجة تمام — كل الأجهزة شغالة ومفيش مشاكل");

// Each case is built so that at most one rule can fire, and each pair straddles a threshold.
// Pending 15 is quiet and 16 fires; a numeric text "20" also counts. Drawer 499999 is quiet and
// 500000 fires, shown as 5,000. An open time of 50400000 ms (exactly 14 h) is quiet, 1 ms more
// fires showing 14, and 52200000 ms (14.5 h) shows 15. Two voids are quiet and three fire. Returns
// of 1000 on 10000 (10%) are quiet, while 1050 (10.5%) fires showing 11%.
TEST(DashboardAlerts, EachRuleAtItsEdge) {
    struct Case {
        const char* what;
        QList<Dev> devs;
        QString expected;  // the one alert; kAllGood when none fires
    };
    // The cashier name and an open time one hour back, well under the 14-hour rule. withShift
    // copies it and adds or replaces keys for a single case.
    const ValueMap shift = M({{"c", Value(S("Mona"))}, {"o", Value(kNow - 3600000)}});
    auto withShift = [&](std::initializer_list<std::pair<const char*, Value>> extra) {
        ValueMap sh = shift;
        for (const auto& [k, v] : extra) sh.insert(S(k), v);
        return sh;
    };
    // The version cases show that a device with no "v" is left out of the comparison. Only a real
    // boolean "lk" counts as locked.
    const QList<Case> cases{
        {"pend 15", {{.live = M({{"pend", Value(15)}})}}, kAllGood},
        {"pend 16", {{.live = M({{"pend", Value(16)}})}}, S("16 فاتورة على «Till 1» لسه مارفعتش — غالباً النت عنده ضعيف")},
        {"pend as text", {{.live = M({{"pend", Value(S("20"))}})}}, S("20 فاتورة على «Till 1» لسه مارفعتش — غالباً النت عنده ضعيف")},
        {"drawer 499999", {{.live = M({{"sh", Value(withShift({{"ec", Value(499999)}}))}})}}, kAllGood},
        {"drawer 500000", {{.live = M({{"sh", Value(withShift({{"ec", Value(500000)}}))}})}},
         S("درج «Till 1» فيه 5,000 ج — وقت مناسب تورّد للخزنة")},
        {"shift open exactly 14 h", {{.live = M({{"sh", Value(withShift({{"o", Value(kNow - 50400000)}}))}})}}, kAllGood},
        {"shift open 14 h and 1 ms", {{.live = M({{"sh", Value(withShift({{"o", Value(kNow - 50400001)}}))}})}},
         S("وردية «Till 1» مفتوحة بقالها 14 ساعة")},
        {"shift open 14.5 h rounds up", {{.live = M({{"sh", Value(withShift({{"o", Value(kNow - 52200000)}}))}})}},
         S("وردية «Till 1» مفتوحة بقالها 15 ساعة")},
        {"2 voids", {{.td = M({{"v", Value(2)}})}}, kAllGood},
        {"3 voids", {{.td = M({{"v", Value(3)}})}}, S("3 فواتير اتلغت النهارده على «Till 1» — راجعها")},
        {"returns exactly 10 %", {{.td = M({{"s", Value(10000)}, {"r", Value(1000)}})}}, kAllGood},
        {"returns 10.5 %", {{.td = M({{"s", Value(10000)}, {"r", Value(1050)}})}},
         S("المرتجعات على «Till 1» 11% من المبيعات (عالي)")},
        {"versions 2.0.0, empty, 2.0.0",
         {{.id = S("a"), .live = M({{"v", Value(S("2.0.0"))}})}, {.id = S("b")}, {.id = S("c"), .live = M({{"v", Value(S("2.0.0"))}})}},
         kAllGood},
        {"versions 2.0.0, 2.1.0",
         {{.id = S("a"), .live = M({{"v", Value(S("2.0.0"))}})}, {.id = S("b"), .live = M({{"v", Value(S("2.1.0"))}})}},
         S("فيه أجهزة على نسخ مختلفة من البرنامج (2.0.0، 2.1.0)")},
        {"locked", {{.live = M({{"lk", Value(true)}})}}, S("«Till 1» مقفول من عندك")},
        {"lock as text is not a lock", {{.live = M({{"lk", Value(S("true"))}})}}, kAllGood},
        {"shift on a silent computer",
         {{.live = M({{"t", Value(kNow - 20 * 60000)}, {"sh", Value(shift)}})}},
         S("«Till 1» أوفلاين منذ 20 دقيقة والوردية مفتوحة مع Mona")},
    };
    // Net 0 and no average go to insights, so the above-average rule cannot add a second alert to
    // any case.
    for (const Case& c : cases) {
        QList<DeviceView> views;
        for (const Dev& d : c.devs) views.append(d.view());
        const QStringList got = texts(DashboardModel::insights(views, kNow, kToday, 0, std::nullopt));
        ASSERT_EQ(got.size(), 1) << c.what << ": " << got.join(S(" | ")).toStdString();
        // The silent-computer case is picked out by its description text, so renaming that "what"
        // would send it through the exact comparison instead.
        if (QByteArray(c.what) == "shift on a silent computer") {
            // The age wording belongs to ago(); the rest is this rule's.
            EXPECT_TRUE(got[0].startsWith(S("«Till 1» أوفلاين "))) << got[0].toStdString();
            EXPECT_TRUE(got[0].endsWith(S(" والوردية مفتوحة مع Mona"))) << got[0].toStdString();
        } else {
            EXPECT_EQ(got[0].toStdString(), c.expected.toStdString()) << c.what;
        }
    }
}

// A and C share North, and B has no branch and a heartbeat 300000 ms (5 minutes) old with a shift
// open. Four alerts are expected. B's idle alert comes first and is red, with no offline alert,
// unlike the 20-minute case above. Low stock is summed per branch in order of first appearance:
// North 3 + 4 = 7, then B's 2 under the no-branch name. Expiry shows 1 for North, so A's negative
// -4 adds nothing to C's 1.
TEST(DashboardAlerts, IdleWordingAndBranchSumsInOrderOfFirstAppearance) {
    const ValueMap shift = M({{"c", Value(S("Ali"))}});
    const QList<DeviceView> views{
        Dev{.id = S("a"), .name = S("A"), .branch = S("North"), .live = M({{"low", Value(3)}, {"exp", Value(-4)}})}.view(),
        Dev{.id = S("b"), .name = S("B"), .live = M({{"low", Value(2)}, {"t", Value(kNow - 300000)}, {"sh", Value(shift)}})}.view(),
        Dev{.id = S("c"), .name = S("C"), .branch = S("North"), .live = M({{"low", Value(4)}, {"exp", Value(1)}})}.view(),
    };
    const QList<Alert> got = DashboardModel::insights(views, kNow, kToday, 0, std::nullopt);
    const QStringList t = texts(got);
    ASSERT_EQ(t.size(), 4) << t.join(S(" | ")).toStdString();
    EXPECT_TRUE(t[0].startsWith(S("«B» مش بيرد "))) << t[0].toStdString();
    EXPECT_EQ(got[0].tone, manager::Tone::red);
    EXPECT_EQ(t[1], S("7 صنف قرّب يخلص في «North» — اطلب بضاعة"));
    EXPECT_EQ(t[2], S("2 صنف قرّب يخلص في «الفرع الرئيسي» — اطلب بضاعة"));
    EXPECT_EQ(t[3], S("1 دفعة صلاحيتها قربت تخلص (أو خلصت) في «North» — شوف «المزيد ← الصلاحيات القريبة»"));
}

// Only a positive average that net exceeds fires. 150000 against 100000 fires with a difference of
// 50000, shown as 500 ج. Equal, zero or absent averages do not fire. The size check shows that
// otherwise the single line is the all-good text.
TEST(DashboardAlerts, AboveAverageOnlyWithAPositiveAverage) {
    const QList<DeviceView> views{Dev{}.view()};
    struct Case {
        qint64 net;
        std::optional<qint64> average;
        bool fires;
    };
    for (const Case& c : {Case{150000, 100000, true}, Case{100000, 100000, false}, Case{150000, 0, false},
                          Case{150000, std::nullopt, false}}) {
        const QStringList t = texts(DashboardModel::insights(views, kNow, kToday, c.net, c.average));
        EXPECT_EQ(t.first() == S("النهارده عدّيت متوسط يومك بـ 500 ج 🎉"), c.fires) << c.net << " " << t.first().toStdString();
        EXPECT_EQ(t.size(), 1);
    }
}

// The summary's "d" is the day before kToday, so its sums are ignored and none of its day rules
// fire. That holds even for 7 voids or returns of 900 on sales of 1000.
TEST(DashboardFiguresTest, YesterdaysSummaryAddsNothingAndFiresNoDayRule) {
    Dev stale{.td = M({{"d", Value(S("2026-06-08"))}, {"net", Value(90000)}, {"n", Value(9)}, {"v", Value(7)},
                       {"s", Value(1000)}, {"r", Value(900)}, {"bh", Value(M({{"h9", Value(90000)}}))},
                       {"bm", Value(M({{"cash", Value(90000)}}))},
                       {"top", Value(mireld::ValueList{Value(M({{"n", Value(S("Tea"))}, {"q", Value(1000)}, {"r", Value(500)}}))})}})};
    const auto f = DashboardModel::compute({stale.view()}, kNow, kToday, std::nullopt, std::nullopt);
    EXPECT_EQ(f.net, 0);
    EXPECT_EQ(f.invoices, 0);
    EXPECT_TRUE(f.hours.isEmpty());
    EXPECT_TRUE(f.methods.isEmpty());
    EXPECT_TRUE(f.bestSellers.isEmpty());
    EXPECT_EQ(texts(f.alerts), QStringList{kAllGood});
}

// A has no "t", so it beats at kNow - 1000; B's "t" of 0 makes it silent, which gives online 1.
// B's net is the text "5000" and is still added: 10000 + 5000. Hour keys merge by number: h10
// gives 6000 + 5000 = 11000, and "hx" lands at hour 0. Best sellers merge by name: Tea is 2000 +
// 1500 qty and 3000 + 7000 revenue. They are ordered by revenue, highest first, down to Salt at 1.
// The nameless row is kept as its own entry, which makes seven.
TEST(DashboardFiguresTest, SumsMergesAndSortsOverTheShownComputers) {
    auto top = [](std::initializer_list<std::tuple<const char*, int, int>> rows) {
        mireld::ValueList l;
        for (const auto& [n, q, r] : rows) l.append(Value(M({{"n", Value(S(n))}, {"q", Value(q)}, {"r", Value(r)}})));
        return Value(l);
    };
    Dev a{.id = S("a"), .name = S("A"), .branch = S("North"),
          .td = M({{"net", Value(10000)}, {"n", Value(4)}, {"gp", Value(2000)}, {"x", Value(300)}, {"r", Value(100)},
                   {"bh", Value(M({{"h9", Value(4000)}, {"h10", Value(6000)}, {"hx", Value(5)}}))},
                   {"bm", Value(M({{"cash", Value(7000)}, {"card", Value(3000)}}))},
                   {"top", top({{"Tea", 2000, 3000}, {"Rice", 1000, 9000}, {"", 500, 100}})}})};
    Dev b{.id = S("b"), .name = S("B"), .branch = S("South"), .live = M({{"t", Value(0)}}),
          .td = M({{"net", Value(S("5000"))}, {"n", Value(1)}, {"bh", Value(M({{"h10", Value(5000)}}))},
                   {"bm", Value(M({{"cash", Value(5000)}}))},
                   {"top", top({{"Tea", 1500, 7000}, {"Salt", 1, 1}, {"Oil", 1, 2}, {"Milk", 1, 3}, {"Soap", 1, 4}})}})};
    const QList<DeviceView> views{a.view(), b.view()};

    const auto all = DashboardModel::compute(views, kNow, kToday, std::nullopt, std::nullopt);
    EXPECT_EQ(all.net, 15000);
    EXPECT_EQ(all.invoices, 5);
    EXPECT_EQ(all.grossProfit, 2000);
    EXPECT_EQ(all.expenses, 300);
    EXPECT_EQ(all.returns, 100);
    EXPECT_EQ(all.online, 1);
    EXPECT_EQ(all.branches, (QStringList{S("North"), S("South")}));
    EXPECT_EQ(all.hours, (QMap<int, qint64>{{0, 5}, {9, 4000}, {10, 11000}}));
    EXPECT_EQ(all.methods, (QMap<QString, qint64>{{S("card"), 3000}, {S("cash"), 12000}}));
    ASSERT_EQ(all.bestSellers.size(), 7);  // the view shows the first six
    EXPECT_EQ(all.bestSellers[0].name, S("Tea"));
    EXPECT_EQ(all.bestSellers[0].qty, 3500);
    EXPECT_EQ(all.bestSellers[0].revenue, 10000);
    EXPECT_EQ(all.bestSellers[1].name, S("Rice"));
    EXPECT_EQ(all.bestSellers.last().name, S("Salt"));

    // A chosen branch moves the figures, never the online count nor the device alerts.
    const auto south = DashboardModel::compute(views, kNow, kToday, S("South"), std::nullopt);
    EXPECT_EQ(south.net, 5000);
    EXPECT_EQ(south.shown.size(), 1);
    EXPECT_EQ(south.devices.size(), 2);
    EXPECT_EQ(south.online, 1);
    EXPECT_EQ(south.hours, (QMap<int, qint64>{{10, 5000}}));
    EXPECT_EQ(south.bestSellers.size(), 5);
    EXPECT_EQ(texts(south.alerts), texts(all.alerts));
}

// Today's best sellers as a shop computer writes them (keyed "t0", "t1", ...) reach the figures.
TEST(DashboardFiguresTest, BestSellersAsTheShopWritesThemAreShown) {
    // toMap writes the list in the shop's own keyed form. Rice comes first in the figures because
    // its revenue of 9000 beats Tea's 3000, even though it is listed second.
    cloud::DayDoc day;
    day.day = kToday;
    day.top = QList<cloud::TopProductDoc>{{S("Tea"), 2000, 3000}, {S("Rice"), 1000, 9000}};
    const Dev d{.td = day.toMap()};
    const auto f = DashboardModel::compute({d.view()}, kNow, kToday, std::nullopt, std::nullopt);
    ASSERT_EQ(f.bestSellers.size(), 2);
    EXPECT_EQ(f.bestSellers[0].name, S("Rice"));
    EXPECT_EQ(f.bestSellers[0].qty, 1000);
    EXPECT_EQ(f.bestSellers[1].revenue, 3000);
}

// versusAverage is the percent change rounded half away from zero: (1005 - 1000) / 1000 = 0.5%
// gives 1, and 995 gives -1. It is absent without a positive average. margin turns 125 on 1000
// (12.5%) into "13%", keeps the sign, and gives "—" on a zero base. The greeting switches at
// exactly 12:00 and 18:00.
TEST(DashboardFiguresTest, PercentMarginAndGreetingEdges) {
    EXPECT_EQ(DashboardModel::versusAverage(100, std::nullopt), std::nullopt);
    EXPECT_EQ(DashboardModel::versusAverage(100, 0), std::nullopt);
    EXPECT_EQ(DashboardModel::versusAverage(1005, 1000), 1);    // 0.5 rounds away from zero
    EXPECT_EQ(DashboardModel::versusAverage(995, 1000), -1);    // so does -0.5
    EXPECT_EQ(DashboardModel::versusAverage(0, 1000), -100);
    EXPECT_EQ(DashboardModel::margin(500, 0), S("—"));
    EXPECT_EQ(DashboardModel::margin(125, 1000), S("13%"));
    EXPECT_EQ(DashboardModel::margin(-125, 1000), S("-13%"));
    const QDate day(2026, 6, 9);
    EXPECT_TRUE(DashboardModel::greeting(QDateTime(day, QTime(11, 59))).startsWith(S("صباح الخير · ")));
    EXPECT_TRUE(DashboardModel::greeting(QDateTime(day, QTime(12, 0))).startsWith(S("مساء النور · ")));
    EXPECT_TRUE(DashboardModel::greeting(QDateTime(day, QTime(17, 59))).startsWith(S("مساء النور · ")));
    EXPECT_TRUE(DashboardModel::greeting(QDateTime(day, QTime(18, 0))).startsWith(S("مساء الخير · ")));
}

TEST(DashboardFiguresTest, ATinyPaymentShareKeepsASegmentAndZeroIsLeftOut) {
    const auto split = DashboardModel::paySplit({{S("cash"), 999900}, {S("card"), 100}, {S("wallet"), 0}});
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].key, S("cash"));
    EXPECT_EQ(split[0].flex, 999);
    EXPECT_EQ(split[0].share, 100);
    EXPECT_EQ(split[1].key, S("card"));
    EXPECT_EQ(split[1].flex, 1);
    EXPECT_EQ(split[1].share, 0);
    const auto half = DashboardModel::paySplit({{S("a"), 1}, {S("b"), 1}});
    EXPECT_EQ(half[0].share, 50);
    EXPECT_EQ(half[0].flex, 500);
}

// A single past day gives no average, and today's entry is dropped before counting. Days are
// summed across computers and divided by distinct days: (2000 + 4000 + 6000) / 3 = 4000. (-5 + 0)
// / 2 = -2.5 truncates to -2.
TEST(DashboardAverage, DistinctPastDaysOnlyAndTodayLeftOut) {
    auto days = [](std::initializer_list<std::pair<const char*, qint64>> rows) {
        ValueMap m;
        for (const auto& [k, net] : rows) m.insert(S(k), Value(M({{"net", Value(net)}})));
        return m;
    };
    EXPECT_EQ(DashboardModel::average({days({{"2026-06-08", 1000}})}, kToday), std::nullopt);
    EXPECT_EQ(DashboardModel::average({days({{"2026-06-08", 1000}, {"2026-06-09", 99999}})}, kToday), std::nullopt);
    // Two computers sharing three days: the shop's daily mean, total / 3.
    const ValueMap three = days({{"2026-06-06", 1000}, {"2026-06-07", 2000}, {"2026-06-08", 3000}});
    EXPECT_EQ(DashboardModel::average({three, three}, kToday), 4000);
    EXPECT_EQ(DashboardModel::average({days({{"2026-06-07", -5}, {"2026-06-08", 0}})}, kToday), -2);  // toward zero
}

TEST(DashboardAverage, FirstDayIsTheCalendarWeekBackAcrossClockChanges) {
    // Cairo moves to summer time on the last Friday of April 2026 (the 24th, 00:00 -> 01:00).
    const QTimeZone cairo("Africa/Cairo");
    struct Case {
        QDateTime local;
        const char* from;
    };
    // Whatever the hour, and across both clock changes, the result is the calendar date seven days
    // before the local date.
    for (const Case& c : {Case{QDateTime(QDate(2026, 4, 28), QTime(0, 30), cairo), "2026-04-21"},
                          Case{QDateTime(QDate(2026, 4, 28), QTime(23, 59), cairo), "2026-04-21"},
                          Case{QDateTime(QDate(2026, 10, 31), QTime(23, 30), cairo), "2026-10-24"},
                          Case{QDateTime(QDate(2026, 6, 9), QTime(12, 0), cairo), "2026-06-02"}})
        EXPECT_EQ(DashboardModel::averageFrom(c.local), S(c.from)) << c.local.toString().toStdString();
}

}  // namespace
}  // namespace mgrtest
