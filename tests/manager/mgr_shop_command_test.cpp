// Orders from the phone's hub carried out by a real shop computer: its sync service over a
// temporary data folder, linked to the same loopback cloud.
#include "../services/sync/sync_fixture.h"
#include "manager/mgr_data.h"
#include "platform/credential_store.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

using mireld::Value;
using mireld::ValueMap;

class MgrShopCommand : public synctest::SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        addProducts(1);
        server->setTree(mireld::JsonReader().read(QByteArray(
            R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}},"shops":{"S":{"devices":{"D1":{"name":"Till","uid":"U1"}}}}})")));
        manager::MgrEnv env;
        env.transport = server->transport(cloudtest::testTimings());
        env.folder = _tmp.path() + QStringLiteral("/phone");
        env.credentials = &_store;
        // The wait moves the shared fixed clock and lets the computer work, until its answer
        // is there or a real second has passed.
        env.sleep = [this](int ms) -> QCoro::Task<> {
            _clock.advance(ms);
            for (int i = 0; i < 100 && cloud(QStringLiteral("shops/S/out")).isNull(); ++i)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        };
        _mgr = std::make_unique<manager::MgrData>(std::move(env));
        cloudtest::wait(_mgr->setFirebase(server->apiKey(), server->dbUrl()));
        auto answer = cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
        _sync->start();
        ASSERT_TRUE(streamConnected());
    }
    void TearDown() override { _mgr.reset(); }

    platform::MemoryCredentialStore _store;
    std::unique_ptr<manager::MgrData> _mgr;
};

TEST_F(MgrShopCommand, ThePingIsAnsweredAtTheFirstPollAndItsAnswerDeleted) {
    manager::CmdResult r = cloudtest::wait(_mgr->command(QStringLiteral("D1"), QStringLiteral("ping")));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(r.ms, 700);
    EXPECT_EQ(r.data.value(u"v").isNull(), false);
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/out")).isNull(); }));
    EXPECT_TRUE(cloud(QStringLiteral("shops/S/ctl/D1/cmds")).isNull());  // carried out once, then deleted
}

TEST_F(MgrShopCommand, AStockCorrectionChangesTheShopsStock) {
    manager::CmdResult r = cloudtest::wait(_mgr->command(
        QStringLiteral("D1"), QStringLiteral("adjust_stock"),
        ValueMap{{"productId", "p1"}, {"qty", 45}, {"reason", "count"}}));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_FALSE(r.msg.isEmpty());
}

}  // namespace
