// The device card, the devices page and the device screen, offscreen over the loopback cloud
// with a scripted shop computer answering commands.
#include "../../hub_fixture.h"
#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "manager/views/kit/device_card.h"
#include "manager/views/devices/device_screen.h"
#include "manager/views/devices/devices_page.h"
#include "manager/views/kit/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace mgrtest {
namespace {

// Polls for up to 3000 ms for a visible top-level widget with this object name and returns it cast
// to QDialog, or nullptr if none turned up in time; a match that is not a QDialog also leaves
// nullptr.
QDialog* shownDialog(const char* name) {
    QDialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == S(name) && w->isVisible()) found = qobject_cast<QDialog*>(w);
        return found != nullptr;
    }, 3000);
    return found;
}

// True as soon as no visible top-level widget has this name. False if one is still showing after
// 3000 ms; the lambda leaves early on the first match, so each poll starts over.
bool noDialog(const char* name) {
    return QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == S(name) && w->isVisible()) return false;
        return true;
    }, 3000);
}

// Clicks cmdOk on every visible command dialog, which dismisses it. A dialog with no cmdOk child
// is skipped and stays open.
void closeResults() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == S("cmdDialog") && w->isVisible())
            if (auto* ok = w->findChild<QPushButton*>(S("cmdOk"))) ok->click();
}

// The presence line with a fixed now. The registration's branch "B" opens every line, and the live
// map alone picks the case. No live map means never connected. A beat 1 s old counts as online and
// shows no age. A beat 5 × 60000 ms old is idle, with its age shown as 5 minutes. The off flag
// gives offline even when the beat is fresh.
TEST(DeviceCardLine, PresenceAndAgeOfTheLastBeat) {
    const qint64 now = 1'781'000'000'000;
    struct Case {
        const char* what;
        ValueMap live;
        QString line;
    };
    const QList<Case> cases{
        {"never seen: nothing after the label", {}, S("B · لسه مااتصلش")},
        {"online: no age", {{S("t"), Value(now - 1000)}}, S("B · أونلاين")},
        {"idle with its age", {{S("t"), Value(now - 5 * 60000)}}, S("B · مش بيرد من شوية من 5 دقيقة")},
        {"signed off", {{S("t"), Value(now - 1000)}, {S("off"), Value(true)}}, S("B · أوفلاين دلوقتي")},
    };
    for (const Case& c : cases) {
        // The view is built from the registration map (name, branch) and the case's live map.
        manager::DeviceView d(S("D1"), {{S("name"), Value(S("Till"))}, {S("branch"), Value(S("B"))}}, c.live);
        EXPECT_EQ(manager::views::DeviceMiniCard::presenceLine(d, now).toStdString(), c.line.toStdString()) << c.what;
    }
}

// The shift line names its cashier isolated in either language: a name in the other script
// keeps its own direction, and the English "'s shift" stays after it ("منى's shift").
TEST(DeviceCardLine, TheCashiersNameKeepsItsOwnDirectionInTheShiftLine) {
    const qint64 now = 1'781'000'000'000;
    // Each name goes through both languages: an Arabic name, one ending in punctuation, and a
    // Latin one. Only the line's ending is compared, so whatever comes before the shift text is
    // left out.
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(S(lang));
        // The shift opened 3'600'000 ms (one hour) before now, and its time is isolated the same
        // way the card isolates it.
        const QString time = core::isolated(core::fmtTime(QDateTime::fromMSecsSinceEpoch(now - 3'600'000)));
        for (const QString& name : {S("منى"), S("سارة!"), S("Mona")}) {
            SCOPED_TRACE(std::string(lang) + " " + name.toStdString());
            const ValueMap shift{{S("c"), Value(name)}, {S("o"), Value(now - 3'600'000)}};
            manager::DeviceView d(S("D1"), {{S("name"), Value(S("Till"))}}, {{S("t"), Value(now)}, {S("sh"), Value(shift)}});
            manager::views::DeviceMiniCard card(d, now, S("2026-06-09"), {});
            const QString line = card.findChild<QLabel*>(S("cardShift"))->text();
            const QString expected = QString::fromLatin1(lang) == u"en"
                                         ? core::isolated(name) + S("'s shift · since ") + time
                                         : S("وردية ") + core::isolated(name) + S(" · من ") + time;
            EXPECT_TRUE(line.endsWith(expected)) << line.toStdString();
        }
    }
    // The app language is global, so it is put back to Arabic for the tests that follow, whose
    // expected strings are Arabic.
    i18n::setAppLang(S("ar"));
}

