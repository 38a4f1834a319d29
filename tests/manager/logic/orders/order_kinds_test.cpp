// Every kind of order the phone gives a till, carried out by a real till, through a lost answer
// and through clocks set right while an order waits: whatever befalls it, an order acts once, and
// the phone reads the till's own answer to the send it made (sent again under its id, the answer
// read from the till's record of the send that acted, with the server's time it acted at). And
// every kind through the phone's one routine for orders, each through what may befall it: a lost
// answer, a write that lands after the phone's look, the same words after an opposite order or a
// day, an order cut short, a run longer than the phone waits, a product the till does not have.
#include "../../shop_phone_fixture.h"

#include "manager/logic/orders/kept_orders.h"
#include "services/sync/stream/tree_mirror.h"
#include "services/sync/vocabulary/cloud_documents.h"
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

    // Through the phone's one routine for orders, as every screen sends them.
    CmdResult order(const QString& type, const ValueMap& args) {
        return cloudtest::wait(_mgr->keptOrders().send(QStringLiteral("D1"), type, args));
    }
    // r is the till's own answer, done: read from its record of an earlier send, or carried out
    // now; and the orders run since before come to runs.
    void expectDone(const CmdResult& r, bool fromRecord, int before, int runs) {
        EXPECT_TRUE(r.answered) << r.msg.toStdString();
        EXPECT_TRUE(r.ok) << r.msg.toStdString();
        EXPECT_EQ(r.doneAt > 0, fromRecord);
        EXPECT_TRUE(waitUntil([&] { return ran() == before + runs; })) << ran() - before;
    }

    data::Shift _shift;
    int _quits = 0;
};

struct Kind {
    const char* type;
    std::function<ValueMap()> args;  // made afresh for each order
    // An order of the kind for the same product or till that undoes or replaces it; none when
    // the kind has none.
    std::function<ValueMap()> opposite = {};
    // The order naming a product (an invoice) the till does not have; none when it names none.
    std::function<ValueMap()> missing = {};
};

// Every kind the phone sends, with a shift open for those that need one.
class EveryKind : public OrderKinds {
  protected:
    void SetUp() override {
        OrderKinds::SetUp();
        if (HasFatalFailure()) return;
        _shift = openShift();
    }
    std::vector<Kind> kinds() {
        const auto none = [] { return ValueMap(); };
        const auto fixed = [](ValueMap args) { return [args] { return args; }; };
        const auto cart = [](const char* product) {
            return ValueMap{{"lines", ValueMap{{"l0", ValueMap{{"id", product}, {"q", 1000}}}}}, {"pay", "cash"}, {"who", "owner"}};
        };
        return {
            {cloud::Cmd::ping, none},
            {cloud::Cmd::message, fixed({{"text", "hello"}}), fixed({{"text", "bye"}})},
            {cloud::Cmd::closeShift, fixed({{"mode", "request"}})},
            {cloud::Cmd::setPrice, fixed({{"productId", "p1"}, {"price", 1250}}), fixed({{"productId", "p1"}, {"price", 1300}}),
             fixed({{"productId", "nope"}, {"price", 1250}})},
            {cloud::Cmd::setActive, fixed({{"productId", "p2"}, {"active", false}}), fixed({{"productId", "p2"}, {"active", true}}),
             fixed({{"productId", "nope"}, {"active", false}})},
            {cloud::Cmd::adjustStock, fixed({{"productId", "p2"}, {"qty", 7000}}), fixed({{"productId", "p2"}, {"qty", 3000}}),
             fixed({{"productId", "nope"}, {"qty", 7000}})},
            {cloud::Cmd::voidSale, [this] { return ValueMap{{"no", sell(_shift, {"p1"}).no}, {"reason", "test"}}; }, {},
             fixed({{"no", "01-P9-999999"}, {"reason", "test"}})},
            {cloud::Cmd::sync, none},
            {cloud::Cmd::backup, none},
            {cloud::Cmd::catalogInfo, none},
            {cloud::Cmd::upsertProduct, fixed({{"productId", "p1"}, {"name", "tea"}, {"price", 900}}),
             fixed({{"productId", "p1"}, {"name", "coffee"}, {"price", 900}})},
            {cloud::Cmd::mobileSale, fixed(cart("p1")), {}, fixed(cart("nope"))},
            {cloud::Cmd::quit, none},
            {cloud::Cmd::mgrRec, none},
        };
    }
    // Runs check over every kind, traced by its name, with its type and whether the phone
    // remembers its orders.
    void eachKind(const std::function<void(const Kind&, const QString&, bool)>& check) {
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(kind.type);
            const QString type = QString::fromLatin1(kind.type);
            check(kind, type, manager::KeptOrders::remembers(type));
        }
    }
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
// the order's id when the cashier has opened a shift and the phone sends that send again. That
// old answer is not this send's; the till answers this send from its record: refused, since an
// id refused there never sells, with the time it was refused. The owner's next sale is a new
// order, and sells once. The phone's waits last until the till has answered the send waited
// for, however slow the machine.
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
    // A busy machine: the till's answer is a second and a half late in real time.
    server->addFault({"PUT", "shops/S/out", cloudtest::FaultKind::Late, 0, {}, 1, 1500, true});
    _waitForAnswers = true;
    const CmdResult again = send(QString::fromLatin1(cloud::Cmd::mobileSale), cart, id);
    EXPECT_TRUE(again.answered) << again.msg.toStdString();
    EXPECT_FALSE(again.ok) << again.msg.toStdString();
    EXPECT_EQ(again.doneAt, refused->value(u"doneAt").asInt());
    EXPECT_TRUE(tillSales().isEmpty());

    _waitForAnswers = true;
    const CmdResult anew = send(QString::fromLatin1(cloud::Cmd::mobileSale), cart, {});
    EXPECT_TRUE(anew.ok) << anew.msg.toStdString();
    EXPECT_EQ(anew.data.value(u"no").asText(), newestSale().no);
    EXPECT_EQ(tillSales().size(), 1);
}

}  // namespace order_kinds_test

