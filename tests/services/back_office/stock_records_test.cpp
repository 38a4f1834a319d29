// The typed readers of stock moves, goods receipts and expiry batches, and the checks a screen
// runs before it asks for a shift: the engine's own sums and messages.
#include "services/back_office/stock_records.h"
#include "../shop_fixture.h"
#include "data/app_user.h"
#include "mireld/mireld_transaction.h"
#include "services/posting/purchase_rules.h"

namespace {

using data::PurchaseLine;
using data::StockMove;

// One day in milliseconds; every window and offset in these tests is a multiple of it.
constexpr qint64 kRecordsDay = 86'400'000;

// Adds helpers that write stock moves straight into the month ledgers, bypassing the engine, so
// the readers can be checked on data laid out exactly as each test needs.
class StockRecordsTest : public shoptest::ShopFixture {
  protected:
    // Writes moves straight into the ledgers of their months, one transaction per month.
    void putMoves(const QList<StockMove>& moves) {
        // Grouping by core::monthKey first means each month's moves go in one transaction. That
        // transaction is opened on the ledger that ledgerAtMs gives for the group's first move.
        QMap<QString, QList<StockMove>> byMonth;
        for (const StockMove& m : moves) byMonth[core::monthKey(m.ts)].append(m);
        for (const QList<StockMove>& month : byMonth) {
            _db->ledgerAtMs(month.first().ts)->transaction([&](mireld::MireldTransaction& txn) {
                for (const StockMove& m : month) data::dbPut(txn, data::st(QStringLiteral("stock_moves")), m.id, m.toMap());
            });
        }
    }
    // Every move is of product "p" with the same name and a quantity of -1000, so the moves in a
    // test differ only in id, time and type.
    static StockMove move(const QString& id, qint64 ts, const QString& type = QStringLiteral("sale")) {
        return StockMove{.id = id, .ts = ts, .productId = QStringLiteral("p"), .productName = QStringLiteral("شاي"),
                         .type = type, .qty = -1000};
    }
    // Reduces a result to its ids so that order and content can be compared as one list.
    static QStringList ids(const QList<StockMove>& moves) {
        QStringList out;
        for (const StockMove& m : moves) out.append(m.id);
        return out;
    }
};

TEST_F(StockRecordsTest, MovesOfAWindowAcrossMonthsNewestFirst) {
    const qint64 now = _clock.nowMs();  // 5 March
    // With the window running from now - 30 days to now + 1000: "old" is one day before the start
    // and is left out. "feb-edge" sits exactly on the start and is kept. "future" is 5000 ms after
    // now, past the end, and is left out.
    putMoves({move("old", now - 31 * kRecordsDay), move("feb-edge", now - 30 * kRecordsDay), move("feb", shoptest::cairo("2026-02-20T09:00:00")),
              move("mar-a", shoptest::cairo("2026-03-01T08:00:00")), move("mar-b", shoptest::cairo("2026-03-01T08:00:00")),
              move("mar", shoptest::cairo("2026-03-04T12:00:00")), move("future", now + 5000)});
    const QList<StockMove> got = services::stockMovesBetween(*_engine, now - 30 * kRecordsDay, now + 1000);
    // Moves of one time keep their stored order; the window's ends are included.
    EXPECT_EQ(ids(got), (QStringList{"mar", "mar-a", "mar-b", "feb", "feb-edge"}));
    // The typed fields come back as move() wrote them.
    EXPECT_EQ(got.first().productName, QStringLiteral("شاي"));
    EXPECT_EQ(got.first().qty, -1000);
}

TEST_F(StockRecordsTest, OnlyTheNewestOfManyMovesAreRead) {
    const qint64 now = _clock.nowMs();
    QList<StockMove> moves;
    for (int i = 0; i < 600; ++i)
        moves.append(move(QStringLiteral("m%1").arg(i, 3, 10, QChar(u'0')), now - 20 * kRecordsDay + i * 60'000LL));
    putMoves(moves);
    // With a limit of 500 the newest 500 are kept, m599 down to m100. The oldest hundred, m000 to
    // m099, are dropped.
    const QList<StockMove> got = services::stockMovesBetween(*_engine, now - 30 * kRecordsDay, now + 1000, 500);
    ASSERT_EQ(got.size(), 500);
    EXPECT_EQ(got.first().id, "m599");
    EXPECT_EQ(got.last().id, "m100");
    // Without a limit all 600 are read. A limit of 0 gives an empty list, not the whole window.
    EXPECT_EQ(services::stockMovesBetween(*_engine, now - 30 * kRecordsDay, now + 1000).size(), 600);
    EXPECT_TRUE(services::stockMovesBetween(*_engine, now - 30 * kRecordsDay, now + 1000, 0).isEmpty());
}

// The moves shown are the window's newest, as the whole window read move by move orders them:
// with times shared across the limit and across months, a void's moves stamped after the month
// whose ledger holds them, and the months open or read from their files.
TEST_F(StockRecordsTest, TheNewestMovesAreTheFirstOfTheWholeWindow) {
    const qint64 now = _clock.nowMs();  // 5 March
    QList<StockMove> moves;
    // 7919 shares no factor with 900, so (i * 7919) % 900 visits each of 0..899 once and ids
    // follow no time order. i / 3 gives 300 steps of 2,304,000 ms, which is 691,200,000 ms,
    // exactly eight days.
    for (int i = 0; i < 900; ++i)  // three moves at a time over eight days, about half of them in February
        moves.append(move(QStringLiteral("m%1").arg((i * 7919) % 900, 3, 10, QChar(u'0')),
                          now - 8 * kRecordsDay + (i / 3) * 2'304'000LL));
    putMoves(moves);
    // A void posted today of a February sale is written into February's ledger.
    _db->ledgerAtMs(now - 10 * kRecordsDay)->transaction([&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(QStringLiteral("stock_moves")), "void", move("void", now - 60'000, "void").toMap());
    });
    const qint64 from = now - 30 * kRecordsDay, to = now + 1000;
    for (const char* pass : {"open", "from the files"}) {
        // The second pass restarts first, so the same checks also run on months read back from
        // their files.
        if (std::string(pass) == "from the files") restart();
        const QStringList all = ids(services::stockMovesBetween(*_engine, from, to));
        // The 900 moves plus the void.
        ASSERT_EQ(all.size(), 901);
        // The limits cover cuts inside a group of three equal times, the middle of the window, the
        // void's place, the exact total of 901 and beyond it. Each limit must give the same prefix
        // as the unlimited read.
        for (const int limit : {1, 2, 3, 250, 500, 601, 900, 901, 1000}) {
            SCOPED_TRACE(testing::Message() << pass << ", limit " << limit);
            EXPECT_EQ(ids(services::stockMovesBetween(*_engine, from, to, limit)), all.mid(0, limit));
        }
    }
}

TEST_F(StockRecordsTest, ReceiptsOfAWindowNewestFirstAndTheEnginesTotal) {
    data::Product a = shoptest::product(QStringLiteral("A"), 1500, 1000);
    addProduct(a);
    _catalog->load();
    const data::AppUser owner{
        .id = QStringLiteral("u1"), .name = QStringLiteral("سارة"), .role = QStringLiteral("owner")};
    const QList<PurchaseLine> lines{{.productId = a.id, .name = a.name, .qty = 1500, .unitCost = 235}};
    EXPECT_EQ(services::purchaseTotal(lines), 353);  // 352.5 rounded half away from zero
    // The September receipt falls 185 days before 5 March, outside the 180-day window, so only two
    // of the three are read.
    _clock.set(shoptest::cairo("2025-09-01T10:00:00"));
    _engine->receivePurchase(&owner, lines, 0, false, std::nullopt, std::nullopt);
    _clock.set(shoptest::cairo("2026-02-01T10:00:00"));
    const data::Purchase older =
        _engine->receivePurchase(&owner, lines, 0, false, std::nullopt, std::nullopt);
    _clock.set(shoptest::cairo("2026-03-05T10:00:00"));
    const data::Purchase newer =
        _engine->receivePurchase(&owner, lines, 100, false, std::nullopt, std::nullopt);
    const qint64 now = _clock.nowMs();
    const QList<data::Purchase> got = services::purchasesBetween(*_engine, now - 180 * kRecordsDay, now + 1000);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], newer);
    EXPECT_EQ(got[1], older);
    // A total of 353 less 100 paid leaves 253 owed.
    EXPECT_EQ(got[0].total - got[0].paid, 253);
}

TEST_F(StockRecordsTest, ExpiryBatchesAreTypedAsStored) {
    // Batches are put into the main store as raw maps, so the reader's typing is checked against
    // stored values and not against the engine's writes.
    putMain(QStringLiteral("batches"), QStringLiteral("b1"),
            mireld::ValueMap{{"id", QStringLiteral("b1")}, {"productId", QStringLiteral("p1")}, {"qty", qint64(2500)},
                     {"exp", _clock.nowMs() + kRecordsDay}, {"cost", qint64(450)}, {"ts", qint64(77)}});
    putMain(QStringLiteral("batches"), QStringLiteral("b0"),
            mireld::ValueMap{{"id", QStringLiteral("b0")}, {"productId", QStringLiteral("p2")}, {"qty", qint64(1000)},
                     {"exp", _clock.nowMs() - 2 * kRecordsDay}, {"cost", qint64(1)}, {"ts", qint64(5)}});
    // Both batches come back, including b0, whose exp has already passed. b0, with the earlier exp
    // and the smaller ts, is listed first.
    const QList<services::ExpiryBatch> got = services::expiryBatches(*_engine, 14);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].id, "b0");
    EXPECT_EQ(got[1], (services::ExpiryBatch{.id = "b1", .productId = "p1", .qty = 2500, .exp = _clock.nowMs() + kRecordsDay,
                                             .cost = 450, .ts = 77}));
}

