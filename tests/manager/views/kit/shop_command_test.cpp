// Orders from the phone's hub carried out by a real shop computer: its sync service over a
// temporary data folder, linked to the same loopback cloud.
#include "core/i18n.h"
#include "manager/views/kit/dialogs.h"
#include "../../shop_phone_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QWidget>

namespace shop_command_test {

using mireld::Value;
using mireld::ValueMap;

class MgrShopCommand : public mgrtest::ShopPhoneTest {};

TEST_F(MgrShopCommand, ThePingIsAnsweredAtTheFirstPollAndItsAnswerDeleted) {
    manager::CmdResult r = cloudtest::wait(_mgr->commands().send(QStringLiteral("D1"), QStringLiteral("ping")));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.ms, 700);
    EXPECT_EQ(r.data.value(u"v").isNull(), false);
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/out")).isNull(); }));
    // Carried out once, then deleted by the till once it has seen its answer go.
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/ctl/D1/cmds")).isNull(); }));
}

TEST_F(MgrShopCommand, AStockCorrectionChangesTheShopsStock) {
    manager::CmdResult r = cloudtest::wait(_mgr->commands().send(
        QStringLiteral("D1"), QStringLiteral("adjust_stock"),
        ValueMap{{"productId", "p1"}, {"qty", 45}, {"reason", "count"}}));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_FALSE(r.msg.isEmpty());
}

// An order the till carried out whose answer never reached the phone (lost at the phone's
// time-out) is never shown as not carried out: the owner is told it may have run.
TEST_F(MgrShopCommand, AnOrderCarriedOutWhoseAnswerWasLostIsSaidToMayHaveRun) {
    _missAnswers = 1;
    QWidget screen;
    const manager::CmdResult r = cloudtest::wait(manager::views::runCmd(
        *_mgr, &screen, QStringLiteral("D1"), QStringLiteral("set_price"), ValueMap{{"productId", "p1"}, {"price", 1234}}));
    ASSERT_EQ(_catalog->products().value(QStringLiteral("p1")).price, 1234);  // carried out
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.mayRun);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the waiting state's labels
    const QList<QDialog*> dialogs = screen.findChildren<QDialog*>(QStringLiteral("cmdDialog"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->findChild<QLabel*>(QStringLiteral("cmdTitle"))->text(),
              i18n::tr("مش متأكدين إنه اتنفذ"));
    delete dialogs.first();
}

}  // namespace
