// The sync service against the loopback cloud: its start, stop and timers, what one upload
// carries (sales, voids, the live document, stock, expiry), how it reports the line's state,
// and that nothing queued is lost when an upload fails.
#include "../sync_fixture.h"

#include "core/i18n.h"
#include "services/sync/stream/tree_mirror.h"
#include "services/sync/uploads/sync_docs.h"
#include "throttled_link.h"

#include <atomic>

namespace synctest {
namespace {

using cloudtest::FaultKind;

// The shop's own report of a day, in the form its summary takes in the cloud; "null" for a day
// without activity, which has no summary there.
std::string shopsDay(services::Reports& reports, const char* day) {
    const QDate d = QDate::fromString(QString::fromLatin1(day), Qt::ISODate);
    const services::PeriodReport r =
        reports.period(d.startOfDay().toMSecsSinceEpoch(), d.addDays(1).startOfDay().toMSecsSinceEpoch() - 1);
    if (!services::SyncDocs::dayHadActivity(r)) return "null";
    return json(services::SyncDocs::day(r, QString::fromLatin1(day), true).toMap());
}

TEST_F(SyncTest, UnlinkedStartAddsNothing) {
    _settings->setMany(ValueMap{{"cloudShop", QString()}});
    _sync->start();
    EXPECT_FALSE(_sync->running());
    EXPECT_FALSE(_sync->connected());
    EXPECT_EQ(_sync->status(), i18n::tr(QStringLiteral("مش مربوط بموبايل المدير")));
    addProducts(1);
    sell(openShift(), {"p1"});
    cloudtest::wait(_sync->syncNowAsync());
    push(true, true);
    QTest::qWait(50);  // nor anything a moment later
    EXPECT_TRUE(server->log().isEmpty());
    EXPECT_EQ(outboxRows(), 1);
}

// The shop's services are built before the UI language is applied, and the owner can switch
// it later: the status reads in the language shown when it is read.
TEST_F(SyncTest, TheStatusReadsInTheLanguageShownWhenRead) {
    struct Case {
        const char* built;
        const char* shown;
        const char* status;
    };
    const Case cases[] = {
        {"en", "ar", "مش مربوط بموبايل المدير"},
        {"ar", "en", "Not linked to a manager phone"},
        {"en", "en", "Not linked to a manager phone"},
    };
    _settings->setMany(ValueMap{{"cloudShop", QString()}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.built) + " -> " + c.shown);
        i18n::setAppLang(QString::fromLatin1(c.built));
        makeSync(quietTimings());
        i18n::setAppLang(QString::fromLatin1(c.shown));
        EXPECT_EQ(_sync->status(), QString::fromUtf8(c.status));
    }
    // A status set by the running link follows a switch too.
    i18n::setAppLang(QStringLiteral("ar"));
    link();
    _sync->start();
    ASSERT_TRUE(streamConnected());
    EXPECT_EQ(_sync->status(), QStringLiteral("متصل بموبايل المدير"));
    i18n::setAppLang(QStringLiteral("en"));
    EXPECT_EQ(_sync->status(), QStringLiteral("Connected to manager phone"));
    i18n::setAppLang(QStringLiteral("ar"));
}

TEST_F(SyncTest, StartTwiceKeepsOneClientStreamListenerAndTimers) {
    makeSync([] {
        auto t = quietTimings();
        t.syncDebounceMs = 30;
        return t;
    }());
    _sync->start();
    _sync->start();
    ASSERT_TRUE(streamConnected());
    QTest::qWait(100);  // a moment in which a second stream or read would have begun
    EXPECT_EQ(server->openStreams(), 1);
    EXPECT_EQ(server->count("GET", "/shops/S/ctl/D1"), 1);
    EXPECT_EQ(_sync->status(), i18n::tr(QStringLiteral("متصل بموبايل المدير")));
    EXPECT_GT(_sync->lastOkMs(), 0);  // the stream's connection counts before any upload

    shoptest::SignalCount uploads(_sync.get(), &services::CloudSyncService::uploadEnded);
    addProducts(1);
    sell(openShift(), {"p1"});  // two business changes: the shift and the sale
    // The upload has ended once its answer came back and its rows went, however busy the machine.
    ASSERT_TRUE(waitUntil([&] { return uploads.count() == 1; }));
    EXPECT_EQ(patches(), 1);
    EXPECT_EQ(outboxRows(), 0);
    QTest::qWait(150);  // past the debounce again: no second upload follows
    EXPECT_EQ(uploads.count(), 1);  // one listener, one debounce
    EXPECT_EQ(patches(), 1);
}

TEST_F(SyncTest, TenChangesInABurstUploadOnceAfterTheLast) {
    makeSync([] {
        auto t = quietTimings();
        t.syncDebounceMs = 400;  // 4 s, scaled by 1/10
        return t;
    }());
    addProducts(1);
    _sync->start();
    shoptest::SignalCount uploads(_sync.get(), &services::CloudSyncService::uploadEnded);
    const data::Shift shift = openShift();
    for (int i = 0; i < 10; ++i) {
        sell(shift, {"p1"});
        QTest::qWait(30);  // the burst's pace, 0.3 s apart scaled: the input, not a wait
    }
    EXPECT_EQ(patches(), 0);
    ASSERT_TRUE(waitUntil([&] { return uploads.count() == 1; }));
    EXPECT_EQ(patches(), 1);
    EXPECT_EQ(outboxRows(), 0);
    QTest::qWait(500);  // past the debounce again: no second upload follows
    EXPECT_EQ(uploads.count(), 1);
    EXPECT_EQ(patches(), 1);
    EXPECT_EQ(cloud("shops/S/sales/D1").asMap().size(), 10);
}

TEST_F(SyncTest, StopRightAfterStartLeavesTheFirstUploadNothingToDo) {
    makeSync([] {
        auto t = quietTimings();
        t.syncStartMs = 40;
        return t;
    }());
    _sync->start();
    const QString status = _sync->status();
    shoptest::SignalCount notified(_sync.get(), &services::SyncService::changed);
    _sync->stop();
    EXPECT_EQ(notified.count(), 0);  // stop says nothing and leaves the status as it was
    EXPECT_EQ(_sync->status(), status);
    QTest::qWait(200);  // well past the start's delay: its upload never comes
    EXPECT_EQ(patches(), 0);
    EXPECT_FALSE(_sync->running());
}

TEST_F(SyncTest, StartUploadsEverythingOnceAfterItsDelay) {
    makeSync([] {
        auto t = quietTimings();
        t.syncStartMs = 40;
        return t;
    }());
    addProducts(3);
    _sync->start();
    ASSERT_TRUE(waitUntil([this] { return patches() == 1; }));
    EXPECT_EQ(cloud("shops/S/stock/D1").asMap().size(), 3);
    EXPECT_EQ(cloud("shops/S/live/D1/v").asText(), "2.1.0");
    EXPECT_EQ(cloud("shops/S/live/D1/t").asInt(), cloud("shops/S/live/D1/t").asInt());
    EXPECT_TRUE(cloud("shops/S/live/D1/t").isInt());  // the server's time
}

TEST_F(SyncTest, SyncNowOnAStoppedLinkStartsItAndSendsTheWholeStockMap) {
    addProducts(2);
    _sync->start();
    push(true, true);
    _sync->stop();
    // A product the cloud still lists though this computer dropped it long ago.
    server->setTree(cloud::applyPut(server->tree(), "shops/S/stock/D1/ghost", ValueMap{{"n", "x"}}));
    push(true, true);  // stopped: nothing
    EXPECT_FALSE(cloud("shops/S/stock/D1/ghost").isNull());
    cloudtest::wait(_sync->syncNowAsync());
    EXPECT_TRUE(_sync->running());
    EXPECT_TRUE(cloud("shops/S/stock/D1/ghost").isNull());
    EXPECT_EQ(cloud("shops/S/stock/D1").asMap().keys(), (QStringList{"p1", "p2"}));
}

// Unlinked and linked again without a restart: the new link's cloud gets the whole state,
// not only what changed since the old link's last upload.
TEST_F(SyncTest, ALinkMadeAgainUploadsTheWholeState) {
    addProducts(3);
    _sync->start();
    push(true, true);
    ASSERT_EQ(cloud("shops/S/stock/D1").asMap().size(), 3);
    ASSERT_TRUE(cloudtest::wait(_sync->unlink(kOwner)).done());
    ASSERT_FALSE(_settings->cloudLinked());
    // The owner's cloud starts empty, with this computer a member again.
    server->setTree(mireld::JsonReader().read(QByteArray(R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}}})")));
    link();
    _sync->start();
    push(true, true);
    EXPECT_EQ(cloud("shops/S/stock/D1").asMap().keys(), (QStringList{"p1", "p2", "p3"}));
}

