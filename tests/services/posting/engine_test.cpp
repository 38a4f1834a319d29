// The posting journal: applying effects once, cost and expiry batches, balances and points,
// recovery of postings a crash cut short, counters, the audit, and storage failures.
#include "../shop_fixture.h"
#include "mireld/errors.h"

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using services::Effects;
using services::Engine;
using services::StockEffect;
using shoptest::cairo;
using shoptest::product;

// Each helper writes or reads the fixture's main database directly. This lets a test set up a
// level or product record before a posting and inspect the stored records after it, without going
// through the engine's own readers.
class EngineTest : public shoptest::ShopFixture {
  protected:
    // A posting of effects with one marker document in the ledger of ts.
    void post(const Effects& e, qint64 ts) {
        // The callback runs inside the posting's ledger transaction. The marker in "docs"
        // therefore lands or is lost together with the pending record, and the failure test relies
        // on this when it checks both for the same inLedger value.
        _engine->_commit(e, ts, [&](mireld::MireldTransaction& txn) {
            data::dbPut(txn, data::st(QStringLiteral("docs")), e.id, ValueMap{{"id", e.id}, {"ts", ts}});
        });
    }
    // Only id and stock are set, so party, index and outbox stay empty, and toMap leaves their
    // keys out (an id-only Effects maps to just "id").
    static Effects stock(const QString& id, QList<StockEffect> items) {
        Effects e;
        e.id = id;
        e.stock = std::move(items);
        return e;
    }
    // Sets the receipt flag with a per-unit cost and an expiry. An exp of 0 is an undated batch,
    // which the consumption order puts after every dated one.
    static StockEffect receipt(const char* p, qint64 d, qint64 cost, qint64 exp = 0) {
        return StockEffect{QString::fromLatin1(p), d, true, cost, exp};
    }
    // A plain level change with the receipt flag off. A negative d takes from batches; a positive
    // d on a tracked product makes a return batch.
    static StockEffect change(const char* p, qint64 d) { return StockEffect{QString::fromLatin1(p), d}; }
    void setLevel(const QString& p, qint64 qty) {
        putMain(QStringLiteral("levels"), p, ValueMap{{"id", p}, {"qty", qty}});
    }
    qint64 level(const QString& p) {
        // Goes through Engine::_n, so a product with no levels record reads as 0: the empty map
        // yields a null Value, which _n turns into 0.
        return Engine::_n(mainGet(QStringLiteral("levels"), p).value_or(ValueMap()).value(u"qty"));
    }
    data::Product tracked(const char* id, qint64 cost = 100) {
        data::Product p = product(QString::fromLatin1(id), 1000, cost);
        // With trackExpiry set, receipts create batches, but only while the expiryEnabled setting
        // is on.
        p.trackExpiry = true;
        return p;
    }
    // The product's batches as (qty, exp) in key order.
    QList<std::pair<qint64, qint64>> batches(const QString& p) {
        QList<std::pair<qint64, qint64>> out;
        // mainAll returns every batch of every product in key order. Filtering keeps that order,
        // which the list comparisons depend on.
        for (const ValueMap& b : mainAll(QStringLiteral("batches")))
            if (b.value(u"productId").asText() == p)
                out.append({b.value(u"qty").asInt(), b.value(u"exp").asInt()});
        return out;
    }
};

TEST_F(EngineTest, EffectsMapKeepsTheStoredShape) {
    Effects e;
    e.id = QStringLiteral("pu:1");
    e.stock = {receipt("A", 5000, 800, 99), change("B", -1000)};
    e.cust = Effects::Party{QStringLiteral("c1"), 250, -3};
    e.sup = Effects::Party{QStringLiteral("s1"), -700, 0};
    e.index = Effects::Index{QStringLiteral("01-P1-000001"), QStringLiteral("x"), 5};
    e.outbox = Effects::Outbox{QStringLiteral("sale"), QStringLiteral("x"), 5, QStringLiteral("2026-03")};
    const ValueMap m = e.toMap();
    // QStringList equality is order-sensitive, so this pins the key order of the stored map, not
    // just the set of keys.
    EXPECT_EQ(m.keys(), (QStringList{"id", "stock", "cust", "sup", "index", "outbox"}));
    EXPECT_EQ(m[u"stock"].at(0).asMap().keys(), (QStringList{"p", "d", "recv", "cost", "exp"}));
    // An item without the receipt flag carries no cost or exp keys.
    EXPECT_EQ(m[u"stock"].at(1).asMap().keys(), (QStringList{"p", "d", "recv"}));
    EXPECT_EQ(m[u"cust"].asMap(), (ValueMap{{"id", "c1"}, {"bal", 250}, {"pts", -3}}));
    // Here the supplier's zero points yield no pts key, while the customer's -3 above is kept.
    EXPECT_EQ(m[u"sup"].asMap(), (ValueMap{{"id", "s1"}, {"bal", -700}}));
    EXPECT_EQ(Effects{.id = QStringLiteral("cp:1")}.toMap().keys(), QStringList{"id"});
}

