// What the sale notifications say over passes of fixture live trees, in both languages.
#include "manager/logic/notify/sales_watcher_core.h"
#include "core/i18n.h"
#include "mireld/json_reader.h"

#include <gtest/gtest.h>

namespace sales_watcher_core_test {

using manager::Notice;
using manager::SalesWatcherCore;
using mireld::Value;
using mireld::ValueMap;

// Turns UTF-8 literals into QString, since the fixtures and expected texts hold Arabic and emoji.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// One sale of the recent list: ts, number, total and lines "name:q:nt[:w]".
ValueMap sale(qint64 ts, const char* no, qint64 t, QStringList lines = {}, const char* kind = nullptr,
              const char* cashier = "Mona") {
    // Each line string splits on ':' into name, q and nt. Any fourth field, whatever it holds,
    // marks the line weighed. For example "جبنة:1500:500:w" gives q 1500, nt 500 and w true, which
    // the expectations show as "1.500 كجم — 5 ج".
    ValueMap l;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u':');
        ValueMap line{{"n", f[0]}, {"q", f[1].toLongLong()}, {"nt", f[2].toLongLong()}};
        if (f.size() > 3) line.insert(S("w"), Value(true));
        // Lines are keyed l0, l1, … in the order given.
        l.insert(QStringLiteral("l%1").arg(i), line);
    }
    // The cashier defaults to "Mona", the name the expected bodies show after "الكاشير:".
    ValueMap s{{"ts", ts}, {"no", no}, {"t", t}, {"cs", cashier}, {"l", l}};
    // "k" is left out unless a kind is given; passing "return" is what makes a notice of kind
    // "ret".
    if (kind) s.insert(S("k"), Value(kind));
    return s;
}

// A live document: today's summary, the recent sales, the open shift and the low-stock list.
struct Doc {
    // A new day value makes the watcher count that day afresh, even when n goes down.
    QString day = S("2026-12-15");
    qint64 n = 0;
    qint64 net = 0;
    // The day's returned amount; a rise in it with no return record is told by amount alone.
    qint64 r = 0;
    QList<ValueMap> ls{};
    // The open shift as id and cashier; empty means no shift is open.
    std::optional<std::pair<QString, QString>> shift{};
    // The low-stock map; empty leaves the "lw" key out of the tree.
    std::optional<ValueMap> lw{};

    // "ls", "sh" and "lw" appear only when they are set, so an empty optional means the key is
    // absent rather than an empty map.
    Value value() const {
        ValueMap d{{"n", "Till"}, {"td", ValueMap{{"d", day}, {"n", n}, {"net", net}, {"r", r}}}};
        ValueMap recent;
        for (qsizetype i = 0; i < ls.size(); ++i) recent.insert(QStringLiteral("s%1").arg(i), ls[i]);
        if (!ls.isEmpty()) d.insert(S("ls"), recent);
        if (shift) d.insert(S("sh"), ValueMap{{"id", shift->first}, {"c", shift->second}});
        if (lw) d.insert(S("lw"), *lw);
        return d;
    }
};

// Builds the live tree keyed by device id, one document per device.
Value tree(std::initializer_list<std::pair<const char*, Doc>> docs) {
    ValueMap t;
    for (const auto& [dev, doc] : docs) t.insert(S(dev), doc.value());
    return t;
}

QStringList titles(const QList<Notice>& ns) {
    QStringList out;
    for (const Notice& n : ns) out.append(n.title);
    return out;
}

class SalesWatcher : public ::testing::Test {
  protected:
    // Fixes the screen language to Arabic before and after each test, so a test that makes notices
    // in English can check it left the app language alone.
    void SetUp() override { i18n::setAppLang(S("ar")); }
    void TearDown() override { i18n::setAppLang(S("ar")); }
};