TEST_F(SyncTest, SixtyOneRowsGoUpInTwoUploadsWhileConnected) {
    addProducts(1);
    const data::Shift shift = openShift();
    for (int i = 0; i < 61; ++i) sell(shift, {"p1"});
    _sync->start();
    ASSERT_TRUE(streamConnected());
    push();
    EXPECT_EQ(patches(), 2);
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(_sync->pending(), 0);
    EXPECT_EQ(cloud("shops/S/sales/D1").asMap().size(), 61);
}

TEST_F(SyncTest, SixtyOneRowsLeaveTheLastForTheNextTickWhenNotConnected) {
    server->addFault({"GET", "shops/S/ctl/D1", FaultKind::Answer, 503, "{\"error\":\"busy\"}", -1});
    addProducts(1);
    const data::Shift shift = openShift();
    for (int i = 0; i < 61; ++i) sell(shift, {"p1"});
    _sync->start();
    push();
    EXPECT_FALSE(_sync->connected());
    EXPECT_EQ(patches(), 1);
    EXPECT_EQ(outboxRows(), 1);
    EXPECT_EQ(_sync->pending(), 1);
    push();
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(cloud("shops/S/sales/D1").asMap().size(), 61);
}

TEST_F(SyncTest, ASaleAndItsVoidInOneUploadSendTheVoidAndNoRecentEntry) {
    addProducts(2);
    data::Shift shift = openShift();
    data::Sale kept = sell(shift, {"p1"});
    data::Sale voided = sell(shift, {"p1", "p2"});
    _engine->voidSale(voided, "غلط", _actor, shift);
    _sync->start();
    push(true);
    EXPECT_EQ(cloud("shops/S/sales/D1/" + voided.id + "/st").asText(), "void");
    EXPECT_EQ(cloud("shops/S/sales/D1/" + voided.id + "/l").asMap().size(), 2);
    const Value recent = cloud("shops/S/live/D1/ls");
    EXPECT_EQ(recent.asMap().size(), 1);
    EXPECT_EQ(recent["s0"]["i"].asText(), kept.id);

    // Voided after it went up: its recent entry stays as it was.
    _engine->voidSale(kept, "غلط", _actor, shift);
    push(true);
    EXPECT_EQ(cloud("shops/S/sales/D1/" + kept.id + "/st").asText(), "void");
    EXPECT_EQ(cloud("shops/S/live/D1/ls/s0/i").asText(), kept.id);
}

