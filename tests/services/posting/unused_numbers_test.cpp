// The start's audit of numbers taken but never used: every such number gets exactly one audit
// line, under the code it was taken with, whatever fails or stops the start on the way.
#include "month_ledger_fault.h"
#include "one_product_shop.h"

#include <QRegularExpression>

namespace {

using mireld::ValueMap;

class UnusedNumbersTest : public shoptest::OneProductShop {
  protected:
    // The numbers of this month's "number_unused" lines, one entry per line, sorted.
    QStringList unused() {
        QStringList numbers;
        static const QRegularExpression number(QStringLiteral("(R-)?\\d\\d-P\\d-\\d{6}"));
        for (const ValueMap& row : ledgerAll(_clock.nowMs(), QStringLiteral("audit")))
            if (row.value(u"action").asText() == u"number_unused")
                numbers.append(number.match(row.value(u"detail").asText()).captured());
        numbers.sort();
        return numbers;
    }
    // Every write into a month ledger fails as on a full disk; the main database still takes
    // its small records (it is another file, and may have room in its last block).
    void fillLedgers() {
        for (platform::FileOp op : {platform::FileOp::Append, platform::FileOp::Copy}) {
            platform::Fault f;
            f.op = op;
            f.always = true;
            f.osError = ENOSPC;
            f.pathContains = QStringLiteral("/ledger/");
            _fs.add(f);
        }
    }
    // A sale whose number is taken but whose documents cannot be written.
    void loseASale() {
        _fs.add(tovra::testing::monthLedgerFault(_clock.nowMs()));
        EXPECT_ANY_THROW(sell());
        _fs.clear();
    }
    void startAgain() {
        restart();
        _engine->init();
    }

};

// A number whose line could not be written is audited once there is room again.
TEST_F(UnusedNumbersTest, ANumberWhoseLineFailedIsAuditedOnceThereIsRoom) {
    sell();
    _engine->nextSeq(QStringLiteral("inv-P1"));  // taken, then the program stopped
    restart();
    fillLedgers();
    _engine->init();
    EXPECT_TRUE(unused().isEmpty());
    _fs.clear();
    startAgain();
    EXPECT_EQ(unused(), QStringList{"01-P1-000002"});
    startAgain();
    EXPECT_EQ(unused(), QStringList{"01-P1-000002"});
}

// A start stopped at either write of the main database during the audit (as a kill there
// would) leaves each unused number with one line after the next starts.
class StoppedAuditTest : public UnusedNumbersTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedAuditTest, NeverWritesALineTwice) {
    sell();
    _engine->nextSeq(QStringLiteral("inv-P1"));
    _engine->nextSeq(QStringLiteral("ret-P1"));
    restart();
    platform::Fault stop;
    stop.op = platform::FileOp::Append;
    stop.nth = GetParam();
    stop.pathEndsWith = QStringLiteral("main.db");
    _fs.add(stop);
    _engine->init();
    _fs.clear();
    for (int start = 0; start < 3; ++start) startAgain();
    EXPECT_EQ(unused(), (QStringList{"01-P1-000002", "R-01-P1-000001"}));
}

INSTANTIATE_TEST_SUITE_P(FirstOrSecondWrite, StoppedAuditTest, ::testing::Values(1, 2));

// Each counter is audited under the codes its numbers were taken with: a changed branch code
// does not make the old numbers look unused, nor a changed device code leave the old counter out.
TEST_F(UnusedNumbersTest, EachCounterIsAuditedUnderItsOwnCodes) {
    sell();                                      // 01-P1-000001
    startAgain();
    EXPECT_EQ(sell().no, "01-P1-000002");
    loseASale();                                 // 01-P1-000003
    _settings->set(QStringLiteral("branch"), QStringLiteral("07"));
    EXPECT_EQ(sell().no, "07-P1-000004");
    loseASale();                                 // 07-P1-000005
    _settings->set(QStringLiteral("deviceId"), QStringLiteral("P2"));
    EXPECT_EQ(sell().no, "07-P2-000001");
    startAgain();
    EXPECT_EQ(unused(), (QStringList{"01-P1-000003", "07-P1-000005"}));

    // Back on the first device, whose counter has not moved since: nothing more to say.
    _settings->set(QStringLiteral("deviceId"), QStringLiteral("P1"));
    loseASale();                                 // 07-P1-000006
    startAgain();
    EXPECT_EQ(unused(), (QStringList{"01-P1-000003", "07-P1-000005", "07-P1-000006"}));
}

}  // namespace
