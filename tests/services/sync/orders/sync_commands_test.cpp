// Remote commands and the remote lock: the phone (the owner's client on the loopback cloud)
// writes orders on the computer's control node and reads the answers; each kind's effect,
// answer and audit, the age rule, and that no order runs twice, across a reconnect or a restart.
#include "../sync_fixture.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "services/checkout/code_grammar.h"
#include "services/sync/stream/tree_mirror.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <algorithm>

namespace synctest {
namespace {

using cloudtest::FaultKind;

class CommandTest : public SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        // Without a date header the computer's server time is its own clock, to the millisecond.
        server->setDateHeader(cloudtest::CloudServer::DateHeader::Missing);
        phone = client(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"));
        cloudtest::wait(phone->signIn());
        addProducts(3);
        _sync->onQuit = [this] { ++quits; };
        _sync->start();
        ASSERT_TRUE(streamConnected());
    }
    // Two dated uploads: the server's time is known. The first upload's tidying of old answers
    // ends before the test moves the server's clock, and the next upload's answer comes after
    // it: nothing but the test's own orders reach the cloud afterwards.
    void learnTheServersTime() {
        server->setDateHeader(cloudtest::CloudServer::DateHeader::Normal);
        push(true);
        ASSERT_TRUE(waitUntil([this] { return server->count("GET", "/shops/S/out") == 1; }));
        push(true);
    }
    void TearDown() override {
        // A quit still on its way must not reach a test that has ended.
        if (_sync) _sync->onQuit = {};
        phone.reset();
    }

    // Writes the command, a new send of it as the phone makes each with a mark of its own, and
    // waits for its answer.
    Value send(const QString& id, ValueMap cmd, bool withTs = true) {
        if (withTs && !cmd.contains(u"ts")) cmd.insert("ts", _clock.nowMs());
        if (!cmd.contains(u"send")) cmd.insert("send", QStringLiteral("send%1").arg(++sends));
        cmd.insert("by", "owner");
        cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/" + id, cmd));
        waitUntil([&] { return !cloud("shops/S/out/" + id).isNull() && cloud("shops/S/ctl/D1/cmds/" + id).isNull(); },
                  8000);
        return cloud("shops/S/out/" + id);
    }
    // Starts the sync again with an answer that failed sent again every 2 s (scaled).
    void restartRetryingAnswers() {
        _sync->stop();
        auto t = quietTimings();
        t.syncAnswerRetryMs = 20;
        makeSync(t);
        _sync->start();
    }
    int audits(const QString& action) {
        int n = 0;
        for (const ValueMap& r : data::dbAll(_db->ledgerAtMs(_clock.nowMs()), data::st("audit")))
            if (r.value(u"action").asText() == action) ++n;
        return n;
    }

    int salesToday() { return int(_engine->salesBetween(_clock.nowMs() - 86'400'000, _clock.nowMs() + 1).size()); }