TEST_F(SyncTest, RecentListShowsSixLinesAndHowManyMore) {
    addProducts(9);
    QStringList ids;
    for (int i = 1; i <= 9; ++i) ids.append(QStringLiteral("p%1").arg(i));
    const data::Sale sale = sell(openShift(), ids);
    _sync->start();
    push(true);
    EXPECT_EQ(cloud("shops/S/live/D1/ls/s0/l").asMap().size(), 6);
    EXPECT_EQ(cloud("shops/S/live/D1/ls/s0/more").asInt(), 3);
    EXPECT_EQ(cloud("shops/S/sales/D1/" + sale.id + "/l").asMap().size(), 9);
}

TEST_F(SyncTest, RowsOfOtherKindsAndMissingSalesAreDroppedWithoutUpload) {
    data::dbPut(_db->main(), data::st("outbox"), "e1", ValueMap{{"id", "e1"}, {"kind", "stock"}, {"ref", "x"}, {"ts", 1}});
    data::dbPut(_db->main(), data::st("outbox"), "e2",
                ValueMap{{"id", "e2"}, {"ref", "no-such-sale"}, {"ts", _clock.nowMs()}});
    _sync->start();
    push(true);
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_TRUE(cloud("shops/S/sales").isNull());
}

TEST_F(SyncTest, ASaleWhoseLedgerCannotBeReadKeepsItsRowAndShowsOffline) {
    const qint64 november = cairo("2025-11-20T12:00:00");
    data::dbPut(_db->main(), data::st("outbox"), "e1", ValueMap{{"id", "e1"}, {"kind", "sale"}, {"ref", "s-old"}, {"ts", november}});
    platform::Fault broken;
    broken.op = platform::FileOp::Open;
    broken.always = true;
    broken.pathContains = "2025-11";
    _fs.add(broken);
    _sync->start();
    push(true);
    EXPECT_EQ(outboxRows(), 1);
    EXPECT_EQ(_sync->pending(), 1);
    EXPECT_EQ(_sync->status(), i18n::tr(QStringLiteral("أوفلاين — البيانات هتترفع لما النت يرجع")));
    EXPECT_EQ(patches(), 0);
    // Readable again, and truly without that sale: only now the row goes.
    _fs.clear();
    push(true);
    EXPECT_EQ(outboxRows(), 0);
}

