// Kills a child process that posts a day's sales at each step of a posting (after the ledger
// commit, after the main commit, after the pending delete, and in the middle of a main-database
// append), starts it again (recovery, then the sales it has not made), and compares the shop
// with one that ran without interruption: every sale applied once, none twice, none lost.
//
// The child is a fork of this process that opens the data folder afresh, as crash tests of the
// database engine do.
#include "core/dates.h"
#include "core/ids.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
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
#include <QSet>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <map>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using services::PostingStep;

constexpr int kSales = 12;
// 23:50 on the last day of March, local time (read at first use, after the time zone is pinned).
qint64 dayStart() {
    static const qint64 ms =
        QDateTime::fromString(QStringLiteral("2026-03-31T23:50:00"), Qt::ISODate).toMSecsSinceEpoch();
    return ms;
}

// Where the child stops: at a step of the posting of one sale, or at the nth append to the main
// database, cut after a few bytes.
struct Kill {
    int sale = -1;
    std::optional<PostingStep> step;
    int mainAppend = 0;
};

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
        // As the program starts: this month's ledger opened on a worker meanwhile.
        db->openLedgerAhead(core::monthKey(platform::Clock::instance().nowMs()));
        catalog = std::make_unique<services::Catalog>(*db, *settings, platform::Clock::instance());
        catalog->load();
        engine = std::make_unique<services::Engine>(*db, *settings, *catalog, platform::Clock::instance());
    }
    ~Shop() {
        engine.reset();
        catalog.reset();
        settings.reset();
        db->close();
    }
};

QString productId(int i) {
    return QStringLiteral("P%1").arg(i);
}

