// A start reads only the pending postings of the month ledgers it recovers, and the counter's
// first sale finds this month's ledger opened on a worker meanwhile: right when the worker has
// not finished yet, and failing as it always did when the ledger cannot be opened.
#include "one_product_shop.h"

#include <thread>

namespace {

using data::Sale;
using platform::Fault;
using platform::FileOp;

class FirstSaleAfterStartTest : public shoptest::OneProductShop {
  protected:
    void SetUp() override {
        OneProductShop::SetUp();
        EXPECT_EQ(sell().no, "01-P1-000001");  // the month's ledger exists
        restart();
    }
    QString ledgerPath() const { return _db->dir() + QStringLiteral("/ledger/") + kMonth + QStringLiteral(".db"); }
    Fault onLedgerRead() const {
        Fault f;
        f.op = FileOp::Read;
        f.pathEndsWith = QStringLiteral("/ledger/") + kMonth + QStringLiteral(".db");
        return f;
    }

    inline static const QString kMonth = QStringLiteral("2026-03");
};

TEST_F(FirstSaleAfterStartTest, RecoveryFinishesAPendingSaleWithoutReadingItsWholeMonth) {
    // Stopped right after its ledger commit, as a crash would stop it.
    _engine->setStepHook([](services::PostingStep step, const QString&) {
        if (step == services::PostingStep::LedgerCommitted) throw std::runtime_error("stopped");
    });
    EXPECT_THROW(sell(), std::runtime_error);
    restart();
    _db->openLedgerAhead(kMonth);  // as the program starts
    _engine->init();
    EXPECT_EQ(_factory->openedDatabase(ledgerPath()), nullptr);
    EXPECT_EQ(level(), -2000);
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -2000);
    EXPECT_TRUE(mainGet(QStringLiteral("invoice_index"), QStringLiteral("01-P1-000002")));

    // The pending record goes once the ledger is opened; nothing is applied twice meanwhile.
    EXPECT_EQ(sell().no, "01-P1-000003");
    EXPECT_TRUE(ledgerAll(_clock.nowMs(), QStringLiteral("pending")).isEmpty());
    restart();
    _engine->init();
    EXPECT_EQ(level(), -3000);
    EXPECT_EQ(ledgerAll(_clock.nowMs(), QStringLiteral("sales")).size(), 3);
}

TEST_F(FirstSaleAfterStartTest, TheFirstSaleWaitsForTheLedgerTheWorkerIsStillOpening) {
    Fault hold = onLedgerRead();
    hold.hold = true;
    _fs.add(hold);
    _db->openLedgerAhead(kMonth);
    ASSERT_TRUE(_fs.waitUntilHeld());
    _fs.clear();
    _engine->init();
    // The worker goes on only once the sale has taken its number, so the sale reaches the
    // ledger while it is still being opened.
    const int appendsBefore = _fs.calls(FileOp::Append);
    std::thread releaser([&] {
        while (_fs.calls(FileOp::Append) == appendsBefore) std::this_thread::yield();
        _fs.release();
    });
    const Sale sale = sell();
    releaser.join();
    EXPECT_EQ(sale.no, "01-P1-000002");
    EXPECT_EQ(level(), -2000);
    EXPECT_TRUE(ledgerGet(_clock.nowMs(), QStringLiteral("sales"), sale.id));
    EXPECT_TRUE(ledgerAll(_clock.nowMs(), QStringLiteral("pending")).isEmpty());
    EXPECT_EQ(_factory->openedDatabase(ledgerPath()), _db->ledgerFor(kMonth));
}

TEST_F(FirstSaleAfterStartTest, ALedgerThatCannotBeOpenedFailsTheSaleAsItAlwaysDid) {
    struct Failure {
        std::string what;
        int code = 0;
        platform::IoErrorKind kind = platform::IoErrorKind::None;
        bool incomplete = false;
    };
    std::vector<Failure> failures;
    for (const bool ahead : {false, true}) {
        restart();
        Fault unreadable = onLedgerRead();
        unreadable.always = true;
        _fs.add(unreadable);
        if (ahead) _db->openLedgerAhead(kMonth);
        try {
            sell();
            ADD_FAILURE() << "sold on a ledger that cannot be read, ahead " << ahead;
        } catch (const mireld::DatabaseException& e) {
            failures.push_back({e.what(), e.code(), e.ioKind(),
                                dynamic_cast<const services::PostingIncomplete*>(&e) != nullptr});
        }
        // The failure is not remembered: the next sale opens the ledger again.
        _fs.clear();
        EXPECT_TRUE(sell().id.size() > 0) << "ahead " << ahead;
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].what, failures[0].what);
    EXPECT_EQ(failures[1].code, failures[0].code);
    EXPECT_EQ(failures[1].kind, failures[0].kind);
    EXPECT_FALSE(failures[1].incomplete);
    EXPECT_EQ(level(), -3000);  // the first sale and one after each failure
}

}  // namespace
