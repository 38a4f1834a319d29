// The phone's sales carried out by a real shop computer ("Till", D1) beside a second registered
// computer that never answers ("Till 2", D2), sold through the phone's logic: what the phone
// remembers of a send whose answer never came when its session ends or the server's time cannot
// be read, and what it says of a sale answered from the till's record of an earlier send. The
// phone's clock and the till's stand months apart from the loopback server's.
#include "../../shop_phone_fixture.h"

#include "manager/logic/orders/phone_sales.h"

namespace phone_sales_test {

using mireld::Value;
using mireld::ValueMap;

class PhoneSale : public mgrtest::ShopPhoneTest {
  protected:
    PhoneSale() : ShopPhoneTest(6) {}

    void SetUp() override {
        ShopPhoneTest::SetUp();
        if (HasFatalFailure()) return;
        cloudtest::wait(_mgr->client()->put(QStringLiteral("shops/S/devices/D2"), ValueMap{{"name", "Till 2"}}));
        cloudtest::wait(_mgr->mirror().reload());
        ASSERT_TRUE(_mgr->mirror().device(QStringLiteral("D2")).has_value());
    }

    // One piece of product sold on dev, as the selling tab sends it.
    manager::CmdResult sell(const char* dev, const QString& product) {
        const ValueMap lines{{"l0", ValueMap{{"id", product}, {"q", 1000}}}};
        const ValueMap args{{"lines", lines}, {"pay", "cash"}, {"who", "owner"}};
        return cloudtest::wait(_mgr->phoneSales().sell(QString::fromLatin1(dev), args));
    }
    // The server's clock set ms ahead of the phone's (and the till's), and moving on with them.
    void serverAheadOfThePhone(qint64 ms) {
        _serverAhead = _clock.nowMs() + ms - cloudtest::CloudServer::nowMs();
        later(0);
    }
    void signInAgain() {
        auto answer = cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
    }
};

// A sale still waiting for its answer when the session ends (a sign-out, or the phone revoked at
// a till) is remembered by the server's time of its send, however far the phone's clock is from
// it: signed in again, the same cart is not sold on another till while that send may still run,
// and is a new customer's once it cannot.
TEST_F(PhoneSale, ASendLeftAtTheSessionsEndIsRememberedByTheServersTime) {
    openShift();
    enum class End { SignOut, Revoked };
    const struct {
        const char* what;
        End end;
        std::optional<qint64> serverAheadMs;  // of the phone's clock; none: months, as the fixture has it
        qint64 laterMs;  // from the session's end to the next send
        bool held;       // the cart is kept from the till
    } cases[] = {
        {"the phone months slow, signed out, sent again at once", End::SignOut, std::nullopt, 0, true},
        {"the phone 5 minutes slow, revoked at a till, sent again 13 minutes later", End::Revoked, 5 * 60'000,
         13 * 60'000, true},
        {"the phone 30 minutes slow, signed out, sent again at once", End::SignOut, 30 * 60'000, 0, true},
        {"the phone 30 minutes fast, signed out, sent again at once", End::SignOut, -30 * 60'000, 0, true},
        {"the phone 5 minutes slow, signed out, sent again 18 minutes later", End::SignOut, 5 * 60'000,
         18 * 60'000, false},
    };
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        if (c.serverAheadMs) serverAheadOfThePhone(*c.serverAheadMs);
        _mgr->setUnlocked(true, QStringLiteral("P7"));
        _waitForAnswers = false;
        bool ended = false;
        _onSleep = [&] {
            if (ended) return;
            ended = true;
            if (c.end == End::SignOut) {
                cloudtest::wait(_mgr->logout());
                return;
            }
            cloudtest::wait(_mgr->client()->put(QStringLiteral("shops/S/live/D1/rv"),
                                                Value(mireld::ValueList{Value("P7")})));
            ASSERT_TRUE(waitUntil([&] { return !_mgr->loggedIn(); }));
        };
        const manager::CmdResult left = sell("D2", id);
        _onSleep = {};
        EXPECT_TRUE(left.mayRun);
        ASSERT_FALSE(_mgr->loggedIn());
        later(c.laterMs);
        signInAgain();
        ASSERT_FALSE(HasFatalFailure());

        _waitForAnswers = true;
        const qsizetype before = tillSales().size();
        const int tillOrders = ordersFor("D1");
        const manager::CmdResult r = sell("D1", id);
        if (c.held) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.mayRun);
            EXPECT_EQ(r.msg, noAnswerYet("Till 2"));
            EXPECT_EQ(ordersFor("D1"), tillOrders);
            EXPECT_EQ(tillSales().size(), before);
        } else {
            ASSERT_EQ(tillSales().size(), before + 1);
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.msg, soldNow("Till", newestSale()));
        }
        cloudtest::wait(_mgr->client()->remove(QStringLiteral("shops/S/live/D1/rv")));
    }
}

// A lost sale is kept while the server's time cannot be read (the look at it dropped), also after
// the phone's clock jumped 18-30 minutes: the last offset is no fresh time. The same cart is then
// looked for on the till that sold it or answered from that till's record, never sold twice; a
// cart whose earlier send has no answer is refused, and the owner is told why.
TEST_F(PhoneSale, ALostSaleIsKeptWhileTheServersTimeCannotBeRead) {
    openShift();
    const struct {
        const char* what;
        qint64 jumpMs;   // of the phone's clock after the first send
        const char* first;   // where the first send went (its answer lost)
        const char* second;  // where the same cart goes then
    } cases[] = {
        {"18 minutes on, to the other till", 18 * 60'000, "D1", "D2"},
        {"30 minutes on, to the same till", 30 * 60'000, "D1", "D1"},
        {"18 minutes on, after a send to the silent till", 18 * 60'000, "D2", "D1"},
    };
    const QString timeUnknown =
        i18n::tr("وقت السيرفر ماوصلش دلوقتي، فالبعتة اللي فاتت لسه محسوبة إنها ممكن تتنفذ");
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        const bool tillFirst = QLatin1String(c.first) == QLatin1String("D1");
        _missAnswers = tillFirst ? 1 : 0;
        _waitForAnswers = tillFirst;
        sell(c.first, id);
        const qsizetype sales = tillSales().size();
        _clock.advance(c.jumpMs);  // the server's clock stays where it is
        server->addFault({QStringLiteral("GET"), QStringLiteral("shops/S/meta"), cloudtest::FaultKind::ResetBeforeHead,
                          0, {}, -1});
        _waitForAnswers = true;
        const int elsewhere = ordersFor("D2");
        const int tillOrders = ordersFor("D1");
        const manager::CmdResult r = sell(c.second, id);
        server->clearFaults();
        EXPECT_EQ(tillSales().size(), sales);
        if (tillFirst) {
            EXPECT_EQ(ordersFor("D2"), elsewhere);
            const data::Sale sale = newestSale();
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.msg, soldBefore("Till", sale));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(ordersFor("D1"), tillOrders);
            EXPECT_EQ(r.msg, noAnswerYet("Till 2") + u'\n' + timeUnknown);
        }
        // Back in step for the next case.
        _clock.advance(-c.jumpMs);
    }
}

// What the phone says of a sale tells a sale made by this send from one read from the till's
// record of an earlier send, with that send's time; and a refusal whose answer was lost does
// not stand once its cause is gone: the same cart sent again is sold then, once.
TEST_F(PhoneSale, ASaleIsSaidAsMadeNowOrAsReadFromTheRecordOfAnEarlierSend) {
    enum class First { Sold, TillAway, RefusedNoShift };
    const struct {
        const char* what;
        First first;
        bool soldBefore;
    } cases[] = {
        // First: the others open the shift.
        {"refused for no open shift, its answer lost", First::RefusedNoShift, false},
        {"sold, its answer lost", First::Sold, true},
        {"never taken by a till that was away", First::TillAway, false},
    };
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        if (c.first == First::TillAway) {
            _sync->stop();
            _waitForAnswers = false;
        } else {
            _missAnswers = 1;
            _waitForAnswers = true;
        }
        const manager::CmdResult lost = sell("D1", id);
        EXPECT_FALSE(lost.ok);
        if (c.first == First::TillAway) {
            _sync->start();
            ASSERT_TRUE(streamConnected());
        }
        if (!_engine->openShiftOf(_settings->deviceId())) openShift();
        const qsizetype before = tillSales().size();
        _waitForAnswers = true;
        const manager::CmdResult r = sell("D1", id);
        EXPECT_TRUE(r.ok) << r.msg.toStdString();
        ASSERT_EQ(tillSales().size(), c.soldBefore ? before : before + 1);
        const data::Sale sale = newestSale();
        EXPECT_EQ(r.msg, c.soldBefore ? soldBefore("Till", sale) : soldNow("Till", sale));
        if (c.soldBefore) {
            EXPECT_GT(doneAtOf(sale), 0);
        }
    }
}

}  // namespace phone_sales_test