// Doubles round half away from zero (2.5 → 3, -2.5 → -3). An integer string parses, while a
// decimal string, null and bool all read as 0.
TEST_F(EngineTest, LenientIntegerReader) {
    EXPECT_EQ(Engine::_n(Value(7)), 7);
    EXPECT_EQ(Engine::_n(Value(2.5)), 3);
    EXPECT_EQ(Engine::_n(Value(-2.5)), -3);
    EXPECT_EQ(Engine::_n(Value("12")), 12);  // as the records read it
    EXPECT_EQ(Engine::_n(Value("1.5")), 0);
    EXPECT_EQ(Engine::_n(Value()), 0);
    EXPECT_EQ(Engine::_n(Value(true)), 0);
}

TEST_F(EngineTest, PostingWritesDocumentsEffectsAndMarkAndAppliesOnlyOnce) {
    addProduct(product("A", 1000));
    shoptest::SignalCount catalogSpy(_catalog.get(), &services::Catalog::changed);
    Effects e = stock(QStringLiteral("E1"), {change("A", -2000)});
    e.cust = Effects::Party{QStringLiteral("c1"), 500, 7};
    e.index = Effects::Index{QStringLiteral("01-P1-000001"), QStringLiteral("s1"), 42};
    e.outbox = Effects::Outbox{QStringLiteral("sale"), QStringLiteral("s1"), 42, QStringLiteral("2026-03")};
    const qint64 ts = _clock.nowMs();
    post(e, ts);

    EXPECT_TRUE(ledgerGet(ts, QStringLiteral("docs"), QStringLiteral("E1")).has_value());
    // The pending record is deleted once the effects are in the main database, so a complete
    // posting leaves none behind.
    EXPECT_TRUE(ledgerAll(ts, QStringLiteral("pending")).isEmpty());
    // This applied marker, keyed by the effects id, is what turns a second application of the same
    // effects into a no-op.
    EXPECT_EQ(*mainGet(QStringLiteral("applied"), QStringLiteral("E1")), (ValueMap{{"ts", ts}}));
    EXPECT_EQ(level(QStringLiteral("A")), -2000);  // levels are not bounded below
    // The party's pts field is stored under "points" in cust_bal.
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", 500}, {"points", 7}}));
    EXPECT_EQ(*mainGet(QStringLiteral("invoice_index"), QStringLiteral("01-P1-000001")),
              (ValueMap{{"no", "01-P1-000001"}, {"id", "s1"}, {"ts", 42}}));
    // The outbox record is keyed by the effects id and also carries that id alongside the outbox
    // fields.
    EXPECT_EQ(*mainGet(QStringLiteral("outbox"), QStringLiteral("E1")),
              (ValueMap{{"kind", "sale"}, {"ref", "s1"}, {"ts", 42}, {"month", "2026-03"}, {"id", "E1"}}));
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -2000);
    EXPECT_EQ(_catalog->balanceOf(QStringLiteral("c1")), 500);
    EXPECT_EQ(_catalog->pointsOf(QStringLiteral("c1")), 7);
    EXPECT_EQ(catalogSpy.count(), 1);

    // Applied again (as recovery would): no record changes, the catalogue is still told.
    const QList<ValueMap> before = mainAll(QStringLiteral("levels")) + mainAll(QStringLiteral("cust_bal"));
    // The id is already in "applied", so no record moves. The changed signal still fires, taking
    // the catalogue count from 1 to 2.
    _engine->_applyEffects(e.toMap());
    EXPECT_EQ(mainAll(QStringLiteral("levels")) + mainAll(QStringLiteral("cust_bal")), before);
    EXPECT_EQ(catalogSpy.count(), 2);
}

