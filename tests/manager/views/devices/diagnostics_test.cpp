// The diagnostics page with one computer that answers and one that is switched off.
#include "../../hub_fixture.h"
#include "manager/views/devices/diagnostics_page.h"

#include <QLabel>
#include <QPushButton>

namespace mgrtest {
namespace {

// Fixture for the diagnostics page that adds a scripted responder for D1 and two lookup helpers
// shared by both tests.
class Diagnostics : public MgrTest {
  protected:
    // D1 answers a ping 1.4 s after it was sent; D2 never does.
    void answerD1() {
        // Each time the hook runs, it reads D1's queue of pending commands and writes an ok answer
        // with the message "pong" under shops/S/out/<id> for every queued id. D2's queue is never
        // touched, so D2 stays silent.
        onSleep = [this] {
            Value cmds = server->valueAt(S("shops/S/ctl/D1/cmds"));
            // An absent or non-map queue means nothing is pending, so nothing is written.
            if (!cmds.isMap()) return;
            for (const QString& id : cmds.asMap().keys()) {
                setAt(S("shops/S/out/") + id, answerOf(S("D1"), id, ValueMap{{S("ok"), Value(true)}, {S("msg"), Value(S("pong"))}}));
                // Clearing the queued entry after answering it keeps the next run of the hook from
                // answering the same id a second time.
                setAt(S("shops/S/ctl/D1/cmds/") + id, Value());
            }
        };
    }
    static QString textOf(QWidget* in, const QString& name) {
        auto* l = in->findChild<QLabel*>(name);
        return l ? l->text() : S("<none>");
    }
    // Rebuilds replace widgets through deferred deletion. Flushing it first keeps findChild from
    // returning an old card that shares a name with its replacement.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// No devices are registered and no one has signed in. The usage line shows zeroes, the last-event
// line shows a dash with a warning mark, no device cards exist, and testAll has nothing to wait
// for.
TEST_F(Diagnostics, SignedOutShowsZeroUsageAndNoEventYet) {
    manager::views::DiagnosticsPage page(*mgr, nullptr);
    EXPECT_EQ(textOf(&page, S("usageLine")), S("0 طلب · 0.0 ك.ب تحميل · 0 تحديث لحظي"));
    EXPECT_EQ(textOf(&page, S("lineLastEventSub")), S("—"));
    EXPECT_NE(page.findChild<QWidget*>(S("lineLastEvent"))->findChild<QWidget*>(S("markWarn")), nullptr);
    // Device cards are named diagDevice_<id>, and the anchored pattern counts every one of them.
    EXPECT_EQ(page.findChildren<QWidget*>(QRegularExpression(S("^diagDevice_"))).size(), 0);
    wait(page.testAll());  // nothing to ping: ends at once
    EXPECT_FALSE(page.busy());
}

TEST_F(Diagnostics, OneAnswersOneIsSilentAndResultsStay) {
    registerDevices({{S("D1"), QString()}, {S("D2"), QString()}});
    // D2 gets a heartbeat stamped one hour (3600000 ms) before the test clock's now. D1 gets none.
    setAt(S("shops/S/live/D2/t"), Value(clock.nowMs() - 3600000));
    signIn();
    // The page builds its cards from the mirror, so it is created only once both devices are
    // there.
    ASSERT_TRUE(waitUntil([&] { return mgr->mirror().devices().size() == 2; }));
    manager::views::DiagnosticsPage page(*mgr, nullptr);
    settle();
    // D1 has no live heartbeat, so its beat line shows a dash, and no result label exists before
    // any test has run.
    EXPECT_EQ(textOf(page.findChild<QWidget*>(S("diagDevice_D1")), S("diagBeat")), S("آخر نبض —"));
    EXPECT_EQ(page.findChild<QWidget*>(S("diagDevice_D1"))->findChild<QLabel*>(S("diagResult")), nullptr);

    // The responder is armed before testAll so that D1's ping finds an answer. The page stays busy
    // until D2's ping is given up, hence the 20000 ms wait.
    answerD1();
    page.testAll();
    EXPECT_TRUE(page.busy());
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 20000));
    settle();
    ASSERT_EQ(page.results().size(), 2);
    EXPECT_TRUE(page.results()[S("D1")].ok);
    EXPECT_FALSE(page.results()[S("D2")].ok);
    // The bounds show that D2 is given up only after a time-out somewhere between 15000 and 25000
    // ms, not at once.
    EXPECT_GE(page.results()[S("D2")].ms, 15000);
    EXPECT_LT(page.results()[S("D2")].ms, 25000);
    EXPECT_TRUE(server->valueAt(S("shops/S/ctl/D2/cmds")).isNull());  // the silent ping is withdrawn
    // Only the start and the seconds suffix are checked, because D1's measured time varies from
    // run to run.
    const QString d1 = textOf(page.findChild<QWidget*>(S("diagDevice_D1")), S("diagResult"));
    EXPECT_TRUE(d1.startsWith(S("بيرد ✓ "))) << d1.toStdString();
    EXPECT_TRUE(d1.endsWith(S("ث"))) << d1.toStdString();
    EXPECT_EQ(textOf(page.findChild<QWidget*>(S("diagDevice_D2")), S("diagResult")), S("مش بيرد ✗"));
    EXPECT_TRUE(textOf(&page, S("usageLine")).contains(S(" طلب · "))) ;
    // The usage line now counts the requests the pings made, so it no longer starts at zero.
    EXPECT_FALSE(textOf(&page, S("usageLine")).startsWith(S("0 طلب")));

    // A later change of the hub rebuilds the page; the answers stay on the cards.
    wait(mgr->mirror().reload());
    // The settle call sits inside the predicate because the rebuild after the reload may schedule
    // deletions at any later moment. The check then reads D2's result from the rebuilt card.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return textOf(page.findChild<QWidget*>(S("diagDevice_D2")), S("diagResult")) == S("مش بيرد ✗");
    }));
}

}  // namespace
}  // namespace mgrtest
