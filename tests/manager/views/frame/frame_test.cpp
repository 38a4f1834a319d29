// The sign-in screen, the home screen, the dashboard and the More tab, offscreen, over the loopback cloud.
#include "core/money.h"
#include "../../hub_fixture.h"
#include "manager/views/frame/dashboard_page.h"
#include "manager/views/kit/device_card.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/frame/frame.h"
#include "manager/views/frame/more_tab.h"
#include "manager/views/kit/view_kit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace mgrtest {
namespace {

// The hub's tests and the screens' share one widget application, made before any test.
class WidgetApp : public ::testing::Environment {
  public:
    // Qt allows one core application per process, and widgets need a QApplication rather than a
    // plain QCoreApplication, so one is made only when none exists yet. The argc and argv values
    // are static because QApplication keeps references to them for its whole lifetime.
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tovra_manager_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};
// Registering at namespace scope makes gtest call SetUp before any test runs. gtest takes
// ownership of the environment, and the variable exists only for this side effect.
[[maybe_unused]] ::testing::Environment* const widgetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class MgrFrame : public MgrTest {
  protected:
    void SetUp() override {
        // Fails at once if the application in place is not a widget application, instead of
        // crashing later inside widget code.
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    }
    // Looks up a child by object name, given as a C string converted through S.
    template <typename T>
    static T* find(QWidget* in, const char* name) {
        return in->findChild<T*>(S(name));
    }
};

// The screen first rejects a wrong password and shows an error, then accepts the right one and
// switches to the home screen.
TEST_F(MgrFrame, SignInFromTheScreenShowsHomeAndErrors) {
    int switched = 0;
    manager::views::ManagerRoot root(*mgr, [&] { ++switched; });
    root.resize(412, 892);
    auto* login = find<manager::views::MgrLogin>(&root, "mgrLogin");
    ASSERT_NE(login, nullptr);
    find<QLineEdit>(login, "mgrUser")->setText(S(kOwner));
    find<QLineEdit>(login, "mgrPass")->setText(S("wrong-one"));
    find<QPushButton>(login, "mgrEnter")->click();
    EXPECT_FALSE(find<QPushButton>(login, "mgrEnter")->isEnabled());  // busy while signing in
    // The error label is read only once the hub is no longer busy, because it is filled when the
    // failed sign-in ends.
    ASSERT_TRUE(waitUntil([&] { return !mgr->busy(); }));
    EXPECT_FALSE(find<QLabel>(login, "mgrError")->text().isEmpty());

    find<QLineEdit>(login, "mgrPass")->setText(S(kPass));
    find<QPushButton>(login, "mgrEnter")->click();
    // A successful sign-in puts a ManagerHome somewhere under the root, replacing the login.
    ASSERT_TRUE(waitUntil([&] { return root.findChild<manager::views::ManagerHome*>() != nullptr; }));
    auto* home = root.findChild<manager::views::ManagerHome*>();
    // nav3 selects tab 3. Each click on nav4 calls the switch callback and leaves the tab where it
    // was, so two clicks give switched == 2 while the tab stays 3.
    find<QPushButton>(home, "nav3")->click();
    EXPECT_EQ(home->currentTab(), 3);
    find<QPushButton>(home, "nav4")->click();
    find<QPushButton>(home, "nav4")->click();
    EXPECT_EQ(switched, 2);
    EXPECT_EQ(home->currentTab(), 3);
}

// For a user name without an at sign, the forgot button only opens a dialog: the request count
// taken before the click is unchanged afterwards.
TEST_F(MgrFrame, ForgottenPasswordOfAUserNameAsksNothing) {
    manager::views::MgrLogin login(*mgr, [] {});
    find<QLineEdit>(&login, "mgrUser")->setText(S("ahmed"));
    const int before = requests();
    find<QPushButton>(&login, "mgrForgot")->click();
    QDialog* dialog = openDialog("forgotDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(requests(), before);
    dialog->close();
}

// The More tab updates its existing labels when the hub changes, instead of rebuilding them.
TEST_F(MgrFrame, TheMoreTabSetsItsTextsInPlace) {
    registerDevices({{S("D1"), S("u1")}});
    signIn();
    manager::views::MoreTab tab(*mgr);
    tab.resize(412, 892);
    QLabel* counts = find<QLabel>(&tab, "moreCounts");
    QLabel* devices = find<QLabel>(&tab, "moreDevicesSub");
    EXPECT_EQ(counts->text(), S("1 فرع · 1 جهاز"));
    // D2 is added on the server, and the tab's figures change only after the mirror reloads.
    registerDevices({{S("D2"), S("u2")}});
    wait(mgr->mirror().reload());
    ASSERT_TRUE(waitUntil([&] { return counts->text() == S("1 فرع · 2 جهاز"); }));
    // The same labels, now with the hub's new figures.
    EXPECT_EQ(find<QLabel>(&tab, "moreCounts"), counts);
    EXPECT_EQ(find<QLabel>(&tab, "moreDevicesSub"), devices);
    EXPECT_EQ(devices->text(), S("2 جهاز"));
}

TEST_F(MgrFrame, TheDashboardFollowsTheLiveTreeInPlaceAndNamesTheDayByTheHubsClock) {
    // The clock is set to 11:59, one minute before noon, so advancing it by 60000 ms crosses into
    // the afternoon and changes the greeting.
    const QDateTime start(QDate(2026, 3, 5), QTime(11, 59));
    clock.set(start.toMSecsSinceEpoch());
    registerDevices({{S("D1"), S("u1")}});
    signIn();
    // Pushes a live tree for D1 stamped with the hub's current time. Today's block holds the day
    // string, a count of 3, the net figure, and one hour bucket, h11, that holds the whole net.
    auto live = [&](qint64 net, const QString& day) {
        const ValueMap today{{S("d"), Value(day)}, {S("n"), Value(3)}, {S("net"), Value(net)},
                             {S("bh"), Value(ValueMap{{S("h11"), Value(net)}})}};
        mgr->mirror().onLive(Value(ValueMap{{S("D1"), Value(ValueMap{{S("t"), Value(mgr->serverNow())}, {S("td"), Value(today)}})}}));
    };
    // Today's figures are in the mirror before the dashboard exists, so its first build shows
    // them.
    live(150000, S("2026-03-05"));
    manager::views::DashboardTab dash(*mgr, [] {});
    dash.resize(412, 892);
    dash.show();
    ASSERT_TRUE(waitUntil([&] { return dash.figures().net == 150000; }));
    QLabel* net = find<QLabel>(&dash, "heroNet");
    auto* card = dash.findChild<manager::views::DeviceMiniCard*>(S("deviceCard_D1"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(net->text(), core::fmtMoneyShort(150000));
    EXPECT_EQ(find<QLabel>(&dash, "dashGreeting")->text(), manager::DashboardModel::greeting(start));

    // A second push on the same day must update the same hero label and the same D1 card, not new
    // ones. The hour bars then hold exactly one bar, for h11.
    live(250000, S("2026-03-05"));
    ASSERT_TRUE(waitUntil([&] { return dash.figures().net == 250000; }));
    EXPECT_EQ(find<QLabel>(&dash, "heroNet"), net);
    EXPECT_EQ(net->text(), core::fmtMoneyShort(250000));
    EXPECT_EQ(dash.findChild<manager::views::DeviceMiniCard*>(S("deviceCard_D1")), card);
    EXPECT_EQ(card->findChild<QLabel*>(S("cardNet"))->text(), manager::views::money(250000));
    EXPECT_EQ(find<manager::views::HourBars>(&dash, "hourBars")->bars().size(), 1);

    // A minute later it is afternoon; a day later the computer's figures are yesterday's.
    clock.advance(60000);
    // Only the clock moved and the hub emitted nothing, so the rebuild is forced.
    dash.rebuild();
    EXPECT_EQ(find<QLabel>(&dash, "dashGreeting")->text(), manager::DashboardModel::greeting(start.addSecs(60)));
    EXPECT_NE(manager::DashboardModel::greeting(start), manager::DashboardModel::greeting(start.addSecs(60)));
    // After a day, the stored day "2026-03-05" is no longer today by the hub's clock. The net
    // falls to 0 and the hour bars empty.
    clock.advance(24 * 3600 * 1000);
    dash.rebuild();
    EXPECT_EQ(dash.figures().net, 0);
    EXPECT_EQ(net->text(), core::fmtMoneyShort(0));
    EXPECT_TRUE(find<manager::views::HourBars>(&dash, "hourBars")->bars().isEmpty());

    // Pulling the list down from its top reloads the computers.
    const int reads = server->count(S("GET"), S("/shops/S/devices"));
    QWidget* list = find<QScrollArea>(&dash, "dashboardList")->viewport();
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(200, 40));
    QTest::mouseMove(list, QPoint(200, 100));
    // Released kPullDistance + 10 px below the press while the list sits at its top, which is past
    // the pull threshold.
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(200, 40 + manager::views::PullToRefresh::kPullDistance + 10));
    EXPECT_TRUE(waitUntil([&] { return server->count(S("GET"), S("/shops/S/devices")) > reads; }));
}

// D1 has no branch and D2 is in "Giza", so the count shows two branches and two devices.
TEST_F(MgrFrame, MoreTabCountsRenamesAndChecksThePassword) {
    registerDevices({{S("D1"), S("u1")}, {S("D2"), QString()}});
    setAt(S("shops/S/devices/D2/branch"), Value("Giza"));
    signIn();
    manager::views::MoreTab tab(*mgr);
    tab.resize(412, 892);
    EXPECT_EQ(find<QLabel>(&tab, "moreCounts")->text(), S("2 فرع · 2 جهاز"));

    // A rename answered with blanks changes nothing.
    tab.rename();
    QDialog* ask = openDialog("askTextDialog");
    ASSERT_NE(ask, nullptr);
    find<QLineEdit>(ask, "askTextField")->setText(S("   "));
    find<QPushButton>(ask, "askTextOk")->click();
    QTest::qWait(20);  // a moment in which a rename would have been sent
    EXPECT_EQ(server->count(S("PATCH"), S("/shops/S/meta")), 0);

    // A repetition that differs by a trailing blank is a mismatch, and nothing is sent.
    tab.password();
    QDialog* pass = openDialog("passwordDialog");
    ASSERT_NE(pass, nullptr);
    find<QLineEdit>(pass, "pass0")->setText(S(kPass));
    find<QLineEdit>(pass, "pass1")->setText(S("brand-new-1"));
    find<QLineEdit>(pass, "pass2")->setText(S("brand-new-1 "));
    const int before = requests();
    find<QPushButton>(pass, "passChange")->click();
    EXPECT_EQ(find<QLabel>(pass, "passError")->text(), S("الباسورد الجديد مش متطابق"));
    EXPECT_EQ(requests(), before);
    // The dialog is rejected so that it does not linger into the sign-out steps.
    pass->reject();

    // Cancelling the sign-out keeps the account signed in.
    tab.signOut();
    QDialog* sure = openDialog("confirmDialog");
    ASSERT_NE(sure, nullptr);
    find<QPushButton>(sure, "confirmNo")->click();
    QTest::qWait(20);  // a moment in which a sign-out would have begun
    EXPECT_TRUE(mgr->loggedIn());
    // The confirmation is asked again, and this time the answer is yes, so the hub signs out.
    tab.signOut();
    sure = openDialog("confirmDialog");
    ASSERT_NE(sure, nullptr);
    find<QPushButton>(sure, "confirmYes")->click();
    EXPECT_TRUE(waitUntil([&] { return !mgr->loggedIn(); }));
}

}  // namespace
}  // namespace mgrtest

