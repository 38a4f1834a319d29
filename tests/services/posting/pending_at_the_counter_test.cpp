// A sale whose documents reached the ledger but whose effects the main database refused is
// pending at the counter as after a crash: the next posting finishes it first, so its stock,
// its number and its place in the order stay right, or is refused with the reason while the
// disk still refuses.
#include "one_product_shop.h"

namespace {

using platform::Fault;
using platform::FileOp;

class PendingAtTheCounterTest : public shoptest::OneProductShop {
  protected:
    void SetUp() override {
        OneProductShop::SetUp();
        _db->currentLedger();  // open already: the fault must hit the apply, not the ledger's open
    }
    // Right after the next posting's ledger commit, the main database's appends fail with "no
    // space left": once, or until cleared.
    void failApply(bool always) {
        _engine->setStepHook([this, always, armed = true](services::PostingStep step, const QString&) mutable {
            if (step != services::PostingStep::LedgerCommitted || !armed) return;
            armed = false;
            Fault f;
            f.op = FileOp::Append;
            f.always = always;
            f.osError = ENOSPC;
            f.pathEndsWith = QStringLiteral("/main.db");
            _fs.add(f);
        });
    }
    // Sells, expecting the sale to be stored but not applied; answers its number.
    QString sellIncomplete() {
        try {
            sell();
        } catch (const services::PostingIncomplete& e) {
            EXPECT_EQ(e.ioKind(), platform::IoErrorKind::DiskFull);
            return ledgerAll(_clock.nowMs(), QStringLiteral("sales")).last().value(u"no").asText();
        }
        ADD_FAILURE() << "the sale was not reported as incomplete";
        return {};
    }
    qsizetype pending() { return ledgerAll(_clock.nowMs(), QStringLiteral("pending")).size(); }
};

TEST_F(PendingAtTheCounterTest, TheNextSaleFinishesThePendingOneFirst) {
    failApply(false);
    const QString first = sellIncomplete();
    EXPECT_EQ(first, "01-P1-000001");
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(level(), 0);

    // Room again (the one failure was spent): the pending sale is applied before the next one.
    shoptest::SignalCount changed(_engine.get(), &services::Engine::changed);
    EXPECT_EQ(sell().no, "01-P1-000002");
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(level(), -2000);
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -2000);
    const auto found = _engine->findSaleByNo(first);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->no, first);
    EXPECT_TRUE(_engine->recoveryProblem().isEmpty());
    EXPECT_GE(changed.count(), 2);  // the finished sale, then the new one

    // A start later applies nothing twice.
    restart();
    _engine->init();
    EXPECT_EQ(level(), -2000);
}

TEST_F(PendingAtTheCounterTest, WhileTheDiskStillRefusesTheNextPostingIsRefusedWithTheReason) {
    failApply(true);
    sellIncomplete();
    const QString problem = _engine->recoveryProblem();
    EXPECT_TRUE(problem.startsWith(QStringLiteral("الديسك مليان: "))) << problem.toStdString();

    // Neither a sale nor a posting of another kind goes ahead of the pending sale.
    const qsizetype sales = ledgerAll(_clock.nowMs(), QStringLiteral("sales")).size();
    EXPECT_EQ(refusal([&] { sell(); }), problem);
    EXPECT_EQ(refusal([&] {
                  _engine->_commit(services::Effects{.id = QStringLiteral("adj:1"),
                                                     .stock = {services::StockEffect{QStringLiteral("A"), 5000}}},
                                   _clock.nowMs(), [](mireld::MireldTransaction&) {});
              }),
              problem);
    EXPECT_EQ(ledgerAll(_clock.nowMs(), QStringLiteral("sales")).size(), sales);
    EXPECT_EQ(pending(), 1);

    _fs.clear();
    _clock.advance(services::Engine::kRecoveryRetryMs);
    EXPECT_EQ(sell().no, "01-P1-000002");
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(level(), -2000);
    EXPECT_TRUE(_engine->recoveryProblem().isEmpty());
}

}  // namespace
