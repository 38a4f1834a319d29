// Stock corrections, goods receipts (paid in full, in part, not at all, with and without a
// supplier, from the drawer or not), their refusals and rounding, and the expiring batches.
#include "../shop_fixture.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "data/app_user.h"
#include "data/cash_move.h"
#include "data/ledger_entry.h"
#include "data/stock_move.h"

#include <limits>

namespace {

using namespace Qt::Literals::StringLiterals;
using data::Product;
using data::Purchase;
using data::PurchaseLine;
using data::Shift;
using data::Supplier;
using mireld::ValueMap;
using services::Actor;
using shoptest::cairo;
using shoptest::product;

// One day in milliseconds, used to place batch expiries around now.
constexpr qint64 kDay = 86'400'000;

// Fixture with product A (15.00, cost 10.00) and product T (9.00, cost 6.00), which tracks expiry
// and so gets batches. It also stores one supplier and a shift "sh1" on device P1, opened at 1 ms,
// so receipts paid from the drawer have a shift to record against.
class StockTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        Product a = product(QStringLiteral("A"), 1500, 1000);
        addProduct(a);
        Product t = product(QStringLiteral("T"), 900, 600);
        t.trackExpiry = true;
        addProduct(t);
        _supplier = Supplier{.id = QStringLiteral("s1"), .name = QStringLiteral("شركة النيل")};
        putMain(QStringLiteral("suppliers"), _supplier.id, _supplier.toMap());
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
        _catalog->load();
    }
    qint64 level(const QString& p) {
        // A product with no level record reads from an empty map rather than failing.
        return mainGet(QStringLiteral("levels"), p).value_or(ValueMap()).value(u"qty").asInt();
    }
    void setLevel(const QString& p, qint64 qty) {
        // Writes the level directly and reloads the catalogue, so both levelOf() and the engine
        // see the new level.
        putMain(QStringLiteral("levels"), p, ValueMap{{"id", p}, {"qty", qty}});
        _catalog->load();
    }
    // (qty, exp) of the product's batches in key order.
    QList<std::pair<qint64, qint64>> batches(const QString& p) {
        QList<std::pair<qint64, qint64>> out;
        // Keeps only this product's batches, in the order the main store returns them.
        for (const ValueMap& b : mainAll(QStringLiteral("batches")))
            if (b.value(u"productId").asText() == p)
                out.append({b.value(u"qty").asInt(), b.value(u"exp").asInt()});
        return out;
    }
    // Builds a receipt line named as the catalogue names the product. An expiry of 0 means the
    // batch has no expiry date.
    PurchaseLine line(const char* p, qint64 qty, qint64 unitCost, qint64 expiry = 0) {
        const QString id = QString::fromLatin1(p);
        return PurchaseLine{.productId = id,
                            .name = _catalog->products().value(id).name,
                            .qty = qty,
                            .unitCost = unitCost,
                            .expiry = expiry};
    }

    const Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    // Receipts are posted by someone allowed them: an owner under the same name.
    const data::AppUser _owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    const Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
    Supplier _supplier;
};

