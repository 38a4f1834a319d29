// What the main database keeps of past postings once they can no longer be replayed: applied
// marks and invoice-index entries older than the three newest ledgers are dropped at start,
// right after recovery. Children are killed at a posting's steps and in the compaction that
// drops the marks; started again, every posting is applied exactly once and every sale is
// still found by its number.
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/shift.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/settings/app_settings.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "../posting_test_support.h"

namespace {

using mireld::Value;
using mireld::ValueMap;
using services::PostingStep;
using shoptest::cairo;

struct Shop {
    std::unique_ptr<mireld::DatabaseFactoryIo> factory;
    std::unique_ptr<platform::SecretBox> box;
    std::unique_ptr<data::Db> db;
    std::unique_ptr<services::AppSettings> settings;
    std::unique_ptr<services::Catalog> catalog;
    std::unique_ptr<services::Engine> engine;

    Shop(const QString& dir, platform::FileSystem& fs) {
        factory = std::make_unique<mireld::DatabaseFactoryIo>(fs);
        box = platform::makeKeyFileSecretBox(dir + QStringLiteral("/key"));
        db = data::Db::openAt(dir + QStringLiteral("/data"), *factory);
        settings = services::AppSettings::load(*db, *box);
        catalog = std::make_unique<services::Catalog>(*db, *settings, platform::Clock::instance());
        catalog->load();
        engine = std::make_unique<services::Engine>(*db, *settings, *catalog, platform::Clock::instance());
        engine->init();
    }
    ~Shop() {
        engine.reset();
        catalog.reset();
        settings.reset();
        db->close();
    }