// Products, two of them tracked with expiry batches, a customer on credit and the settings.
void prepare(const QString& dir) {
    platform::FixedClock clock(dayStart() - 3600'000);
    platform::ScopedClock scope(clock);
    Shop shop(dir, platform::FileSystem::standard());
    shop.settings->setMany({{"pointsEnabled", true}, {"roundingEnabled", true}, {"roundingStep", 25}});
    QList<services::StockEffect> received;
    for (int i = 0; i < 6; ++i) {
        data::Product p{.id = productId(i), .name = QStringLiteral("صنف %1").arg(i)};
        p.price = 1000 + 275 * i;
        p.cost = 700 + 150 * i;
        p.trackExpiry = i >= 4;
        data::dbPut(shop.db->main(), data::st(QStringLiteral("products")), p.id, p.toMap());
        received.append(
            services::StockEffect{p.id, 20000, true, p.cost, i >= 4 ? dayStart() + 86400'000 * i : 0});
    }
    data::Customer c{.id = QStringLiteral("c1"), .name = QStringLiteral("عميل")};
    c.creditLimit = 10'000'000;
    data::dbPut(shop.db->main(), data::st(QStringLiteral("customers")), c.id, c.toMap());
    // The shift every sale goes into, stored open as the engine checks it.
    data::dbPut(shop.db->main(), data::st(QStringLiteral("shifts")), QStringLiteral("sh1"),
                data::Shift{.id = QStringLiteral("sh1")}.toMap());
    shop.catalog->load();
    services::Effects e{.id = QStringLiteral("pu:opening"), .stock = received};
    shop.engine->_commit(e, clock.nowMs(), [](mireld::MireldTransaction&) {});
}

// The notes of the sales already stored ("w3" for sale 3).
QSet<QString> madeSales(data::Db& db) {
    QSet<QString> out;
    for (const ValueMap& s : db.queryRange(QStringLiteral("sales"), 0, dayStart() + 86400'000LL * 40))
        out.insert(s.value(u"note").asText());
    return out;
}

// One run of the day: recovery, then every sale not stored yet, in order. Sales cross midnight
// into a new month, so both month ledgers are in play.
int runDay(const QString& dir, const Kill& kill) {
    try {
        platform::FaultInjectingFileSystem fs;
        if (kill.mainAppend > 0) {
            platform::Fault f;
            f.op = platform::FileOp::Append;
            f.nth = kill.mainAppend;
            f.pathEndsWith = QStringLiteral("/main.db");
            f.tornBytes = 7;
            f.crash = true;
            fs.add(f);
        }
        platform::FixedClock clock(dayStart());
        platform::ScopedClock scope(clock);
        Shop shop(dir, fs);
        shop.engine->init();
        const QSet<QString> made = madeSales(*shop.db);
        int current = -1;
        shop.engine->setStepHook([&](PostingStep step, const QString&) {
            if (current == kill.sale && kill.step == step) ::kill(::getpid(), SIGKILL);
        });
        const data::Shift shift{.id = QStringLiteral("sh1")};
        const services::Actor actor{QStringLiteral("u1"), QStringLiteral("كاشير")};
        const data::Customer customer = shop.catalog->customers().value(QStringLiteral("c1"));
        for (int i = 0; i < kSales; ++i) {
            const QString note = QStringLiteral("w%1").arg(i);
            if (made.contains(note)) continue;
            clock.set(dayStart() + qint64(i) * 120'000);
            current = i;
            QList<services::CartLine> lines;
            for (const auto& [p, qty] :
                 {std::pair{i % 6, 1000 + (i % 3) * 500}, std::pair{(i + 2) % 6, 2000}}) {
                const data::Product product = shop.catalog->products().value(productId(p));
                lines.append(services::CartLine{QStringLiteral("L%1").arg(lines.size() + 1), product, qty,
                                                product.price, 0});
            }
            const services::CartTotals totals = services::calcCart(lines, *shop.settings, {});
            const bool onCredit = i % 3 == 0;
            QList<data::Payment> pays;
            if (onCredit) pays.append(data::Payment{QStringLiteral("credit"), 1000, {}});
            pays.append(data::Payment{QStringLiteral("cash"), totals.total - (onCredit ? 1000 : 0) + 50, {}});
            shop.engine->commitSale(actor, totals, pays, shift, note,
                                    onCredit ? std::optional<data::Customer>(customer) : std::nullopt);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        return 1;
    }
}

// The outcome of a run; ids are random per run, so records are described by what they hold.
QString describe(const QString& dir) {
    platform::FileSystem& fs = platform::FileSystem::standard();
    Shop shop(dir, fs);
    mireld::MireldDatabase& main = shop.db->main();
    ValueMap out;
    auto all = [](const mireld::DatabaseClient& client, const char* store) {
        return data::dbAll(client, data::st(QString::fromLatin1(store)));
    };
    auto keyed = [&](const char* store, std::initializer_list<const char*> fields) {
        ValueList rows;
        for (const ValueMap& r : all(main, store)) {
            ValueMap row;
            for (const char* f : fields) row.insert(QString::fromLatin1(f), r.value(QString::fromLatin1(f)));
            rows.append(Value(row));
        }
        out.insert(QString::fromLatin1(store), rows);
    };
    keyed("levels", {"id", "qty"});
    keyed("cust_bal", {"id", "bal", "points"});
    keyed("invoice_index", {"no"});
    keyed("seq", {"n"});
    keyed("batches", {"productId", "qty", "exp", "cost"});
    QStringList outbox;
    for (const ValueMap& r : all(main, "outbox"))
        outbox.append(r.value(u"kind").asText() + u'/' + r.value(u"month").asText());
    outbox.sort();
    out.insert(QStringLiteral("outbox"), outbox.join(u' '));
    out.insert(QStringLiteral("applied"), qint64(all(main, "applied").size()));
    for (const QString& month : shop.db->months()) {
        const auto ledger = shop.db->ledgerFor(month);
        QStringList sales;
        for (const ValueMap& s : all(ledger, "sales"))
            sales.append(s.value(u"no").asText() + u' ' + s.value(u"note").asText() + u' ' +
                         QString::number(s.value(u"total").asInt()));
        sales.sort();
        qint64 moved = 0, cash = 0, credit = 0;
        for (const ValueMap& m : all(ledger, "stock_moves")) moved += m.value(u"qty").asInt();
        for (const ValueMap& m : all(ledger, "cash_moves")) cash += m.value(u"amount").asInt();
        for (const ValueMap& m : all(ledger, "cust_ledger")) credit += m.value(u"amount").asInt();
        out.insert(month, ValueMap{{"sales", sales.join(QStringLiteral(", "))},
                                   {"moves", qint64(all(ledger, "stock_moves").size())},
                                   {"moved", moved},
                                   {"cash", cash},
                                   {"credit", credit},
                                   {"pending", qint64(all(ledger, "pending").size())}});
    }
    return QString::fromUtf8(mireld::JsonWriter::write(out));
}

// Runs the day in a child and answers how it ended.
int runChild(const QString& dir, const Kill& kill) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(runDay(dir, kill));  // never back into the test
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool killedBySignal(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
bool endedWell(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PostingCrashTest, EverySaleIsAppliedOnceWhereverThePostingStops) {
    // A kill loses nothing the kernel already holds: memory-backed storage keeps this short.
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir root((shm ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                       QStringLiteral("/tovra-posting-XXXXXX"));
    ASSERT_TRUE(root.isValid());

    const QString reference = root.path() + QStringLiteral("/reference");
    prepare(reference);
    ASSERT_TRUE(endedWell(runChild(reference, Kill{})));
    const QString expected = describe(reference);
    std::printf("the uninterrupted day: %s\n", qPrintable(expected));
    ASSERT_TRUE(expected.contains(QStringLiteral("01-P1-000012 w11")));
    ASSERT_TRUE(expected.contains(QStringLiteral("\"2026-04\"")));  // the day crossed into April

    struct Case {
        QString name;
        Kill kill;
        int pendingLeft;  // ledgers with a pending record after the kill
    };
    QList<Case> cases;
    const std::pair<PostingStep, const char*> steps[] = {
        {PostingStep::LedgerCommitted, "after the ledger commit"},
        {PostingStep::Applied, "after the main commit"},
        {PostingStep::PendingDeleted, "after the pending delete"},
    };
    for (int sale : {0, 5, 11}) {
        for (const auto& [step, name] : steps)
            cases.append({QStringLiteral("sale %1 %2").arg(sale).arg(QString::fromLatin1(name)),
                          Kill{sale, step, 0}, step == PostingStep::PendingDeleted ? 0 : 1});
    }
    // Main appends: each sale makes two, its counter then its effects. A cut one is removed at
    // the next open: a cut counter leaves the sale unmade (made again with the same number), cut
    // effects leave it pending.
    for (int nth : {2, 9, 14})
        cases.append({QStringLiteral("main append %1 cut short").arg(nth), Kill{-1, std::nullopt, nth},
                      nth % 2 == 0 ? 1 : 0});

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString dir = root.path() + QStringLiteral("/run%1").arg(++n);
        prepare(dir);
        ASSERT_TRUE(killedBySignal(runChild(dir, c.kill))) << "the child did not stop where planned";
        const QString stopped = describe(dir);
        EXPECT_EQ(stopped.count(QStringLiteral("\"pending\":1")), c.pendingLeft);
        // Stopped after the last sale's last step, the day is already whole.
        const bool whole = c.kill.sale == kSales - 1 && c.kill.step == PostingStep::PendingDeleted;
        EXPECT_EQ(stopped == expected, whole);
        ASSERT_TRUE(endedWell(runChild(dir, Kill{})));
        EXPECT_EQ(describe(dir).toStdString(), expected.toStdString());
    }
}

}  // namespace