TEST_F(SalesWatcher, TheFirstPassOnlyRecordsThenEachNewSaleIsTold) {
    SalesWatcherCore w(S("instant"), S("ar"));
    Doc d{.n = 3, .net = 9000, .ls = {sale(100, "7", 3000)}};
    // The first sight of a device only records its state as a baseline.
    EXPECT_TRUE(w.pass(tree({{"D1", d}})).isEmpty());
    EXPECT_TRUE(w.ongoing().isEmpty());
    d.n = 4;
    d.net = 10500;
    d.ls.append(sale(200, "8", 1500, {S("شاي:1000:1000"), S("جبنة:1500:500:w"), S("عيش:3000:0")}));
    const QList<Notice> ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);
    // n goes from 3 to 4 and one new sale arrives, so there is one notice. Its total of 1500 reads
    // "15 ج" and the day's net of 10500 reads "105 ج", so money is in hundredths.
    EXPECT_EQ(ns[0].id, 1000);
    EXPECT_EQ(ns[0].kind, S("sale"));
    EXPECT_EQ(ns[0].title, S("🛒 15 ج — Till"));
    EXPECT_EQ(ns[0].body, S("• شاي — 10 ج\n• جبنة 1.500 كجم — 5 ج\n• عيش × 3 — 0 ج\nالكاشير: Mona · النهارده: 105 ج (4 فاتورة)"));
    EXPECT_EQ(w.ongoing(), S("النهارده: 105 ج · 4 فاتورة"));
    // An unchanged tree gives no notice.
    EXPECT_TRUE(w.pass(tree({{"D1", d}})).isEmpty());  // nothing new
}

TEST_F(SalesWatcher, SevenSalesInOneChangeGiveFiveAndASummary) {
    SalesWatcherCore w(S("instant"), S("ar"));
    Doc d{.n = 1, .net = 100, .ls = {sale(1, "1", 100)}};
    w.pass(tree({{"D1", d}}));
    // Adds sales 2 to 8 with totals 200 to 800, seven new in one pass.
    for (int i = 2; i <= 8; ++i) d.ls.append(sale(i, "x", 100 * i));
    d.n = 8;
    d.net = 3600;
    const QList<Notice> ns = w.pass(tree({{"D1", d}}));
    // The first five (2 to 6 ج) are told one by one, then the remaining two in one summary.
    ASSERT_EQ(ns.size(), 6);
    EXPECT_EQ(ns[0].title, S("🛒 2 ج — Till"));  // oldest first
    EXPECT_EQ(ns[4].title, S("🛒 6 ج — Till"));
    EXPECT_EQ(ns[5].title, S("🛒 2 فواتير كمان — Till"));
    EXPECT_EQ(ns[5].body, S("النهارده: 36 ج (8 فاتورة)"));
}

TEST_F(SalesWatcher, CountsWithoutRecentRecordsAndAcrossMidnight) {
    SalesWatcherCore w(S("instant"), S("ar"));
    // There is no recent list, so only the counters can show a sale.
    Doc d{.n = 5, .net = 5000};
    w.pass(tree({{"D1", d}}));
    d.n = 6;
    d.net = 5750;
    QList<Notice> ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].title, S("🛒 فاتورة جديدة — Till"));
    // The net rises from 5000 to 5750, so the sale is 750, shown as "7.50 ج".
    EXPECT_EQ(ns[0].body, S("بـ 7.50 ج\nالنهارده على الجهاز: 57.50 ج (6 فاتورة)"));
    // The shop computer's new day: its first sale counts although the count went down.
    Doc next{.day = S("2026-12-16"), .n = 1, .net = 400};
    // The day turns to 2026-12-16 with n 1, below yesterday's 5, and it still counts as one new
    // sale.
    ns = w.pass(tree({{"D1", next}}));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].title, S("🛒 فاتورة جديدة — Till"));
    next.n = 3;
    next.net = 900;
    // n goes from 1 to 3 on the same day, which is two new sales in one notice.
    EXPECT_EQ(titles(w.pass(tree({{"D1", next}}))), QStringList{S("🛒 2 فواتير جديدة — Till")});
}

