// The selling tab's sales carried out by a real shop computer ("Till", D1) beside a second
// registered computer that never answers ("Till 2", D2): where a cart is sold, and that a cart
// whose earlier send may have sold it is looked for there before any till sells it again.
#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "data/db_helpers.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/sell/sell_tab.h"
#include "../../shop_phone_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace shop_sell_test {

using mireld::Value;
using mireld::ValueMap;

class ShopSell : public mgrtest::ShopPhoneTest {
  protected:
    ShopSell() : ShopPhoneTest(4) {}

    void SetUp() override {
        ShopPhoneTest::SetUp();
        if (HasFatalFailure()) return;
        cloudtest::wait(
            _mgr->client()->put(QStringLiteral("shops/S/devices/D2"), ValueMap{{"name", "Till 2"}}));
        cloudtest::wait(_mgr->mirror().reload());
        ASSERT_TRUE(_mgr->mirror().device(QStringLiteral("D2")).has_value());
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShopPhoneTest::TearDown();
    }

    // Sells a cart of these lines (product id, pieces) on dev from the tab; answers what the
    // command dialog says.
    QString sellCart(manager::views::SellTab& tab, const QString& dev, const QList<QPair<QString, int>>& lines) {
        tab.pick(dev);
        for (const auto& [id, pieces] : lines)
            tab.add(manager::MProduct(id, ValueMap{{"n", id}, {"p", 1000}}), pieces * 1000);
        cloudtest::wait(tab.sell());
        const QList<QDialog*> dialogs = tab.findChildren<QDialog*>(QStringLiteral("cmdDialog"));
        if (dialogs.isEmpty()) return {};
        const QString body = dialogs.last()->findChild<QLabel*>(QStringLiteral("cmdBody"))->text();
        return body.left(body.indexOf(QStringLiteral("\n\n")));
    }
    // Sells one piece of product on dev.
    QString sellOn(manager::views::SellTab& tab, const QString& dev, const QString& product) {
        return sellCart(tab, dev, {{product, 1}});
    }
    // The ids of the orders the till has kept, of every kind.
    QStringList keptOrders() {
        QStringList ids;
        for (const ValueMap& r : data::dbAll(_db->main(), data::st("remote_cmds")))
            ids.append(r.value(u"id").asText());
        return ids;
    }
};

TEST_F(ShopSell, ASaleSaysTheTillAndTheInvoiceItWasMadeUnder) {
    openShift();
    manager::views::SellTab tab(*_mgr);
    const QString said = sellOn(tab, QStringLiteral("D1"), QStringLiteral("p1"));
    ASSERT_EQ(tillSales().size(), 1);
    const data::Sale sale = tillSales().first();
    EXPECT_EQ(said, i18n::trf("اتباعت على «{0}» — فاتورة {1} بـ {2} ج",
                              {core::isolated(QStringLiteral("Till")), core::isolated(sale.no),
                               manager::views::money(sale.total)}));
    EXPECT_TRUE(tab.cart().isEmpty());
}