TEST_F(StockTest, AdjustmentByChangeOrCountedQuantity) {
    struct Case {
        const char* name;
        std::optional<qint64> delta;
        std::optional<qint64> newQty;
        qint64 change;  // 0: nothing written
    };
    // The level starts at 5,000 and follows each case.
    const Case cases[] = {
        {"a change", -1250, std::nullopt, -1250},
        {"a count", std::nullopt, 6000, 2250},
        {"the change wins over the count", 500, 1, 500},
        {"a count equal to the level", std::nullopt, 6500, 0},
        {"neither", std::nullopt, std::nullopt, 0},
        {"a change of 0", 0, 100, 0},
    };
    setLevel(QStringLiteral("A"), 5000);
    const Product a = _catalog->products().value(QStringLiteral("A"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves a minute on, so its stock move and audit rows fall at their own time.
        _clock.advance(60'000);
        const qint64 before = level(QStringLiteral("A"));
        const qsizetype moves = ledgerAll(_clock.nowMs(), QStringLiteral("stock_moves")).size();
        shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
        _engine->adjustStock(_actor, a, QStringLiteral("جرد"), c.delta, c.newQty);
        EXPECT_EQ(level(QStringLiteral("A")), before + c.change);
        EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), before + c.change);
        // changed() fires only when the level actually moves.
        EXPECT_EQ(spy.count(), c.change != 0 ? 1 : 0);
        const QList<ValueMap> rows = ledgerAll(_clock.nowMs(), QStringLiteral("stock_moves"));
        ASSERT_EQ(rows.size(), moves + (c.change != 0 ? 1 : 0));
        if (c.change == 0) continue;
        const data::StockMove move = data::StockMove::fromMap(rows.last());
        // The move's unit cost is A's stored cost of 10.00, since a correction does not set a cost
        // of its own.
        EXPECT_EQ(move, (data::StockMove{.id = move.id,
                                         .ts = _clock.nowMs(),
                                         .productId = a.id,
                                         .productName = a.name,
                                         .type = QStringLiteral("adjust"),
                                         .qty = c.change,
                                         .unitCost = 1000,
                                         .reason = QStringLiteral("جرد"),
                                         .userName = _actor.name}));
        // The "adj:" applied marker together with an empty pending table shows the effects were
        // applied and their pending record was removed.
        EXPECT_TRUE(mainGet(QStringLiteral("applied"), QStringLiteral("adj:") + move.id).has_value());
        EXPECT_TRUE(ledgerAll(_clock.nowMs(), QStringLiteral("pending")).isEmpty());
        const QList<ValueMap> audit = ledgerAll(_clock.nowMs(), QStringLiteral("audit"));
        EXPECT_EQ(audit.last().value(u"action").asText(), QStringLiteral("stock_adjust"));
        // The audit detail is the product name, the change as fmtQty formats it, and the reason.
        EXPECT_EQ(audit.last().value(u"detail").asText(),
                  a.name + u' ' + core::fmtQty(c.change) + QStringLiteral(" — جرد"));
    }
    EXPECT_TRUE(journalKinds(_clock.nowMs()).isEmpty());  // corrections are not journaled
}

// A count or a correction is held to one line's most, as a counter line and a receipt line are:
// a barcode typed as the counted level is refused before anything is written. A level an older
// build left past it can still be counted back within it.
TEST_F(StockTest, ACountOrCorrectionPastOneLinesMostIsRefusedBeforeAnythingIsWritten) {
    constexpr qint64 kBarcode = 1'234'567'890'123'000;  // 13 digits typed as pieces
    const qint64 most = core::kMaxLineQty;
    setLevel(QStringLiteral("A"), 5000);
    const Product a = _catalog->products().value(QStringLiteral("A"));
    // Every case must fail with the line-quantity message and leave A at 5000.
    const struct {
        const char* name;
        std::function<void()> post;
    } cases[] = {
        {"a 13-digit count",
         [&] { _engine->adjustStock(_actor, a, QStringLiteral("جرد"), std::nullopt, kBarcode); }},
        {"a count one past the most",
         [&] { _engine->adjustStock(_actor, a, QStringLiteral("جرد"), std::nullopt, most + 1); }},
        {"a correction past it", [&] { _engine->adjustStock(_actor, a, QStringLiteral("تصحيح"), most + 1); }},
        {"a correction below it",
         [&] { _engine->adjustStock(_actor, a, QStringLiteral("تالف"), -most - 1); }},
        {"an import's opening stocks, one of them past it",
         [&] {
             // The list form posts several corrections in one call. One entry is in range and one
             // is past the limit, and the whole call is refused: even the in-range 1000 is not
             // added.
             _engine->adjustStock(_actor, {{a, 1000, QStringLiteral("رصيد أول المدة")},
                                           {a, kBarcode, QStringLiteral("رصيد أول المدة")}});
         }},
    };
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // If nothing is thrown, refusal stays empty and the comparison fails.
        QString refusal;
        try {
            c.post();
        } catch (const services::EngineError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, core::aboveLineQtyLimit());
        EXPECT_EQ(level(QStringLiteral("A")), 5000);
        EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), 5000);
    }
    EXPECT_EQ(spy.count(), 0);
    // No month ledger was opened, so not even a pending record reached the ledger.
    EXPECT_TRUE(_db->months().isEmpty());

    // At the most it is taken; a level stored past it is counted back down.
    _engine->adjustStock(_actor, a, QStringLiteral("جرد"), std::nullopt, most);
    EXPECT_EQ(level(QStringLiteral("A")), most);
    setLevel(QStringLiteral("A"), kBarcode);
    // The level is stored far past the limit and then counted to 0. That is accepted although the
    // change it makes is far below −most, so a count is judged by the counted quantity, not by the
    // change it implies.
    _engine->adjustStock(_actor, a, QStringLiteral("سرقة/عجز"), std::nullopt, 0);
    EXPECT_EQ(level(QStringLiteral("A")), 0);
}