// A phone signed in over a shop with D1 and D2 registered. D1's live document carries a shift of
// cashier Mona with ec 123400. SetUp waits until the mirror holds both devices and sees D1's
// shift, so each test starts from that state.
class DevicesUi : public MgrTest {
  protected:
    void SetUp() override {
        registerDevices({{S("D1"), QString()}, {S("D2"), QString()}});
        setLive(S("D1"), ValueMap{{S("t"), Value(clock.nowMs())},
                                  {S("sh"), Value(ValueMap{{S("c"), Value(S("Mona"))}, {S("ec"), Value(123400)}})}});
        signIn();
        ASSERT_TRUE(waitUntil([&] { return mgr->mirror().devices().size() == 2 && mgr->mirror().device(S("D1"))->hasShift(); }));
    }
    // Writes straight into the server's tree. In SetUp this happens before sign-in, so the phone's
    // first read already finds it.
    void setLive(const QString& dev, const ValueMap& live) { setAt(S("shops/S/live/") + dev, Value(live)); }
    // A live document written through a client, so the stream publishes it.
    void publishLive(const QString& dev, const ValueMap& live) { wait(mgr->client()->put(S("shops/S/live/") + dev, Value(live))); }
    // Commands sent to D1 so far.
    int commandsSent() const { return server->count(S("PUT"), S("/shops/S/ctl/D1/cmds/")); }
    // The computer answers every waiting command of D1 with ok and msg.
    void answer(bool ok, const char* msg) {
        // Installs the phone's wait hook, which replaces any earlier one, so a later call changes
        // the answers to later commands. At each wait it plays the shop computer: every order
        // still waiting under D1's cmds gets an answer under shops/S/out/<id>, and the order
        // itself is deleted.
        onSleep = [this, ok, msg] {
            Value cmds = server->valueAt(S("shops/S/ctl/D1/cmds"));
            if (!cmds.isMap()) return;
            for (const QString& id : cmds.asMap().keys()) {
                setAt(S("shops/S/out/") + id, answerOf(S("D1"), id, ValueMap{{S("ok"), Value(ok)}, {S("msg"), Value(S(msg))}}));
                setAt(S("shops/S/ctl/D1/cmds/") + id, Value());
            }
        };
    }
};