// The cases fit (max(oldLevel, 0)·oldCost + d·cost) / (max(oldLevel, 0) + d), rounded half up. For
// example, 10000·500 + 5000·800 = 9,000,000 over 15000 gives 600, and 1000·100 + 1000·101 = 201000
// over 2000 gives 100.5, which rounds to 101. A negative or empty level counts as 0, so the
// receipt's cost wins outright, and a negative cost leaves cost and updatedAt unchanged while the
// level still rises.
TEST_F(EngineTest, ReceiptCostIsTheWeightedAverageOverThePositiveLevel) {
    struct Case {
        const char* name;
        qint64 oldLevel, oldCost, d, cost;
        qint64 newCost, newLevel;
        bool touched;
    };
    const Case cases[] = {
        {"5000 at 800 into 10000 at 500", 10000, 500, 5000, 800, 600, 15000, true},
        {"2000 at 101 into 1000 at 100", 1000, 100, 2000, 101, 101, 3000, true},
        {"1000 at 101 into 1000 at 100: half up", 1000, 100, 1000, 101, 101, 2000, true},
        {"into a negative level", -3000, 500, 5000, 700, 700, 2000, true},
        {"into an empty level", 0, 500, 1000, 700, 700, 1000, true},
        {"free goods", 1000, 300, 1000, 0, 150, 2000, true},
        {"negative cost leaves the product alone", 1000, 300, 1000, -5, 300, 2000, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("P%1").arg(++n);
        data::Product p = product(id, 1000, c.oldCost);
        p.trackExpiry = true;
        addProduct(p);
        setLevel(id, c.oldLevel);
        // Advancing the clock gives this posting a time that a touched product's updatedAt must
        // equal.
        _clock.advance(1000);
        post(stock(QStringLiteral("pu:%1").arg(n), {StockEffect{id, c.d, true, c.cost, 0}}), _clock.nowMs());
        const ValueMap stored = *mainGet(QStringLiteral("products"), id);
        EXPECT_EQ(stored.value(u"cost").asInt(), c.newCost);
        EXPECT_EQ(stored.value(u"updatedAt").asInt(), c.touched ? _clock.nowMs() : 0);
        EXPECT_EQ(stored.value(u"name").asText(), p.name);  // the rest stays
        EXPECT_EQ(level(id), c.newLevel);
        EXPECT_EQ(_catalog->products().value(id).cost, c.newCost);
        // A tracked product gets its batch at the receipt's own cost, even a negative one.
        const auto batch = mainGet(QStringLiteral("batches"), QStringLiteral("pu:%1:%2:0").arg(n).arg(id));
        ASSERT_TRUE(batch.has_value());
        EXPECT_EQ(batch->value(u"cost").asInt(), c.cost);
        EXPECT_EQ(batch->value(u"qty").asInt(), c.d);
    }
}

TEST_F(EngineTest, ItemOfAProductWithoutRecordChangesOnlyItsLevel) {
    // The receipt raises the level even though the product has no record. No product record and no
    // batch are created, since there is no record to mark as tracked.
    post(stock(QStringLiteral("pu:1"), {receipt("ghost", 5000, 800)}), _clock.nowMs());
    EXPECT_EQ(level(QStringLiteral("ghost")), 5000);
    EXPECT_FALSE(mainGet(QStringLiteral("products"), QStringLiteral("ghost")).has_value());
    EXPECT_TRUE(mainAll(QStringLiteral("batches")).isEmpty());
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("ghost")), 5000);
}

// Customer: 100 − 400 = −300, and points 30 − 50 clamp at 0. Supplier: 100 − 300 = −200, and its
// record carries no points field.
TEST_F(EngineTest, PointsStopAtZeroWhileBalancesMayGoNegative) {
    putMain(QStringLiteral("cust_bal"), QStringLiteral("c1"),
            ValueMap{{"id", "c1"}, {"bal", 100}, {"points", 30}});
    putMain(QStringLiteral("sup_bal"), QStringLiteral("s1"), ValueMap{{"id", "s1"}, {"bal", 100}});
    Effects e{.id = QStringLiteral("cp:1")};
    e.cust = Effects::Party{QStringLiteral("c1"), -400, -50};
    e.sup = Effects::Party{QStringLiteral("s1"), -300, 0};
    post(e, _clock.nowMs());
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", -300}, {"points", 0}}));
    EXPECT_EQ(*mainGet(QStringLiteral("sup_bal"), QStringLiteral("s1")),
              (ValueMap{{"id", "s1"}, {"bal", -200}}));
    EXPECT_EQ(_catalog->balanceOf(QStringLiteral("c1")), -300);
    EXPECT_EQ(_catalog->pointsOf(QStringLiteral("c1")), 0);
    EXPECT_EQ(_catalog->supplierBalance(QStringLiteral("s1")), -200);
}

