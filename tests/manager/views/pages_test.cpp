// The products, selling and invoices tabs, the 30 days and the lists, offscreen over the
// loopback cloud with a fixed clock.
#include "../hub_fixture.h"
#include "../../ui/window_keys.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "manager/views/lists/days_page.h"
#include "manager/views/kit/device_picker.h"
#include "manager/views/lists/list_page.h"
#include "manager/views/lists/list_rows.h"
#include "manager/views/products/products_tab.h"
#include "manager/views/sales/sale_details.h"
#include "manager/views/sales/sales_tab.h"
#include "manager/views/sell/sell_tab.h"
#include "platform/recording_sound.h"
#include "services/checkout/beep.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace mgrtest {
namespace pages_test {

using manager::MProduct;

class MgrPages : public MgrTest {
  protected:
    // The tabs are widgets, so a full QApplication must be running; a core-only application would
    // fail here rather than crash later.
    void SetUp() override { ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr); }
    // Prompts a test left unanswered and detail sheets stay as top-level dialogs; each is deleted
    // and the posted deletions are flushed now, so openDialog in the next test cannot find a stale
    // one.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns only once the mirror lists as many devices as asked for, so a tab made afterwards
    // sees all of them, and a picker shows for two or more.
    void signInWith(const QList<QPair<QString, QString>>& devs) {
        registerDevices(devs);
        signIn();
        ASSERT_TRUE(waitUntil([&] { return mgr->mirror().devices().size() == devs.size(); }));
    }
    // Builds n products p0 to p(n-1), quantities in thousandths: for i = 2 that is "Item 02",
    // barcode "622", q 2000 (two pieces), alert level 3000 and price 102; p0 always holds nothing.
    static ValueMap stockOf(int n) {
        ValueMap m;
        for (int i = 0; i < n; ++i)
            m.insert(QStringLiteral("p%1").arg(i),
                     ValueMap{{"n", QStringLiteral("Item %1").arg(i, 2, 10, QChar(u'0'))},
                              {"b", QStringLiteral("62%1").arg(i)},
                              {"q", i * 1000},
                              {"m", 3000},
                              {"p", 100 + i},
                              {"u", "piece"}});
        return m;
    }
};

TEST_F(MgrPages, ProductsLoadForTheDefaultDeviceAndFilter) {
    signInWith({{S("D1"), {}}});
    setAt(S("shops/S/stock/D1"), stockOf(6));
    manager::views::ProductsTab tab(*mgr);
    // Waiting for the count alone is not enough: loading must also have finished before filters
    // are checked.
    ASSERT_TRUE(waitUntil([&] { return tab.products().size() == 6 && !tab.loading(); }));
    EXPECT_EQ(tab.device(), S("D1"));
    EXPECT_EQ(tab.visible().size(), 6);
    tab.setFilter(manager::StockFilter::out);
    // Only p0, at q 0, is out of stock.
    ASSERT_EQ(tab.visible().size(), 1);
    EXPECT_EQ(tab.visible()[0].id(), S("p0"));
    tab.setFilter(manager::StockFilter::low);
    EXPECT_EQ(tab.visible().size(), 3);  // 1, 2 and 3 pieces against an alert level of 3
    // The spaces and Arabic-Indic digits still match barcode "622", so the search trims its text
    // and reads either digit set; the low filter is still on and p2, at two pieces, passes it too.
    tab.setSearch(S(" ٦٢٢ "));
    EXPECT_EQ(tab.visible().size(), 1);
    // Back to all products, so the empty result below comes from the search alone.
    tab.setFilter(manager::StockFilter::all);
    tab.setSearch(S("nothing"));
    EXPECT_TRUE(tab.visible().isEmpty());
    EXPECT_NE(tab.findChild<QPushButton*>(S("productsAdd")), nullptr);
    EXPECT_FALSE(tab.findChild<manager::views::DevicePicker*>()->isVisibleTo(&tab));  // one device: no picker

    // A failed read keeps the list behind the error.
    server->addFault(cloudtest::Fault{S("GET"), S("shops/S/stock/D1"), cloudtest::FaultKind::Answer, 500, {}, 1});
    wait(tab.load(true));
    EXPECT_TRUE(tab.error().has_value());
    // The six products loaded before are still there next to the error.
    EXPECT_EQ(tab.products().size(), 6);
}