TEST_F(StockTest, AdjustingATrackedProductMakesOrTakesBatchesAndKeepsItsCost) {
    const qint64 soon = cairo("2026-03-20T00:00:00"), later = cairo("2026-05-01T00:00:00");
    // Receives 2 pieces of T expiring later at 7.00 and 1 piece expiring sooner at 8.00, unpaid,
    // with no shift and no supplier.
    _engine->receivePurchase(&_owner, {line("T", 2000, 700, later), line("T", 1000, 800, soon)}, 0, false,
                             std::nullopt, std::nullopt);
    // T's cost after the receipt has averaged the two lines. The later correction must leave it
    // unchanged.
    const qint64 cost = _catalog->products().value(QStringLiteral("T")).cost;
    const Product t = _catalog->products().value(QStringLiteral("T"));
    _clock.advance(1000);
    // Taken out: the soonest expiry goes first.
    _engine->adjustStock(_actor, t, QStringLiteral("تالف"), -1500);
    EXPECT_EQ(batches(QStringLiteral("T")), (QList<std::pair<qint64, qint64>>{{1500, later}}));
    // Put back: a batch without expiry at the product's cost.
    _clock.advance(1000);
    // Adding 0.4 makes a new batch with expiry 0 at T's current cost rather than topping up an
    // existing one.
    _engine->adjustStock(_actor, t, QStringLiteral("لقيناه"), 400);
    const QList<ValueMap> all = mainAll(QStringLiteral("batches"));
    ASSERT_EQ(all.size(), 2);
    const auto undated = std::find_if(all.cbegin(), all.cend(),
                                      [](const ValueMap& b) { return b.value(u"exp").asInt() == 0; });
    ASSERT_NE(undated, all.cend());
    EXPECT_EQ(undated->value(u"qty").asInt(), 400);
    EXPECT_EQ(undated->value(u"cost").asInt(), cost);
    EXPECT_EQ(_catalog->products().value(QStringLiteral("T")).cost, cost);
    // 3.0 received − 1.5 taken + 0.4 put back = 1.9.
    EXPECT_EQ(level(QStringLiteral("T")), 3000 - 1500 + 400);
}

