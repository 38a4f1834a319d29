// From a new shop folder to a cashier at work, through the gate's real screens.
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "platform/fault_injecting_file_system.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "ui/shell/gate.h"
#include "ui/shell/shell.h"
#include "ui/shell/tovra_app.h"
#include "ui/start/start.h"
#include "ui_fixture.h"
#include "ui_kit/logo.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class ShopFlowTest : public uitest::UiTest {
  protected:
    void TearDown() override {
        closeShop();
        UiTest::TearDown();
    }
    // Closing writes (the day's backup is remembered at close): a test whose shop writes
    // through a file system of its own closes the shop while that file system is there.
    void closeShop() {
        std::unique_ptr<services::Services> services = std::move(_front.services);
        _front = ui::ShopFront();
        if (services) services->db->close();
    }
    QWidget* page() {
        QApplication::processEvents();  // the screen left behind goes once its action returned
        return static_cast<ui::TovraApp*>(_front.window.get())->gate()->page();
    }
    template <typename T = QWidget>
    T* find(const char* name) {
        return page()->findChild<T*>(QString::fromLatin1(name));
    }
    ui::ShopFront _front;
};

TEST_F(ShopFlowTest, WelcomeSetupShellLockAndLoginAgain) {
    ui::setReducedMotion(true);
    _front = ui::startShop(optionsAt(_tmp.path() + "/shop"));
    ASSERT_TRUE(_front.started);
    services::Services& s = *_front.services;
    s.settings->set(QStringLiteral("introOff"), true);
    EXPECT_EQ(page()->objectName(), "welcomeScreen");
    find<QPushButton>("welcomeSkip")->click();
    EXPECT_TRUE(s.settings->flag(u"welcomeSeen"));
    EXPECT_EQ(page()->objectName(), "setupScreen");

    find<QLineEdit>("setupStore")->setText(QStringLiteral("محل النور"));
    find<QLineEdit>("setupOwner")->setText(QStringLiteral("أحمد"));
    find<QLineEdit>("setupPin")->setText(QStringLiteral("٤٤٥٥"));
    find<QLineEdit>("setupRepeat")->setText(QStringLiteral("4455"));
    find<QPushButton>("setupStart")->click();
    EXPECT_EQ(page()->objectName(), "shellScreen");
    ASSERT_TRUE(s.auth->current());
    EXPECT_EQ(s.auth->current()->name, QStringLiteral("أحمد"));
    EXPECT_EQ(static_cast<ui::Shell*>(page())->visible().size(), 13);

    // The lock button: the login screen, the owner pre-selected; the PIN typed in either form.
    find<QAbstractButton>("shellLock")->click();
    EXPECT_EQ(page()->objectName(), "loginScreen");
    uitest::typeText(page(), QStringLiteral("44٥5"));
    QTest::keyClick(page(), Qt::Key_Return);
    EXPECT_EQ(page()->objectName(), "shellScreen");
}

// The owner is stored but signing in fails: the login screen takes over and says why; the
// owner then signs in there, and no second owner is ever made.
TEST_F(ShopFlowTest, ASignInThatFailsAfterTheOwnerIsStoredLeavesTheLoginWithTheReason) {
    ui::setReducedMotion(true);
    platform::FaultInjectingFileSystem fs;
    mireld::DatabaseFactoryIo factory(fs);
    services::StartOptions options = optionsAt(_tmp.path() + "/shop");
    options.factory = &factory;
    _front = ui::startShop(options);
    ASSERT_TRUE(_front.started);
    services::Services& s = *_front.services;
    s.settings->setMany({{QStringLiteral("introOff"), true}, {QStringLiteral("welcomeSeen"), true}});
    ASSERT_EQ(page()->objectName(), "setupScreen");
    find<QLineEdit>("setupStore")->setText(QStringLiteral("محل"));
    find<QLineEdit>("setupOwner")->setText(QStringLiteral("أحمد"));
    find<QLineEdit>("setupPin")->setText(QStringLiteral("1234"));
    find<QLineEdit>("setupRepeat")->setText(QStringLiteral("1234"));
    platform::Fault fault;
    fault.op = platform::FileOp::Append;
    fault.nth = 3;  // the settings, the owner, then the sign-in's write
    fault.pathEndsWith = QStringLiteral("main.db");
    fs.add(fault);
    find<QPushButton>("setupStart")->click();
    EXPECT_EQ(page()->objectName(), "loginScreen");
    EXPECT_FALSE(s.auth->current());
    const auto bars = _front.window->findChildren<QLabel*>(QStringLiteral("toast"));
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_TRUE(bars.last()->property("error").toBool());
    fs.clear();
    uitest::typeText(page(), QStringLiteral("1234"));
    QTest::keyClick(page(), Qt::Key_Return);
    EXPECT_EQ(page()->objectName(), "shellScreen");
    EXPECT_EQ(s.auth->users().size(), 1);
    closeShop();
}

}  // namespace
