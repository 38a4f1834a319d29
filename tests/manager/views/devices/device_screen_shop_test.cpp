// The device screen's controls carried out by a real shop computer: its sync service over a
// temporary data folder, linked to the same loopback cloud as the phone.
#include "manager/views/devices/device_screen.h"
#include "../../shop_phone_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

namespace device_screen_shop_test {

using mireld::Value;
using mireld::ValueMap;

QDialog* visibleDialog(const char* name) {
    QDialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::fromUtf8(name) && w->isVisible()) found = qobject_cast<QDialog*>(w);
        return found != nullptr;
    }, 3000);
    return found;
}

void closeCommandDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("cmdDialog") && w->isVisible())
            if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("cmdOk"))) ok->click();
}

class DeviceScreenShop : public mgrtest::ShopPhoneTest {
  protected:
    void SetUp() override {
        ShopPhoneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return _mgr->mirror().device(QStringLiteral("D1")).has_value(); }));
    }
    void TearDown() override {
        closeCommandDialogs();
        ShopPhoneTest::TearDown();
    }
    // Answers the text question that is open with text.
    static void answerText(const QString& text) {
        QDialog* ask = visibleDialog("askTextDialog");
        ASSERT_NE(ask, nullptr);
        if (auto* line = ask->findChild<QLineEdit*>(QStringLiteral("askTextField"))) line->setText(text);
        if (auto* area = ask->findChild<QPlainTextEdit*>(QStringLiteral("askTextField"))) area->setPlainText(text);
        ask->findChild<QPushButton*>(QStringLiteral("askTextOk"))->click();
    }
    // Presses the button of the dialog that is open.
    static void press(const char* dialog, const char* button) {
        QDialog* open = visibleDialog(dialog);
        ASSERT_NE(open, nullptr) << dialog;
        auto* b = open->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // Waits for the answer of the screen's nth command and closes its dialog.
    static const manager::views::DeviceScreen::LogEntry* answered(manager::views::DeviceScreen& screen, int n) {
        if (!waitUntil([&] { return screen.log().size() >= n; }, 15000)) return nullptr;
        closeCommandDialogs();
        return &screen.log()[0];
    }
};

TEST_F(DeviceScreenShop, PingMessageLockAndSyncReachTheShop) {
    manager::views::DeviceScreen screen(*_mgr, nullptr, QStringLiteral("D1"));

    cloudtest::wait(screen.ping());
    closeCommandDialogs();
    ASSERT_EQ(screen.log().size(), 1);
    EXPECT_TRUE(screen.log()[0].result.ok) << screen.log()[0].result.msg.toStdString();
    EXPECT_FALSE(screen.log()[0].result.data.isEmpty());

    screen.message();
    answerText(QStringLiteral("  اقفل الوردية بعد العميل ده "));
    ASSERT_TRUE(waitUntil([&] { return screen.log().size() == 2; }, 15000));
    closeCommandDialogs();
    EXPECT_TRUE(screen.log()[0].result.ok) << screen.log()[0].result.msg.toStdString();
    ASSERT_TRUE(_sync->managerMessage().has_value());
    EXPECT_EQ(*_sync->managerMessage(), QStringLiteral("اقفل الوردية بعد العميل ده"));

    // A lock without a text locks the till; its next live document tells the phone.
    screen.lock();
    answerText(QString());
    ASSERT_TRUE(waitUntil([&] { return _sync->locked(); }, 15000));
    EXPECT_EQ(_sync->lockMsg(), QString());
    push(true);
    EXPECT_TRUE(waitUntil([&] { return _mgr->mirror().device(QStringLiteral("D1"))->locked(); }, 15000));

    cloudtest::wait(screen.sync());
    closeCommandDialogs();
    ASSERT_EQ(screen.log().size(), 3);
    EXPECT_EQ(screen.log()[0].type, QStringLiteral("sync"));
    EXPECT_TRUE(screen.log()[0].result.ok) << screen.log()[0].result.msg.toStdString();
}

// What the shop computer does with the owner's heavier orders: a forced close counts the drawer as
// expected, a backup is written to the shop's own folder, and a quit ends the shop's program.
TEST_F(DeviceScreenShop, ForceCloseBackupAndQuitAreCarriedOutByTheShop) {
    const data::Shift shift = openShift(10000);
    sell(shift, {QStringLiteral("p1")});
    push(true);
    int quits = 0;
    _sync->onQuit = [&quits] { ++quits; };
    manager::views::DeviceScreen screen(*_mgr, nullptr, QStringLiteral("D1"));

    screen.closeShift();
    press("closeShiftSheet", "closeForce");
    press("confirmDialog", "confirmYes");
    const manager::views::DeviceScreen::LogEntry* closed = answered(screen, 1);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->type, QStringLiteral("close_shift"));
    EXPECT_TRUE(closed->result.ok) << closed->result.msg.toStdString();
    std::optional<data::Shift> after;
    for (const data::Shift& s : _engine->allShifts())
        if (s.id == shift.id) after = s;
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(after->closedAt, 0);
    EXPECT_EQ(after->expectedCash, 11000);
    EXPECT_EQ(after->countedCash, 11000);
    EXPECT_EQ(after->variance, 0);

    const QString backups = _db->dir() + QStringLiteral("/backups");
    const auto backupNames = [&backups] {
        return QDir(backups).entryList({QStringLiteral("tovra_*")}, QDir::Dirs);
    };
    const QStringList before = backupNames();
    screen.backup();
    const manager::views::DeviceScreen::LogEntry* backedUp = answered(screen, 2);
    ASSERT_NE(backedUp, nullptr);
    EXPECT_EQ(backedUp->type, QStringLiteral("backup"));
    EXPECT_TRUE(backedUp->result.ok) << backedUp->result.msg.toStdString();
    QStringList made = backupNames();
    for (const QString& name : before) made.removeAll(name);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QFile::exists(backups + u'/' + made[0] + QStringLiteral("/main.db")));

    screen.quit();
    press("confirmDialog", "confirmYes");
    const manager::views::DeviceScreen::LogEntry* quit = answered(screen, 3);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->type, QStringLiteral("quit"));
    EXPECT_TRUE(quit->result.ok) << quit->result.msg.toStdString();
    // The program ends a little after its answer.
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }, 10000));
}

}  // namespace