TEST_F(EngineTest, BatchesAreConsumedSoonestExpiryFirstUndatedLastOldestFirst) {
    addProduct(tracked("A"));
    const qint64 mar10 = cairo("2026-03-10T00:00:00"), mar5 = cairo("2026-03-05T00:00:00");
    post(stock(QStringLiteral("pu:1"), {receipt("A", 1000, 100, 0)}), _clock.nowMs());  // undated, oldest
    _clock.advance(1000);
    post(stock(QStringLiteral("pu:2"), {receipt("A", 1000, 100, mar10)}), _clock.nowMs());
    _clock.advance(1000);
    post(stock(QStringLiteral("pu:3"), {receipt("A", 1000, 100, mar5)}), _clock.nowMs());
    _clock.advance(1000);
    post(stock(QStringLiteral("pu:4"), {receipt("A", 1000, 100, 0)}), _clock.nowMs());  // undated, newer

    // −1500 first empties pu:3 (5 March, 1000), then takes 500 from pu:2 (10 March). The batches
    // then read in key order pu:1, pu:2, pu:4.
    post(stock(QStringLiteral("s:1"), {change("A", -1500)}), _clock.nowMs());
    // 5 March gone, half of 10 March left.
    EXPECT_EQ(batches(QStringLiteral("A")),
              (QList<std::pair<qint64, qint64>>{{1000, 0}, {500, mar10}, {1000, 0}}));
    // −1000 takes the remaining 500 of 10 March, then 500 from the oldest undated batch pu:1,
    // leaving pu:1 at 500 and pu:4 untouched.
    post(stock(QStringLiteral("s:2"), {change("A", -1000)}), _clock.nowMs());
    EXPECT_EQ(batches(QStringLiteral("A")), (QList<std::pair<qint64, qint64>>{{500, 0}, {1000, 0}}));
    // More than every batch holds: all deleted, the level still falls by the whole quantity.
    post(stock(QStringLiteral("s:3"), {change("A", -9000)}), _clock.nowMs());
    EXPECT_TRUE(batches(QStringLiteral("A")).isEmpty());
    // Receipts total 4000, so the level ends at 4000 − 11500 = −7500 even though the batches only
    // held 4000.
    EXPECT_EQ(level(QStringLiteral("A")), 4000 - 1500 - 1000 - 9000);
}

TEST_F(EngineTest, SameBatchTwiceInOnePostingAddsUp) {
    addProduct(tracked("A", 100));
    const qint64 exp = cairo("2026-06-01T00:00:00");
    const qint64 created = _clock.nowMs();
    // Both lines share the key pu:1:A:exp, so they merge into one batch. The product's own cost
    // also moves from 100 to (1000·100 + 3000·200)/4000 = 175.
    post(stock(QStringLiteral("pu:1"), {receipt("A", 1000, 100, exp), receipt("A", 3000, 200, exp)}),
         created);
    const ValueMap batch = *mainGet(QStringLiteral("batches"), QStringLiteral("pu:1:A:%1").arg(exp));
    EXPECT_EQ(batch.value(u"qty").asInt(), 4000);
    EXPECT_EQ(batch.value(u"cost").asInt(), 175);  // (1000 x 100 + 3000 x 200) / 4000
    EXPECT_EQ(batch.value(u"ts").asInt(), created);
    EXPECT_EQ(level(QStringLiteral("A")), 4000);

    // A return with the product on two lines: one returned batch holding both.
    _clock.advance(5000);
    // Positive changes under one effects id merge into the batch keyed "id:product:r". It is
    // undated and priced at the product's current average cost, not at any receipt's cost.
    post(stock(QStringLiteral("r:sale"), {change("A", 1000), change("A", 2500)}), _clock.nowMs());
    const ValueMap back = *mainGet(QStringLiteral("batches"), QStringLiteral("r:sale:A:r"));
    EXPECT_EQ(back.value(u"qty").asInt(), 3500);
    EXPECT_EQ(back.value(u"exp").asInt(), 0);
    EXPECT_EQ(back.value(u"cost").asInt(), 175);  // the product's average cost now
}

