// The posting journal on its own, as the engine's owner of postings sees it: a posting stopped
// after its ledger commit is finished by the next start, which says what changed and, once
// nothing is pending, lets the start's checks run; while the disk refuses, nothing settles and
// every posting is refused with the reason until a retry finishes the stopped one.
#include "services/posting/posting_journal.h"
#include "../shop_fixture.h"

#include <stdexcept>

namespace {

using mireld::ValueMap;
using services::Effects;
using services::PostingJournal;
using services::PostingStep;
using services::StockEffect;

class PostingJournalTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        addProduct(shoptest::product(QStringLiteral("A"), 2000, 1200));
        // A posting that stopped between its ledger commit and its effects, as a crash leaves one.
        const auto stopped = journal();
        stopped->setStepHook([](PostingStep step, const QString&) {
            if (step == PostingStep::LedgerCommitted) throw std::runtime_error("power cut");
        });
        EXPECT_ANY_THROW(post(*stopped, QStringLiteral("adj:1")));
        EXPECT_EQ(pending(), 1);
    }
    // A journal over the fixture's shop, counting what it tells its owner.
    std::unique_ptr<PostingJournal> journal() {
        return std::make_unique<PostingJournal>(
            *_db, *_settings, *_catalog, _clock, [this] { ++_changed; }, [this] { ++_settled; });
    }
    // Takes one piece of A, with one document in this month's ledger.
    void post(PostingJournal& j, const QString& id) {
        const Effects effects{.id = id, .stock = {StockEffect{QStringLiteral("A"), -1000}}};
        j.commit(effects, _clock.nowMs(), [&](mireld::MireldTransaction& txn) {
            data::dbPut(txn, data::st(QStringLiteral("docs")), id, ValueMap{{"id", id}});
        });
    }
    qsizetype pending() { return ledgerAll(_clock.nowMs(), QStringLiteral("pending")).size(); }
    qsizetype docs() { return ledgerAll(_clock.nowMs(), QStringLiteral("docs")).size(); }

    int _changed = 0;
    int _settled = 0;
};

TEST_F(PostingJournalTest, TheStartFinishesAStoppedPostingThenSettles) {
    const auto j = journal();
    j->start();
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -1000);
    EXPECT_EQ(_changed, 1);
    EXPECT_EQ(_settled, 1);
    EXPECT_TRUE(j->recoveryProblem().isEmpty());

    // A start with nothing left to finish changes nothing, and still settles.
    journal()->start();
    EXPECT_EQ(_changed, 1);
    EXPECT_EQ(_settled, 2);
    post(*j, QStringLiteral("adj:2"));
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -2000);
    EXPECT_EQ(docs(), 2);
}

TEST_F(PostingJournalTest, WhileTheDiskRefusesNothingSettlesAndPostingsWait) {
    const auto j = journal();
    _fs.fillDisk();
    EXPECT_NO_THROW(j->start());
    EXPECT_EQ(_changed, 0);
    EXPECT_EQ(_settled, 0);
    const QString problem = j->recoveryProblem();
    EXPECT_TRUE(problem.startsWith(QStringLiteral("الديسك مليان: "))) << problem.toStdString();
    EXPECT_EQ(refusal([&] { post(*j, QStringLiteral("adj:2")); }), problem);
    EXPECT_EQ(docs(), 1);  // the refused posting wrote nothing

    _fs.clear();
    EXPECT_TRUE(j->retryRecovery());
    EXPECT_EQ(_changed, 1);
    EXPECT_EQ(_settled, 1);
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(j->recoveryProblem().isEmpty());
    post(*j, QStringLiteral("adj:2"));
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -2000);
}

}  // namespace
