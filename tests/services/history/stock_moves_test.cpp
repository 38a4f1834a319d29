// The stock moves' list reads each month's newest moves from the file kept beside its ledger:
// what it lists must be what the whole window gives read move by move, whatever happened to the
// ledgers since a file was made (a late posting, a void of an old sale, a posting whose file was
// never written before the program stopped) and whatever happened to the files.
#include "services/history/stock_moves.h"

#include "../shop_fixture.h"
#include "ledger_cache_harms.h"
#include "mireld/mireld_transaction.h"
#include "services/history/ledger_cache_file.h"
#include "services/store_names.h"

#include <algorithm>

namespace {

using data::StockMove;
using services::StockMoves;

constexpr qint64 kMovesDay = 86'400'000;

class StockMovesTest : public shoptest::ShopFixture {
  protected:
    // A busy February (1,200 moves, three at a time, so the newest kept end amid moves of one
    // time) and a quieter March up to today, the 5th (400 moves): the list's 500 take both.
    void generateShop() {
        QList<StockMove> moves;
        const qint64 feb = shoptest::cairo("2026-02-03T12:00:00"), mar = shoptest::cairo("2026-03-01T00:30:00");
        for (int i = 0; i < 1200; ++i) moves.append(move(feb + (i / 3) * 5'400'000LL));
        for (int i = 0; i < 400; ++i) moves.append(move(mar + (i / 2) * 1'500'000LL));
        putMoves(moves);
        // A void of a February sale, written into February's ledger at the time of two March moves.
        putMoves({move(mar + 150 * 1'500'000LL, QStringLiteral("void"))}, shoptest::cairo("2026-02-20T10:00:00"));
    }
    // Moves written as the engine writes them, into the ledger of the month of ledgerAt (their
    // own time's unless told: a void of an old sale goes into the sale's month at today's time).
    void putMoves(const QList<StockMove>& moves, qint64 ledgerAt = 0) {
        QMap<QString, QList<StockMove>> byMonth;
        for (const StockMove& m : moves) byMonth[core::monthKey(ledgerAt ? ledgerAt : m.ts)].append(m);
        for (const QList<StockMove>& month : byMonth)
            _db->ledgerAtMs(ledgerAt ? ledgerAt : month.first().ts)->transaction([&](mireld::MireldTransaction& txn) {
                for (const StockMove& m : month) data::dbPut(txn, data::st(services::stores::kStockMoves), m.id, m.toMap());
            });
    }
    // Every field distinct from move to move; ids not in time order, so a ledger's key order is not its time order.
    StockMove move(qint64 ts, const QString& type = QStringLiteral("sale")) {
        const int n = ++_n;
        return StockMove{.id = QStringLiteral("m%1").arg((n * 7919) % 100'000, 5, 10, QChar(u'0')),
                         .ts = ts,
                         .productId = QStringLiteral("p%1").arg(n % 37),
                         .productName = QStringLiteral("صنف %1").arg(n % 37),
                         .type = type,
                         .qty = -1000 - n,
                         .unitCost = 100 + n % 11,
                         .ref = QStringLiteral("INV-%1").arg(n),
                         .reason = n % 5 == 0 ? QStringLiteral("تالف") : QString(),
                         .userName = n % 2 ? QStringLiteral("سارة") : QStringLiteral("Omar")};
    }

    // The window read whole, move by move, newest first (moves of one time in the range read's
    // order), cut to limit.
    QList<StockMove> wholeWindow(qint64 from, qint64 to, qsizetype limit) {
        const QList<mireld::ValueMap> maps = _db->queryRange(services::stores::kStockMoves, from, to);
        QList<StockMove> all;
        for (const mireld::ValueMap& m : maps) all.append(StockMove::fromMap(m));
        std::stable_sort(all.begin(), all.end(), [](const StockMove& a, const StockMove& b) { return a.ts > b.ts; });
        return all.mid(0, limit);
    }

    struct Window {
        const char* name;
        qint64 from;
        qint64 to;
    };
    QList<Window> windows() const {
        const qint64 now = _clock.nowMs();
        return {{"the list's 30 days", now - 30 * kMovesDay, now + 1000},
                {"from amid February's newest", shoptest::cairo("2026-02-27T06:00:00"), now + 1000},
                {"ending before February's newest", now - 30 * kMovesDay, shoptest::cairo("2026-02-10T00:00:00")},
                {"March alone", shoptest::cairo("2026-03-01T00:00:00"), now + 1000}};
    }
    void expectEveryWindowAsReadWhole() {
        for (const Window& w : windows())
            for (const qsizetype limit : {qsizetype(1), qsizetype(3), qsizetype(250), services::kKeptMoves}) {
                SCOPED_TRACE(testing::Message() << w.name << ", limit " << limit);
                EXPECT_EQ(StockMoves(*_db).newest(w.from, w.to, limit), wholeWindow(w.from, w.to, limit));
            }
    }
    QList<StockMove> theList() {
        const qint64 now = _clock.nowMs();
        return StockMoves(*_db).newest(now - 30 * kMovesDay, now + 1000, services::kKeptMoves);
    }

    QString movesPath(const QString& month) const { return _db->dir() + QStringLiteral("/ledger/") + month + QStringLiteral(".moves"); }
    bool movesAreCurrent(const QString& month) const {
        const auto stamp =
            services::stampOfLedger(platform::FileSystem::standard(), _db->dir() + QStringLiteral("/ledger/") + month + QStringLiteral(".db"));
        QFile f(movesPath(month));
        return stamp && f.open(QIODevice::ReadOnly) && services::decodeMonthMoves(f.readAll(), *stamp);
    }
    QByteArray fileBytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int _n = 0;
};

TEST_F(StockMovesTest, TheListIsTheWholeWindowsNewestFromTheKeptFiles) {
    generateShop();
    expectEveryWindowAsReadWhole();
    EXPECT_TRUE(movesAreCurrent(QStringLiteral("2026-02")));
    EXPECT_TRUE(movesAreCurrent(QStringLiteral("2026-03")));
    const QList<StockMove> list = theList();
    ASSERT_EQ(list.size(), services::kKeptMoves);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const StockMove& m) { return core::monthKey(m.ts) == "2026-02"; }), 99);

    // After a start the list reads no month's ledger: only the files beside them.
    restart();
    _fs.add(platform::Fault{.op = platform::FileOp::Read, .always = true, .pathContains = QStringLiteral("/ledger/"),
                            .pathEndsWith = QStringLiteral(".db")});
    EXPECT_EQ(theList(), list);
    _fs.clear();
    expectEveryWindowAsReadWhole();
}