// Three ways of backing out: a message of only spaces and newlines, a force close refused at the
// confirmation, and a close sheet dismissed with reject. Each must close its dialog without
// writing an order or adding a log line.
TEST_F(DevicesUi, BlankMessageForceThenNoAndADismissedSheetSendNothing) {
    manager::views::DeviceScreen screen(*mgr, nullptr, S("D1"));
    screen.message();
    QDialog* ask = shownDialog("askTextDialog");
    ASSERT_NE(ask, nullptr);
    auto* area = ask->findChild<QPlainTextEdit*>(S("askTextField"));
    ASSERT_NE(area, nullptr);
    area->setPlainText(S("   \n  "));
    ask->findChild<QPushButton*>(S("askTextOk"))->click();
    EXPECT_TRUE(noDialog("askTextDialog"));

    screen.closeShift();
    QDialog* sheet = shownDialog("closeShiftSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>(S("closeForce"))->click();
    QDialog* sure = shownDialog("confirmDialog");
    ASSERT_NE(sure, nullptr);
    QStringList texts;
    for (QLabel* l : sure->findChildren<QLabel*>()) texts.append(l->text());
    // The confirmation must show the expected cash of D1's shift: ec 123400 from SetUp is expected
    // to appear as "1,234".
    EXPECT_TRUE(texts.join(u'|').contains(S("1,234"))) << texts.join(u'|').toStdString();
    sure->findChild<QPushButton*>(S("confirmNo"))->click();
    EXPECT_TRUE(noDialog("confirmDialog"));

    screen.closeShift();
    sheet = shownDialog("closeShiftSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    EXPECT_TRUE(noDialog("closeShiftSheet"));
    // After the 50 ms wait, no PUT under D1's cmds may exist.
    QTest::qWait(50);  // a moment in which a command would have gone out
    EXPECT_EQ(commandsSent(), 0);
    EXPECT_TRUE(screen.log().isEmpty());
}

// A cached sales read of D1 survives a failed command and is dropped by a successful one. The log
// lists newest first, so index 0 is the later command.
TEST_F(DevicesUi, TwoCommandsLogTwoLinesLaterFirstAndOnlyOkEmptiesTheCache) {
    wait(mgr->reads().sales(S("D1")));
    ASSERT_TRUE(mgr->reads().cached(S("sales:D1")));
    manager::views::DeviceScreen screen(*mgr, nullptr, S("D1"));

    answer(false, "disk full");
    wait(screen.backup());
    closeResults();
    ASSERT_EQ(screen.log().size(), 1);
    EXPECT_FALSE(screen.log()[0].result.ok);
    EXPECT_TRUE(mgr->reads().cached(S("sales:D1")));  // a failed command keeps the reads

    answer(true, "synced");
    wait(screen.sync());
    closeResults();
    ASSERT_EQ(screen.log().size(), 2);
    EXPECT_EQ(screen.log()[0].type, S("sync"));
    EXPECT_EQ(screen.log()[1].type, S("backup"));
    EXPECT_FALSE(mgr->reads().cached(S("sales:D1")));
    // Runs pending deferred deletes so that log labels from earlier rebuilds are gone, leaving
    // findChild with only the current ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the earlier builds
    ASSERT_NE(screen.findChild<QLabel*>(S("logLine1")), nullptr);
    EXPECT_TRUE(screen.findChild<QLabel*>(S("logLine0"))->text().endsWith(S(" — synced")));
    EXPECT_TRUE(screen.findChild<QLabel*>(S("logLine1"))->text().endsWith(S(" — disk full")));
}

// Only confirmYes sends the forced close, and exactly one order goes out.
TEST_F(DevicesUi, ForceCloseSendsItsModeAfterTheConfirmation) {
    manager::views::DeviceScreen screen(*mgr, nullptr, S("D1"));
    answer(true, "closed");
    screen.closeShift();
    QDialog* sheet = shownDialog("closeShiftSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>(S("closeForce"))->click();
    QDialog* sure = shownDialog("confirmDialog");
    ASSERT_NE(sure, nullptr);
    sure->findChild<QPushButton*>(S("confirmYes"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen.log().size() == 1; }));
    closeResults();
    EXPECT_EQ(screen.log()[0].type, S("close_shift"));
    EXPECT_EQ(commandsSent(), 1);
}

// Escape leaves the progress dialog up while the order is on its way; a screen left all the
// same (closed from under it) is not touched by the answer, which still empties the reads.
TEST_F(DevicesUi, TheProgressStaysThroughEscapeAndLeavingTheScreenMidCommandIsSafe) {
    wait(mgr->reads().sales(S("D1")));
    ASSERT_TRUE(mgr->reads().cached(S("sales:D1")));
    // The 300 ms delay keeps the ping unanswered while the keys are pressed.
    server->setDelayMs(300);  // the order stays on its way while the owner presses keys
    QPointer<manager::views::DeviceScreen> screen = new manager::views::DeviceScreen(*mgr, nullptr, S("D1"));
    auto shown = manager::views::openPage(screen.data());
    // The ping's task is kept so it can be awaited after its screen is gone.
    auto running = screen->ping();
    QPointer<QDialog> progress = shownDialog("cmdDialog");
    ASSERT_NE(progress, nullptr);
    QTest::keyClick(progress, Qt::Key_Escape);
    QTest::qWait(20);  // a moment in which a dismissed dialog would have gone
    EXPECT_TRUE(progress && progress->isVisible());
    EXPECT_EQ(screen->log().size(), 0);

    // Escape on the screen itself closes the page, and the QPointer turns null once it is deleted.
    QTest::keyClick(screen, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
    EXPECT_TRUE(progress.isNull());  // it went with its screen
    // The answer hook goes in only after the screen is gone, so the answer reaches a closed
    // screen. The delay is then lifted so the pending order can finish.
    answer(true, "pong");
    server->setDelayMs(0);
    wait(std::move(running));
    wait(std::move(shown));
    // The reads are emptied even though no screen took the answer.
    EXPECT_FALSE(mgr->reads().cached(S("sales:D1")));
}

// Once the answer is shown, Escape closes the dialog as its button does.
TEST_F(DevicesUi, TheAnsweredProgressClosesWithEscape) {
    manager::views::DeviceScreen screen(*mgr, nullptr, S("D1"));
    answer(true, "pong");
    wait(screen.ping());
    // After the answer, the dialog stays up with its cmdOk button until it is closed.
    QPointer<QDialog> done = shownDialog("cmdDialog");
    ASSERT_NE(done, nullptr);
    ASSERT_NE(done->findChild<QPushButton*>(S("cmdOk")), nullptr);
    QTest::keyClick(done, Qt::Key_Escape);
    EXPECT_TRUE(noDialog("cmdDialog"));
}

// An answer of several lines (a sale's till and invoice) is shown whole, not cut off at the
// height the waiting dialog had.
TEST_F(DevicesUi, AnAnswerOfSeveralLinesIsShownWhole) {
    manager::views::DeviceScreen screen(*mgr, nullptr, S("D1"));
    answer(true,
           "البيعة دي اتبعتت لـ «كاشير ٢» قبل كده ولسه مالهاش رد — ممكن تكون اتباعت هناك. راجع «كاشير ٢» "
           "قبل ما تبيعها على جهاز تاني، ولو مش متأكد اسأل الكاشير اللي عليه");
    wait(screen.ping());
    QDialog* done = shownDialog("cmdDialog");
    ASSERT_NE(done, nullptr);
    auto* body = done->findChild<QLabel*>(S("cmdBody"));
    ASSERT_NE(body, nullptr);
    // The body label must reach the height its wrapped text needs at its current width, within a
    // second of the answer being shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->height() >= body->heightForWidth(body->width()); }, 1000))
        << body->height() << " < " << body->heightForWidth(body->width());
    closeResults();
}

TEST_F(DevicesUi, UnlinkedElsewhereTurnsTheScreenAndAFailedUnlinkKeepsItOpen) {
    manager::views::DeviceScreen screen(*mgr, nullptr, S("D2"));
    screen.show();
    // Every PATCH of shops/S fails with a 500, so the unlink is refused. The screen must stay
    // visible and show a snack whose text starts with ✖.
    server->addFault({S("PATCH"), S("shops/S"), cloudtest::FaultKind::Answer, 500, "{\"error\":\"boom\"}", -1});
    screen.unlinkDevice();
    QDialog* sure = shownDialog("confirmDialog");
    ASSERT_NE(sure, nullptr);
    sure->findChild<QPushButton*>(S("confirmYes"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<QLabel*>(S("mgrSnack")) != nullptr; }));
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(screen.findChild<QLabel*>(S("mgrSnack"))->text().startsWith(S("✖")));
    // The faults are cleared so the reload below reaches the server.
    server->clearFaults();

    // Another phone unlinks it: the registration goes, the screen says so.
    setAt(S("shops/S/devices/D2"), Value());
    wait(mgr->mirror().reload());
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<QWidget*>(S("deviceGone")) != nullptr; }));
}