    // A cash sale of 1.000 of product P1.
    data::Sale sell(const QString& note) {
        const data::Product p = catalog->products().value(QStringLiteral("P1"));
        const services::CartTotals totals =
            services::calcCart({services::CartLine{QStringLiteral("L1"), p, 1000, p.price, 0}}, *settings, {});
        return engine->commitSale(services::Actor{QStringLiteral("u1"), QStringLiteral("كاشير")}, totals,
                                  {data::Payment{QStringLiteral("cash"), totals.total, {}}},
                                  data::Shift{.id = QStringLiteral("sh1")}, note);
    }
    qint64 level() const { return catalog->levelOf(QStringLiteral("P1")); }
    qsizetype count(const char* store) const { return data::dbCount(db->main(), data::st(QString::fromLatin1(store))); }
    qsizetype pending() const {
        qsizetype n = 0;
        for (const QString& month : db->months()) n += data::dbCount(*db->ledgerFor(month), data::st("pending"));
        return n;
    }
};

// A sale in each of January to April; January's marks and index entry are the ones to drop.
// With oldNumbers, January also holds that many index entries and marks of another device, so
// that dropping them makes the main database due for a compaction.
void prepare(const QString& dir, int oldNumbers = 0) {
    platform::FixedClock clock(cairo("2026-01-10T10:00:00"));
    platform::ScopedClock pin(clock);
    Shop shop(dir, platform::FileSystem::standard());
    data::Product p{.id = QStringLiteral("P1"), .name = QStringLiteral("صنف")};
    p.price = 1000;
    data::dbPut(shop.db->main(), data::st("products"), p.id, p.toMap());
    // The shift every sale goes into, stored open as the engine checks it.
    data::dbPut(shop.db->main(), data::st("shifts"), QStringLiteral("sh1"), data::Shift{.id = QStringLiteral("sh1")}.toMap());
    shop.catalog->load();
    shop.engine->_commit(services::Effects{.id = QStringLiteral("pu:opening"),
                                           .stock = {services::StockEffect{p.id, 100'000, true, 500, 0}}},
                         clock.nowMs(), [](mireld::MireldTransaction&) {});
    if (oldNumbers > 0) {
        shop.db->main().transaction([&](mireld::MireldTransaction& txn) {
            for (int i = 1; i <= oldNumbers; ++i) {
                const QString no = QStringLiteral("01-P9-%1").arg(i, 6, 10, QChar(u'0'));
                data::dbPut(txn, data::st("invoice_index"), no,
                            ValueMap{{"no", no}, {"id", QStringLiteral("gone%1").arg(i)}, {"ts", clock.nowMs()}});
                data::dbPut(txn, data::st("applied"), QStringLiteral("old:%1").arg(i), ValueMap{{"ts", clock.nowMs()}});
            }
        });
    }
    for (const char* day : {"2026-01-10T11:00:00", "2026-02-10T11:00:00", "2026-03-10T11:00:00",
                            "2026-04-10T11:00:00"}) {
        clock.set(cairo(day));
        shop.sell(QString::fromLatin1(day).left(7));
    }
}

int runChild(const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool killed(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

QString root() {
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    return (shm ? QStringLiteral("/dev/shm") : QDir::tempPath()) + QStringLiteral("/tovra-guards-XXXXXX");
}

// What the shop holds after the next start, with the sale found by number as a check.
void expectWhole(const QString& dir, int sales) {
    platform::FixedClock clock(cairo("2026-04-21T09:00:00"));
    platform::ScopedClock pin(clock);
    Shop shop(dir, platform::FileSystem::standard());
    EXPECT_EQ(shop.level(), 100'000 - 1000 * sales) << "a posting applied twice or not at all";
    EXPECT_EQ(shop.pending(), 0);
    // January's marks and index entry are gone; February's on are kept.
    const qint64 february = cairo("2026-02-01T00:00:00");
    for (const ValueMap& mark : data::dbAll(shop.db->main(), data::st("applied")))
        EXPECT_GE(mark.value(u"ts").asInt(), february);
    EXPECT_EQ(shop.count("applied"), sales - 1);  // all but January's sale
    EXPECT_FALSE(data::dbGet(shop.db->main(), data::st("invoice_index"), "01-P1-000001").has_value());
    // Still found: by its full number and by its digits, from January's ledger.
    const auto byNo = shop.engine->findSaleByNo(QStringLiteral("01-P1-000001"));
    ASSERT_TRUE(byNo.has_value());
    EXPECT_EQ(byNo->note, "2026-01");
    const auto byDigits = shop.engine->findSaleByNo(QStringLiteral("1"));
    ASSERT_TRUE(byDigits.has_value());
    EXPECT_EQ(byDigits->no, "01-P1-000001");
    EXPECT_EQ(shop.engine->findSaleByNo(QStringLiteral("3"))->note, "2026-03");
    // One more start changes nothing.
    const qint64 level = shop.level();
    shop.engine->init();
    EXPECT_EQ(shop.level(), level);
    EXPECT_EQ(shop.count("applied"), sales - 1);
}

TEST(PostingGuardsTest, PendingInTheNewestLedgerIsFinishedOnceAfterOlderMarksWereDropped) {
    for (const PostingStep step : {PostingStep::LedgerCommitted, PostingStep::Applied}) {
        SCOPED_TRACE(int(step));
        QTemporaryDir tmp(root());
        ASSERT_TRUE(tmp.isValid());
        prepare(tmp.path());
        {
            // A start that drops January's marks, then a sale cut short in April.
            const int status = runChild([&] {
                platform::FixedClock clock(cairo("2026-04-20T10:00:00"));
                platform::ScopedClock pin(clock);
                Shop shop(tmp.path(), platform::FileSystem::standard());
                if (shop.count("applied") != 3) return 2;  // the marks were not dropped first
                shop.engine->setStepHook([&](PostingStep s, const QString&) {
                    if (s == step) ::kill(::getpid(), SIGKILL);
                });
                shop.sell(QStringLiteral("cut"));
                return 0;
            });
            ASSERT_TRUE(killed(status)) << status;
        }
        expectWhole(tmp.path(), 5);
    }
}

TEST(PostingGuardsTest, AKillInTheCompactionThatDropsMarksLosesNothing) {
    struct Case {
        const char* name;
        platform::FileOp op;
        const char* pathEndsWith;
    } cases[] = {
        {"writing the new file", platform::FileOp::Append, "/~main.db"},
        {"putting it in place", platform::FileOp::Replace, "/main.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp(root());
        ASSERT_TRUE(tmp.isValid());
        prepare(tmp.path(), 3000);
        const int status = runChild([&] {
            platform::FaultInjectingFileSystem fs;
            platform::Fault f;
            f.op = c.op;
            f.pathEndsWith = QString::fromLatin1(c.pathEndsWith);
            f.crash = true;
            fs.add(f);
            platform::FixedClock clock(cairo("2026-04-20T10:00:00"));
            platform::ScopedClock pin(clock);
            Shop shop(tmp.path(), fs);
            shop.db->main().compact();  // waits for the compaction the drop made due
            return 0;
        });
        ASSERT_TRUE(killed(status)) << status;
        expectWhole(tmp.path(), 4);
    }
}

}  // namespace

namespace {

// Dropping old marks only tidies: a start that finds the disk full with nothing pending opens
// the shop all the same, and the marks go at a later start that has room.
TEST(PostingGuardsTest, AStartOnAFullDiskOpensAndLeavesTheMarksForALaterStart) {
    QTemporaryDir tmp(root());
    ASSERT_TRUE(tmp.isValid());
    prepare(tmp.path());
    {
        platform::FixedClock clock(cairo("2026-04-20T10:00:00"));
        platform::ScopedClock pin(clock);
        platform::FaultInjectingFileSystem fs;
        fs.fillDisk();
        std::unique_ptr<Shop> shop;
        EXPECT_NO_THROW(shop = std::make_unique<Shop>(tmp.path(), fs));
        ASSERT_TRUE(shop);
        EXPECT_TRUE(shop->engine->recoveryProblem().isEmpty());
        EXPECT_EQ(shop->count("applied"), 5);  // the opening receipt and four sales: none dropped yet
        fs.clear();
        EXPECT_EQ(shop->sell(QStringLiteral("2026-04")).no, "01-P1-000005");
    }
    expectWhole(tmp.path(), 5);
}

}  // namespace