// Goods received and paid in full, in part or not at all, with or without a supplier, from the
// drawer or not: the supplier's account, its entries and the drawer each follow.
TEST_F(StockTest, ReceiptsPaidInFullInPartOrNotAtAll) {
    // payEntry and cashMove are the supplier payment entry and the drawer move each case expects.
    // A supplier "not paid" from the drawer expects neither, and a receipt without a supplier
    // never gets a payment entry.
    struct Case {
        const char* name;
        bool withSupplier;
        qint64 paid;
        bool fromDrawer;
        bool payEntry;
        bool cashMove;
    };
    // Total of each receipt: 2 x 10.00 + 1.5 x 6.00 = 29.00.
    const Case cases[] = {
        {"supplier, paid in full from the drawer", true, 2900, true, true, true},
        {"supplier, paid in part, not from the drawer", true, 1000, false, true, false},
        {"supplier, not paid", true, 0, true, false, false},
        {"no supplier, paid from the drawer", false, 2900, true, false, true},
        {"no supplier, not paid", false, 0, false, false, false},
    };
    // A starts at 2 pieces. Each receipt adds 2 more at A's own cost of 10.00.
    setLevel(QStringLiteral("A"), 2000);
    qint64 supplierBalance = 0;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _clock.advance(60'000);
        const qint64 now = _clock.nowMs();
        const auto supplier = c.withSupplier ? std::optional<Supplier>(_supplier) : std::nullopt;
        const QList<PurchaseLine> lines = {line("A", 2000, 1000), line("T", 1500, 600)};
        shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
        // Each receipt carries the fixture's shift, a supplier or none, and a note.
        const Purchase p = _engine->receivePurchase(&_owner, lines, c.paid, c.fromDrawer, _shift, supplier,
                                                    QStringLiteral("فاتورة ٥"));
        EXPECT_EQ(spy.count(), 1);
        // Receipt numbers are "PU-" plus the sequence zero-padded to six digits: the first is
        // PU-000001. The sequence counts every receipt, with or without a supplier.
        const QString no = QStringLiteral("PU-%1").arg(++n, 6, 10, QChar(u'0'));
        EXPECT_EQ(p, (Purchase{.id = p.id,
                               .no = no,
                               .ts = now,
                               .supplierId = supplier ? _supplier.id : QString(),
                               .supplierName = supplier ? _supplier.name : QString(),
                               .lines = lines,
                               .total = 2900,
                               .paid = c.paid,
                               .paidFromDrawer = c.fromDrawer,
                               .note = QStringLiteral("فاتورة ٥"),
                               .userName = _actor.name}));
        EXPECT_EQ(*ledgerGet(now, QStringLiteral("purchases"), p.id), p.toMap());
        for (int i = 0; i < 2; ++i) {
            // One stock move per line, keyed by the receipt id and the line's index.
            const auto move = ledgerGet(now, QStringLiteral("stock_moves"), p.id + u':' + QString::number(i));
            ASSERT_TRUE(move.has_value());
            EXPECT_EQ(data::StockMove::fromMap(*move),
                      (data::StockMove{.id = p.id + u':' + QString::number(i),
                                       .ts = now,
                                       .productId = lines[i].productId,
                                       .productName = lines[i].name,
                                       .type = QStringLiteral("purchase"),
                                       .qty = lines[i].qty,
                                       .unitCost = lines[i].unitCost,
                                       .ref = no,
                                       .userName = _actor.name}));
        }
        // The ":inv" entry exists only with a supplier. The ":pay" entry exists only with a
        // supplier and a payment above 0.
        const auto inv = ledgerGet(now, QStringLiteral("sup_ledger"), p.id + QStringLiteral(":inv"));
        const auto pay = ledgerGet(now, QStringLiteral("sup_ledger"), p.id + QStringLiteral(":pay"));
        ASSERT_EQ(inv.has_value(), c.withSupplier);
        ASSERT_EQ(pay.has_value(), c.payEntry);
        if (inv) {
            EXPECT_EQ(data::LedgerEntry::fromMap(*inv),
                      (data::LedgerEntry{.id = p.id + QStringLiteral(":inv"),
                                         .ts = now,
                                         .partyId = _supplier.id,
                                         .partyName = _supplier.name,
                                         .kind = QStringLiteral("purchase"),
                                         .amount = 2900,
                                         .ref = no}));
        }
        if (pay) {
            EXPECT_EQ(pay->value(u"kind").asText(), QStringLiteral("sup_payment"));
            // The payment entry is the amount paid, negated.
            EXPECT_EQ(pay->value(u"amount").asInt(), -c.paid);
        }
        // A drawer move exists only when paying from the drawer with an amount above 0. It takes
        // −paid from the drawer under the fixture's shift, with the supplier's name as its note
        // when there is one.
        const auto cash = ledgerGet(now, QStringLiteral("cash_moves"), p.id + QStringLiteral(":cash"));
        ASSERT_EQ(cash.has_value(), c.cashMove);
        if (cash) {
            EXPECT_EQ(*cash, (data::CashMove{.id = p.id + QStringLiteral(":cash"),
                                             .ts = now,
                                             .shiftId = _shift.id,
                                             .type = QStringLiteral("sup_payment"),
                                             .amount = -c.paid,
                                             .ref = no,
                                             .note = supplier ? _supplier.name : QString(),
                                             .userName = _actor.name}
                                  .toMap()));
        }
        // The supplier owes the unpaid part: 29.00 − 10.00 = 19.00 in the second case and all
        // 29.00 in the third. Cases without a supplier leave it unchanged.
        if (c.withSupplier) supplierBalance += 2900 - c.paid;
        EXPECT_EQ(_catalog->supplierBalance(_supplier.id), supplierBalance);
        // Paid in full leaves the balance where it was, yet the account record is written.
        EXPECT_EQ(mainGet(QStringLiteral("sup_bal"), _supplier.id)->value(u"bal").asInt(), supplierBalance);
        // The "pu:" applied marker shows the receipt's effects were applied.
        EXPECT_TRUE(mainGet(QStringLiteral("applied"), QStringLiteral("pu:") + p.id).has_value());
        EXPECT_EQ(journalKinds(now).last(), QStringLiteral("purchase"));
        const QList<ValueMap> audit = ledgerAll(now, QStringLiteral("audit"));
        // The audit detail is the receipt number and the total, 29.00.
        EXPECT_EQ(audit.last().value(u"detail").asText(), no + QStringLiteral(" 29.00"));
    }
    // The stock came in five times, always at the cost A already had.
    EXPECT_EQ(level(QStringLiteral("A")), 2000 + 5 * 2000);
    // Every receipt brought A in at 10.00, its existing cost, so the average stays 10.00.
    EXPECT_EQ(_catalog->products().value(QStringLiteral("A")).cost, 1000);
    EXPECT_EQ(level(QStringLiteral("T")), 5 * 1500);
    // The receipt sequence stands at 5 after five receipts.
    EXPECT_EQ(mainGet(QStringLiteral("seq"), QStringLiteral("pu"))->value(u"n").asInt(), 5);
}