TEST_F(SalesWatcher, ReturnsAreToldWithTheirRecordOrByAmount) {
    SalesWatcherCore w(S("instant"), S("ar"));
    Doc d{.n = 2, .net = 2000, .ls = {sale(1, "1", 1000)}};
    w.pass(tree({{"D1", d}}));
    d.r = 500;
    d.net = 1500;
    // A "return" record and r going from 0 to 500 are told once, with the record's lines.
    d.ls.append(sale(2, "9", 500, {S("شاي:2000:500")}, "return"));
    QList<Notice> ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].kind, S("ret"));
    EXPECT_EQ(ns[0].title, S("↩️ مرتجع #9 — Till"));
    EXPECT_EQ(ns[0].body, S("• شاي × 2 — 5 ج\nاترجع للعميل: 5 ج"));
    d.r = 800;
    d.net = 1200;
    // r goes from 500 to 800 with no new record, so the notice gives the difference of 300 ("3 ج")
    // and the day's 800.
    ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].title, S("↩️ مرتجع — Till"));
    EXPECT_EQ(ns[0].body, S("اترجع للعميل 3 ج\nمرتجعات النهارده على الجهاز: 8 ج"));
}

TEST_F(SalesWatcher, GroupedModeWaitsForTenOrTheRepeat) {
    SalesWatcherCore w(S("batch"), S("ar"));
    // The baseline's sale has n 0 and is never counted.
    Doc d{.n = 0, .net = 0, .ls = {sale(1, "0", 0, {S("قديم:1000:0")})}};  // a baseline: not counted
    w.pass(tree({{"D1", d}}));
    d.n = 9;
    d.net = 9000;
    d.ls.append(sale(5, "1", 1000, {S("شاي:1000:1000"), S("سكر:1000:0")}));
    d.ls.append(sale(6, "2", 1000, {S("شاي:1000:1000")}));
    // In batch mode nine counted sales wait.
    EXPECT_TRUE(w.pass(tree({{"D1", d}})).isEmpty());  // nine wait
    d.n = 10;
    d.net = 10000;
    QList<Notice> ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);  // the tenth posts in the same pass
    EXPECT_EQ(ns[0].kind, S("sale"));
    EXPECT_EQ(ns[0].title, S("📊 10 فاتورة جديدة بـ 100 ج"));
    // "شاي" is in two new sales and "سكر" in one, so the top items read "شاي (2)، سكر". The net of
    // 10000 reads 100 ج.
    EXPECT_EQ(ns[0].body, S("على «Till»\nأكتر حاجة اتباعت: شاي (2)، سكر\nإجمالي النهارده: 100 ج (10 فاتورة)"));
    // Posting the tenth left nothing waiting.
    EXPECT_FALSE(w.flush().has_value());

    d.r = 250;
    d.net = 9750;
    // D2's first appearance only records; the 250 return waits until flush.
    w.pass(tree({{"D1", d}, {"D2", Doc{}}}));
    const std::optional<Notice> only = w.flush();
    ASSERT_TRUE(only.has_value());
    EXPECT_EQ(only->kind, S("ret"));
    EXPECT_EQ(only->title, S("↩️ مرتجعات بـ 2.50 ج"));
    EXPECT_EQ(only->body, S("على «Till»\nإجمالي النهارده: 97.50 ج (10 فاتورة)"));
}