TEST_F(MgrPages, WithoutDevicesNothingIsReadAndNoProductCanBeAdded) {
    signIn();
    // The request count before and after load() shows that a tab without a device reads nothing.
    const int before = requests();
    manager::views::ProductsTab tab(*mgr);
    wait(tab.load());
    EXPECT_FALSE(tab.device().has_value());
    EXPECT_FALSE(tab.findChild<QPushButton*>(S("productsAdd"))->isVisibleTo(&tab));
    EXPECT_EQ(requests(), before);
}

TEST_F(MgrPages, TheCartEmptiesOnADeviceChangeEvenWhenLoadingFails) {
    signInWith({{S("D1"), {}}, {S("D2"), {}}});
    setAt(S("shops/S/stock/D1"), stockOf(3));
    manager::views::SellTab tab(*mgr);
    ASSERT_TRUE(waitUntil([&] { return tab.sellable().size() == 3; }));
    EXPECT_TRUE(tab.findChild<manager::views::DevicePicker*>()->isVisibleTo(&tab));
    // The same product added twice is one line: count is lines, and the total is 2 × 101 = 202.
    tab.add(tab.sellable()[1]);
    tab.add(tab.sellable()[1]);
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(tab.total(), 2 * 101);
    tab.setPay(S("card"));
    // Every read of D2's stock fails from here on.
    server->addFault(cloudtest::Fault{S("GET"), S("shops/S/stock/D2"), cloudtest::FaultKind::Answer, 500, {}, -1});
    tab.pick(S("D2"));
    // The cart is cleared at once on the pick, before the failing read has even finished.
    EXPECT_TRUE(tab.cart().isEmpty());
    // A predicate that never holds makes this a 200 ms pause, long enough for the failed read to
    // come back.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(tab.sellable().size(), 3);  // silent: the last good products stay
    EXPECT_EQ(tab.pay(), S("card"));
}

TEST_F(MgrPages, AWeighedProductAsksItsWeightAndAddsUp) {
    signInWith({{S("D1"), {}}});
    // Of the three products only the weighed cheese is sellable: one is stopped and the other is
    // priced at zero.
    setAt(S("shops/S/stock/D1"), ValueMap{{"w", ValueMap{{"n", "Cheese"}, {"p", 333}, {"w", true}, {"q", 9000}}},
                                          {"off", ValueMap{{"n", "Stopped"}, {"p", 100}, {"a", false}}},
                                          {"free", ValueMap{{"n", "Free"}, {"p", 0}}}});
    manager::views::SellTab tab(*mgr);
    ASSERT_TRUE(waitUntil([&] { return tab.sellable().size() == 1; }));
    // 0.75 and the Arabic-Indic 0.5 add 750 and 500 thousandths; the unreadable and the zero
    // answers add nothing, for 1250 in all.
    for (const char* typed : {"0.75", "٠٫٥", "abc", "0"}) {
        auto pending = tab.tap(tab.sellable()[0]);
        QDialog* ask = openDialog("askTextDialog");
        ASSERT_NE(ask, nullptr);
        ask->findChild<QLineEdit*>(S("askTextField"))->setText(S(typed));
        ask->findChild<QPushButton*>(S("askTextOk"))->click();
        wait(std::move(pending));
    }
    EXPECT_EQ(tab.cart().qtyOf(S("w")), 1250);
    // On a weighed line, minus takes off the whole weight, not one unit.
    tab.minus(S("w"));
    EXPECT_TRUE(tab.cart().isEmpty());
}