TEST_F(EngineTest, WithExpiryOffNoBatchIsMadeOrTaken) {
    addProduct(tracked("A"));
    post(stock(QStringLiteral("pu:1"), {receipt("A", 1000, 100, 5)}), _clock.nowMs());
    // From here on, no receipt makes a batch, no sale takes from one and no return adds one. Only
    // levels move: 1000 + 1000 − 1500 + 700 = 1200.
    _settings->set(QStringLiteral("expiryEnabled"), false);
    post(stock(QStringLiteral("pu:2"), {receipt("A", 1000, 100, 6)}), _clock.nowMs());
    post(stock(QStringLiteral("s:1"), {change("A", -1500)}), _clock.nowMs());
    post(stock(QStringLiteral("r:1"), {change("A", 700)}), _clock.nowMs());
    EXPECT_EQ(batches(QStringLiteral("A")), (QList<std::pair<qint64, qint64>>{{1000, 5}}));
    EXPECT_EQ(level(QStringLiteral("A")), 1200);
}

TEST_F(EngineTest, CountersStartAtOneAndGoUp) {
    // Each counter name has its own record in "seq" holding the last number handed out as n, so
    // "sp" starts at 1 regardless of "cp".
    EXPECT_EQ(_engine->nextSeq(QStringLiteral("cp")), 1);
    EXPECT_EQ(*mainGet(QStringLiteral("seq"), QStringLiteral("cp")), (ValueMap{{"n", 1}}));
    EXPECT_EQ(_engine->nextSeq(QStringLiteral("cp")), 2);
    EXPECT_EQ(_engine->nextSeq(QStringLiteral("sp")), 1);
}

TEST_F(EngineTest, AuditWritesToThisMonthAndNeverFails) {
    _engine->audit(services::Actor{QStringLiteral("u1"), QStringLiteral("منى")}, QStringLiteral("cart_clear"),
                   QStringLiteral("3"));
    // ledgerAll is read at the current time, so the row must be in this month's ledger.
    const QList<ValueMap> rows = ledgerAll(_clock.nowMs(), QStringLiteral("audit"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].keys(), (QStringList{"id", "ts", "userId", "user", "action", "detail"}));
    EXPECT_EQ(rows[0].value(u"user").asText(), QStringLiteral("منى"));
    EXPECT_EQ(rows[0].value(u"ts").asInt(), _clock.nowMs());

    // With every append failing, the audit write cannot succeed; the call must still return
    // without throwing.
    _fs.failAll(platform::FileOp::Append);
    EXPECT_NO_THROW(_engine->audit(services::Actor::system(), QStringLiteral("x"), QString()));
    _fs.clear();
    EXPECT_EQ(services::Actor::system().userId, "system");
}

TEST_F(EngineTest, RecoveryAppliesPendingOfTheThreeNewestLedgersOnce) {
    // Nothing on disk: nothing applied, nobody told.
    {
        shoptest::SignalCount spy(_engine.get(), &Engine::changed);
        // With no ledgers and nothing pending, the call returns 0 and changed is not emitted.
        EXPECT_EQ(_engine->recoverPending(), 0);
        EXPECT_EQ(spy.count(), 0);
    }
    addProduct(product("A", 1000));
    // Postings cut short after their ledger step in four months: the oldest is out of reach.
    const char* months[] = {"2025-12-10T10:00:00", "2026-01-10T10:00:00", "2026-02-10T10:00:00",
                            "2026-03-01T10:00:00"};
    int n = 0;
    for (const char* m : months) {
        const Effects e = stock(QStringLiteral("E%1").arg(++n), {change("A", -1000)});
        // Each month's ledger gets a pending record shaped as {id, eff}, which is what a posting
        // stopped after its ledger commit leaves behind.
        data::dbPut(_db->ledgerAtMs(cairo(m)), data::st(QStringLiteral("pending")), e.id,
                    ValueMap{{"id", e.id}, {"eff", e.toMap()}});
    }
    // One of them had reached the main database already.
    _engine->_applyEffects(stock(QStringLiteral("E3"), {change("A", -1000)}).toMap());
    EXPECT_EQ(level(QStringLiteral("A")), -1000);

    restart();
    shoptest::SignalCount engineSpy(_engine.get(), &Engine::changed);
    // Three postings are recovered (E2, E3, E4), yet changed fires once for the whole pass.
    EXPECT_EQ(_engine->recoverPending(), 3);
    EXPECT_EQ(engineSpy.count(), 1);
    // The level is −1000 from E3 plus E2 and E4; E1 in December is outside the three newest
    // ledgers.
    EXPECT_EQ(level(QStringLiteral("A")), -3000);  // E2, E3 once, E4
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), -3000);
    EXPECT_FALSE(mainGet(QStringLiteral("applied"), QStringLiteral("E1")).has_value());
    // The December pending record is left in place, untouched by recovery.
    EXPECT_EQ(data::dbCount(_db->ledgerAtMs(cairo(months[0])), data::st(QStringLiteral("pending"))), 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(data::dbCount(_db->ledgerAtMs(cairo(months[i])), data::st(QStringLiteral("pending"))), 0);
    // The recovered pending records were deleted, so a second pass finds nothing.
    EXPECT_EQ(_engine->recoverPending(), 0);
}

