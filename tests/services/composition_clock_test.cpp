// The composition hands its one clock to every service: what they stamp (a sale, a shift, an
// audit line, a drawer move, a saved product) and what they decide by time (a promotion's
// window) follow that clock, never the process-wide one. The process-wide clock is pinned more
// than a month away, so a service that still read it would stamp another time into another
// month's ledger.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/pay.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "posting_test_support.h"
#include "services/catalog/catalog.h"
#include "services/checkout/checkout.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

namespace {

using shoptest::cairo;

class CompositionClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        _s = services::Services::init(
            {.dataDir = _tmp.filePath(QStringLiteral("data")), .box = _box.get(), .clock = &_clock});
    }
    void TearDown() override {
        if (_s) _s->db->close();
    }

    data::Product saved(qint64 price) {
        data::Product p = shoptest::product(QStringLiteral("p1"), price);
        return _s->catalog->saveProduct(p);
    }

    const qint64 _now = cairo("2026-03-05T10:00:00");
    QTemporaryDir _tmp;
    // Another month: a service reading the process's clock would be caught by time and ledger.
    platform::FixedClock _processClock{cairo("2026-04-20T18:30:00")};
    platform::ScopedClock _processScope{_processClock};
    platform::FixedClock _clock{_now};
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.filePath(QStringLiteral("key/secret.key")));
    std::unique_ptr<services::Services> _s;
    const services::Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
};

TEST_F(CompositionClockTest, ServicesStampAndDecideByTheClockTheyWereHanded) {
    struct Case {
        const char* what;
        std::function<qint64()> stamp;  // the time the service wrote
    };
    const Case cases[] = {
        {"a shift's open time", [&] { return _s->engine->openShift(_actor, 10000).openedAt; }},
        {"a sale's time",
         [&] {
             const data::Shift shift = *_s->engine->openShiftOf(_s->settings->deviceId());
             _s->checkout->add(saved(1500), 1000);
             const services::CartTotals totals = _s->checkout->totals();
             return _s->engine
                 ->commitSale(_actor, totals, {data::Payment{QStringLiteral("cash"), totals.total, {}}},
                              shift, {})
                 .ts;
         }},
        {"a drawer move's time",
         [&] {
             const data::Shift shift = *_s->engine->openShiftOf(_s->settings->deviceId());
             return _s->engine->cashMove(QStringLiteral("deposit"), 500, _actor, shift, {}).ts;
         }},
        {"a saved product's time", [&] { return saved(1500).updatedAt; }},
        {"a new customer's time", [&] { return _s->catalog->newCustomer().createdAt; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _clock.advance(60'000);
        EXPECT_EQ(c.stamp(), _clock.nowMs());
    }

    // Every audit line those postings wrote is in the ledger of the handed clock's month,
    // stamped within the minutes it was moved through.
    const QList<mireld::ValueMap> lines =
        data::dbAll(*_s->db->ledgerFor(core::monthKey(_now)), data::st(services::stores::kAudit));
    ASSERT_FALSE(lines.isEmpty());
    for (const mireld::ValueMap& line : lines) {
        SCOPED_TRACE(line.value(u"action").asText().toStdString());
        EXPECT_GT(line.value(u"ts").asInt(), _now);
        EXPECT_LE(line.value(u"ts").asInt(), _clock.nowMs());
    }
    EXPECT_FALSE(_s->db->months().contains(core::monthKey(_processClock.nowMs())));
}

TEST_F(CompositionClockTest, APromotionsWindowIsJudgedByTheHandedClock) {
    const data::Product p = saved(2000);
    // Live up to the handed clock's very minute, long over by the process's clock.
    _s->catalog->savePromo(data::Promo{.id = QStringLiteral("half"),
                                       .name = QStringLiteral("نص السعر"),
                                       .productId = p.id,
                                       .value = 5000,
                                       .from = _now - 3'600'000,
                                       .to = _now});
    _s->checkout->add(p, 1000);
    EXPECT_EQ(_s->checkout->totals().total, 1000) << "the promotion's last minute still counts";
    _clock.advance(1);
    EXPECT_EQ(_s->checkout->totals().total, 2000) << "one moment after its window the promotion is over";
}

TEST_F(CompositionClockTest, AnApprovalLockLastsByTheHandedClock) {
    services::Auth& auth = *_s->auth;
    data::AppUser owner = auth.newUser(QStringLiteral("منى"), QStringLiteral("owner"));
    owner = auth.saveUser(owner, QStringLiteral("1234"), {});
    for (int i = 0; i < services::Auth::kMaxFailed; ++i)
        auth.approve(QStringLiteral("discount"), QStringLiteral("9999"));
    EXPECT_EQ(auth.approvalsLockedUntil(), _now + services::Auth::kLockMs);
}

TEST_F(CompositionClockTest, TheDataFolderIsKeptByTheHandedClock) {
    const qint64 openedAt = _s->engine->openShift(_actor, 10000).openedAt;
    _s->db->finishDailyBackup();
    const QDir data(_tmp.filePath(QStringLiteral("data")));
    const QString month = core::monthKey(_now);

    // The posting's journal line is in the handed month's file, stamped by the handed clock.
    const QStringList journals = QDir(data.filePath(QStringLiteral("journal"))).entryList(QDir::Files);
    EXPECT_EQ(journals.join(u' ').toStdString(), (month + QStringLiteral(".jsonl")).toStdString());
    QFile journal(data.filePath(QStringLiteral("journal/") + month + QStringLiteral(".jsonl")));
    if (journal.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(QJsonDocument::fromJson(journal.readLine()).object().value(u"t").toInteger(), openedAt);
    }

    // Today's backup is the handed day's: named by it and remembered as done on it.
    const QStringList backups =
        QDir(data.filePath(QStringLiteral("backups"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().startsWith(QStringLiteral("tovra_") + core::dayKey(_now) + u'_'))
        << backups.first().toStdString();
    const auto last =
        data::dbGet(_s->db->main(), data::st(QStringLiteral("meta")), QStringLiteral("lastBackup"));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->value(u"day").asText().toStdString(), core::dayKey(_now).toStdString());

    // The handed month is the current one: its ledger is the one postings go to, and it stays
    // open when a read over later months releases what it opened.
    EXPECT_EQ(_s->db->currentLedger(), _s->db->ledgerFor(month));
    for (const char* later : {"2026-06", "2026-07", "2026-08"}) _s->db->ledgerFor(QString::fromLatin1(later));
    _s->db->releaseLedger(month);
    EXPECT_TRUE(_s->db->ledgerIsOpen(month));
}

}  // namespace