// A weight at the selling tab, or a count at the stock count, typed key by key: one that does not
// read, makes no line or passes one line's most is said in core's words, and nothing is added
// or sent.
TEST_F(MgrPages, AWeightOrACountThatDoesNotReadIsSaidAndNothingIsTaken) {
    signInWith({{S("D1"), {}}});
    setAt(S("shops/S/stock/D1"), ValueMap{{"w", ValueMap{{"n", "Cheese"}, {"p", 333}, {"w", true}, {"q", 9000}}},
                                          {"c", ValueMap{{"n", "Cola"}, {"b", "620"}, {"p", 100}, {"q", 5000}}}});
    uitest::WindowKeys keys;
    // Answers the prompt showing now with text, typed as a person types it.
    const auto answer = [&](const QString& text) {
        QDialog* ask = openDialog("askTextDialog");
        ASSERT_NE(ask, nullptr);
        auto* field = ask->findChild<QLineEdit*>(S("askTextField"));
        field->setFocus();
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.type(text, uitest::WindowKeys::kPerson);
        keys.letGo();
        ask->findChild<QPushButton*>(S("askTextOk"))->click();
    };
    // The last snack in the tab's window, or an empty string when none has been shown.
    const auto snackOf = [](QWidget* tab) {
        const auto bars = tab->window()->findChildren<QLabel*>(S("mgrSnack"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    };
    // Exponent notation is refused like letters, zero gets its own quantity message, and a
    // thousandth over a million passes one line's most.
    const struct {
        const char* typed;
        QString words;
    } cases[] = {
        {"abc", core::unreadFigure()},
        {"1e1", core::unreadFigure()},
        {"0", i18n::tr(S("الكمية لازم تكون أكبر من صفر"))},
        {"1000000.001", core::aboveLineQtyLimit()},
    };
    manager::views::SellTab sell(*mgr);
    ASSERT_TRUE(waitUntil([&] { return sell.sellable().size() == 2; }));
    // Cheese is picked by being weighed, not by its place in the list.
    std::optional<MProduct> cheese;
    for (const MProduct& p : sell.sellable())
        if (p.weighted()) cheese = p;
    ASSERT_TRUE(cheese);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto pending = sell.tap(*cheese);
        answer(S(c.typed));
        wait(std::move(pending));
        EXPECT_TRUE(sell.cart().isEmpty());
        // A refusal is shown as the cross mark and two spaces, followed by core's words.
        EXPECT_EQ(snackOf(&sell), S("✖  ") + c.words);
    }

    // The stock count: each answer to the one scan of the cola, then the camera closed.
    for (const auto& c : cases) {
        if (S(c.typed) == u"0") continue;  // a count of nothing is a count
        SCOPED_TRACE(c.typed);
        // The list is shared with the scanner: it yields "620" once, then nullopt, and the empty
        // answer ends the count.
        auto codes = std::make_shared<QStringList>(QStringList{S("620")});
        manager::views::ProductsTab tab(
            *mgr, [codes](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
                if (codes->isEmpty()) co_return std::nullopt;
                co_return codes->takeFirst();
            });
        // The tab is told to reload after a count with no delay.
        tab.setReloadDelayMs(0);
        ASSERT_TRUE(waitUntil([&] { return tab.products().size() == 2; }));
        auto pending = tab.quickCount();
        answer(S(c.typed));
        wait(std::move(pending));
        EXPECT_EQ(snackOf(&tab), S("✖  ") + c.words);
    }
    // Across every case, in both tabs, no PUT reached the shop's ctl path.
    EXPECT_EQ(server->count(S("PUT"), S("/shops/S/ctl")), 0);
}

// A scanned code that no product has is met with the scanner's error sound (the counter's own
// falling two-tone) on each of the three scans: the products' search, the stock count and the
// sale; none of them changes anything.
TEST_F(MgrPages, AnUnknownScannedCodePlaysTheErrorBeepOnEveryScan) {
    signInWith({{S("D1"), {}}});
    setAt(S("shops/S/stock/D1"), stockOf(3));
    QTemporaryDir sounds;
    // Beep reads its sound files from an empty temporary folder, and RecordingSound keeps each
    // play instead of sounding it.
    services::Beep::_useFolder(sounds.path());
    platform::RecordingSound sound;
    platform::ScopedSound scopedSound{sound};
    // Resets the folder when the test ends, even after a failed assertion.
    const auto forgetSounds = qScopeGuard([] { services::Beep::_useFolder(QString()); });
    // Answers each code in turn, then none (the camera closed).
    auto scanning = [](QStringList codes) {
        auto left = std::make_shared<QStringList>(std::move(codes));
        return [left](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
            if (left->isEmpty()) co_return std::nullopt;
            co_return left->takeFirst();
        };
    };
    // The products' search asks before going on with an unknown code; No keeps anything from being
    // made, and the other two scans ask nothing.
    auto unknownAnswered = [] {
        if (QDialog* ask = openDialog("confirmDialog")) ask->findChild<QPushButton*>(S("confirmNo"))->click();
    };
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"the products' scan search",
         [&] {
             manager::views::ProductsTab tab(*mgr, scanning({S("999")}));
             ASSERT_TRUE(waitUntil([&] { return tab.products().size() == 3; }));
             auto pending = tab.scanSearch();
             unknownAnswered();
             wait(std::move(pending));
         }},
        {"the stock count",
         [&] {
             manager::views::ProductsTab tab(*mgr, scanning({S("999")}));
             tab.setReloadDelayMs(0);
             ASSERT_TRUE(waitUntil([&] { return tab.products().size() == 3; }));
             wait(tab.quickCount());
         }},
        {"the sale",
         [&] {
             manager::views::SellTab tab(*mgr, scanning({S("999")}));
             ASSERT_TRUE(waitUntil([&] { return tab.sellable().size() == 3; }));
             wait(tab.scan());
             EXPECT_TRUE(tab.cart().isEmpty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly one new play per scan, and it is the file Beep lists under "err".
        const qsizetype before = sound.plays().size();
        c.run();
        ASSERT_EQ(sound.plays().size(), before + 1);
        EXPECT_EQ(sound.plays().last().path, services::Beep::_files().value(S("err")));
    }
    EXPECT_EQ(server->count(S("PUT"), S("/shops/S/ctl")), 0);
}

// Sales of three devices: D1 with returns and a void, D2 and D3 plain.
ValueMap salesOf(const QString& dev, int n, qint64 firstTs) {
    // n sales numbered from dev-1000 with times rising from firstTs, each worth 1000:
    // salesOf("D2", 80, …) gives D2-1000 to D2-1079.
    ValueMap m;
    for (int i = 0; i < n; ++i) {
        ValueMap s{{"no", QStringLiteral("%1-%2").arg(dev).arg(1000 + i)}, {"ts", firstTs + i}, {"t", 1000}, {"cs", "Mona"}};
        m.insert(QStringLiteral("s%1").arg(i), s);
    }
    return m;
}

TEST_F(MgrPages, TheSalesTabListsThreeDevicesAndCachesAPick) {
    signInWith({{S("D1"), {}}, {S("D2"), {}}, {S("D3"), {}}});
    // Three devices with 80 sales each: 240 in all for the default view.
    for (const char* dev : {"D1", "D2", "D3"}) setAt(S("shops/S/sales/") + S(dev), salesOf(S(dev), 80, 1'000'000));
    manager::views::SalesTab tab(*mgr);
    ASSERT_TRUE(waitUntil([&] { return !tab.busy() && !tab.sales().isEmpty(); }));
    ASSERT_EQ(tab.sales().size(), 240);
    EXPECT_EQ(tab.findChild<QLabel*>(S("salesCount"))->text(), S("240 فاتورة"));
    const int before = requests();
    tab.pick(S("D2"));
    ASSERT_TRUE(waitUntil([&] { return !tab.busy(); }));
    EXPECT_EQ(tab.sales().size(), 80);
    // D2's sales came with the first load, so picking D2 makes no new request.
    EXPECT_EQ(requests(), before);  // within 60 s: the cached list
    // D2-1079 is D2's last number, so it matches just one sale.
    tab.setQuery(S("D2-1079"));
    EXPECT_EQ(tab.shown().size(), 1);
}

TEST_F(MgrPages, NetCountsVoidsAsZeroAndReturnsNegativeAndSearchFindsDigitsInside) {
    signInWith({{S("D1"), {}}});
    setAt(S("shops/S/sales/D1"),
          ValueMap{{"a", ValueMap{{"no", "1230"}, {"ts", 1}, {"t", 5000}}},
                   {"b", ValueMap{{"no", "4231"}, {"ts", 2}, {"t", 700}, {"k", "return"}}},
                   {"c", ValueMap{{"no", "7777"}, {"ts", 3}, {"t", 900}, {"st", "void"}}},
                   {"d", ValueMap{{"no", "9999"}, {"ts", 4}, {"t", 100}, {"cu", "Hoda23"}}}});
    manager::views::SalesTab tab(*mgr);
    ASSERT_TRUE(waitUntil([&] { return !tab.busy() && tab.sales().size() == 4; }));
    // d has the latest time, 4, and so comes first.
    EXPECT_EQ(tab.sales().first().key, S("d"));
    // 5000 − 700 for the return + 0 for the void + 100 = 4400, shown as 44 pounds.
    EXPECT_EQ(tab.findChild<QLabel*>(S("salesNet"))->text(), S("الصافي: 44 ج"));
    // "23" is found inside 1230, 4231 and the customer Hoda23; their net is also 4400, since the
    // void counted for nothing.
    tab.setQuery(S("23"));
    EXPECT_EQ(tab.shown().size(), 3);
    EXPECT_EQ(tab.findChild<QLabel*>(S("salesNet"))->text(), S("الصافي: 44 ج"));
    tab.setQuery(S("nothing"));
    // The net follows the sales shown: with no match it drops to 0.
    EXPECT_EQ(tab.findChild<QLabel*>(S("salesCount"))->text(), S("0 فاتورة"));
    EXPECT_EQ(tab.findChild<QLabel*>(S("salesNet"))->text(), S("الصافي: 0 ج"));
}

TEST_F(MgrPages, ABlankVoidReasonSendsNothingAndLeavesTheSheetOpen) {
    signInWith({{S("D1"), {}}});
    setAt(S("shops/S/sales/D1"), ValueMap{{"a", ValueMap{{"no", "1230"}, {"ts", 1}, {"t", 5000}}},
                                          {"r", ValueMap{{"no", "55"}, {"ts", 2}, {"t", 10}, {"k", "return"}}}});
    manager::views::SalesTab tab(*mgr);
    ASSERT_TRUE(waitUntil([&] { return !tab.busy() && tab.sales().size() == 2; }));
    // The return, at time 2, is newer and comes first; the plain sale is second.
    QPointer<manager::views::SaleDetails> ret = tab.details(tab.sales()[0]);
    EXPECT_FALSE(ret->voidable());  // a return offers no void
    ret->close();
    QPointer<manager::views::SaleDetails> sheet = tab.details(tab.sales()[1]);
    ASSERT_TRUE(sheet->voidable());
    sheet->findChild<QPushButton*>(S("saleVoid"))->click();
    QDialog* ask = openDialog("askTextDialog");
    ASSERT_NE(ask, nullptr);
    // A reason of spaces alone counts as blank.
    ask->findChild<QLineEdit*>(S("askTextField"))->setText(S("   "));
    const int puts = server->count(S("PUT"), S("/shops/S/ctl"));
    ask->findChild<QPushButton*>(S("askTextOk"))->click();
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(server->count(S("PUT"), S("/shops/S/ctl")), puts);
    // The QPointer turns null if the sheet is deleted, so this checks that it still exists and is
    // still showing.
    EXPECT_TRUE(sheet && sheet->isVisible());
}

TEST_F(MgrPages, ADayFromTwoComputersIsSummedOnce) {
    signInWith({{S("D1"), {}}, {S("D2"), {}}});
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).date();
    const QString t = today.toString(S("yyyy-MM-dd"));
    // Both computers report the same date, so the page keeps one day: net 500 + 300 = 800 from 2 +
    // 1 = 3 sales.
    setAt(S("shops/S/days/D1"), ValueMap{{t, ValueMap{{"net", 500}, {"n", 2}}}});
    setAt(S("shops/S/days/D2"), ValueMap{{t, ValueMap{{"net", 300}, {"n", 1}, {"gp", 40}}}});
    manager::views::DaysReportPage page(*mgr);
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    ASSERT_EQ(page.days().size(), 1);
    EXPECT_EQ(page.days().value(t).net, 800);
    EXPECT_EQ(page.days().value(t).count, 3);
    EXPECT_TRUE(page.findChild<QLabel*>(S("daysBest"))->text().contains(t));
}

TEST_F(MgrPages, ListsShowShortagesDebtorsOverTheLimitAndExpiryDays) {
    signInWith({{S("D1"), {}}});
    // Ali's shift opened later, at 3, and is still open (x 0); Mona's closed 250 short.
    setAt(S("shops/S/shifts/D1"), ValueMap{{"a", ValueMap{{"c", "Mona"}, {"o", 1}, {"x", 2}, {"va", -250}}},
                                           {"b", ValueMap{{"c", "Ali"}, {"o", 3}, {"x", 0}}}});
    setAt(S("shops/S/debtors/D1"), ValueMap{{"a", ValueMap{{"n", "At"}, {"b", 5000}, {"l", 5000}}},
                                            {"b", ValueMap{{"n", "Over"}, {"b", 5001}, {"l", 5000}}}});
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.nowMs());
    auto at = [&now](int days, int hour) { return QDateTime(now.date().addDays(days), QTime(hour, 0)).toMSecsSinceEpoch(); };
    setAt(S("shops/S/expiry/D1"), ValueMap{{"t", ValueMap{{"n", "Today"}, {"e", at(0, 23)}}},
                                           {"y", ValueMap{{"n", "Yesterday"}, {"e", at(-1, 23)}}},
                                           {"f", ValueMap{{"n", "Four"}, {"e", at(4, 1)}}}});

    manager::views::ListPage shifts(*mgr, S("shifts"));
    ASSERT_TRUE(waitUntil([&] { return !shifts.busy(); }));
    EXPECT_EQ(shifts.rows().size(), 2);
    EXPECT_EQ(manager::asStr(shifts.rows()[0].entry.value(S("c"))), S("Ali"));  // newest first
    auto* summary = shifts.findChild<QLabel*>(S("listSummary"));
    // Mona's shortage colors the summary red.
    EXPECT_TRUE(summary->styleSheet().contains(S("#dc2626")));
    EXPECT_EQ(shifts.model().card(0).end.size(), 0);  // the open shift has no difference
    EXPECT_EQ(shifts.model().card(1).end.value(0).color, QColor(0xDC, 0x26, 0x26));

    manager::views::ListPage debtors(*mgr, S("debtors"));
    ASSERT_TRUE(waitUntil([&] { return !debtors.busy(); }));
    ASSERT_EQ(debtors.model().rowCount(), 2);
    // 5001 against a limit of 5000 is over it and sorts first; a balance equal to its limit has no
    // color.
    EXPECT_EQ(debtors.model().card(0).end.value(0).color, QColor(0xDC, 0x26, 0x26));  // 5001 first, over the limit
    EXPECT_FALSE(debtors.model().card(1).end.value(0).color.isValid());

    manager::views::ListPage expiry(*mgr, S("expiry"));
    ASSERT_TRUE(waitUntil([&] { return !expiry.busy(); }));
    QStringList left;
    for (int i = 0; i < expiry.model().rowCount(); ++i) left.append(expiry.model().card(i).end.value(0).text);
    // Expiry rows run from the earliest date: expired yesterday, today, and four days left.
    EXPECT_EQ(left, QStringList({S("خلصت"), S("النهارده"), S("فاضل 4 يوم")}));
}

}  // namespace
}  // namespace mgrtest