// A storage failure at each step of a posting up to its effects reaches the caller; one while
// tidying after them does not, the posting being done. The next start finishes the posting
// exactly once.
TEST_F(EngineTest, StorageFailureAtEachStepAndRecoveryAppliesOnce) {
    struct Case {
        const char* name;
        // The path suffix of the file whose append the fault targets.
        const char* fileEnd;
        int nth;  // which append to that file fails
        // Whether the docs and pending records reached the month's ledger.
        bool inLedger;
        // Whether the main commit, and so the applied marker and the level change, went through.
        bool applied;
        bool thrown;
    };
    // Order of appends: the ledger commit, then the main commit, then a second ledger append that
    // deletes the pending record. A failure in either commit throws. A failure in the deletion
    // does not, because the effects are already in; the leftover pending record is then cleared by
    // recovery, and the applied marker keeps the level from falling twice.
    const Case cases[] = {
        {"ledger commit", "2026-03.db", 1, false, false, true},
        {"main commit", "main.db", 1, true, false, true},
        {"pending delete", "2026-03.db", 2, true, true, false},
    };
    addProduct(product("A", 1000));
    _db->currentLedger();  // open already: the fault must hit the commit, not the open
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("E%1").arg(++n);
        const qint64 ts = _clock.nowMs();
        const qint64 before = level(QStringLiteral("A"));
        // The fault fails only the nth append to a file whose path ends with fileEnd.
        platform::Fault fault;
        fault.op = platform::FileOp::Append;
        fault.nth = c.nth;
        fault.pathEndsWith = QString::fromLatin1(c.fileEnd);
        _fs.add(fault);
        shoptest::SignalCount catalogSpy(_catalog.get(), &services::Catalog::changed);
        if (c.thrown)
            EXPECT_THROW(post(stock(id, {change("A", -1000)}), ts), mireld::DatabaseException);
        else
            EXPECT_NO_THROW(post(stock(id, {change("A", -1000)}), ts));
        _fs.clear();
        EXPECT_EQ(ledgerGet(ts, QStringLiteral("docs"), id).has_value(), c.inLedger);
        EXPECT_EQ(ledgerGet(ts, QStringLiteral("pending"), id).has_value(), c.inLedger);
        EXPECT_EQ(mainGet(QStringLiteral("applied"), id).has_value(), c.applied);
        EXPECT_EQ(level(QStringLiteral("A")), before - (c.applied ? 1000 : 0));
        // The catalogue is told only when the main commit went through.
        EXPECT_EQ(catalogSpy.count(), c.applied ? 1 : 0);

        restart();
        // Recovery counts a posting whenever its pending record is in the ledger, including the
        // pending-delete case where the effects were already applied.
        EXPECT_EQ(_engine->recoverPending(), c.inLedger ? 1 : 0);
        EXPECT_EQ(level(QStringLiteral("A")), before - (c.inLedger ? 1000 : 0));
        EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), before - (c.inLedger ? 1000 : 0));
        EXPECT_FALSE(ledgerGet(ts, QStringLiteral("pending"), id).has_value());
        // After this second restart nothing is pending, so recovery returns 0 and the level is the
        // same as after the first recovery.
        restart();
        EXPECT_EQ(_engine->recoverPending(), 0);
        EXPECT_EQ(level(QStringLiteral("A")), before - (c.inLedger ? 1000 : 0));
    }
}

}  // namespace