// A file is believed only while its ledger is the one it was made from.
TEST_F(StockMovesTest, PostingsAfterAFileWasMadeShowAtOnce) {
    generateShop();
    data::Product tea = shoptest::product(QStringLiteral("tea"), 1500, 900);
    addProduct(tea);
    expectEveryWindowAsReadWhole();
    const qint64 now = _clock.nowMs();
    const struct {
        const char* name;
        std::function<void()> post;
    } postings[] = {
        {"a late posting into February", [&] { putMoves({move(shoptest::cairo("2026-02-27T23:00:00"), QStringLiteral("purchase"))}); }},
        {"a void today of a February sale, written into February's ledger",
         [&] { putMoves({move(now - 60'000, QStringLiteral("void"))}, shoptest::cairo("2026-02-20T10:00:00")); }},
        {"an adjustment through the engine", [&] { _engine->adjustStock(services::Actor{"u1", "سارة"}, tea, QStringLiteral("جرد"), 2000); }},
        {"the same after a start", [&] { restart(); }},
    };
    for (const auto& p : postings) {
        SCOPED_TRACE(p.name);
        p.post();
        expectEveryWindowAsReadWhole();
    }
    EXPECT_EQ(theList().first().type, "adjust");
    EXPECT_EQ(theList()[1].type, "void");
}

// A posting commits to its ledger, and the program stops before the month's file is made again:
// the next start must not believe the file, even one written back over a newer one.
TEST_F(StockMovesTest, AFileLeftBehindByACrashIsNotBelieved) {
    generateShop();
    data::Product tea = shoptest::product(QStringLiteral("tea"), 1500, 900);
    addProduct(tea);
    expectEveryWindowAsReadWhole();
    const QByteArray before = fileBytes(movesPath(QStringLiteral("2026-03")));
    ASSERT_FALSE(before.isEmpty());
    _engine->adjustStock(services::Actor{"u1", "سارة"}, tea, QStringLiteral("تالف"), -500);
    restart();
    {
        QFile f(movesPath(QStringLiteral("2026-03")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
    }
    expectEveryWindowAsReadWhole();
    EXPECT_EQ(theList().first().type, "adjust");
    EXPECT_TRUE(movesAreCurrent(QStringLiteral("2026-03")));
}

// The shop's close makes the files of the open ledgers current, so the next start reads none.
TEST_F(StockMovesTest, AClosingShopKeepsTheOpenMonthsFiles) {
    generateShop();
    data::Product tea = shoptest::product(QStringLiteral("tea"), 1500, 900);
    addProduct(tea);
    expectEveryWindowAsReadWhole();
    _engine->adjustStock(services::Actor{"u1", "سارة"}, tea, QStringLiteral("جرد"), 3000);
    EXPECT_FALSE(movesAreCurrent(QStringLiteral("2026-03")));
    StockMoves(*_db).keepOpenMonths();
    EXPECT_TRUE(movesAreCurrent(QStringLiteral("2026-03")));
    const QList<StockMove> list = theList();
    restart();
    _fs.add(platform::Fault{.op = platform::FileOp::Read, .always = true, .pathContains = QStringLiteral("/ledger/"),
                            .pathEndsWith = QStringLiteral(".db")});
    EXPECT_EQ(theList(), list);
    EXPECT_EQ(list.first().type, "adjust");
}

// A file that is gone, cut short or damaged is made again from the ledger, which loses nothing.
TEST_F(StockMovesTest, ADamagedOrDeletedFileIsMadeAgain) {
    generateShop();
    expectEveryWindowAsReadWhole();
    restart();  // the ledgers are read from their files when a file is made again
    for (const char* month : {"2026-02", "2026-03"}) {
        SCOPED_TRACE(month);
        cachetest::afterEachHarm(
            movesPath(QString::fromLatin1(month)),
            [] { return services::encodeMonthMoves(services::LedgerStamp{.length = 12345, .tail = 1}, {}); },
            [&] {
                expectEveryWindowAsReadWhole();
                EXPECT_TRUE(movesAreCurrent(QString::fromLatin1(month)));
            });
    }
}

// The file keeps what the list shows, field for field, and refuses what it was not made from.
TEST(MonthMovesFile, ReadsBackWhatItKeptForItsStampOnly) {
    const services::LedgerStamp stamp{.length = 987654, .tail = 0x0123456789abcdefULL};
    const services::MonthMoves kept{
        .moves = {StockMove{.id = "a", .ts = 9, .productId = "p1", .productName = "شاي", .type = "sale", .qty = -1500,
                            .unitCost = 235, .ref = "INV-1", .reason = "", .userName = "سارة"},
                  StockMove{.id = "b", .ts = 8, .productId = "p2", .productName = "Rice", .type = "adjust", .qty = 2000,
                            .unitCost = 0, .ref = "", .reason = "تالف", .userName = "Omar"}},
        .whole = true};
    const QByteArray bytes = services::encodeMonthMoves(stamp, kept);
    EXPECT_EQ(services::decodeMonthMoves(bytes, stamp), kept);
    EXPECT_FALSE(services::decodeMonthMoves(bytes, services::LedgerStamp{.length = 987655, .tail = stamp.tail}));
    EXPECT_FALSE(services::decodeMonthMoves(bytes, services::LedgerStamp{.length = stamp.length, .tail = 1}));
    EXPECT_FALSE(services::decodeMonthMoves(bytes.left(bytes.size() - 1), stamp));
}

}  // namespace
