// The remote-lock cover over every window, and the manager's messages.
#include "../ui_fixture.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/dialogs.h"
#include "ui/shell/app_face.h"
#include "ui/shell/remote_lock_layer.h"
#include "ui/shell/tovra_app.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using uitest::child;
using uitest::topLevel;

// Unlike the root-window tests, the window is built and shown in SetUp, so every test starts on
// the gate's first page.
class LockTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _db = data::Db::openAt(_tmp.path() + "/data", mireld::databaseFactoryIo());
        _db->writeSettings({{"introOff", true}});
        _settings = services::AppSettings::load(*_db, *_box);
        _app = std::make_unique<ui::TovraApp>(ui::AppParts{
            *_settings, _session, _sync, _face, ui::GateScreens::placeholders(*_settings, _session)});
        _app->show();
    }
    void TearDown() override {
        _app.reset();
        UiTest::TearDown();
        _db->close();
    }
    // Collects only covers placed directly under a top-level window, so the count equals the
    // number of covered windows.
    QList<ui::LockCover*> covers() const {
        QList<ui::LockCover*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* c : w->findChildren<ui::LockCover*>(QString(), Qt::FindDirectChildrenOnly))
                out.append(c);
        return out;
    }

    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
    uitest::FakeSession _session;
    uitest::FakeSync _sync;
    uitest::FakeManager _manager;
    ui::AppFace _face{_manager};
    std::unique_ptr<ui::TovraApp> _app;
};

// While locked, the typed "cd", Return, Escape and the OK click never reach the prompt, and the
// welcome button records nothing. After unlocking, the same input yields "abcd", which shows the
// text blocked during the lock was dropped.
TEST_F(LockTest, CoverOverAnOpenDialogBlocksKeysAndClicksUntilLifted) {
    auto task = ui::promptText(_app.get(), "ملاحظة");
    QWidget* dialog = topLevel("promptDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = child<QLineEdit>(dialog, "promptField");
    QApplication::setActiveWindow(dialog);
    field->setFocus();
    uitest::typeText(field, "ab");

    // Locking with no message shows the default hint asking the user to contact the manager.
    _sync.lock();
    ASSERT_EQ(covers().size(), 2);  // the root window and the dialog
    for (ui::LockCover* c : covers()) {
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->geometry(), c->parentWidget()->rect());
        EXPECT_EQ(child<QLabel>(c, "lockMessage")->text(), "تواصل مع المدير لفتح الجهاز");
    }
    EXPECT_NE(QApplication::focusWidget(), field);
    uitest::typeText(field, "cd");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    EXPECT_EQ(field->text(), "ab");
    EXPECT_TRUE(dialog->isVisible());
    // Before the click, welcomeSeen is unset, whether or not any settings are stored yet.
    EXPECT_TRUE(_settings->values().isEmpty() || !_settings->flag(u"welcomeSeen"));
    QTest::mouseClick(child<QPushButton>(_app.get(), "welcomeDone"), Qt::LeftButton);
    EXPECT_FALSE(_settings->flag(u"welcomeSeen"));

    // A message of the management replaces the hint; a dialog opened now is covered too.
    _sync.lock("<i>الخزنة</i> فيها عجز");
    EXPECT_EQ(child<QLabel>(covers().front(), "lockMessage")->text(), "<i>الخزنة</i> فيها عجز");
    EXPECT_EQ(child<QLabel>(covers().front(), "lockMessage")->textFormat(), Qt::PlainText);
    auto confirm = ui::confirmDialog(_app.get(), "t", "b", "ok");
    QWidget* second = topLevel("confirmDialog");
    ASSERT_NE(second, nullptr);
    // A dialog opened during the lock gets its own cover, and its OK click is blocked.
    EXPECT_NE(second->findChild<ui::LockCover*>(), nullptr);
    QTest::mouseClick(child<QPushButton>(second, "okButton"), Qt::LeftButton);
    EXPECT_TRUE(second->isVisible());

    _sync.unlock();
    EXPECT_TRUE(covers().isEmpty());
    // Lifting the lock removes every cover and returns focus to the field that had it.
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::mouseClick(child<QPushButton>(second, "okButton"), Qt::LeftButton);
    EXPECT_TRUE(uitest::answer(confirm));
    uitest::typeText(field, "cd");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(uitest::answer(task), std::optional<QString>("abcd"));
}

// The manager face suppresses the cover and the input block. Switching back to the shop face
// brings one cover, on the root window, and blocks input.
TEST_F(LockTest, NoCoverWhileTheManagerFaceShows) {
    _manager.open = true;
    _face.setManagerFace(true);
    _sync.lock();
    EXPECT_TRUE(covers().isEmpty());
    EXPECT_FALSE(ui::InputGate::blocked());
    _face.setManagerFace(false);
    EXPECT_EQ(covers().size(), 1);
    EXPECT_TRUE(ui::InputGate::blocked());
}

TEST_F(LockTest, EachManagerMessageShowsOnce) {
    // Counts visible top-level windows named managerMessageDialog.
    auto messageDialogs = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "managerMessageDialog") ++n;
        return n;
    };
    _sync.message("اقفل الوردية بدري", 1000);
    EXPECT_EQ(messageDialogs(), 1);
    QWidget* d = topLevel("managerMessageDialog");
    EXPECT_EQ(child<QLabel>(d, "managerMessageText")->text(), "اقفل الوردية بدري");
    EXPECT_EQ(child<QLabel>(d, "managerMessageText")->textFormat(), Qt::PlainText);
    // The same message with the same arrival time 1000 opens nothing new, even after a lock and an
    // unlock.
    _sync.message("اقفل الوردية بدري", 1000);  // the same arrival: no second dialog
    _sync.lock();
    _sync.unlock();
    EXPECT_EQ(messageDialogs(), 1);
    _sync.message("رسالة تانية", 2000);  // a new one opens over the first
    EXPECT_EQ(messageDialogs(), 2);
    EXPECT_EQ(_app->lockLayer()->shownMessageAt(), 2000);
    // Dismissing the message and locking again leaves both dialogs and opens no third.
    _sync.dismissManagerMessage();
    _sync.lock();
    EXPECT_EQ(messageDialogs(), 2);
}

}  // namespace