TEST_F(StockRecordsTest, ChecksRefuseWithTheEnginesMessages) {
    const QList<PurchaseLine> one{{.productId = "A", .qty = 1000, .unitCost = 1000}};
    struct Case {
        QList<PurchaseLine> lines;
        qint64 paid;
        const char16_t* refusal;
    };
    const Case cases[] = {{{}, 0, u"مفيش أصناف في إذن الاستلام"},
                          {one, 1001, u"المدفوع أكبر من إجمالي الفاتورة"},
                          {one, 1000, u"<accepted>"},
                          {one, 0, u"<accepted>"}};
    // refusal() gives the thrown message, or "<accepted>" when the check passes. One line of qty
    // 1000 at unitCost 1000 totals 1000. The empty list is refused, paying 1001 is refused, and
    // paying 1000 or 0 is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { services::checkPurchase(c.lines, c.paid); }), QString::fromUtf16(c.refusal));
    // Zero and negative amounts get the same message; one is the smallest amount accepted.
    EXPECT_EQ(refusal([] { services::checkPaymentAmount(0); }), QStringLiteral("المبلغ لازم يكون أكبر من صفر"));
    EXPECT_EQ(refusal([] { services::checkPaymentAmount(-5); }), QStringLiteral("المبلغ لازم يكون أكبر من صفر"));
    EXPECT_EQ(refusal([] { services::checkPaymentAmount(1); }), QStringLiteral("<accepted>"));
}

}  // namespace