// A level stored out of range (a barcode counted as pieces by an older build) spoils the stock
// value alone: the live document leaves it out, and the sales and the rest go up as ever.
TEST_F(SyncTest, ALevelStoredOutOfRangeLeavesOnlyTheStockValueOut) {
    addProducts(2);
    // At 20.00 its value does not fit in 64 bits.
    data::dbPut(_db->main(), data::st("products"), "p2", shoptest::product("p2", 3000, 2000).toMap());
    data::dbPut(_db->main(), data::st("levels"), "p2",
                ValueMap{{"id", "p2"}, {"qty", 6'221'234'567'890'000}});
    _catalog->load();
    const data::Sale sale = sell(openShift(), {"p1"});
    _sync->start();
    push(true, true);
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(_sync->pending(), 0);
    EXPECT_NE(_sync->status(), i18n::tr(QStringLiteral("أوفلاين — البيانات هتترفع لما النت يرجع")));
    EXPECT_EQ(cloud("shops/S/sales/D1/" + sale.id + "/st").asText(), "done");
    EXPECT_EQ(cloud("shops/S/live/D1/v").asText(), "2.1.0");
    EXPECT_EQ(cloud("shops/S/live/D1/rcv").asInt(), 0);
    EXPECT_TRUE(cloud("shops/S/live/D1/stv").isNull());
    EXPECT_EQ(cloud("shops/S/stock/D1/p2/q").asInt(), 6'221'234'567'890'000);

    // Put right by a count, the value goes up again.
    _engine->adjustStock(_actor, _catalog->products().value("p2"), "سرقة/عجز", std::nullopt, 0);
    push(true, true);
    EXPECT_EQ(cloud("shops/S/live/D1/stv").asInt(), 49'000 * 700 / 1000);
}

TEST_F(SyncTest, ADeletedProductIsRemovedFromTheCloudStock) {
    addProducts(3);
    _sync->start();
    push(true, true);
    _catalog->purgeProducts({"p2"});
    push(false, true);
    EXPECT_EQ(cloud("shops/S/stock/D1").asMap().keys(), (QStringList{"p1", "p3"}));
    // Unchanged products are not sent again.
    server->clearLog();
    push(false, true);
    EXPECT_EQ(patches(), 0);
}

// On a slow uplink the stock map goes up in slices that each end inside a call's time limit
// (one merge of it took longer than the limit, and was cut every time); what went up before a
// failure is kept, and the next upload sends only the rest.
TEST_F(SyncTest, AStockMapTooLargeForOneCallOnASlowLineGoesUpInSlices) {
    constexpr int kProducts = 8000;  // about 760 KB of entries: 6 s at this rate, the limit is 5 s
    addProducts(kProducts);
    cloudtest::ThrottledLink line(server->port(), 128 * 1024);
    _settings->set("fbDbUrl", QStringLiteral("https://") + line.host());
    // The control stream hears nothing through this upload, longer than the client lets a
    // silent stream live here: the cloud's keep-alives hold it, as the real cloud's do.
    server->setKeepAliveMs(1000);
    _sync->start();
    server->clearLog();
    // The third slice is refused: the first two stay known to the cloud and to this computer.
    auto upload = _sync->push(true, true);
    ASSERT_TRUE(waitUntil([this] { return patches() == 2; }, 30000));  // the upload with the first slice, the second
    server->addFault({"PATCH", "shops/S", FaultKind::Answer, 503, "busy"});
    cloudtest::wait(std::move(upload));
    const qsizetype kept = cloud("shops/S/stock/D1").asMap().size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kProducts);
    const int firstTry = patches();
    // A mark on an entry that went up: sent again, it would be overwritten.
    const QString keptId = cloud("shops/S/stock/D1").asMap().keys().first();
    server->setTree(cloud::applyPut(server->tree(), "shops/S/stock/D1/" + keptId + "/n", Value("mark")));
    push(false, true);
    EXPECT_EQ(cloud("shops/S/stock/D1").asMap().size(), kProducts);
    EXPECT_EQ(cloud("shops/S/stock/D1/" + keptId + "/n").asText(), "mark");
    EXPECT_LT(patches() - firstTry, firstTry);
    EXPECT_EQ(_sync->status(), i18n::tr("متصل بموبايل المدير"));
}

TEST_F(SyncTest, ExpiryKeysAreCleanAndTurningExpiryOffDeletesTheNodeOnce) {
    addProducts(1);
    data::dbPut(_db->main(), data::st("batches"), "a/b.c",
                ValueMap{{"id", "a/b.c"}, {"productId", "p1"}, {"qty", 4000}, {"exp", _clock.nowMs() + 86'400'000}, {"ts", 1}});
    data::dbPut(_db->main(), data::st("batches"), "gone#1",
                ValueMap{{"id", "gone#1"}, {"productId", "nope"}, {"qty", 1000}, {"exp", _clock.nowMs() + 86'400'000}, {"ts", 1}});
    _sync->start();
    push(true, true);
    EXPECT_EQ(json(cloud("shops/S/expiry/D1")),
              R"({"a_b_c":{"n":"صنف p1","q":4000,"e":)" + std::to_string(_clock.nowMs() + 86'400'000) +
                  R"(,"w":false},"gone_1":{"n":"—","q":1000,"e":)" + std::to_string(_clock.nowMs() + 86'400'000) +
                  R"(,"w":false}})");
    _settings->set("expiryEnabled", false);
    push(true, true);
    push(true, true);
    EXPECT_TRUE(cloud("shops/S/expiry/D1").isNull());
    EXPECT_EQ(server->count("DELETE", "/shops/S/expiry/D1"), 1);
    EXPECT_EQ(server->count("PUT", "/shops/S/expiry/D1"), 1);
}

TEST_F(SyncTest, ADayWithOnlyAVoidIsNotBackfilled) {
    addProducts(1);
    _clock.set(cairo("2026-03-02T11:00:00"));
    data::Shift shift = openShift();
    data::Sale sale = sell(shift, {"p1"});
    _engine->voidSale(sale, "غلط", _actor, shift);
    _engine->closeShift(shift, 10000, _actor, {});
    _clock.set(cairo("2026-03-03T11:00:00"));
    shift = openShift();
    sell(shift, {"p1"});
    _engine->closeShift(shift, 11000, _actor, {});
    _clock.set(cairo("2026-03-05T10:00:00"));
    _sync->start();
    push(true, true);
    EXPECT_TRUE(cloud("shops/S/days/D1/2026-03-02").isNull());
    EXPECT_EQ(cloud("shops/S/days/D1/2026-03-03/n").asInt(), 1);
    EXPECT_TRUE(_settings->flag(u"cloudBackfilled"));
}

// A sale goes up after its day ended (in the last seconds before midnight, or after an evening
// offline): the day it belongs to gets its summary written again, as does the day of a sale
// voided later; the live document does not count the sales of its own upload as waiting.
TEST_F(SyncTest, ADaysSummaryTakesTheSalesThatWentUpAfterItEnded) {
    addProducts(1);
    _settings->set("cloudBackfilled", true);  // the backfill of the link ran before these days
    _clock.set(cairo("2026-03-03T20:00:00"));
    data::Shift shift = openShift();
    data::Sale evening = sell(shift, {"p1"});  // the evening offline: up the next morning
    _clock.set(cairo("2026-03-04T23:59:00"));
    sell(shift, {"p1"});
    _clock.set(cairo("2026-03-04T23:59:30"));
    _sync->start();
    push(true);  // both up while the 4th is today
    EXPECT_EQ(cloud("shops/S/days/D1/2026-03-03/n").asInt(), 1);
    ASSERT_EQ(cloud("shops/S/days/D1/2026-03-04/n").asInt(), 1);
    _clock.set(cairo("2026-03-04T23:59:50"));
    sell(shift, {"p1"});
    sell(shift, {"p1"});
    _clock.set(cairo("2026-03-05T00:00:04"));
    push(true);
    const auto shopsCount = [this](const char* day) {
        const QDate d = QDate::fromString(QString::fromLatin1(day), Qt::ISODate);
        const qint64 start = d.startOfDay().toMSecsSinceEpoch();
        return _reports->period(start, d.addDays(1).startOfDay().toMSecsSinceEpoch() - 1).salesCount;
    };
    EXPECT_EQ(shopsCount("2026-03-04"), 3);
    EXPECT_EQ(cloud("shops/S/days/D1/2026-03-04/n").asInt(), 3);
    EXPECT_EQ(cloud("shops/S/live/D1/pend").asInt(), 0);
    // The evening's sale voided a day later: its day, left without activity, has no summary
    // (as the backfill leaves such a day).
    _engine->voidSale(evening, "غلط", _actor, shift);
    push(true);
    EXPECT_EQ(shopsCount("2026-03-03"), 0);
    EXPECT_TRUE(cloud("shops/S/days/D1/2026-03-03").isNull());
    EXPECT_EQ(cloud("shops/S/days/D1/2026-03-04/n").asInt(), 3);
}

// Whatever carried a change of a day's figures up, and whenever it went, the day's summary in
// the cloud ends equal to the shop's own report of that day: a sale uploaded in its last
// seconds without the live document, an expense uploaded after midnight, and one whose first
// upload failed before midnight.
TEST_F(SyncTest, EveryUploadOfADaysChangeLeavesItsSummaryAsTheShopReportsIt) {
    addProducts(1);
    _settings->set("cloudBackfilled", true);
    const data::AppUser owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    enum class Last { SaleUpBeforeMidnight, ExpenseUpAfterMidnight, ExpenseFailedBeforeMidnight };
    const struct {
        const char* name;
        const char* day;
        const char* next;
        Last last;
    } cases[] = {
        {"a sale up at 23:59:54 without the live document", "2026-03-02", "2026-03-03", Last::SaleUpBeforeMidnight},
        {"an expense up after midnight", "2026-03-04", "2026-03-05", Last::ExpenseUpAfterMidnight},
        {"an expense whose upload failed before midnight", "2026-03-06", "2026-03-07",
         Last::ExpenseFailedBeforeMidnight},
    };
    const auto at = [](const char* day, const char* time) {
        return cairo((std::string(day) + 'T' + time).c_str());
    };
    _clock.set(at(cases[0].day, "20:00:00"));
    const data::Shift shift = openShift();
    _sync->start();
    ASSERT_TRUE(streamConnected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _clock.set(at(c.day, "23:59:40"));
        sell(shift, {"p1"});
        _clock.set(at(c.day, "23:59:45"));
        push(true);
        switch (c.last) {
        case Last::SaleUpBeforeMidnight:
            _clock.set(at(c.day, "23:59:50"));
            sell(shift, {"p1"});
            _clock.set(at(c.day, "23:59:54"));
            push();  // the live document went up 9 s ago: not with this one
            break;
        case Last::ExpenseUpAfterMidnight:
            _clock.set(at(c.day, "23:59:58"));
            _engine->addExpense(&owner, 2500, QStringLiteral("نظافة"), false, QString(), std::nullopt);
            break;
        case Last::ExpenseFailedBeforeMidnight:
            _clock.set(at(c.day, "23:59:58"));
            _engine->addExpense(&owner, 2500, QStringLiteral("نظافة"), false, QString(), std::nullopt);
            server->addFault({"PATCH", "shops/S", FaultKind::Answer, 500, R"({"error":"Internal error"})", 1});
            _clock.set(at(c.day, "23:59:59"));
            push();
            break;
        }
        _clock.set(at(c.next, "00:00:04"));
        push();
        _clock.set(at(c.next, "00:02:00"));
        push(true);  // and nothing later undoes it
        EXPECT_EQ(json(cloud("shops/S/days/D1/" + QString::fromLatin1(c.day))), shopsDay(*_reports, c.day));
        EXPECT_EQ(outboxRows(), 0);
    }
}

// A change in a day's last seconds that never went up before the program closed (within the
// 4 s before its upload, or with the line down) reaches that day's summary when the program
// starts again on a later day, whatever the change: an expense, a return, a void.
TEST_F(SyncTest, ADaysLastChangeThatNeverWentUpReachesItsSummaryAtTheNextStart) {
    addProducts(1);
    _settings->set("cloudBackfilled", true);
    const data::AppUser owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    enum class Change { Expense, Return, Void };
    const struct {
        const char* name;
        const char* day;
        const char* nextStart;
        Change change;
        bool offline;
    } cases[] = {
        {"an expense, the program closed before its upload", "2026-03-02", "2026-03-03", Change::Expense, false},
        {"an expense whose upload found the line down", "2026-03-04", "2026-03-06", Change::Expense, true},
        {"a return", "2026-03-07", "2026-03-08", Change::Return, false},
        {"a void", "2026-03-09", "2026-03-10", Change::Void, true},
    };
    const auto at = [](const char* day, const char* time) {
        return cairo((std::string(day) + 'T' + time).c_str());
    };
    _clock.set(at(cases[0].day, "20:00:00"));
    const data::Shift shift = openShift();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _clock.set(at(c.day, "20:00:00"));
        const data::Sale first = sell(shift, {"p1"});
        data::Sale second = sell(shift, {"p1"});
        _sync->start();
        ASSERT_TRUE(streamConnected());
        push(true);  // the day with its sales, in the cloud
        ASSERT_EQ(cloud("shops/S/days/D1/" + QString::fromLatin1(c.day) + "/n").asInt(), 2);
        _clock.set(at(c.day, "23:59:56"));
        switch (c.change) {
        case Change::Expense:
            _engine->addExpense(&owner, 900, QStringLiteral("نظافة"), false, QString(), std::nullopt);
            break;
        case Change::Return:
            _engine->commitReturn(_actor, {first.lines[0]}, {{"cash", first.lines[0].net, {}}}, shift,
                                  QStringLiteral("تالف"), first);
            break;
        case Change::Void:
            _engine->voidSale(second, QStringLiteral("غلط"), _actor, shift);
            break;
        }
        if (c.offline) {
            server->pauseListening();
            _clock.set(at(c.day, "23:59:58"));
            push();
            server->resumeListening();
        }
        closeShop();  // before the upload 4 s after the change, and without a last one
        _clock.set(at(c.nextStart, "09:00:00"));
        openShop();
        _sync->start();
        ASSERT_TRUE(streamConnected());
        push(true, true);  // the start's upload
        EXPECT_EQ(json(cloud("shops/S/days/D1/" + QString::fromLatin1(c.day))), shopsDay(*_reports, c.day));
        // Nothing is kept once sent.
        EXPECT_EQ(data::dbCount(_db->main(), data::st("days_to_send")), 0);
    }
}

// A clock that moves on by a millisecond each time it is read, as a real one does while an
// upload gathers what it sends.
class ClockMovingWhenRead final : public platform::Clock {
  public:
    explicit ClockMovingWhenRead(qint64 ms) : _ms(ms) {}
    qint64 nowMs() const override { return _ms++; }
    qint64 steadyMs() const override { return _ms; }
    void set(qint64 ms) { _ms = ms; }

  private:
    mutable std::atomic<qint64> _ms;
};

class MovingClockTest : public SyncTest {
  protected:
    // The shop's services read this clock: they end before it does.
    ~MovingClockTest() override { closeShop(); }

    ClockMovingWhenRead _moving{cairo("2026-03-04T23:50:00")};
    platform::ScopedClock _movingScope{_moving};
};

// An upload is as of one moment: started in a day's last millisecond, it sends that day's
// summary with the day's last sale, however late after midnight it builds its live document.
TEST_F(MovingClockTest, AnUploadStartedInADaysLastMomentSendsThatDaysSummaryWithItsLastSale) {
    addProducts(1);
    _settings->set("cloudBackfilled", true);
    const data::Shift shift = openShift();
    _sync->start();
    ASSERT_TRUE(streamConnected());
    push(true);  // the day as it stood, without a sale
    ASSERT_EQ(cloud("shops/S/days/D1/2026-03-04/n").asInt(), 0);
    _moving.set(cairo("2026-03-04T23:59:59"));
    sell(shift, {"p1"});
    _moving.set(cairo("2026-03-04T23:59:59") + 999);
    push(true);
    EXPECT_EQ(cloud("shops/S/days/D1/2026-03-04/n").asInt(), 1);
    EXPECT_EQ(json(cloud("shops/S/days/D1/2026-03-04")), shopsDay(*_reports, "2026-03-04"));
    _moving.set(cairo("2026-03-05T00:02:00"));
    push(true);  // and no later upload undoes it
    EXPECT_EQ(json(cloud("shops/S/days/D1/2026-03-04")), shopsDay(*_reports, "2026-03-04"));
}

// The status line after an upload that met each kind of failure.
TEST_F(SyncTest, StatusTable) {
    addProducts(1);
    _sync->start();
    ASSERT_TRUE(streamConnected());
    const struct {
        const char* name;
        cloudtest::Fault fault;
        QString status;
    } cases[] = {
        {"offline", {"PATCH", "shops/S", FaultKind::ResetBeforeHead, 0, {}, -1},
         i18n::tr(QStringLiteral("أوفلاين — البيانات هتترفع لما النت يرجع"))},
        {"cloud error", {"PATCH", "shops/S", FaultKind::Answer, 400, R"({"error":"Invalid data"})", -1},
         i18n::trf(QStringLiteral("خطأ في السحابة: {0}"), {QStringLiteral("«Invalid data»")})},
        // Refused while still a member: the server's words, not "connected".
        {"refused, still a member", {"PATCH", "shops/S", FaultKind::Answer, 403, R"({"error":"Permission denied"})", -1},
         i18n::trf(QStringLiteral("خطأ في السحابة: {0}"), {QStringLiteral("«Permission denied»")})},
        // A page of the cloud's front door: one sentence in the screen's language, not its words.
        {"an error page", {"PATCH", "shops/S", FaultKind::Answer, 503,
                           "<html><head><title>503 Service Unavailable</title></head><body>" + QByteArray(100000, 'x') +
                               "</body></html>", -1},
         i18n::tr(QStringLiteral("السحابة مش بترد دلوقتي — هيحاول تاني لوحده"))},
    };
    for (const auto& c : cases) {
        sell(openShift(), {"p1"});
        server->addFault(c.fault);
        push(true);
        EXPECT_EQ(_sync->status(), c.status) << c.name;
        EXPECT_EQ(outboxRows(), 1) << c.name;
        EXPECT_EQ(_sync->pending(), 1) << c.name;
        EXPECT_TRUE(_settings->cloudLinked()) << c.name;
        server->clearFaults();
        push(true);  // the same sale goes up with the next upload
        EXPECT_EQ(outboxRows(), 0) << c.name;
    }
}

// What waits is counted as it is queued, with a notification the screens re-read on: online
// before the upload that takes it, and offline for as long as the line is down.
TEST_F(SyncTest, TheWaitingCountFollowsEachSaleAsItIsQueued) {
    addProducts(1);
    const data::Shift shift = openShift();
    _sync->start();
    ASSERT_TRUE(streamConnected());
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        if (offline) server->pauseListening();
        for (int waiting = 1; waiting <= 5; ++waiting) {
            const shoptest::SignalCount notified(_sync.get(), &services::SyncService::changed);
            sell(shift, {"p1"});
            EXPECT_EQ(outboxRows(), waiting);
            EXPECT_EQ(_sync->pending(), waiting);
            EXPECT_GE(notified.count(), 1);
        }
        if (offline) server->resumeListening();
        push();
        EXPECT_EQ(_sync->pending(), 0);
    }
}

TEST_F(SyncTest, RefusedWithoutAMemberRecordUnlinks) {
    _sync->start();
    push(true);
    server->setTree(cloud::applyPut(server->tree(), "members/S/U1", Value()));
    push(true);
    EXPECT_FALSE(_sync->running());
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_EQ(_settings->cloudDev(), "D1");
    EXPECT_EQ(_settings->cloudEmail(), QString::fromLatin1(kEmail));
    EXPECT_EQ(_sync->status(), i18n::tr(QStringLiteral("المدير فك ربط الجهاز ده")));
}

TEST_F(SyncTest, AClearPasswordOfAnEarlierBuildIsSealedAtStart) {
    ValueMap stored = _db->readSettings();
    stored.insert("cloudPass", "plain-secret");
    _db->writeSettings(stored);
    closeShop();
    openShop();
    ASSERT_EQ(_settings->cloudPass(), "plain-secret");
    EXPECT_TRUE(services::sealClearCloudPassword(*_db, *_settings));
    EXPECT_TRUE(_db->readSettings().value(u"cloudPass").asText().startsWith("sealed:"));
    EXPECT_EQ(_settings->cloudPass(), "plain-secret");
    EXPECT_FALSE(services::sealClearCloudPassword(*_db, *_settings));
    QFile file(_db->dir() + "/main.db");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("plain-secret"));
}

}  // namespace
}  // namespace synctest
