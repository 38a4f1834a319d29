// The cloud tree after a scripted day of trading, compared with a golden file that a person
// has read; and the same tree reached after an upload that failed half-way, which must lose
// nothing and send the same keys again. TOVRA_UPDATE_GOLDENS=1 rewrites the golden file.
#include "../sync_fixture.h"

#include "data/app_user.h"
#include "data/customer.h"
#include "data/purchase.h"
#include "services/sync/stream/tree_mirror.h"

#include <QFile>
#include <algorithm>

namespace synctest {
namespace {

using cloudtest::FaultKind;

const QString kGolden = QStringLiteral(TOVRA_SYNC_GOLDEN_DIR "/day.json");

// Indented JSON that keeps the keys in the order the tree holds them, so the file reads as the
// phone receives it and a swapped key shows in the diff.
void pretty(QByteArray& out, const Value& v, int depth) {
    if (!v.isMap() || v.asMap().isEmpty()) {
        out += mireld::JsonWriter::write(v);
        return;
    }
    out += "{\n";
    const ValueMap& m = v.asMap();
    for (qsizetype i = 0; i < m.size(); ++i) {
        out += QByteArray(depth + 1, ' ');
        out += mireld::JsonWriter::write(Value(m.entryAt(i).key));
        out += ": ";
        pretty(out, m.entryAt(i).value, depth + 1);
        out += i + 1 < m.size() ? ",\n" : "\n";
    }
    out += QByteArray(depth, ' ') + "}";
}

QByteArray pretty(const Value& v) {
    QByteArray out;
    pretty(out, v, 0);
    return out + "\n";
}

class SyncDayTest : public SyncTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        openShop(shortTimings());
        link();
        server->setStampMs(cairo("2026-03-05T10:00:01"));
        scriptedDay();
    }

    static cloud::FbTimings shortTimings() {
        cloud::FbTimings t = quietTimings();
        t.responseMs = 400;  // a stalled merge ends quickly
        t.bodyMs = 400;
        return t;
    }

    data::Sale sellLines(const data::Shift& shift, QList<std::pair<QString, qint64>> items,
                         QList<data::Payment> payments, std::optional<data::Customer> customer = std::nullopt) {
        QList<services::CartLine> lines;
        for (const auto& [id, qty] : items) {
            const data::Product p = _catalog->products().value(id);
            lines.append(services::CartLine{QStringLiteral("L%1").arg(lines.size() + 1), p, qty, p.price, 0});
        }
        const services::CartTotals t = services::calcCart(lines, *_settings, {});
        if (payments.size() == 1 && payments[0].amount == 0) payments[0].amount = t.total;
        return _engine->commitSale(_actor, t, payments, shift, {}, customer);
    }

