// A sale whose documents reached the ledger but whose effects the main database refused is
// pending at the counter as after a crash: the next posting finishes it first, so its stock,
// its number and its place in the order stay right, and what that posting checks or counts
// against includes it; or the next posting is refused with the reason while the disk still
// refuses.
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
    // Posts, expecting the posting to be stored but not applied.
    void postIncomplete(const std::function<void()>& post) {
        try {
            post();
        } catch (const services::PostingIncomplete& e) {
            EXPECT_EQ(e.ioKind(), platform::IoErrorKind::DiskFull);
            return;
        }
        ADD_FAILURE() << "the posting was not reported as incomplete";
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

// The posting after a pending sale checks and counts with that sale applied: a second sale on
// credit within the limit alone but not with the first, points the first already spent, the
// last piece the first already sold, and a count whose level must not lose the first's piece.
TEST_F(PendingAtTheCounterTest, TheNextPostingChecksAndCountsWithThePendingSaleApplied) {
    const data::Customer customer{.id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد"), .creditLimit = 3000};
    putMain(QStringLiteral("customers"), customer.id, customer.toMap());
    const auto storeLevel = [this](qint64 qty) {
        putMain(QStringLiteral("levels"), QStringLiteral("A"), mireld::ValueMap{{"id", "A"}, {"qty", qty}});
        _catalog->load();
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> pending;  // left stored but not applied
        std::function<void()> next;     // posted once the disk takes writes again
        QString refusal;                // of next
        std::function<qint64()> figure;
        qint64 expected;
    };
    const Case cases[] = {
        {"credit: 20.00 and 20.00 against a limit of 30.00", [] {},
         [&] { sell(QStringLiteral("credit"), customer); }, [&] { sell(QStringLiteral("credit"), customer); },
         i18n::trf(QStringLiteral("تجاوز حد الآجل للعميل ({0})"), {QStringLiteral("30.00")}),
         [&] { return _catalog->balanceOf(customer.id); }, 2000},
        {"points: 300 points spend 200 on each sale",
         [&] {
             putMain(QStringLiteral("cust_bal"), customer.id,
                     mireld::ValueMap{{"id", customer.id}, {"bal", 2000}, {"points", 300}});
             _catalog->load();
         },
         [&] { sell(QStringLiteral("points"), customer); }, [&] { sell(QStringLiteral("points"), customer); },
         i18n::tr(QStringLiteral("نقاط العميل مش كفاية")), [&] { return _catalog->pointsOf(customer.id); }, 100},
        {"stock: the last piece sold twice",
         [&] {
             storeLevel(1000);
             _settings->set(services::setting::kAllowNegativeStock, false);
         },
         [&] { sell(); }, [&] { sell(); },
         i18n::trf(QStringLiteral("المخزون مش كفاية: {0}"), {QStringLiteral("صنف A")}), [&] { return level(); }, 0},
        {"a count of 15 after a sale from 10",
         [&] {
             _settings->set(services::setting::kAllowNegativeStock, true);
             storeLevel(10000);
         },
         [&] { sell(); },
         [&] {
             _engine->adjustStock(_actor, _catalog->products().value(QStringLiteral("A")), QStringLiteral("جرد"),
                                  std::nullopt, 15000);
         },
         QStringLiteral("<accepted>"), [&] { return level(); }, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        failApply(false);
        postIncomplete(c.pending);
        ASSERT_EQ(pending(), 1);
        EXPECT_EQ(refusal(c.next), c.refusal);
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(c.figure(), c.expected);
    }
}

}  // namespace
