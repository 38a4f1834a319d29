// From a new shop folder to a cashier at work, through the gate's real screens.
#include "data/db.h"
#include "services/app_settings.h"
#include "services/auth.h"
#include "ui/gate.h"
#include "ui/logo.h"
#include "ui/shell.h"
#include "ui/start.h"
#include "ui/tovra_app.h"
#include "ui_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class ShopFlowTest : public uitest::UiTest {
  protected:
    void TearDown() override {
        _front = ui::ShopFront();
        if (auto s = services::releaseServicesForTest()) s->db->close();
        UiTest::TearDown();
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
    services::Services& s = services::S();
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

}  // namespace