namespace mgrtest {
namespace {

// The root and then the hub are destroyed while a command still polls for its answer. Whatever the
// command left running must end within the time limit.
TEST_F(MgrFrame, TheHubMayGoWhileACommandAndItsDialogWait) {
    registerDevices({{S("D1"), S("u1")}});
    signIn();
    // Real waits: the command is still polling when the hub goes.
    manager::MgrEnv env;
    {
        auto root = std::make_unique<manager::views::ManagerRoot>(*mgr, [] {});
        root->show();
        // The command is started without being awaited. The test waits for at least one GET under
        // out/ so that polling is really under way.
        manager::views::runCmd(*mgr, root.get(), S("D1"), S("ping"));
        ASSERT_NE(openDialog("cmdDialog"), nullptr);
        ASSERT_TRUE(waitUntil([&] { return server->count(S("GET"), S("/shops/S/out/")) > 0; }));
        // The root goes first and the hub second, both while the command's dialog is still open.
        root.reset();
    }
    mgr.reset();
    // What the hub left running ends without it.
    EXPECT_TRUE(cloud::letClientsEnd(5000));
}

}  // namespace
}  // namespace mgrtest

#include "manager/views/devices/pair_screen.h"
#include "platform/cloud_defaults.h"

namespace mgrtest {
namespace {

TEST_F(MgrFrame, TheLinkSheetTakesOnlyHttpsOrTheDefaults) {
    manager::views::MgrLogin login(*mgr, [] {});
    struct Case {
        const char* what;
        QString url;
        bool saved;
        QString dbUrl;  // the hub's afterwards
    };
    // The rejected addresses expect the hub's address to stay the loopback server's. The empty
    // entry expects the built-in default.
    const QList<Case> cases{
        {"plain http", S("http://db.example"), false, server->dbUrl()},
        {"another scheme", S("ftp://db.example"), false, server->dbUrl()},
        {"https", S("https://db.example"), true, S("https://db.example")},
        {"empty: the built-in default", S(""), true, platform::builtInFbDbUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the hub to the loopback server first, so no case depends on what the
        // previous one saved.
        wait(mgr->setFirebase(server->apiKey(), server->dbUrl()));
        find<QPushButton>(&login, "mgrLink")->click();
        // A QPointer is used because the sheet may delete itself when it closes. The waits accept
        // either a deleted sheet or a hidden one.
        QPointer<QDialog> sheet = openDialog("linkSheet");
        ASSERT_NE(sheet.data(), nullptr);
        find<QLineEdit>(sheet, "linkUrl")->setText(c.url);
        find<QPushButton>(sheet, "linkSave")->click();
        // A refused address leaves the sheet open, and it has to be rejected by hand.
        if (!c.saved) {
            QTest::qWait(20);  // a moment in which a sheet that took the address would close
            EXPECT_TRUE(sheet->isVisible());
            sheet->reject();
            EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        } else {
            EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        }
        EXPECT_EQ(mgr->dbUrl(), c.dbUrl);
    }
}

// The notice for this name includes the support contact. The non-empty check matters because every
// string contains the empty string.
TEST_F(MgrFrame, TheNoMailNoticeNamesTheSupportContact) {
    manager::views::MgrLogin login(*mgr, [] {});
    find<QLineEdit>(&login, "mgrUser")->setText(S("nadro"));
    find<QPushButton>(&login, "mgrForgot")->click();
    QDialog* dialog = openDialog("forgotDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(find<QLabel>(dialog, "forgotBody")->text().contains(platform::builtInSupportContact()));
    EXPECT_FALSE(platform::builtInSupportContact().isEmpty());
    dialog->close();
}

TEST_F(MgrFrame, PairingOpensOverTheHomeAndItsBarsShowDrawnIcons) {
    signIn();
    manager::views::ManagerRoot root(*mgr, [] {});
    root.resize(412, 892);
    root.show();
    ASSERT_TRUE(waitUntil([&] { return root.findChild<manager::views::ManagerHome*>() != nullptr; }));
    auto* home = root.findChild<manager::views::ManagerHome*>();
    // All five nav buttons (nav0 to nav4) have no text of their own. Each holds two labels, and
    // the first carries a drawn pixmap.
    for (int i = 0; i < 5; ++i) {
        auto* nav = find<QPushButton>(home, QStringLiteral("nav%1").arg(i).toUtf8().constData());
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->text().isEmpty());
        const auto labels = nav->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        EXPECT_FALSE(labels[0]->pixmap().isNull()) << i;
    }
    // The pair button lives on tab 3, so that tab is shown before the lookup.
    home->showTab(3);
    find<QPushButton>(home, "morePair")->click();
    QPointer<QDialog> page = openDialog("pairPage");
    ASSERT_NE(page.data(), nullptr);
    auto* pair = page->findChild<manager::views::PairScreen*>();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(find<QLabel>(page, "pageTitle")->text(), S("ربط جهاز كاشير"));
    EXPECT_EQ(page->geometry(), QRect(root.mapToGlobal(QPoint(0, 0)), root.size()));  // over the whole face
    // A success closes it.
    emit pair->finished();
    // The QPointer lets the wait see the page either deleted or hidden once the pair screen emits
    // finished.
    EXPECT_TRUE(waitUntil([&] { return !page || !page->isVisible(); }));
}

}  // namespace
}  // namespace mgrtest
