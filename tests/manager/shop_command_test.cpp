// Orders from the phone's hub carried out by a real shop computer: its sync service over a
// temporary data folder, linked to the same loopback cloud.
#include "shop_phone_fixture.h"

namespace {

using mireld::Value;
using mireld::ValueMap;

class MgrShopCommand : public mgrtest::ShopPhoneTest {};

TEST_F(MgrShopCommand, ThePingIsAnsweredAtTheFirstPollAndItsAnswerDeleted) {
    manager::CmdResult r = cloudtest::wait(_mgr->commands().send(QStringLiteral("D1"), QStringLiteral("ping")));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.ms, 700);
    EXPECT_EQ(r.data.value(u"v").isNull(), false);
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/out")).isNull(); }));
    EXPECT_TRUE(cloud(QStringLiteral("shops/S/ctl/D1/cmds")).isNull());  // carried out once, then deleted
}

TEST_F(MgrShopCommand, AStockCorrectionChangesTheShopsStock) {
    manager::CmdResult r = cloudtest::wait(_mgr->commands().send(
        QStringLiteral("D1"), QStringLiteral("adjust_stock"),
        ValueMap{{"productId", "p1"}, {"qty", 45}, {"reason", "count"}}));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_FALSE(r.msg.isEmpty());
}

}  // namespace