// The till sold the cart but its answer was lost, then written late, as a till that kept
// trying would: sent to the second till, the cart is looked for on the first, which says it
// sold it, and the second till is never asked.
TEST_F(ShopSell, ACartSoldOnOneTillWhoseAnswerWasLostIsNotSoldOnAnother) {
    openShift();
    manager::views::SellTab tab(*_mgr);
    _missAnswers = 1;
    const QString lost = sellOn(tab, QStringLiteral("D1"), QStringLiteral("p2"));
    EXPECT_TRUE(lost.startsWith(i18n::trf("الجهاز مارَدّش خلال {0} ثانية", {25}).left(12)))
        << lost.toStdString();
    ASSERT_EQ(tillSales().size(), 1);
    const data::Sale sale = tillSales().first();
    ASSERT_EQ(keptOrders().size(), 1);
    // Written with the time the till's record gives, as the till's own answer from that record
    // is: the till may answer the look on it again before the phone reads this one.
    const ValueMap record = data::dbAll(_db->main(), data::st("remote_cmds")).first();
    const qint64 serverAt = record.value(u"doneAt").asInt();
    const qint64 doneAt = serverAt > 0 ? serverAt : record.value(u"at").asInt();
    ASSERT_GT(doneAt, 0);
    const ValueMap late{{"ok", true},
                        {"msg", "sold"},
                        {"dev", "D1"},
                        {"type", "mobile_sale"},
                        {"doneAt", doneAt},
                        {"data", ValueMap{{"no", sale.no}, {"total", sale.total}}}};
    cloudtest::wait(_mgr->client()->put(QStringLiteral("shops/S/out/") + keptOrders().first(), late));

    _waitForAnswers = true;
    const QString said = sellOn(tab, QStringLiteral("D2"), QStringLiteral("p2"));
    EXPECT_EQ(said, i18n::trf("العربة دي اتباعت قبل كده على «{0}» في {3} — فاتورة {1} بـ {2} ج",
                              {core::isolated(QStringLiteral("Till")), core::isolated(sale.no),
                               manager::views::money(sale.total),
                               core::isolated(core::fmtDateTimeMs(doneAt - (_mgr->serverNow() - _mgr->nowMs())))}));
    EXPECT_TRUE(tab.cart().isEmpty());
    EXPECT_EQ(ordersFor("D2"), 0);
    EXPECT_EQ(tillSales().size(), 1);
}

// Whether an earlier send went to a till that never took it or to one that never answered,
// looking for it sells nothing there: a till that never took the order refuses it, and the cart
// then goes where it was sent; a till that cannot be reached keeps the cart from any other.
TEST_F(ShopSell, LookingForAnEarlierSendSellsNothingWhereItLooks) {
    openShift();
    const struct {
        const char* what;
        const char* first;
        const char* second;
        bool tillAwayAtFirst;
        int secondTillOrders;  // fresh orders written for the second till
    } cases[] = {
        {"the till never took it", "D1", "D2", true, 1},
        {"the other till never answered", "D2", "D1", false, 0},
    };
    int product = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        manager::views::SellTab tab(*_mgr);
        if (c.tillAwayAtFirst) _sync->stop();
        _waitForAnswers = false;
        sellOn(tab, QString::fromLatin1(c.first), id);
        if (c.tillAwayAtFirst) {
            _sync->start();
            ASSERT_TRUE(streamConnected());
        }
        const int before = ordersFor(c.second);
        _waitForAnswers = true;
        const QString said = sellOn(tab, QString::fromLatin1(c.second), id);
        EXPECT_EQ(ordersFor(c.second) - before, c.secondTillOrders);
        EXPECT_FALSE(tab.cart().isEmpty());  // not sold: kept for another try
        if (!c.tillAwayAtFirst) {
            EXPECT_EQ(said,
                      i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده ولسه مالهاش رد — ممكن تكون اتباعت هناك. "
                                "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                                {core::isolated(QStringLiteral("Till 2"))}));
        }
    }
    EXPECT_TRUE(tillSales().isEmpty());
}

