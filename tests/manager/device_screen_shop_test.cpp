// The device screen's controls carried out by a real shop computer: its sync service over a
// temporary data folder, linked to the same loopback cloud as the phone.
#include "../services/sync/sync_fixture.h"
#include "manager/device_screen.h"
#include "manager/mgr_data.h"
#include "platform/credential_store.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

using mireld::Value;
using mireld::ValueMap;

// Polls the visible top-level widgets for up to 3000 ms and returns the last one with this object
// name; it returns null if none appears in time or if the match is not a QDialog.
QDialog* visibleDialog(const char* name) {
    QDialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::fromUtf8(name) && w->isVisible()) found = qobject_cast<QDialog*>(w);
        return found != nullptr;
    }, 3000);
    return found;
}

// Clicks OK on every visible command dialog, so a result left open by one command is not mistaken
// for the next one's and does not outlive the test.
void closeCommandDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("cmdDialog") && w->isVisible())
            if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("cmdOk"))) ok->click();
}

class DeviceScreenShop : public synctest::SyncTest {
  protected:
    // Order matters: the tree names U1 as D1's device account before the phone signs in, and the
    // shop's sync service starts only after the login, so the hub finds D1 when it reads the shop.
    void SetUp() override {
        SyncTest::SetUp();
        addProducts(1);
        server->setTree(mireld::JsonReader().read(QByteArray(
            R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}},"shops":{"S":{"devices":{"D1":{"name":"Till","uid":"U1"}}}}})")));
        manager::MgrEnv env;
        env.transport = server->transport(cloudtest::testTimings());
        env.folder = _tmp.path() + QStringLiteral("/phone");
        env.credentials = &_store;
        // A command's wait moves the test clock, then polls the cloud every 10 ms, up to 100
        // times, until the shop's output appears, which gives the real sync service time to
        // answer.
        env.sleep = [this](int ms) -> QCoro::Task<> {
            _clock.advance(ms);
            for (int i = 0; i < 100 && cloud(QStringLiteral("shops/S/out")).isNull(); ++i)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        };
        _mgr = std::make_unique<manager::MgrData>(std::move(env));
        cloudtest::wait(_mgr->setFirebase(server->apiKey(), server->dbUrl()));
        auto answer = cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
        // login yields an error text on failure and nothing on success.
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
        _sync->start();
        ASSERT_TRUE(streamConnected());
        ASSERT_TRUE(waitUntil([&] { return _mgr->device(QStringLiteral("D1")).has_value(); }));
    }
    void TearDown() override {
        // Dialogs are closed before the hub is destroyed.
        closeCommandDialogs();
        _mgr.reset();
    }
    // Answers the text question that is open with text.
    static void answerText(const QString& text) {
        QDialog* ask = visibleDialog("askTextDialog");
        ASSERT_NE(ask, nullptr);
        // The answer field may be a one-line or a multi-line edit under the same name, so both
        // kinds are tried.
        if (auto* line = ask->findChild<QLineEdit*>(QStringLiteral("askTextField"))) line->setText(text);
        if (auto* area = ask->findChild<QPlainTextEdit*>(QStringLiteral("askTextField"))) area->setPlainText(text);
        ask->findChild<QPushButton*>(QStringLiteral("askTextOk"))->click();
    }

    platform::MemoryCredentialStore _store;
    std::unique_ptr<manager::MgrData> _mgr;
};

TEST_F(DeviceScreenShop, PingMessageLockAndSyncReachTheShop) {
    manager::DeviceScreen screen(*_mgr, nullptr, QStringLiteral("D1"));

    cloudtest::wait(screen.ping());
    closeCommandDialogs();
    // The screen logs each command, newest first, so index 0 is always the command just sent.
    ASSERT_EQ(screen.log().size(), 1);
    EXPECT_TRUE(screen.log()[0].result.ok) << screen.log()[0].result.msg.toStdString();
    EXPECT_FALSE(screen.log()[0].result.data.isEmpty());

    screen.message();
    answerText(QStringLiteral("  اقفل الوردية بعد العميل ده "));
    ASSERT_TRUE(waitUntil([&] { return screen.log().size() == 2; }, 15000));
    closeCommandDialogs();
    EXPECT_TRUE(screen.log()[0].result.ok) << screen.log()[0].result.msg.toStdString();
    ASSERT_TRUE(_sync->managerMessage().has_value());
    // The shop keeps the message with its leading and trailing spaces removed.
    EXPECT_EQ(*_sync->managerMessage(), QStringLiteral("اقفل الوردية بعد العميل ده"));

    // A lock without a text locks the till; its next live document tells the phone.
    screen.lock();
    answerText(QString());
    ASSERT_TRUE(waitUntil([&] { return _sync->locked(); }, 15000));
    EXPECT_EQ(_sync->lockMsg(), QString());
    push(true);
    EXPECT_TRUE(waitUntil([&] { return _mgr->device(QStringLiteral("D1"))->locked(); }, 15000));

    cloudtest::wait(screen.sync());
    closeCommandDialogs();
    // Ping, message and sync make three entries; the lock is not counted.
    ASSERT_EQ(screen.log().size(), 3);
    EXPECT_EQ(screen.log()[0].type, QStringLiteral("sync"));
    EXPECT_TRUE(screen.log()[0].result.ok) << screen.log()[0].result.msg.toStdString();
}

}  // namespace