    std::unique_ptr<cloud::FirebaseRest> phone;
    int quits = 0;
    int sends = 0;
};

const ValueMap kOneP1{{"type", "mobile_sale"}, {"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 1000}}}}}};

TEST_F(CommandTest, EveryKindAnswersAndActs) {
    const data::Shift shift = openShift();
    const data::Sale sale = sell(shift, {"p1"});
    const struct {
        const char* id;
        ValueMap cmd;
        bool ok;
        QString msg;
        std::string data;  // JSON of the answer's data, "" when not checked
    } cases[] = {
        {"c01", {{"type", "ping"}}, true, i18n::tr("الجهاز شغال ✓"), R"({"user":"","shift":"منى","pending":1,"v":"2.1.0"})"},
        {"c02", {{"type", "message"}, {"text", "اقفل الساعة ١٠"}}, true, i18n::tr("الرسالة ظهرت على شاشة الكاشير"), "null"},
        {"c03", {{"type", "close_shift"}}, true, i18n::tr("طلب التقفيل ظهر عند الكاشير"), "null"},
        {"c04", {{"type", "set_price"}, {"productId", "p2"}, {"price", 0.4}}, false, i18n::tr("السعر لازم يكون أكبر من صفر"), "null"},
        {"c05", {{"type", "set_price"}, {"productId", "p2"}, {"price", 1250.6}}, true,
         i18n::trf("سعر «{0}» بقى {1}", {"صنف p2", core::fmtMoney(1251)}), "null"},
        // An order for a product this computer does not have did nothing: refused, never done.
        {"c06", {{"type", "set_price"}, {"productId", "nope"}, {"price", 5}}, false, i18n::tr("الصنف مش موجود"), "null"},
        {"c23", {{"type", "set_active"}, {"productId", "nope"}, {"active", false}}, false, i18n::tr("الصنف مش موجود"),
         "null"},
        {"c24", {{"type", "adjust_stock"}, {"productId", "nope"}, {"qty", 5000}}, false, i18n::tr("الصنف مش موجود"),
         "null"},
        {"c07", {{"type", "set_active"}, {"productId", "p3"}, {"active", false}}, true,
         i18n::trf("«{0}» اتوقف عن البيع", {"صنف p3"}), "null"},
        {"c08", {{"type", "adjust_stock"}, {"productId", "p2"}, {"qty", 5000}}, true,
         i18n::trf("رصيد «{0}» بقى {1}", {"صنف p2", core::fmtQty(5000)}), "null"},
        // Only the invoice number itself: its last digits could be another device's sale. Nothing
        // voided is no success.
        {"c09", {{"type", "void_sale"}, {"no", sale.no.right(6)}}, false, i18n::tr("الفاتورة مش موجودة على الجهاز ده"), "null"},
        {"c10", {{"type", "void_sale"}, {"no", sale.no}}, true, i18n::trf("الفاتورة {0} اتلغت", {sale.no}), "null"},
        {"c11", {{"type", "upsert_product"}, {"name", "شاي"}}, false, i18n::tr("سعر البيع لازم يكون أكبر من صفر"), "null"},
        {"c12", {{"type", "upsert_product"}, {"name", "شاي"}, {"price", 900}, {"cost", -1}}, false,
         i18n::tr("التكلفة مينفعش تكون بالسالب"), "null"},
        {"c13", {{"type", "upsert_product"}, {"name", "بن"}, {"barcode", "62p1"}, {"price", 900}}, false,
         i18n::trf("الباركود ده متسجّل على «{0}»", {"صنف p1"}), "null"},
        {"c14", {{"type", "upsert_product"}, {"productId", "p1"}, {"name", "رز"}}, true, i18n::trf("«{0}» اتعدّل", {"رز"}),
         R"({"id":"p1"})"},
        {"c15",
         {{"type", "mobile_sale"},
          {"pay", "credit"},
          {"who", "أحمد"},
          {"lines", ValueMap{{"l10", ValueMap{{"id", "p2"}, {"q", 2000}}}, {"l2", ValueMap{{"id", "p1"}, {"q", 1000}}}}}},
         true, "", ""},
        {"c16", {{"type", "mobile_sale"}, {"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 0}}}}}}, false,
         i18n::tr("الكمية لازم تكون أكبر من صفر"), "null"},
        {"c17", {{"type", "catalog_info"}}, true, i18n::tr("تمام"), ""},
        {"c18", {{"type", "backup"}}, true, i18n::tr("اتعملت نسخة احتياطية"), "null"},
        {"c19", {{"type", "sync"}}, true, i18n::tr("اتعملت مزامنة كاملة"), "null"},
        {"c20", {{"type", "mgr_rec"}}, true, "", "null"},
        {"c21", {{"type", "teleport"}}, true, i18n::tr("أمر مش معروف — حدّث برنامج الكاشير"), "null"},
        {"c22", {{"type", "quit"}}, true, i18n::tr("البرنامج هيقفل خلال 3 ثواني"), "null"},
    };
    for (const auto& c : cases) {
        const Value answer = send(c.id, c.cmd);
        ASSERT_TRUE(answer.isMap()) << c.id;
        EXPECT_EQ(answer["ok"].asBool(), c.ok) << c.id;
        if (!c.msg.isEmpty() || c.data == "null") {
            EXPECT_EQ(answer["msg"].asText(), c.msg) << c.id;
        }
        if (!c.data.empty()) {
            EXPECT_EQ(json(answer["data"]), c.data) << c.id;
        }
        EXPECT_EQ(answer["dev"].asText(), "D1") << c.id;
        EXPECT_EQ(answer["type"].asText(), c.cmd.value(u"type").asText()) << c.id;
        EXPECT_TRUE(cloud(QStringLiteral("shops/S/ctl/D1/cmds/") + c.id).isNull()) << c.id;
    }
    EXPECT_EQ(_sync->managerMessage().value_or(QString()), "اقفل الساعة ١٠");
    EXPECT_TRUE(_sync->closeRequested());
    EXPECT_EQ(_catalog->products().value("p2").price, 1251);
    EXPECT_FALSE(_catalog->products().value("p3").active);
    EXPECT_EQ(_catalog->levelOf("p2"), 5000 - 2000);  // set to 5, then 2 sold from the phone
    EXPECT_EQ(_engine->getSaleById(sale.id, sale.ts)->status, "void");
    EXPECT_EQ(_catalog->products().value("p1").name, "رز");
    EXPECT_EQ(_catalog->products().value("p1").price, 1000);  // no price given: kept
    // The phone's sale: lines in the order of their numbers, credit paid as cash.
    const Value sold = cloud("shops/S/out/c15");
    EXPECT_TRUE(sold["ok"].asBool()) << sold["msg"].asText().toStdString();
    const auto phoneSale = _engine->findSaleByNo(sold["data"]["no"].asText());
    ASSERT_TRUE(phoneSale);
    ASSERT_EQ(phoneSale->lines.size(), 2);
    EXPECT_EQ(phoneSale->lines[0].productId, "p1");
    EXPECT_EQ(phoneSale->payments[0].method, "cash");
    EXPECT_EQ(phoneSale->cashierName, i18n::trf("{0} (موبايل)", {"أحمد"}));
    EXPECT_EQ(sold["data"]["total"].asInt(), phoneSale->total);
    EXPECT_EQ(json(cloud("shops/S/out/c17/data/units")).empty(), false);
    EXPECT_TRUE(waitUntil([this] { return quits == 1; }));
    // The audit follows the answer's removal of the order: the last one may still be on its way.
    EXPECT_TRUE(waitUntil([this] { return audits("remote_cmd") == 24; })) << audits("remote_cmd");
    EXPECT_EQ(audits("price_change"), 1);
}

// A phone's sale that reached the ledger is stored whatever the disk refuses after it, and is
// answered as done, so the owner does not send it again: as sold when only the tidying of its
// pending record failed, as completing by itself when its effects wait.
TEST_F(CommandTest, AnOrderWhosePostingTheLedgerHoldsIsAnsweredAsDone) {
    openShift();
    _db->currentLedger();  // open already: the faults must hit the sale
    const struct {
        const char* id;
        shoptest::Refused refused;
        QString msg;  // empty: the sale's own answer
    } cases[] = {
        {"t1", shoptest::Refused::Tidying, {}},
        {"t2", shoptest::Refused::Effects,
         QStringLiteral("الفاتورة {0} اتسجلت ولسه ما اكتملتش (الديسك مليان): هتكمل لوحدها مع العملية الجاية "
                        "لما الديسك يشتغل، متدخلهاش تاني")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto before = _engine->salesBetween(0, _clock.nowMs() + 1000);
        shoptest::refuseOnce(*_engine, _fs, c.refused);
        const Value answer = send(c.id, {{"type", "mobile_sale"}, {"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 1000}}}}}});
        _fs.clear();
        ASSERT_TRUE(answer.isMap());
        EXPECT_TRUE(answer["ok"].asBool()) << answer["msg"].asText().toStdString();
        if (c.msg.isEmpty()) {
            EXPECT_TRUE(answer["msg"].asText().startsWith(i18n::tr("اتباعت"))) << answer["msg"].asText().toStdString();
        }
        const auto after = _engine->salesBetween(0, _clock.nowMs() + 1000);
        ASSERT_EQ(after.size(), before.size() + 1);
        // The sale this order made: sales of one millisecond come in no fixed order.
        const auto made = std::find_if(after.cbegin(), after.cend(), [&](const data::Sale& s) {
            return std::none_of(before.cbegin(), before.cend(), [&](const data::Sale& b) { return b.id == s.id; });
        });
        ASSERT_NE(made, after.cend());
        if (!c.msg.isEmpty()) {  // naming the invoice the ledger holds
            EXPECT_EQ(answer["msg"].asText(), QString(c.msg).replace(QStringLiteral("{0}"), core::isolated(made->no)));
        }
    }
}

// No drawer holds less than nothing: a shift closed from the phone without a count, whose drawer
// is expected below zero (a cash refund on an empty drawer), is closed counted empty.
TEST_F(CommandTest, AForcedCloseOfADrawerExpectedBelowZeroCountsItEmpty) {
    const data::Shift shift = openShift(0);
    const data::Product p = _catalog->products().value(QStringLiteral("p1"));
    const data::SaleLine line{.productId = p.id,
                              .name = p.name,
                              .qty = 1000,
                              .unitPrice = p.price,
                              .gross = p.price,
                              .net = p.price};
    _engine->commitReturn(_actor, {line}, {data::Payment{QStringLiteral("cash"), p.price, {}}}, shift, {},
                          {});
    ASSERT_EQ(_engine->shiftSummary(shift).expectedCash, -1000);
    const Value answer = send("f1", {{"type", "close_shift"}, {"mode", "force"}});
    ASSERT_TRUE(answer.isMap());
    EXPECT_TRUE(answer["ok"].asBool()) << answer["msg"].asText().toStdString();
    const data::Shift closed = _engine->allShifts().first();
    EXPECT_NE(closed.closedAt, 0);
    EXPECT_EQ(closed.countedCash, 0);
    EXPECT_EQ(closed.expectedCash, -1000);
    EXPECT_EQ(closed.variance, 1000);
}

// The phone's numbers are held to the counter's own limits: past them an order is refused with
// an answer and changes nothing; at them it runs.
TEST_F(CommandTest, OrdersPastTheCountersLimitsAreRefused) {
    openShift();
    const QString money = i18n::trf("المبلغ أكبر من المسموح ({0})", {core::fmtMoney(core::kMaxAmount)});
    const QString qty = i18n::trf("الكمية أكبر من المسموح ({0})", {core::fmtQty(core::kMaxLineQty)});
    const qint64 most = core::kMaxLineQty;  // thousandths: a million pieces, 10,000,000.00 at 10.00
    // A product without a price, which the counter does not sell.
    _catalog->saveProduct(shoptest::product(QStringLiteral("p-free"), 0, 0));
    const auto sale = [](std::initializer_list<std::pair<const char*, Value>> lines) {
        ValueMap out;
        int n = 0;
        for (const auto& [id, q] : lines) out.insert(QStringLiteral("l%1").arg(n++), ValueMap{{"id", id}, {"q", q}});
        return ValueMap{{"type", "mobile_sale"}, {"pay", "cash"}, {"lines", out}};
    };
    const struct {
        const char* id;
        ValueMap cmd;
        bool ok;
        QString msg;  // empty: not checked
    } cases[] = {
        {"b01", sale({{"p1", 18446744073709552.0}}), false, qty},  // its amount overflowed to 0.00
        {"b02", sale({{"p1", most + 1}}), false, qty},
        {"b03", sale({{"p1", most * 6 / 10}, {"p2", most * 6 / 10}}), false, money},
        {"b03a", sale({{"p1", most * 6 / 10}, {"p1", most * 6 / 10}}), false, qty},  // one line's most, as counted
        {"b03b", sale({{"p1", 1000}, {"p-free", 1000}}), false, i18n::tr("الصنف ده سعره صفر — عدّل السعر من الأصناف")},
        {"b04", sale({{"p1", most}}), true, {}},
        {"b05", {{"type", "set_price"}, {"productId", "p2"}, {"price", core::kMaxAmount + 1}}, false, money},
        {"b06", {{"type", "set_price"}, {"productId", "p2"}, {"price", 1e15}}, false, money},
        {"b07", {{"type", "set_price"}, {"productId", "p2"}, {"price", core::kMaxAmount}}, true, {}},
        {"b08",
         {{"type", "adjust_stock"}, {"productId", "p3"}, {"qty", -1}},
         false,
         i18n::tr("العدد الفعلي مينفعش يكون بالسالب")},
        {"b09", {{"type", "adjust_stock"}, {"productId", "p3"}, {"qty", most + 1}}, false, qty},
        {"b10", {{"type", "adjust_stock"}, {"productId", "p3"}, {"qty", 1e18}}, false, qty},
    };
    for (const auto& c : cases) {
        const Value answer = send(c.id, c.cmd);
        ASSERT_TRUE(answer.isMap()) << c.id;
        EXPECT_EQ(answer["ok"].asBool(), c.ok) << c.id << ' ' << answer["msg"].asText().toStdString();
        if (!c.msg.isEmpty()) {
            EXPECT_EQ(answer["msg"].asText(), c.msg) << c.id;
        }
    }
    EXPECT_EQ(_catalog->levelOf("p1"), 50'000 - most);  // the sale at the limit only
    EXPECT_EQ(_catalog->products().value("p2").price, core::kMaxAmount);
    EXPECT_EQ(_catalog->levelOf("p3"), 50'000);
}

// A delivery of many orders is started a few per turn of the event loop, so the counter gets
// its turns meanwhile; every order is still answered once.
TEST_F(CommandTest, ALargeDeliveryIsStartedAFewOrdersPerTurn) {
    constexpr int kOrders = 400;
    ValueMap cmds;
    for (int i = 0; i < kOrders; ++i)
        cmds.insert(QStringLiteral("m%1").arg(i, 4, 10, QChar(u'0')), ValueMap{{"type", "ping"}, {"ts", _clock.nowMs()}});
    // What the loop's own turns see: how many orders were started by then.
    QList<qint64> started;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout,
                     [&] { started.append(data::dbCount(_db->main(), data::st("remote_cmds"))); });
    turns.start();
    cloudtest::wait(phone->patch(QStringLiteral("shops/S/ctl/D1/cmds"), cmds));  // one write, one delivery
    ASSERT_TRUE(waitUntil([&] { return cloud("shops/S/out").asMap().size() == kOrders; }, 60000));
    turns.stop();
    EXPECT_TRUE(std::any_of(started.begin(), started.end(), [](qint64 n) { return n > 0 && n < kOrders; }));
    EXPECT_TRUE(waitUntil([&] { return cloud("shops/S/ctl/D1/cmds").isNull() && audits("remote_cmd") == kOrders; }));
}

// The server's clock moved after the computer learned it: the stream's next connection learns
// it again, and an order stamped by the server's new time runs instead of being refused.
TEST_F(CommandTest, AServerClockMovedIsLearnedAgainAtTheNextConnection) {
    server->setDateHeader(cloudtest::CloudServer::DateHeader::Normal);
    push(true);  // a dated answer: the server's time is known
    constexpr qint64 kMoved = 25 * 60'000;
    server->setClockSkewMs(kMoved);
    const int connections = server->count(QStringLiteral("GET"), QStringLiteral("/shops/S/ctl/D1"));
    server->endStreams();
    ASSERT_TRUE(waitUntil([&] {
        return server->count(QStringLiteral("GET"), QStringLiteral("/shops/S/ctl/D1")) > connections && _sync->connected();
    }));
    const Value answer = send("k1", {{"type", "quit"}, {"ts", cloudtest::CloudServer::nowMs() + kMoved}});
    EXPECT_TRUE(answer["ok"].asBool()) << answer["msg"].asText().toStdString();
    EXPECT_EQ(answer["msg"].asText(), i18n::tr("البرنامج هيقفل خلال 3 ثواني"));
}

// The server's clock moved by 20 minutes, one way then back, while the stream stayed up and
// nothing else was asked of the cloud: the first guarded order after each move is judged by
// the server's time as it is now, not refused by the time learned before the move.
TEST_F(CommandTest, TheFirstGuardedOrderAfterTheServerClockMovedIsJudgedByItsTimeNow) {
    ASSERT_NO_FATAL_FAILURE(learnTheServersTime());
    constexpr qint64 kMoved = 20 * 60'000;
    const struct {
        const char* id;
        qint64 skewMs;
    } cases[] = {{"m1", kMoved}, {"m2", 0}};
    for (const auto& c : cases) {
        server->setClockSkewMs(c.skewMs);
        const Value answer = send(c.id, {{"type", "quit"}, {"ts", cloudtest::CloudServer::nowMs() + c.skewMs}});
        EXPECT_TRUE(answer["ok"].asBool()) << c.id << ' ' << answer["msg"].asText().toStdString();
    }
    EXPECT_TRUE(waitUntil([this] { return quits == 2; }));
}

// A guarded order that looks late waits while the computer asks the server's time again; the
// phone, its time up, withdraws it meanwhile and says it may have run. Once the server's time is
// known the order is carried out only if it is still there: this one is not, and nothing is
// answered for it.
TEST_F(CommandTest, AnOrderWithdrawnWhileTheServersTimeIsAskedAgainIsNotCarriedOut) {
    ASSERT_NO_FATAL_FAILURE(learnTheServersTime());
    constexpr qint64 kMoved = 20 * 60'000;
    const struct {
        const char* id;
        qint64 skewMs;  // the server's clock moved, one way then back
        bool withdrawn;
    } cases[] = {{"q1", kMoved, true}, {"q2", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        server->setClockSkewMs(c.skewMs);
        const QString cmd = QStringLiteral("shops/S/ctl/D1/cmds/") + c.id;
        // The computer's look at the server's time is slow on the line.
        server->addFault({"GET", cmd, FaultKind::Late, 0, {}, 1, 300});
        const int before = audits("remote_cmd");
        const int quitsBefore = quits;
        cloudtest::wait(phone->put(cmd, ValueMap{{"type", "quit"}, {"by", "owner"}, {"ts", cloudtest::CloudServer::nowMs() + c.skewMs}}));
        ASSERT_TRUE(waitUntil([&] { return server->count("GET", "/" + cmd) == 1; }));
        if (c.withdrawn) cloudtest::wait(phone->remove(cmd));
        ASSERT_TRUE(waitUntil([&] { return audits("remote_cmd") == before + 1; }));
        QTest::qWait(100);  // past the quit's delay
        EXPECT_EQ(quits - quitsBefore, c.withdrawn ? 0 : 1);
        EXPECT_EQ(cloud(QStringLiteral("shops/S/out/") + c.id).isNull(), c.withdrawn);
    }
}

// A close with no shift open closes nothing: refused, never answered done.
TEST_F(CommandTest, ACloseWithNoShiftOpenIsRefused) {
    const Value answer = send("z1", {{"type", "close_shift"}, {"mode", "force"}});
    EXPECT_FALSE(answer["ok"].asBool());
    EXPECT_EQ(answer["msg"].asText(), i18n::tr("مفيش وردية مفتوحة"));
    EXPECT_FALSE(_sync->closeRequested());
}

TEST_F(CommandTest, GuardedKindsRefuseLateFutureAndUnstampedOrders) {
    openShift();  // a close in time has a shift to close
    const qint64 now = _clock.nowMs();
    const struct {
        const char* id;
        ValueMap cmd;
        bool withTs;
        bool ok;
    } cases[] = {
        {"a1", {{"type", "close_shift"}, {"ts", now - 900000}}, true, true},
        {"a2", {{"type", "close_shift"}, {"ts", now - 900001}}, true, false},
        {"a3", {{"type", "quit"}}, false, false},
        {"a4", {{"type", "mobile_sale"}, {"ts", now + 60001}}, true, false},
        {"a5", {{"type", "set_price"}, {"productId", "p1"}, {"price", 700}, {"ts", 1}}, true, true},
    };
    for (const auto& c : cases) {
        const Value answer = send(c.id, c.cmd, c.withTs);
        EXPECT_EQ(answer["ok"].asBool(), c.ok) << c.id << ' ' << answer["msg"].asText().toStdString();
    }
    EXPECT_TRUE(cloud("shops/S/out/a2/msg").asText().startsWith(i18n::trf("الأمر اتأخر ({0}) — مااتنفذش للأمان", {"x"}).left(8)));
    EXPECT_EQ(cloud("shops/S/out/a4/msg").asText(), i18n::tr("وقت الأمر سابق ساعة الجهاز — مااتنفذش للأمان"));
    QTest::qWait(50);  // past the quit command's delay: no quit was asked for
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(_catalog->products().value("p1").price, 700);
}

// The same sale order sent again after its answer was lost: a kept refusal (no open shift, or
// late) did nothing and does not stand, so the order is judged again as the counter is now and
// sold once; sent once more, it is answered from the record of the send that sold it, which
// says when that was.
// A sale refused (no shift open, or late) did nothing, and the till says so for good: every later
// send of its id, whatever its mark and whatever the counter is now, is answered with that
// refusal and sells nothing. The cart sold under an id of its own is sold once, and a send of
// that id again is answered from the record with the time it was sold.
TEST_F(CommandTest, AKeptRefusalAnswersEveryLaterSendOfItsIdAndARecordAnswerSaysWhenItRan) {
    const struct {
        const char* id;
        bool shiftAtFirst;
        qint64 firstAgeMs;  // of the first send's stamp
    } cases[] = {
        {"s1", false, 0},
        {"s2", true, 16 * 60'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.shiftAtFirst && !_engine->openShiftOf(_settings->deviceId())) openShift();
        const QString id = QString::fromLatin1(c.id);
        const ValueMap sale{{"type", "mobile_sale"}, {"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 1000}}}}}};
        ValueMap first = sale;
        first.insert("ts", _clock.nowMs() - c.firstAgeMs);
        EXPECT_FALSE(send(id, first)["ok"].asBool());
        cloudtest::wait(phone->remove("shops/S/out/" + id));  // the phone never read it
        if (!_engine->openShiftOf(_settings->deviceId())) openShift();
        const qsizetype before = _engine->salesBetween(_clock.nowMs() - 86'400'000, _clock.nowMs() + 1).size();

        const Value refused = send(id, sale);
        EXPECT_FALSE(refused["ok"].asBool()) << refused["msg"].asText().toStdString();
        EXPECT_GT(refused["doneAt"].asInt(), 0);
        EXPECT_EQ(_engine->salesBetween(_clock.nowMs() - 86'400'000, _clock.nowMs() + 1).size(), before);
        cloudtest::wait(phone->remove("shops/S/out/" + id));

        const QString soldId = id + QStringLiteral("-new");
        const qint64 soldAt = _clock.nowMs();
        const Value made = send(soldId, sale);
        EXPECT_TRUE(made["ok"].asBool()) << made["msg"].asText().toStdString();
        EXPECT_FALSE(made.asMap().contains(u"doneAt"));
        cloudtest::wait(phone->remove("shops/S/out/" + soldId));
        _clock.advance(60'000);
        const Value again = send(soldId, sale);
        EXPECT_TRUE(again["ok"].asBool());
        EXPECT_EQ(again["data"], made["data"]);
        EXPECT_EQ(again["doneAt"].asInt(), soldAt);
        EXPECT_EQ(_engine->salesBetween(_clock.nowMs() - 86'400'000, _clock.nowMs() + 1).size(), before + 1);
    }
}

// A sale refused for want of a shift whose answer did not get through stays in the cloud. The
// cashier opens a shift; the same send delivered again (a reconnect, another order) is answered
// with its refusal, and nothing is sold; so is a new send of the id (a write of the phone that
// lands late): an id refused here never sells.
TEST_F(CommandTest, ARefusalDeliveredAgainAfterAShiftOpensSellsNothing) {
    server->addFault({"PUT", "shops/S/out/n1", FaultKind::Answer, 500, R"({"error":"boom"})", 2});
    ValueMap first = kOneP1;
    first.insert("ts", _clock.nowMs());
    first.insert("send", "first");
    first.insert("by", "owner");
    cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/n1", first));
    ASSERT_TRUE(waitUntil([this] { return audits("remote_cmd") == 1; }));
    ASSERT_FALSE(cloud("shops/S/ctl/D1/cmds/n1").isNull());
    openShift();
    const int before = salesToday();

    // Delivered again by a reconnect; its answer fails once more.
    const int connections = server->count("GET", "/shops/S/ctl/D1");
    server->endStreams();
    ASSERT_TRUE(waitUntil([&] { return server->count("PUT", "/shops/S/out/n1") == 2; }));
    EXPECT_EQ(salesToday(), before);
    ASSERT_TRUE(waitUntil([&] { return server->count("GET", "/shops/S/ctl/D1") > connections && _sync->connected(); }));
    // Delivered again beside another order: answered from its record, still refused.
    EXPECT_TRUE(send("n2", {{"type", "ping"}})["ok"].asBool());
    ASSERT_TRUE(waitUntil([&] { return !cloud("shops/S/out/n1").isNull() && cloud("shops/S/ctl/D1/cmds/n1").isNull(); }));
    EXPECT_FALSE(cloud("shops/S/out/n1/ok").asBool());
    EXPECT_EQ(cloud("shops/S/out/n1/msg").asText(), i18n::tr("مفيش وردية مفتوحة على الكاشير ده — افتح وردية الأول"));
    EXPECT_EQ(cloud("shops/S/out/n1/send").asText(), "first");
    EXPECT_EQ(salesToday(), before);
    cloudtest::wait(phone->remove("shops/S/out/n1"));

    const Value late = send("n1", kOneP1);
    EXPECT_FALSE(late["ok"].asBool()) << late["msg"].asText().toStdString();
    EXPECT_EQ(late["send"].asText(), QStringLiteral("send%1").arg(sends));
    EXPECT_EQ(salesToday(), before);
}

// The records are kept by the server's time, never by the computer's clock. A till whose clock
// was months behind is put right and started again: the record of the sale it made minutes
// before stays, so the same order sent again is answered from it and sells nothing. Every
// record of any kind lives as long as the retries it answers, from its last use: one done or
// last answered within that time stays, an older one goes.
TEST_F(CommandTest, ATillsClockPutRightKeepsTheRecordsOfItsLastOrders) {
    ASSERT_NO_FATAL_FAILURE(learnTheServersTime());
    const qint64 serverNow = cloudtest::CloudServer::nowMs();
    ASSERT_GT(serverNow - _clock.nowMs(), 31LL * 86'400'000) << "the till's clock is to be months behind";
    openShift();
    ValueMap sale = kOneP1;
    sale.insert("ts", serverNow);
    const Value made = send("t1", sale);
    ASSERT_TRUE(made["ok"].asBool()) << made["msg"].asText().toStdString();
    cloudtest::wait(phone->remove("shops/S/out/t1"));  // the answer was lost
    const qint64 day = 86'400'000;
    const qint64 life = cloud::Cmd::kRecordMs;
    const struct {
        const char* id;
        const char* type;
        qint64 doneAgoMs;  // on the server's time
        std::optional<qint64> usedAgoMs;
        bool kept;
    } records[] = {
        {"old-sale", "mobile_sale", life + 60'000, std::nullopt, false},
        {"old-ping", "ping", 31 * day, std::nullopt, false},
        {"recent-sale", "mobile_sale", life - 60'000, std::nullopt, true},
        {"old-product", "upsert_product", 90 * day, std::nullopt, false},
        {"old-count", "adjust_stock", life + 60'000, std::nullopt, false},
        {"old-price-retried-lately", "set_price", 2 * day, life - 60'000, true},
        {"old-stop-retried-long-ago", "set_active", 2 * day, life + 60'000, false},
    };
    for (const auto& r : records) {
        ValueMap record{{"id", r.id}, {"at", _clock.nowMs()}, {"doneAt", serverNow - r.doneAgoMs},
                        {"type", r.type}, {"ans", ValueMap{{"ok", true}, {"msg", "done"}}}};
        if (r.usedAgoMs) record.insert("usedAt", serverNow - *r.usedAgoMs);
        data::dbPut(_db->main(), data::st("remote_cmds"), r.id, record);
    }

    closeShop();
    _clock.set(serverNow);  // put right
    openShop();
    const int before = salesToday();
    const int looks = server->count("GET", "/shops/S/meta");
    _sync->start();
    ASSERT_TRUE(streamConnected());
    ASSERT_TRUE(waitUntil([&] { return server->count("GET", "/shops/S/meta") > looks; }));
    ASSERT_TRUE(waitUntil([&] { return !data::dbGet(_db->main(), data::st("remote_cmds"), "old-sale"); }));
    for (const auto& r : records)
        EXPECT_EQ(data::dbGet(_db->main(), data::st("remote_cmds"), r.id).has_value(), r.kept) << r.id;

    sale.insert("ts", cloudtest::CloudServer::nowMs());
    const Value again = send("t1", sale);
    EXPECT_TRUE(again["ok"].asBool()) << again["msg"].asText().toStdString();
    EXPECT_EQ(again["data"], made["data"]);
    EXPECT_GT(again["doneAt"].asInt(), 0);
    EXPECT_EQ(salesToday(), before);
}

TEST_F(CommandTest, AnOrderDeliveredAgainNeverRunsTwice) {
    // The answer cannot be written: the command stays in the cloud and comes again.
    server->addFault({"PUT", "shops/S/out/d1", FaultKind::Answer, 500, R"({"error":"boom"})", 1});
    cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/d1", ValueMap{{"type", "upsert_product"}, {"name", "شاي"},
                                                                  {"price", 900}, {"qty", 3000}, {"ts", _clock.nowMs()}}));
    ASSERT_TRUE(waitUntil([this] { return audits("remote_cmd") == 1; }));
    EXPECT_TRUE(cloud("shops/S/out/d1").isNull());
    EXPECT_FALSE(cloud("shops/S/ctl/D1/cmds/d1").isNull());
    const qsizetype products = _catalog->products().size();

    server->endStreams();  // a reconnect delivers it again
    ASSERT_TRUE(waitUntil([this] { return server->count("GET", "/shops/S/ctl/D1") == 2 && _sync->connected(); }));
    EXPECT_EQ(_catalog->products().size(), products);
    EXPECT_EQ(audits("remote_cmd"), 1);

    // A restart: the new run answers from what the first one kept, without acting again.
    closeShop();
    openShop();
    _sync->start();
    ASSERT_TRUE(waitUntil([this] {
        return !cloud("shops/S/out/d1").isNull() && cloud("shops/S/ctl/D1/cmds/d1").isNull();
    }));
    EXPECT_TRUE(cloud("shops/S/out/d1/ok").asBool());
    EXPECT_EQ(cloud("shops/S/out/d1/msg").asText(), i18n::trf("«{0}» اتضاف", {"شاي"}));
    EXPECT_EQ(_catalog->products().size(), products);
    EXPECT_EQ(audits("remote_cmd"), 1);
}

// An order whose answer could not be sent stays in the cloud: the next delivery, whatever it
// brings, answers it from its record without carrying it out again.
TEST_F(CommandTest, AnAnswerThatCouldNotBeSentGoesWithTheNextDelivery) {
    server->addFault({"PUT", "shops/S/out/u1", FaultKind::Answer, 500, R"({"error":"boom"})", 1});
    cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/u1", ValueMap{{"type", "set_price"}, {"productId", "p1"},
                                                                  {"price", 1200}, {"ts", _clock.nowMs()}}));
    ASSERT_TRUE(waitUntil([this] { return audits("remote_cmd") == 1; }));
    EXPECT_TRUE(cloud("shops/S/out/u1").isNull());
    EXPECT_TRUE(send("u2", {{"type", "ping"}})["ok"].asBool());
    ASSERT_TRUE(waitUntil([this] {
        return !cloud("shops/S/out/u1").isNull() && cloud("shops/S/ctl/D1/cmds/u1").isNull();
    }));
    EXPECT_TRUE(cloud("shops/S/out/u1/ok").asBool());
    EXPECT_EQ(audits("price_change"), 1);
    EXPECT_EQ(_catalog->products().value("p1").price, 1200);
}

// An answer the cloud refused (a failure page) is sent again on a short timer while the phone
// still waits for it: the phone reads the order's outcome, not a time-out, and the order ran once.
TEST_F(CommandTest, AnAnswerThatFailedIsSentAgainWhileThePhoneWaits) {
    restartRetryingAnswers();
    ASSERT_TRUE(streamConnected());
    const QByteArray page =
        "<html><title>Error 503 (Service Unavailable)!!1</title><p>503. That's an error.</p></html>";
    server->addFault({"PUT", "shops/S/out/m1", FaultKind::Answer, 503, page, 2});
    const Value answer = send("m1", ValueMap{{"type", "set_price"}, {"productId", "p1"}, {"price", 1300}});
    EXPECT_TRUE(answer["ok"].asBool()) << answer["msg"].asText().toStdString();
    EXPECT_EQ(server->count("PUT", "/shops/S/out/m1"), 3);
    EXPECT_EQ(_catalog->products().value("p1").price, 1300);
    // The audit is written once the order is deleted.
    EXPECT_TRUE(waitUntil([this] { return audits("remote_cmd") == 1; }));
    EXPECT_EQ(audits("price_change"), 1);
}

// Once the phone has withdrawn its order it no longer waits: an answer still failing then is
// not sent again, so no late answer lies under the order's id for another send to find. The
// answer stays kept, and the same order sent again is answered from it without running twice.
TEST_F(CommandTest, AnAnswerIsNotSentAgainOnceThePhoneWithdrewItsOrder) {
    restartRetryingAnswers();
    ASSERT_TRUE(streamConnected());
    server->addFault({"PUT", "shops/S/out/w1", FaultKind::Answer, 503, R"({"error":"busy"})", -1});
    const ValueMap order{{"type", "set_price"}, {"productId", "p1"}, {"price", 1400}};
    ValueMap stamped = order;
    stamped.insert("ts", _clock.nowMs());
    cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/w1", stamped));
    ASSERT_TRUE(waitUntil([this] { return server->count("PUT", "/shops/S/out/w1") >= 1; }));
    cloudtest::wait(phone->remove("shops/S/ctl/D1/cmds/w1"));  // the phone gave up
    server->clearFaults();
    ASSERT_TRUE(waitUntil([this] { return audits("remote_cmd") == 1; }));
    EXPECT_TRUE(cloud("shops/S/out/w1").isNull());
    EXPECT_EQ(_catalog->products().value("p1").price, 1400);

    const Value again = send("w1", order);
    EXPECT_TRUE(again["ok"].asBool()) << again["msg"].asText().toStdString();
    EXPECT_EQ(audits("price_change"), 1);
}

TEST_F(CommandTest, AnOrderCutShortIsAnsweredAsInterruptedAfterARestart) {
    // As a crash between the effect and the answer leaves it: started, not answered.
    _sync->stop();
    data::dbPut(_db->main(), data::st("remote_cmds"), "k1",
                ValueMap{{"id", "k1"}, {"at", _clock.nowMs()}, {"type", "mobile_sale"}});
    cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/k1",
                               ValueMap{{"type", "mobile_sale"}, {"ts", _clock.nowMs()},
                                        {"lines", ValueMap{{"l0", ValueMap{{"id", "p1"}, {"q", 1000}}}}}}));
    closeShop();
    openShop();
    openShift();
    _sync->start();
    ASSERT_TRUE(waitUntil([this] {
        return !cloud("shops/S/out/k1").isNull() && cloud("shops/S/ctl/D1/cmds/k1").isNull();
    }));
    EXPECT_FALSE(cloud("shops/S/out/k1/ok").asBool());
    EXPECT_EQ(cloud("shops/S/out/k1/msg").asText(), i18n::tr("الأمر ده اتقطع قبل ما يخلص — راجع الجهاز قبل ما تبعته تاني"));
    EXPECT_EQ(outboxRows(), 0);  // no sale
}

// A computer killed after a new product was saved but before its answer was kept: the next
// run answers the order as cut short and does not add the product a second time.
TEST_F(CommandTest, AComputerKilledBetweenEffectAndAnswerNeverRunsTheOrderTwice) {
    _settings->set("cloudBackfilled", true);  // the upload it waits for writes no setting
    closeShop();
    cloudtest::wait(phone->put("shops/S/ctl/D1/cmds/x1", ValueMap{{"type", "upsert_product"},
                                                                  {"name", "شاي"},
                                                                  {"price", 900},
                                                                  {"ts", _clock.nowMs()}}));
    // The command's record, the product, then its answer: the third write ends the process.
    EXPECT_EQ(runCrashChild("command", 3), QProcess::CrashExit);
    EXPECT_TRUE(cloud("shops/S/out/x1").isNull());

    openShop();
    const auto named = [this] {
        int n = 0;
        for (const auto& slot : _catalog->products()) n += slot.value.name == u"شاي";
        return n;
    };
    EXPECT_EQ(named(), 1);  // the effect happened before the crash
    _sync->start();
    ASSERT_TRUE(waitUntil([this] {
        return !cloud("shops/S/out/x1").isNull() && cloud("shops/S/ctl/D1/cmds/x1").isNull();
    }));
    EXPECT_FALSE(cloud("shops/S/out/x1/ok").asBool());
    EXPECT_EQ(cloud("shops/S/out/x1/msg").asText(),
              i18n::tr("الأمر ده اتقطع قبل ما يخلص — راجع الجهاز قبل ما تبعته تاني"));
    EXPECT_EQ(named(), 1);
}

// An order carried out is answered within the phone's patience even while its upload hangs.
TEST_F(CommandTest, TheAnswerDoesNotWaitLongForAHangingUpload) {
    _sync->stop();
    auto t = quietTimings();
    t.syncAnswerWaitMs = 200;  // 10 s, scaled
    makeSync(t);
    _sync->start();
    ASSERT_TRUE(streamConnected());
    server->addFault({"PATCH", "shops/S", FaultKind::Stall, 0, {}, -1});
    const Value answer = send("h1", ValueMap{{"type", "set_price"}, {"productId", "p1"}, {"price", 1500}});
    EXPECT_TRUE(answer["ok"].asBool());
    EXPECT_EQ(_catalog->products().value("p1").price, 1500);
    EXPECT_TRUE(cloud("shops/S/live/D1").isNull());  // the upload still hangs
    _sync->stop();
}

// An order that arrives while an upload runs is answered only after the upload that carries its
// change: the running one gathered before it, so the phone would read the old price.
TEST_F(CommandTest, AnOrderIsAnsweredAfterTheUploadThatCarriesItsChange) {
    _sync->stop();
    auto t = quietTimings();
    t.responseMs = 600;  // the stalled upload below gives up after this
    makeSync(t);
    _sync->start();
    ASSERT_TRUE(streamConnected());
    server->addFault({"PATCH", "shops/S", FaultKind::Stall, 0, {}, 1});
    _sync->push(true, false);
    ASSERT_TRUE(waitUntil([this] { return patches() == 1; }));
    const Value answer = send("r1", ValueMap{{"type", "set_price"}, {"productId", "p1"}, {"price", 2500}});
    EXPECT_TRUE(answer["ok"].asBool()) << answer["msg"].asText().toStdString();
    EXPECT_EQ(cloud("shops/S/stock/D1/p1/p").asInt(), 2500);
}

// Answers no phone will read (their orders timed out, or were answered again after their phone
// left) are deleted once old, a bounded number by each heavy upload; newer ones stay.
TEST_F(CommandTest, AnswersNoPhoneWillReadAreDeletedWhenOld) {
    const qint64 now = _clock.nowMs();
    ValueMap out;
    for (int i = 0; i < 250; ++i)
        out.insert(QStringLiteral("old%1").arg(i, 3, 10, QChar(u'0')),
                   ValueMap{{"ok", true}, {"ts", now - 11 * 60'000 - i}, {"dev", i % 2 ? "D1" : "D2"}});
    out.insert("fresh", ValueMap{{"ok", true}, {"ts", now - 60'000}, {"dev", "D1"}});
    server->setTree(cloud::applyPut(server->tree(), "shops/S/out", Value(out)));
    push(true, true);
    EXPECT_TRUE(waitUntil([&] { return cloud("shops/S/out").asMap().size() == 51; }))
        << cloud("shops/S/out").asMap().size();
    push(true, true);
    EXPECT_TRUE(waitUntil([&] { return cloud("shops/S/out").asMap().size() == 1; }));
    EXPECT_FALSE(cloud("shops/S/out/fresh").isNull());
}

TEST_F(CommandTest, LockTable) {
    const struct {
        const char* name;
        Value lock;
        bool locked;
        QString msg;
        int locks, unlocks;  // audits so far
    } cases[] = {
        {"text true does not lock", ValueMap{{"on", "true"}}, false, "", 0, 0},
        {"on without msg", ValueMap{{"on", true}}, true, "", 1, 0},
        {"message changes", ValueMap{{"on", true}, {"msg", "جرد"}}, true, "جرد", 2, 0},
        {"the same again", ValueMap{{"on", true}, {"msg", "جرد"}, {"by", "other"}}, true, "جرد", 2, 0},
        {"deleted", Value(), false, "", 2, 1},
    };
    for (const auto& c : cases) {
        cloudtest::wait(phone->put("shops/S/ctl/D1/lock", c.lock));
        waitUntil([&] { return _sync->locked() == c.locked && _sync->lockMsg() == c.msg; }, 2000);
        // A lock that changes nothing shows nothing to wait on: give its event a moment.
        QTest::qWait(100);
        EXPECT_EQ(_sync->locked(), c.locked) << c.name;
        EXPECT_EQ(_sync->lockMsg(), c.msg) << c.name;
        EXPECT_EQ(audits("remote_lock"), c.locks) << c.name;
        EXPECT_EQ(audits("remote_unlock"), c.unlocks) << c.name;
    }
}

TEST_F(CommandTest, TheLockHoldsAcrossARestartWithoutALine) {
    cloudtest::wait(phone->put("shops/S/ctl/D1/lock", ValueMap{{"on", true}, {"msg", "جرد"}}));
    ASSERT_TRUE(waitUntil([this] { return _sync->locked(); }));
    server->pauseListening();
    closeShop();
    openShop();
    _sync->start();
    EXPECT_TRUE(_sync->locked());
    EXPECT_EQ(_sync->lockMsg(), "جرد");
    // Only a delivery lifts it.
    server->resumeListening();
    cloudtest::wait(phone->remove("shops/S/ctl/D1/lock"));
    EXPECT_TRUE(waitUntil([this] { return !_sync->locked(); }));
    closeShop();
    openShop();
    EXPECT_FALSE(_sync->locked());
}

TEST_F(CommandTest, ALostMembershipUnlocks) {
    cloudtest::wait(phone->put("shops/S/ctl/D1/lock", ValueMap{{"on", true}}));
    ASSERT_TRUE(waitUntil([this] { return _sync->locked(); }));
    cloudtest::wait(phone->remove("members/S/U1"));
    push(true);
    EXPECT_TRUE(waitUntil([this] { return !_settings->cloudLinked(); }));
    EXPECT_FALSE(_sync->locked());
    closeShop();
    openShop();
    EXPECT_FALSE(_sync->locked());
}

}  // namespace
}  // namespace synctest