TEST_F(SalesWatcher, LowStockAlertsOnlyForNewcomers) {
    SalesWatcherCore w(S("instant"), S("ar"));
    auto low = [](std::initializer_list<const char*> ids) {
        ValueMap m;
        for (const char* id : ids)
            m.insert(S(id), ValueMap{{"i", id}, {"n", S("صنف ") + S(id)}, {"q", 500}, {"m", 2000}, {"w", true}});
        return m;
    };
    Doc d{.lw = low({"a"})};
    w.pass(tree({{"D1", d}}));
    d.lw = low({"a", "b"});
    // Only b is new against the remembered set, so it alone is told.
    QList<Notice> ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].kind, S("alert"));
    EXPECT_EQ(ns[0].title, S("⚠️ قرّب يخلص: صنف b"));
    EXPECT_EQ(ns[0].body, S("فاضل 0.500 كجم (الحد الأدنى 2.000) — Till\nاطلب من المورد قبل ما يخلص"));
    EXPECT_TRUE(w.pass(tree({{"D1", d}})).isEmpty());  // stays low: told once
    d.lw = std::nullopt;                                // no list at all: remembered keys stay
    EXPECT_TRUE(w.pass(tree({{"D1", d}})).isEmpty());
    d.lw = low({"a", "b"});
    EXPECT_TRUE(w.pass(tree({{"D1", d}})).isEmpty());
    // Dropping b makes b new again once it returns.
    d.lw = low({"a"});
    w.pass(tree({{"D1", d}}));
    d.lw = low({"a", "b", "c"});
    // b and c are both new, so they are grouped into one notice with a count.
    ns = w.pass(tree({{"D1", d}}));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].title, S("⚠️ 2 أصناف قرّبت تخلص"));
    EXPECT_EQ(ns[0].body, S("• صنف b — فاضل 0.500 كجم\n• صنف c — فاضل 0.500 كجم\nTill"));
}

TEST_F(SalesWatcher, ShiftsAreToldInEveryModeAndNewDevicesStartQuiet) {
    for (const char* mode : {"instant", "batch"}) {
        SalesWatcherCore w(S(mode), S("ar"));
        // The given name replaces the device id in the shift texts.
        w.setNames({{S("D1"), S("الكاشير 1 · وسط البلد")}});
        Doc d;
        w.pass(tree({{"D1", d}}));
        d.shift = std::pair{S("s1"), S("Mona")};
        // D2 arrives with a shift and sales, but its first pass is a baseline.
        QList<Notice> ns = w.pass(tree({{"D1", d}, {"D2", Doc{.n = 4, .net = 100, .shift = std::pair{S("x"), S("y")}}}}));
        ASSERT_EQ(ns.size(), 1) << mode;  // D2's first appearance only records
        EXPECT_EQ(ns[0].kind, S("info"));
        EXPECT_EQ(ns[0].title, S("توفرا المدير"));
        EXPECT_EQ(ns[0].body, S("🔓 وردية جديدة على «الكاشير 1 · وسط البلد» مع Mona"));
        // A new shift id with no close in between is still told as a new shift.
        d.shift = std::pair{S("s2"), S("Ali")};  // straight from one open shift to another
        EXPECT_EQ(w.pass(tree({{"D1", d}}))[0].body, S("🔓 وردية جديدة على «الكاشير 1 · وسط البلد» مع Ali"));
        d.shift = std::nullopt;
        EXPECT_EQ(w.pass(tree({{"D1", d}}))[0].body, S("🔒 الوردية اتقفلت على «الكاشير 1 · وسط البلد»"));
    }
}

TEST_F(SalesWatcher, NoticesAreInTheWatchersLanguageWhateverTheScreensShow) {
    SalesWatcherCore en(S("instant"), S("en"));
    Doc d{.n = 1, .net = 100, .ls = {sale(1, "1", 100)}};
    en.pass(tree({{"D1", d}}));
    d.n = 2;
    d.net = 1100;
    d.ls.append(sale(2, "2", 1000, {S("Tea:1500:1000:w")}));
    const QList<Notice> ns = en.pass(tree({{"D1", d}}));
    // The watcher's "en" does not change the app language.
    EXPECT_EQ(i18n::appLang(), S("ar"));
    ASSERT_EQ(ns.size(), 1);
    EXPECT_EQ(ns[0].title, S("🛒 10 EGP — Till"));
    // q 1500, weighed, reads "1.500 kg" and nt 1000 reads "10 EGP".
    EXPECT_EQ(ns[0].body, S("• Tea 1.500 kg — 10 EGP\nCashier: Mona · Today: 11 EGP (2 invoices)"));
    EXPECT_EQ(en.ongoing(), S("Today: 11 EGP · 2 invoices"));
}

}  // namespace