// A sale whose answer was lost is remembered for as long as its send can still run (a till
// refuses a sale order older than 15 minutes), and no longer: the same cart sent to that till
// within that time is that sale, said as sold before under its invoice; later it is a new
// customer's, and a new sale is made.
TEST_F(ShopSell, ALostSaleIsTheSameCartOnlyWhileItsSendCanStillRun) {
    openShift();
    const struct {
        const char* what;
        const char* product;
        qint64 laterMs;
        bool newSale;
    } cases[] = {
        {"ten minutes later", "p1", 10 * 60'000, false},
        {"eighteen minutes later", "p2", 18 * 60'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager::views::SellTab tab(*_mgr);
        _missAnswers = 1;
        sellOn(tab, QStringLiteral("D1"), QString::fromLatin1(c.product));
        const qsizetype before = tillSales().size();
        ASSERT_TRUE(before > 0);
        const data::Sale lost = newestSale();
        later(c.laterMs);
        _waitForAnswers = true;
        const QString said = sellOn(tab, QStringLiteral("D1"), QString::fromLatin1(c.product));
        EXPECT_TRUE(tab.cart().isEmpty());
        ASSERT_EQ(tillSales().size(), before + (c.newSale ? 1 : 0));
        const data::Sale sold = newestSale();
        if (c.newSale) {
            EXPECT_NE(sold.no, lost.no);
            EXPECT_EQ(said, i18n::trf("اتباعت على «{0}» — فاتورة {1} بـ {2} ج",
                                      {core::isolated(QStringLiteral("Till")), core::isolated(sold.no),
                                       manager::views::money(sold.total)}));
        } else {
            EXPECT_EQ(said, soldBefore("Till", lost));
        }
    }
}

// The phone face restarted after a send whose answer never came still knows it: the same cart
// is looked for where it went, and no other till sells it while that send can still run.
TEST_F(ShopSell, AnUnansweredSendOutlivesARestartOfThePhoneFace) {
    openShift();
    {
        manager::views::SellTab tab(*_mgr);
        _waitForAnswers = false;
        sellOn(tab, QStringLiteral("D2"), QStringLiteral("p1"));
    }
    startPhone();
    ASSERT_FALSE(HasFatalFailure());
    manager::views::SellTab tab(*_mgr);
    _waitForAnswers = true;
    const int before = ordersFor("D1");
    const QString said = sellOn(tab, QStringLiteral("D1"), QStringLiteral("p1"));
    EXPECT_EQ(said, noAnswerYet("Till 2"));
    EXPECT_EQ(ordersFor("D1"), before);
    EXPECT_TRUE(tillSales().isEmpty());
    EXPECT_FALSE(tab.cart().isEmpty());
}

// A till that crashed between a sale and its answer answers a look-up for it as cut short: the
// sale may have been made there, so the cart is not sold on another till; the owner is told to
// check, and that a sale sent after that is a new one.
TEST_F(ShopSell, ALookUpAnsweredAsCutShortSellsNowhereElse) {
    openShift();
    manager::views::SellTab tab(*_mgr);
    _missAnswers = 1;
    sellOn(tab, QStringLiteral("D1"), QStringLiteral("p2"));
    ASSERT_EQ(tillSales().size(), 1);
    ASSERT_EQ(keptOrders().size(), 1);
    // As a crash between the sale and its answer leaves the record: started, never answered.
    const QString id = keptOrders().first();
    data::dbPut(_db->main(), data::st("remote_cmds"), id,
                ValueMap{{"id", id}, {"at", _clock.nowMs()}, {"type", "mobile_sale"}});

    _waitForAnswers = true;
    const QString said = sellOn(tab, QStringLiteral("D2"), QStringLiteral("p2"));
    EXPECT_EQ(said, i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده واتقطعت هناك قبل ما تخلص — ممكن تكون اتباعت. "
                              "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                              {core::isolated(QStringLiteral("Till"))}) +
                         u'\n' + manager::KeptOrders::checkedThenNewText());
    EXPECT_EQ(ordersFor("D2"), 0);
    EXPECT_FALSE(tab.cart().isEmpty());
    EXPECT_EQ(tillSales().size(), 1);
}

// The owner builds a lost sale's cart again by hand after a restart of the phone face, its lines
// in another order: it is the same sale, whether sent to the till that made it or to another.
TEST_F(ShopSell, ACartBuiltAgainInAnotherOrderAfterARestartIsTheSameSale) {
    openShift();
    const struct {
        const char* what;
        const char* first;
        const char* second;
        const char* again;
    } cases[] = {
        {"to the same till", "p1", "p2", "D1"},
        {"to another till", "p3", "p4", "D2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            manager::views::SellTab tab(*_mgr);
            _missAnswers = 1;
            sellCart(tab, QStringLiteral("D1"), {{QString::fromLatin1(c.first), 1}, {QString::fromLatin1(c.second), 2}});
        }
        const qsizetype before = tillSales().size();
        ASSERT_GT(before, 0);
        const data::Sale lost = newestSale();
        startPhone();
        ASSERT_FALSE(HasFatalFailure());
        manager::views::SellTab tab(*_mgr);
        _waitForAnswers = true;
        const int elsewhere = ordersFor("D2");
        const QString said = sellCart(tab, QString::fromLatin1(c.again), {{QString::fromLatin1(c.second), 2}, {QString::fromLatin1(c.first), 1}});
        EXPECT_EQ(said, soldBefore("Till", lost));
        EXPECT_EQ(tillSales().size(), before);
        EXPECT_EQ(ordersFor("D2"), elsewhere);
        EXPECT_TRUE(tab.cart().isEmpty());
    }
}

// The memory of a lost sale is judged by the server's time, whatever the phone's clock says. A
// phone clock moved 18 minutes ahead just after the sale still finds it (and sends the cart to no
// other till); one 3 hours ahead at the sale forgets it once the server's window has passed, and
// a new customer's cart of the same lines 20 minutes later is a new sale.
TEST_F(ShopSell, TheMemoryOfALostSaleFollowsTheServersTimeNotThePhones) {
    openShift();
    {
        SCOPED_TRACE("the phone's clock 18 minutes ahead after the sale");
        manager::views::SellTab tab(*_mgr);
        _missAnswers = 1;
        sellOn(tab, QStringLiteral("D1"), QStringLiteral("p1"));
        ASSERT_EQ(tillSales().size(), 1);
        const data::Sale lost = newestSale();
        _clock.advance(18 * 60'000);  // the server's clock stays where it is
        _waitForAnswers = true;
        const QString said = sellOn(tab, QStringLiteral("D2"), QStringLiteral("p1"));
        EXPECT_EQ(said, soldBefore("Till", lost));
        EXPECT_EQ(ordersFor("D2"), 0);
        EXPECT_EQ(tillSales().size(), 1);
    }
    {
        SCOPED_TRACE("the phone's clock 3 hours ahead at the sale");
        manager::views::SellTab tab(*_mgr);
        _clock.advance(3 * 3'600'000);
        _missAnswers = 1;
        sellOn(tab, QStringLiteral("D1"), QStringLiteral("p2"));
        ASSERT_EQ(tillSales().size(), 2);
        const data::Sale lost = newestSale();
        // Twenty minutes later, with the phone's clock set right (back by the 18 minutes too).
        _clock.advance(-3 * 3'600'000 - 18 * 60'000);
        later(20 * 60'000);
        _waitForAnswers = true;
        const QString said = sellOn(tab, QStringLiteral("D1"), QStringLiteral("p2"));
        ASSERT_EQ(tillSales().size(), 3);
        const data::Sale sold = newestSale();
        EXPECT_NE(sold.no, lost.no);
        EXPECT_EQ(said, i18n::trf("اتباعت على «{0}» — فاتورة {1} بـ {2} ج",
                                  {core::isolated(QStringLiteral("Till")), core::isolated(sold.no),
                                   manager::views::money(sold.total)}));
    }
}

// Signed out, a cart sent before is not said to be waiting for an answer: nobody is signed in.
TEST_F(ShopSell, SignedOutACartSentBeforeSaysNobodyIsSignedIn) {
    manager::views::SellTab tab(*_mgr);
    _waitForAnswers = false;
    sellOn(tab, QStringLiteral("D2"), QStringLiteral("p1"));
    cloudtest::wait(_mgr->logout());
    const QString said = sellOn(tab, QStringLiteral("D1"), QStringLiteral("p1"));
    EXPECT_EQ(said, i18n::tr("مش مسجّل دخول"));
}

}  // namespace