namespace order_kinds_test {

// Sent again after its answer was lost, an order the phone remembers is the same send retried:
// answered from the till's record with the time it ran, and carried out once. A look, a sync or
// a backup may run twice, and is a new order.
TEST_F(EveryKind, SentAgainAfterALostAnswerIsTheSameOrder) {
    eachKind([&](const Kind& kind, const QString& type, bool kept) {
        const ValueMap args = kind.args();
        const int before = ran();
        _missAnswers = 1;
        _waitForAnswers = true;
        const CmdResult lost = order(type, args);
        EXPECT_FALSE(lost.answered);
        EXPECT_TRUE(lost.mayRun);
        _waitForAnswers = true;
        expectDone(order(type, args), kept, before, kept ? 1 : 2);
    });
}

// The phone's first write is slow on the way (the gateway gave up on it); the phone looks for it
// at the till (a kind refused when late: a look that cannot run; any other: the same send
// retried), and only then does the first write land. The till answered that id already: it does
// not carry the late write out again, and a refusal stays one.
TEST_F(EveryKind, AWriteThatLandsAfterThePhonesLookIsNotCarriedOutAgain) {
    eachKind([&](const Kind& kind, const QString& type, bool kept) {
        const bool guarded = cloud::Cmd::refusedWhenLate(type);
        const ValueMap args = kind.args();
        const int before = ran();
        server->addFault({"PUT", "shops/S/ctl/D1/cmds", cloudtest::FaultKind::Answer, 503, "busy", 1, 0, true});
        const CmdResult slow = order(type, args);
        EXPECT_TRUE(slow.mayRun) << slow.msg.toStdString();
        const QString id = lastOrderId();
        ASSERT_FALSE(id.isEmpty());
        const CmdResult look = guarded ? cloudtest::wait(_mgr->commands().lookUp(QStringLiteral("D1"), type, args, id))
                                       : order(type, args);
        ASSERT_TRUE(look.answered) << look.msg.toStdString();
        EXPECT_EQ(look.ok, !guarded) << look.msg.toStdString();
        ASSERT_TRUE(waitUntil([&] { return ran() == before + 1; }));
        const int quits = _quits;
        const QString mark = QStringLiteral("LANDEDLATE");
        cloudtest::wait(_mgr->client()->put(QStringLiteral("shops/S/ctl/D1/cmds/") + id,
                                            cloud::CommandDoc{args, type, QStringLiteral("owner@shop.test"), 0, mark}.toMap()));
        ASSERT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/out/%1/send").arg(id)) == Value(mark); }));
        const Value landed = cloud(QStringLiteral("shops/S/out/") + id);
        // A write carried out is recorded under its own send before it is answered.
        const bool ranAgain = data::dbGet(_db->main(), data::st("remote_cmds"), id)->value(u"send") == Value(mark);
        if (kept) {
            EXPECT_EQ(landed["ok"].asBool(), look.ok) << landed["msg"].asText().toStdString();
            EXPECT_GT(landed["doneAt"].asInt(), 0);
            EXPECT_FALSE(ranAgain);
            EXPECT_EQ(_quits, quits);
        } else {
            // Sent again under an id of its own: the late write is an order of its own too.
            EXPECT_TRUE(ranAgain);
            EXPECT_TRUE(waitUntil([&] { return ran() == before + 2; }));
        }
        cloudtest::wait(_mgr->client()->remove(QStringLiteral("shops/S/out/") + id));
    });
    EXPECT_EQ(_quits, 0);  // the quit was refused to the look, and stays so
}

// An order whose answer was lost is no longer retried once an order of its kind for the same
// product or till was answered since (a product stopped, then resumed), nor a day later: the same
// words then are a new order, carried out now and said as such.
TEST_F(EveryKind, TheSameWordsAfterAnOppositeOrderOrADayAreANewOrder) {
    eachKind([&](const Kind& kind, const QString& type, bool) {
        const ValueMap args = kind.args();
        const int before = ran();
        _missAnswers = 1;
        _waitForAnswers = true;
        EXPECT_TRUE(order(type, args).mayRun);
        int orders = 1;
        if (kind.opposite) {
            _waitForAnswers = true;
            const CmdResult undone = order(type, kind.opposite());
            EXPECT_TRUE(undone.ok) << undone.msg.toStdString();
            ++orders;
        } else {
            later(86'400'000);
        }
        _waitForAnswers = true;
        const CmdResult anew = order(type, args);
        EXPECT_TRUE(anew.answered) << anew.msg.toStdString();
        EXPECT_FALSE(anew.mayRun) << anew.msg.toStdString();
        EXPECT_EQ(anew.doneAt, 0) << anew.msg.toStdString();
        EXPECT_TRUE(waitUntil([&] { return ran() == before + orders + 1; })) << ran() - before;
    });
}

// The till kept its record of an order and stopped before the order's effect landed: the phone
// sends it again and is told it may have run and to check; the owner's next send after that
// runs, as a new order.
TEST_F(EveryKind, AnOrderCutShortRunsAnewOnceChecked) {
    eachKind([&](const Kind& kind, const QString& type, bool kept) {
        const ValueMap args = kind.args();
        _sync->stop();
        _waitForAnswers = false;
        EXPECT_TRUE(order(type, args).mayRun);
        const QString id = lastOrderId();
        // As a stop between the record and the effect leaves it, dated by the server's time.
        data::dbPut(_db->main(), data::st("remote_cmds"), id,
                    ValueMap{{"id", id}, {"at", _clock.nowMs()}, {"doneAt", _mgr->serverNow()}, {"type", type}});
        _sync->start();
        ASSERT_TRUE(streamConnected());
        // A message is never withdrawn: the till answers it at its start, before it is sent again.
        ASSERT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/ctl/D1/cmds/") + id).isNull(); }));
        const int before = ran();
        _waitForAnswers = true;
        const CmdResult cut = order(type, args);
        EXPECT_TRUE(cut.answered) << cut.msg.toStdString();
        EXPECT_EQ(cut.mayRun, kept) << cut.msg.toStdString();
        if (kept) {
            EXPECT_TRUE(cut.msg.endsWith(manager::KeptOrders::checkedThenNewText())) << cut.msg.toStdString();
        }
        _waitForAnswers = true;
        expectDone(order(type, args), false, before, kept ? 1 : 2);
    });
}

// The till's run outlasts the phone's wait (its answer slow on the line); the owner sends the
// order again meanwhile. The first run's answer neither deletes nor stands for that send: the
// send is answered on its own, from the record of the run, and the order runs once.
TEST_F(EveryKind, ARunLongerThanTheWaitLeavesTheRetryItsOwnAnswer) {
    eachKind([&](const Kind& kind, const QString& type, bool kept) {
        const ValueMap args = kind.args();
        const int before = ran();
        server->addFault({"PUT", "shops/S/out", cloudtest::FaultKind::Held, 0, {}, 1, 0, true});
        _waitForAnswers = false;
        _onSleep = [this] { ASSERT_TRUE(waitUntil([this] { return server->held() == 1; })); };
        EXPECT_TRUE(order(type, args).mayRun);
        _onSleep = [this, released = false]() mutable {
            if (released) return;
            released = true;
            server->releaseHeld();
        };
        _waitForAnswers = true;
        const CmdResult again = order(type, args);
        _onSleep = {};
        expectDone(again, kept, before, kept ? 1 : 2);
    });
}

// An order naming a product or an invoice the till does not have did nothing: refused in words,
// never answered done.
TEST_F(EveryKind, AnOrderForWhatTheTillDoesNotHaveIsRefused) {
    int refused = 0;
    eachKind([&](const Kind& kind, const QString& type, bool) {
        if (!kind.missing) return;
        _waitForAnswers = true;
        const CmdResult r = order(type, kind.missing());
        EXPECT_TRUE(r.answered) << r.msg.toStdString();
        EXPECT_FALSE(r.ok) << r.msg.toStdString();
        EXPECT_FALSE(r.mayRun) << r.msg.toStdString();
        EXPECT_FALSE(r.msg.isEmpty());
        ++refused;
    });
    EXPECT_EQ(refused, 5);
}

}  // namespace order_kinds_test