    // Yesterday one shift of two sales; today a shift still open with cash, card, wallet and
    // credit sales, a return, a void, an expense from the drawer, goods received with a batch
    // expiring in five days, and a product deleted.
    void scriptedDay() {
        _db->main().transaction([&](mireld::MireldTransaction& txn) {
            const struct {
                const char* id;
                const char16_t* name;
                qint64 price, cost, min;
                bool weighted;
            } items[] = {{"p1", u"رز ١ كيلو", 3500, 3000, 30, false},
                         {"p2", u"لبن كامل الدسم", 2500, 2100, 20, false},
                         {"p3", u"جبنة رومي", 32000, 27000, 0, true},
                         {"p4", u"عصير مانجو", 1500, 1100, 0, false}};
            for (const auto& it : items) {
                data::Product p = shoptest::product(QString::fromLatin1(it.id), it.price, it.cost);
                p.name = QString::fromUtf16(it.name);
                p.minStock = it.min * 1000;
                p.weighted = it.weighted;
                if (p.weighted) p.unit = QStringLiteral("kg");
                p.trackExpiry = p.id == u"p2";
                data::dbPut(txn, data::st("products"), p.id, p.toMap());
                data::dbPut(txn, data::st("levels"), p.id, ValueMap{{"id", p.id}, {"qty", 30'000}});
            }
            data::Customer c{.id = "c1", .name = QStringLiteral("أم أحمد"), .phone = "01001234567"};
            c.creditLimit = 100'000;
            c.createdAt = 0;
            data::dbPut(txn, data::st("customers"), c.id, c.toMap());
        });
        _catalog->load();

        _clock.set(cairo("2026-03-04T18:00:00"));
        data::Shift yesterday = openShift(20000);
        sellLines(yesterday, {{"p1", 2000}}, {{"cash", 0, {}}});
        sellLines(yesterday, {{"p4", 3000}, {"p2", 1000}}, {{"card", 0, {}}});
        _clock.set(cairo("2026-03-04T23:00:00"));
        _engine->closeShift(yesterday, 20000 + 7000, _actor, QStringLiteral("تمام"));

        _clock.set(cairo("2026-03-05T09:00:00"));
        data::Shift today = openShift(10000);
        _clock.advance(60'000);
        const data::Sale first = sellLines(today, {{"p1", 1000}, {"p2", 2000}}, {{"cash", 10000, {}}});
        _clock.advance(60'000);
        sellLines(today, {{"p3", 750}}, {{"card", 10000, {}}, {"cash", 14000, {}}});
        _clock.advance(60'000);
        sellLines(today, {{"p2", 1000}, {"p4", 2000}}, {{"wallet", 0, {}}});
        _clock.advance(60'000);
        sellLines(today, {{"p1", 3000}}, {{"credit", 0, {}}}, _catalog->customers().value("c1"));
        _clock.advance(60'000);
        data::Sale wrong = sellLines(today, {{"p4", 1000}}, {{"cash", 0, {}}});
        _clock.advance(60'000);
        _engine->voidSale(wrong, QStringLiteral("اتسجلت مرتين"), _actor, today);
        _clock.advance(60'000);
        _engine->commitReturn(_actor, {first.lines[1]}, {{"cash", first.lines[1].net, {}}}, today,
                              QStringLiteral("تالف"), first);
        _clock.advance(60'000);
        // Expenses and receipts are posted by someone allowed them: an owner under the same name.
        const data::AppUser owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
        _engine->addExpense(&owner, 2500, QStringLiteral("نظافة"), true, QStringLiteral("منظفات"), today);
        _clock.advance(60'000);
        _engine->receivePurchase(&owner,
                                 {data::PurchaseLine{.productId = "p2", .name = "p2", .qty = 12'000, .unitCost = 2100,
                                                     .expiry = cairo("2026-03-10T00:00:00")}},
                                 0, false, std::nullopt, std::nullopt);
        _clock.advance(60'000);
        _catalog->purgeProducts({"p4"});
        _clock.set(cairo("2026-03-05T10:00:00"));
    }

    Value shopTree() const { return cloud("shops/S"); }

    // The golden file, or a note that it was rewritten.
    void expectGolden(const Value& tree) {
        const QByteArray got = pretty(tree);
        if (qEnvironmentVariableIntValue("TOVRA_UPDATE_GOLDENS") == 1) {
            QFile f(kGolden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(got);
            GTEST_SKIP() << "golden rewritten: " << kGolden.toStdString();
        }
        QFile f(kGolden);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file; run with TOVRA_UPDATE_GOLDENS=1";
        EXPECT_EQ(got.toStdString(), f.readAll().toStdString());
    }
};

TEST_F(SyncDayTest, TreeAfterTheDayMatchesTheGolden) {
    _sync->start();
    ASSERT_TRUE(streamConnected());
    push(true, true);
    EXPECT_EQ(outboxRows(), 0);
    expectGolden(shopTree());
}

// A merge that fails in any of these ways loses nothing: the rows stay counted, and the next
// upload brings the tree to the same state as an upload that never failed.
TEST_F(SyncDayTest, AMergeThatFailsLosesNothing) {
    const struct {
        const char* name;
        cloudtest::Fault fault;
    } cases[] = {
        {"500", {"PATCH", "shops/S", FaultKind::Answer, 500, R"({"error":"Internal error"})", -1}},
        {"reset", {"PATCH", "shops/S", FaultKind::ResetMidBody, 200, {}, -1}},
        {"stall", {"PATCH", "shops/S", FaultKind::Stall, 0, {}, -1}},
    };
    _sync->start();
    ASSERT_TRUE(streamConnected());
    const int rows = outboxRows();
    ASSERT_EQ(rows, 9);  // every sale, the return and the void
    for (const auto& c : cases) {
        server->addFault(c.fault);
        push(true, true);
        EXPECT_EQ(outboxRows(), rows) << c.name;
        EXPECT_EQ(_sync->pending(), rows) << c.name;
        EXPECT_TRUE(cloud("shops/S/sales").isNull()) << c.name;
        EXPECT_FALSE(_settings->flag(u"cloudBackfilled")) << c.name;
        server->clearFaults();
    }
    push(true, true);
    EXPECT_EQ(outboxRows(), 0);
    expectGolden(shopTree());
}

TEST_F(SyncDayTest, AFailedExpiryWriteIsSentAgainByTheNextGathering) {
    _sync->start();
    ASSERT_TRUE(streamConnected());
    server->addFault({"PUT", "shops/S/expiry/D1", FaultKind::Answer, 500, R"({"error":"Internal error"})", 1});
    push(true, true);
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_TRUE(cloud("shops/S/expiry/D1").isNull());
    push(true, true);
    Value expected = shopTree();
    ASSERT_FALSE(cloud("shops/S/expiry/D1").isNull());
    // The second live document counts no rows left; everything else is the golden day.
    const Value golden = [] {
        QFile f(kGolden);
        return f.open(QIODevice::ReadOnly) ? mireld::JsonReader().read(f.readAll()) : Value();
    }();
    ASSERT_FALSE(golden.isNull());
    EXPECT_EQ(json(cloud::applyPut(expected, "live/D1/pend", Value())),
              json(cloud::applyPut(golden, "live/D1/pend", Value())));
}

// Killed between the merge and the deletion of the uploaded rows, the computer keeps the rows;
// its next start sends the same sales under the same keys, and the tree is the golden day.
TEST_F(SyncDayTest, AComputerKilledAfterTheMergeSendsTheSameSalesAgain) {
    closeShop();
    EXPECT_EQ(runCrashChild(), QProcess::CrashExit);
    EXPECT_EQ(cloud("shops/S/sales/D1").asMap().size(), 8);  // the merge went through

    openShop(shortTimings());
    EXPECT_EQ(outboxRows(), 9);
    EXPECT_FALSE(_settings->flag(u"cloudBackfilled"));
    _sync->start();
    ASSERT_TRUE(streamConnected());
    push(true, true);
    EXPECT_EQ(outboxRows(), 0);
    expectGolden(shopTree());
}

// The child of the crash tests: over the parent's shop, either one upload that ends the process
// at the first write to the main database after the merge, or (TOVRA_SYNC_CRASH_MODE=command)
// a running link that ends it at the nth such write, while it carries out a command.
TEST(SyncCrashChild, UploadsThenDiesBeforeTheRowsAreDeleted) {
    const QString dir = qEnvironmentVariable("TOVRA_SYNC_CRASH_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "run by the crash test only";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tovra_sync_crash_child";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    platform::FixedClock clock(cairo("2026-03-05T10:00:00"));
    platform::ScopedClock clockScope(clock);
    platform::FaultInjectingFileSystem fs;
    mireld::DatabaseFactoryIo factory(fs);
    const auto box = platform::makeKeyFileSecretBox(dir + QStringLiteral("/user/secret.key"));
    const auto db = data::Db::openAt(dir + QStringLiteral("/data"), factory);
    const auto settings = services::AppSettings::load(*db, *box);
    services::Catalog catalog(*db, *settings, platform::Clock::instance());
    catalog.load();
    services::Engine engine(*db, *settings, catalog, platform::Clock::instance());
    engine.init();
    services::Auth auth(*db, platform::Clock::instance());
    auth.load();
    services::Reports reports(*db, catalog);
    cloud::FbTransport transport;
    transport.identityHost = qEnvironmentVariable("TOVRA_SYNC_CRASH_IDENTITY");
    transport.tokenHost = qEnvironmentVariable("TOVRA_SYNC_CRASH_TOKEN");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(QSslCertificate(qgetenv("TOVRA_SYNC_CRASH_CA")));
    transport.tls = tls;
    transport.timings = quietTimings();
    services::CloudSyncService sync(*db, *settings, engine, catalog, reports, auth, transport);
    const bool command = qEnvironmentVariable("TOVRA_SYNC_CRASH_MODE") == u"command";
    platform::Fault crash;
    crash.op = platform::FileOp::Append;
    crash.pathEndsWith = QStringLiteral("main.db");
    crash.nth = std::max(1, qEnvironmentVariableIntValue("TOVRA_SYNC_CRASH_NTH"));
    crash.crash = true;
    if (command) fs.add(crash);
    sync.start();
    if (command) {
        // Every command answered and kept: the process outlived the nth write.
        const bool answered = QTest::qWaitFor([&] {
            const QList<ValueMap> kept = data::dbAll(db->main(), data::st("remote_cmds"));
            return !kept.isEmpty() && std::all_of(kept.begin(), kept.end(),
                                                  [](const ValueMap& c) { return c.value(u"ans").isMap(); });
        }, 20000);
        ADD_FAILURE() << "the command wrote too little to the main database" << (answered ? " and was answered" : "");
        return;
    }
    fs.add(crash);
    cloudtest::wait(sync.push(true, true));
    ADD_FAILURE() << "the upload wrote nothing to the main database after its merge";
}

}  // namespace
}  // namespace synctest
