// Every kind of order the phone gives a till, carried out by a real till, through a lost answer
// and through clocks set right while an order waits: whatever befalls it, an order acts once, and
// the phone reads the till's own answer to the send it made (sent again under its id, the answer
// read from the till's record of the send that acted, with the server's time it acted at).
#include "../../shop_phone_fixture.h"

#include "services/sync/stream/tree_mirror.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <functional>

namespace order_kinds_test {

using manager::CmdResult;
using mireld::Value;
using mireld::ValueMap;

class OrderKinds : public mgrtest::ShopPhoneTest {
  protected:
    OrderKinds() : ShopPhoneTest(2) {}
    void SetUp() override {
        ShopPhoneTest::SetUp();
        if (HasFatalFailure()) return;
        _sync->onQuit = [this] { ++_quits; };
    }
    void TearDown() override {
        if (_sync) _sync->onQuit = {};
        ShopPhoneTest::TearDown();
    }

    CmdResult send(const QString& type, const ValueMap& args, const QString& id) {
        return cloudtest::wait(_mgr->commands().send(QStringLiteral("D1"), type, args, 25, id));
    }
    // The orders the till carried out (or refused) itself, each audited once.
    int ran() {
        int n = 0;
        for (const mireld::ValueMap& r : data::dbAll(_db->ledgerAtMs(_clock.nowMs()), data::st("audit")))
            n += r.value(u"action").asText() == u"remote_cmd";
        return n;
    }
    // The phone's and the till's clock (one machine's in this fixture) set right by ms at the
    // phone's first wait.
    void setClockAtTheFirstWait(qint64 ms) {
        _onSleep = [this, ms, done = false]() mutable {
            if (done) return;
            done = true;
            _clock.set(_clock.nowMs() + ms);
        };
    }

    data::Shift _shift;
    int _quits = 0;
};

struct Kind {
    const char* type;
    std::function<ValueMap()> args;  // made afresh for each order
};

TEST_F(OrderKinds, EveryKindActsOnceThroughLostAnswersAndClocksSetRight) {
    _shift = openShift();
    const auto none = [] { return ValueMap(); };
    const auto fixed = [](ValueMap args) { return [args] { return args; }; };
    // A sale of the till's, made for each void.
    const auto voidArgs = [this] { return ValueMap{{"no", sell(_shift, {"p1"}).no}, {"reason", "test"}}; };
    const Kind kinds[] = {
        {cloud::Cmd::ping, none},
        {cloud::Cmd::message, fixed({{"text", "hello"}})},
        {cloud::Cmd::closeShift, fixed({{"mode", "request"}})},
        {cloud::Cmd::setPrice, fixed({{"productId", "p1"}, {"price", 1250}})},
        {cloud::Cmd::setActive, fixed({{"productId", "p2"}, {"active", true}})},
        {cloud::Cmd::adjustStock, fixed({{"productId", "p2"}, {"qty", 7000}})},
        {cloud::Cmd::voidSale, voidArgs},
        {cloud::Cmd::sync, none},
        {cloud::Cmd::backup, none},
        {cloud::Cmd::catalogInfo, none},
        {cloud::Cmd::upsertProduct, fixed({{"name", "tea"}, {"price", 900}, {"qty", 3000}})},
        {cloud::Cmd::mobileSale,
         fixed({{"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 1000}}}}}, {"pay", "cash"}, {"who", "owner"}})},
        {cloud::Cmd::quit, none},
        {cloud::Cmd::mgrRec, none},
    };
    constexpr qint64 kMinute = 60'000;
    const struct Trouble {
        const char* what;
        bool answerLost;  // the first send's answer is lost, and the order sent again
        qint64 jumpMs;    // the clocks set right at the first wait
    } troubles[] = {
        {"the answer lost", true, 0},
        {"the clocks set forward 30 minutes", false, 30 * kMinute},
        {"the clocks set back 30 minutes", false, -30 * kMinute},
        {"the answer lost, the clocks set back 3 hours", true, -180 * kMinute},
    };
    int n = 0;
    for (const Kind& kind : kinds) {
        for (const Trouble& t : troubles) {
            SCOPED_TRACE(std::string(kind.type) + ", " + t.what);
            const QString type = QString::fromLatin1(kind.type);
            const QString id = QStringLiteral("1772700000000K%1").arg(++n);
            const ValueMap args = kind.args();
            const int before = ran();
            _missAnswers = t.answerLost ? 1 : 0;
            _waitForAnswers = true;
            if (t.jumpMs != 0) setClockAtTheFirstWait(t.jumpMs);
            const CmdResult first = send(type, args, id);
            _onSleep = {};
            if (t.answerLost) {
                EXPECT_FALSE(first.answered);
                EXPECT_TRUE(first.mayRun);
                _waitForAnswers = true;
                const CmdResult again = send(type, args, id);
                EXPECT_TRUE(again.answered) << again.msg.toStdString();
                EXPECT_TRUE(again.ok) << again.msg.toStdString();
                EXPECT_GT(again.doneAt, 0);
            } else {
                EXPECT_TRUE(first.answered) << first.msg.toStdString();
                EXPECT_TRUE(first.ok) << first.msg.toStdString();
                EXPECT_EQ(first.doneAt, 0);
            }
            EXPECT_TRUE(waitUntil([&] { return ran() == before + 1; })) << ran() - before;
            _clock.set(_clock.nowMs() - t.jumpMs);
        }
    }
    EXPECT_TRUE(waitUntil([&] { return _quits == 4; })) << _quits;
}

}  // namespace order_kinds_test

namespace order_kinds_test {

// A sale refused for want of a shift whose answer the phone never read: the refusal lies under
// the order's id when the cashier has opened a shift and the owner sends the cart again. It is
// not this send's answer: the till sells the cart, once, and the phone says so, so the owner is
// never told "no open shift" for a cart sold and led to sell it again.
TEST_F(OrderKinds, AnEarlierSendsRefusalLeftUnderTheIdIsNotTakenForTheCartSentAgain) {
    const QString id = QStringLiteral("1772700000000STAL");
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 1000}}}}}, {"pay", "cash"}, {"who", "owner"}};
    _missAnswers = 1;
    const CmdResult lost = send(QString::fromLatin1(cloud::Cmd::mobileSale), cart, id);
    ASSERT_FALSE(lost.answered);
    const std::optional<ValueMap> refused = data::dbGet(_db->main(), data::st("remote_cmds"), id);
    ASSERT_TRUE(refused.has_value());
    ASSERT_FALSE(refused->value(u"ans")["ok"].asBool());
    // The till's answer to that send, as it lands after the phone's last look.
    ValueMap stale{{"ok", false}, {"msg", refused->value(u"ans")["msg"]}, {"dev", "D1"},
                   {"type", "mobile_sale"}, {"send", refused->value(u"send")}};
    server->setTree(cloud::applyPut(server->tree(), QStringLiteral("shops/S/out/") + id, Value(stale)));

    openShift();
    _waitForAnswers = true;
    const CmdResult again = send(QString::fromLatin1(cloud::Cmd::mobileSale), cart, id);
    EXPECT_TRUE(again.ok) << again.msg.toStdString();
    EXPECT_TRUE(again.answered);
    EXPECT_EQ(again.data.value(u"no").asText(), newestSale().no);
    EXPECT_EQ(tillSales().size(), 1);
}

}  // namespace order_kinds_test