TEST_F(StockTest, ReceiptCostAveragesAndMakesBatchesOfTrackedProducts) {
    setLevel(QStringLiteral("A"), 1000);  // 1 at 10.00
    const qint64 exp = cairo("2026-04-01T00:00:00");
    // Unpaid, not from the drawer, with no shift, against the supplier.
    const Purchase p = _engine->receivePurchase(&_owner, {line("A", 3000, 1400), line("T", 2000, 650, exp)},
                                                0, false, std::nullopt, _supplier);
    EXPECT_EQ(_catalog->products().value(QStringLiteral("A")).cost, 1300);  // (1 x 10 + 3 x 14) / 4
    // With nothing of T in stock, the received cost becomes T's cost.
    EXPECT_EQ(_catalog->products().value(QStringLiteral("T")).cost, 650);   // nothing in stock before
    EXPECT_TRUE(batches(QStringLiteral("A")).isEmpty());
    // A tracked line's batch is keyed "pu:", then the receipt id, the product id and the expiry.
    const auto batch = mainGet(QStringLiteral("batches"), QStringLiteral("pu:%1:T:%2").arg(p.id).arg(exp));
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->value(u"qty").asInt(), 2000);
    EXPECT_EQ(batch->value(u"cost").asInt(), 650);
}

// A received cost is averaged with the stock's in 128 bits: a level stored out of range or ten
// million pieces at the money limit never wrap it, and a cost averaged with itself stays itself.
TEST_F(StockTest, ReceiptCostIsAveragedWideAndACostAveragedWithItselfStaysItself) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const struct {
        const char* name;
        qint64 level;  // stored before the receipt
        qint64 cost;   // the product's, stored
        qint64 qty;    // received
        qint64 unitCost;
        qint64 averaged;
    } cases[] = {
        {"one piece at its own 28.00 over a level stored out of range", 9'000'000'000'000'000'000, 2800, 1000,
         2800, 2800},
        {"one piece at 10,000,000.00 over ten million at the same", 10'000'000'000, core::kMaxAmount, 1000,
         core::kMaxAmount, core::kMaxAmount},
        {"a level of the most 64 bits hold less the piece", most - 1000, 2800, 1000, 2800, 2800},
        {"one piece at the limit over a level stored out of range", 9'000'000'000'000'000'000,
         core::kMaxAmount, 1000, core::kMaxAmount, core::kMaxAmount},
        {"one piece at twice the cost over one", 1000, 1000, 1000, 2000, 1500},
        {"a third at 0.02 over two thirds at 0.01: 0.013 rounds down", 2000, 1, 1000, 2, 1},
        {"a half at 0.02 over a half at 0.01: 0.015 rounds up", 1000, 1, 1000, 2, 2},
        {"one piece over a level stored out of range at another cost", 9'000'000'000'000'000'000, 1000, 1000,
         2000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Re-adding A each case resets its stored cost before the level is set.
        addProduct(product(QStringLiteral("A"), 1500, c.cost));
        setLevel(QStringLiteral("A"), c.level);
        _engine->receivePurchase(&_owner, {line("A", c.qty, c.unitCost)}, 0, false, std::nullopt, std::nullopt);
        EXPECT_EQ(_catalog->products().value(QStringLiteral("A")).cost, c.averaged);
    }
}