TEST_F(DevicesUi, DevicesPageGroupsAndOneLockTurnsTheButtonIntoUnlockAll) {
    // D3 is registered and its branch removed, which puts it in the main branch. The page is
    // expected to show exactly two branch titles.
    registerDevices({{S("D3"), QString()}});
    setAt(S("shops/S/devices/D3/branch"), Value());  // no branch: the main branch
    wait(mgr->mirror().reload());
    manager::views::DevicesPage page(*mgr, nullptr);
    QList<QString> titles;
    for (QWidget* t : page.findChildren<QWidget*>(S("branchTitle"))) titles.append(t->findChild<QLabel*>()->text());
    EXPECT_EQ(titles.size(), 2);
    auto* lock = page.findChild<QPushButton*>(S("lockAll"));
    ASSERT_NE(lock, nullptr);
    // While no device is locked, the button locks all devices.
    EXPECT_FALSE(lock->property("unlocks").toBool());
    EXPECT_EQ(lock->toolTip(), S("قفل كل الأجهزة"));

    // Written through the client, so the stream carries D2's lock to the page. A single locked
    // device is enough to turn the button into unlock-all.
    publishLive(S("D2"), ValueMap{{S("lk"), Value(true)}, {S("t"), Value(clock.nowMs())}});
    ASSERT_TRUE(waitUntil([&] { return lock->property("unlocks").toBool(); }));
    EXPECT_EQ(lock->toolTip(), S("فتح كل الأجهزة"));
}

TEST_F(DevicesUi, NoDeviceShowsTheEmptyStateAndNoLockButton) {
    // An empty tree leaves no registered devices. Once the mirror has reloaded, the page shows its
    // empty state, and the lockAll button is built but not visible.
    server->setTree({});
    wait(mgr->mirror().reload());
    ASSERT_TRUE(waitUntil([&] { return mgr->mirror().devices().isEmpty(); }));
    manager::views::DevicesPage page(*mgr, nullptr);
    EXPECT_NE(page.findChild<QWidget*>(S("devicesEmpty")), nullptr);
    EXPECT_FALSE(page.findChild<QPushButton*>(S("lockAll"))->isVisibleTo(&page));
}

}  // namespace
}  // namespace mgrtest
