// A start on a full disk with a sale's effects still to apply: the shop opens with the posting
// pending, says why, refuses new postings until it completes, and tries again when asked or by
// itself after a while.
#include "one_product_shop.h"

namespace {

using services::Engine;

class StartOnFullDiskTest : public shoptest::OneProductShop {
  protected:
    void SetUp() override {
        OneProductShop::SetUp();
        // The disk fills between the sale's ledger commit and its effects.
        _engine->setStepHook([this](services::PostingStep step, const QString&) {
            if (step == services::PostingStep::LedgerCommitted) _fs.fillDisk();
        });
        EXPECT_ANY_THROW(sell());
        restart();
        _fs.fillDisk();
        EXPECT_NO_THROW(_engine->init());
    }
    qsizetype pending() { return ledgerAll(_clock.nowMs(), QStringLiteral("pending")).size(); }
    qint64 taken() { return mainGet(QStringLiteral("seq"), QStringLiteral("inv-P1"))->value(u"n").asInt(); }
};

TEST_F(StartOnFullDiskTest, SalesWaitForThePendingPostingAndTryAgainAfterAWhile) {
    const QString problem = _engine->recoveryProblem();
    EXPECT_TRUE(problem.startsWith(QStringLiteral("الديسك مليان: "))) << problem.toStdString();
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(refusal([&] { sell(); }), problem);
    EXPECT_EQ(taken(), 1);  // no number is taken for a sale that is refused

    // Room again, but the last try was a moment ago: refused without trying.
    _fs.clear();
    _clock.advance(Engine::kRecoveryRetryMs - 1);
    EXPECT_EQ(refusal([&] { sell(); }), problem);
    EXPECT_EQ(pending(), 1);

    _clock.advance(1);
    EXPECT_EQ(sell().no, "01-P1-000002");
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(level(), -2000);  // both sales
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -2000);
    EXPECT_TRUE(_engine->recoveryProblem().isEmpty());
    EXPECT_TRUE(auditActions(_clock.nowMs()).filter(QStringLiteral("number_unused")).isEmpty());
}

TEST_F(StartOnFullDiskTest, AskedToTryAgainItFinishesThePostingOnceThereIsRoom) {
    EXPECT_FALSE(_engine->retryRecovery());
    EXPECT_EQ(pending(), 1);
    _fs.clear();
    shoptest::SignalCount changed(_engine.get(), &Engine::changed);
    EXPECT_TRUE(_engine->retryRecovery());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -1000);
    EXPECT_TRUE(_engine->recoveryProblem().isEmpty());
    EXPECT_EQ(sell().no, "01-P1-000002");
}

}  // namespace