TEST_F(StockTest, ReceiptRefusalsInOrderWriteNothing) {
    struct Case {
        const char* name;
        QList<PurchaseLine> lines;
        qint64 paid;
        bool fromDrawer;
        std::optional<Shift> shift;
        QString message;
    };
    // One piece at 5.00, so the total is 5.00.
    const QList<PurchaseLine> one = {line("A", 1000, 500)};
    // Each line rounds on its own: 0.333 x 0.10 twice makes 0.06, not 0.07.
    const QList<PurchaseLine> thirds = {line("A", 333, 10), line("A", 333, 10)};
    // The order is shown by the first two cases. An empty receipt is refused before the drawer
    // check, though it also lacks a shift. A drawer payment without a shift is refused before the
    // total check, though 6.00 also exceeds 5.00.
    const Case cases[] = {
        {"no lines, before the drawer", {}, 100, true, std::nullopt, "مفيش أصناف في إذن الاستلام"},
        {"drawer without a shift, before the total", one, 600, true, std::nullopt, "افتح وردية الأول"},
        {"paid above the total", one, 501, false, std::nullopt, "المدفوع أكبر من إجمالي الفاتورة"},
        {"lines round one by one", thirds, 7, false, std::nullopt, "المدفوع أكبر من إجمالي الفاتورة"},
        {"a line of nothing (an emptied field)", {line("A", 1000, 500), line("A", 0, 500)}, 0, false,
         std::nullopt, u"الكمية في «صنف A» لازم تكون أكبر من صفر"_s},
        {"a line of minus one piece", {line("A", -1000, 500)}, 0, false, std::nullopt,
         u"الكمية في «صنف A» لازم تكون أكبر من صفر"_s},
        {"from the drawer without paying needs no shift", one, 0, true, std::nullopt, "<accepted>"},
    };
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] {
                      _engine->receivePurchase(&_owner, c.lines, c.paid, c.fromDrawer, c.shift, _supplier);
                  }),
                  i18n::tr(c.message));
    }
    // The refused cases left no trace: one signal, sequence 1 and one stored purchase, all from
    // the accepted case.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(mainGet(QStringLiteral("seq"), QStringLiteral("pu"))->value(u"n").asInt(), 1);
    EXPECT_EQ(ledgerAll(_clock.nowMs(), QStringLiteral("purchases")).size(), 1);
    // Each third rounds alone: 333·10/1000 = 3.33 becomes 3, twice, so a total of 0.06 takes a
    // payment of 6.
    EXPECT_EQ(_engine->receivePurchase(&_owner, thirds, 6, false, std::nullopt, _supplier).total, 6);
}

// Stored records written by another program (a level as text, a flag as a number) mean to a
// posting what they mean to the catalogue: the level the counter shows is the one adjusted.
TEST_F(StockTest, PostingsReadStoredRecordsAsTheCatalogueDoes) {
    // A level stored as text with spaces, and a trackExpiry flag stored as 1, are read as 40000
    // and as true.
    putMain(QStringLiteral("levels"), QStringLiteral("A"), ValueMap{{"id", "A"}, {"qty", " 40000 "}});
    Product n = product(QStringLiteral("N"), 900, 600);
    ValueMap stored = n.toMap();
    stored.insert(QStringLiteral("trackExpiry"), 1);
    putMain(QStringLiteral("products"), n.id, stored);
    _catalog->load();
    ASSERT_EQ(_catalog->levelOf(QStringLiteral("A")), 40000);
    ASSERT_TRUE(_catalog->products().value(QStringLiteral("N")).trackExpiry);

    // The correction starts from 40.000, the level the catalogue shows, and leaves 41.000.
    _engine->adjustStock(_actor, _catalog->products().value(QStringLiteral("A")), QStringLiteral("جرد"), 1000);
    EXPECT_EQ(level(QStringLiteral("A")), 41000);
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), 41000);
    const qint64 exp = cairo("2026-04-01T00:00:00");
    // N gets a batch because its stored flag of 1 is read as tracking expiry.
    _engine->receivePurchase(&_owner, {line("N", 2000, 650, exp)}, 0, false, std::nullopt, std::nullopt);
    EXPECT_EQ(batches(QStringLiteral("N")), (QList<std::pair<qint64, qint64>>{{2000, exp}}));
}

// Recovery finds a pending record by its key; a record whose own id field is damaged is still
// applied once and deleted, not found again at every start.
TEST_F(StockTest, RecoveryDeletesAPendingRecordByItsKey) {
    // A pending record stored under the key "adj:e1" whose own id field reads "damaged". Its
    // effect adds 0.7 of A.
    const services::Effects effects{.id = QStringLiteral("adj:e1"), .stock = {services::StockEffect{"A", 700}}};
    data::dbPut(_db->currentLedger(), data::st(QStringLiteral("pending")), effects.id,
                ValueMap{{"id", "damaged"}, {"eff", effects.toMap()}});
    // Recovery applies one record. A has no level record before it, so the level becomes 700.
    EXPECT_EQ(_engine->recoverPending(), 1);
    EXPECT_EQ(level(QStringLiteral("A")), 700);
    EXPECT_TRUE(ledgerAll(_clock.nowMs(), QStringLiteral("pending")).isEmpty());
    // A second recovery finds nothing, and the level is not raised again.
    EXPECT_EQ(_engine->recoverPending(), 0);
    EXPECT_EQ(level(QStringLiteral("A")), 700);
}

TEST_F(StockTest, ExpiringBatchesSoonestFirstWithinTheDays) {
    const qint64 now = _clock.nowMs();
    struct Batch {
        const char* id;
        qint64 exp;
        qint64 qty;
    };
    // Around now: past, exactly now, in 2 days and in 7 days, plus one just past 7 days, one
    // undated (exp 0) and one empty (qty 0).
    const Batch stored[] = {
        {"in7", now + 7 * kDay, 1000},        {"past", now - 3 * kDay, 500}, {"now", now, 200},
        {"beyond7", now + 7 * kDay + 1, 100}, {"undated", 0, 900},           {"empty", now + kDay, 0},
        {"in2", now + 2 * kDay, 300},
    };
    for (const Batch& b : stored)
        putMain(QStringLiteral("batches"), QString::fromLatin1(b.id),
                ValueMap{{"id", b.id},
                         {"productId", "T"},
                         {"qty", b.qty},
                         {"exp", b.exp},
                         {"cost", 600},
                         {"ts", now}});
    const auto ids = [this](qint64 days) {
        QStringList out;
        for (const ValueMap& b : _engine->expiringBatches(days)) out.append(b.value(u"id").asText());
        return out;
    };
    // The result is soonest first and includes past expiries. The cut-off at now + 7 days is
    // inclusive, and undated or empty batches are left out.
    EXPECT_EQ(ids(7), (QStringList{"past", "now", "in2", "in7"}));
    // With 0 days, only what has already expired or expires exactly now.
    EXPECT_EQ(ids(0), (QStringList{"past", "now"}));
    // The batches come back as stored, the same map the main store holds.
    EXPECT_EQ(_engine->expiringBatches(2).last(), *mainGet(QStringLiteral("batches"), QStringLiteral("in2")));
}

}  // namespace
