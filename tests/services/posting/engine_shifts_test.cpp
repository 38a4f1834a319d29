// Shifts: a worked day at the counter from opening to close, re-opening, closing twice, the
// opening cash written before the shift, a void inside a shift, the summary's window and item
// counts, drawer moves and expenses.
#include "../shop_fixture.h"
#include "core/money.h"
#include "data/app_user.h"
#include "data/cash_move.h"
#include "mireld/errors.h"

namespace {

using data::Payment;
using data::Sale;
using data::SaleLine;
using data::Shift;
using mireld::ValueMap;
using services::Actor;
using services::CartLine;
using services::ShiftSummary;
using shoptest::cairo;
using shoptest::product;

// One minute in milliseconds. tick() moves the test clock by this between postings, so each
// posting in a test gets its own later timestamp and the journal, audit and cash-move orders
// follow the order of the calls.
constexpr qint64 kMinute = 60'000;

// Fixture for the shift tests. It turns rounding off and stores two products: A at 80.00 with cost
// 50.00, and B at 30.00 with cost 20.00. It also stores one customer in the main store, so that
// sales, returns and customer payments can be posted against an open shift.
class ShiftTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // With rounding off, a cart total is the plain price. One A comes to exactly 80.00, so a
        // cash payment of 100.00 leaves exactly 20.00 change, as the worked-day test expects.
        _settings->setMany({{"roundingEnabled", false}});
        addProduct(product(QStringLiteral("A"), 8000, 5000));
        addProduct(product(QStringLiteral("B"), 3000, 2000));
        _customer = data::Customer{.id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد")};
        _customer.createdAt = 0;
        putMain(QStringLiteral("customers"), _customer.id, _customer.toMap());
        // Reloads the catalogue after the direct writes above. Without this, _catalog->products()
        // would not hold A and B, and sell() and refundB() would build lines from empty products.
        _catalog->load();
    }
    // A sale of one piece of the product, paid by the payments.
    Sale sell(const char* productId, QList<Payment> payments, const Shift& shift) {
        // Quantities are in thousandths of a piece, so 1000 below is one piece.
        const data::Product p = _catalog->products().value(QString::fromLatin1(productId));
        // calcCart prices a single cart line of one piece at the product's own price with nothing
        // taken off. commitSale then posts those totals against the given shift and works out the
        // change from the payments.
        const services::CartTotals totals =
            services::calcCart({CartLine{QStringLiteral("L1"), p, 1000, p.price, 0}}, *_settings, {});
        return _engine->commitSale(_actor, totals, payments, shift, {});
    }
    // A return of one piece of B (30.00) without its sale, refunded in cash.
    Sale refundB(const Shift& shift) {
        // The return line sets gross, net and unit price all to B's price, and the unit cost to
        // B's cost. The refund therefore takes 30.00 out of the drawer and 20.00 off the shift's
        // cost.
        const data::Product p = _catalog->products().value(QStringLiteral("B"));
        const SaleLine line{.productId = p.id,
                            .name = p.name,
                            .qty = 1000,
                            .unitPrice = p.price,
                            .gross = p.price,
                            .net = p.price,
                            .unitCost = p.cost};
        return _engine->commitReturn(_actor, {line}, {Payment{QStringLiteral("cash"), p.price, {}}}, shift);
    }
    // Stores a sale straight into the ledger of its time (the summary reads what is stored).
    void storeSale(const QString& id, qint64 ts, const QString& shiftId, QList<SaleLine> lines = {},
                   qint64 total = 1000) {
        // The sale is written straight into storage and bypasses the engine, so nothing is
        // journaled or counted in stock. Only the summary's reading of stored sales is exercised.
        // With no lines given, it holds one piece of A paid by card for the total.
        Sale s{.id = id, .no = id, .ts = ts, .shiftId = shiftId};
        s.lines = lines.isEmpty() ? QList<SaleLine>{SaleLine{.productId = QStringLiteral("A"), .qty = 1000}}
                                  : lines;
        s.payments = {Payment{QStringLiteral("card"), total, {}}};
        s.total = total;
        // ledgerAtMs picks the ledger that holds the timestamp. A sale stored after midnight at a
        // month's end therefore lands in the next month's ledger, which the window test depends
        // on.
        data::dbPut(_db->ledgerAtMs(ts), data::st(QStringLiteral("sales")), id, s.toMap());
    }
    // Writes a deposit of the given amount straight into the ledger of its time, tied to the given
    // shift id. The summary's cash side is then checked against the same window and shift rules as
    // sales.
    void storeCashMove(const QString& id, qint64 ts, const QString& shiftId, qint64 amount) {
        const data::CashMove m{
            .id = id, .ts = ts, .shiftId = shiftId, .type = QStringLiteral("deposit"), .amount = amount};
        data::dbPut(_db->ledgerAtMs(ts), data::st(QStringLiteral("cash_moves")), id, m.toMap());
    }
    void tick() { _clock.advance(kMinute); }

    const Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    // Expenses are posted by someone allowed them: an owner under the same name.
    const data::AppUser _owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    data::Customer _customer;
};

// Opening 500.00; a sale of 80.00 paid 100.00 in cash; a cash refund of 30.00; a withdrawal of
// 100.00; an expense of 20.00 from the drawer; a customer's cash payment of 50.00. The drawer
// should hold 480.00; 470.00 counted is 10.00 short.
TEST_F(ShiftTest, WorkedDayGivesExpectedCashAndVariance) {
    // Taken before the shift opens, so the journal, audit and ledger reads below start with the
    // opening itself.
    const qint64 opened = _clock.nowMs();
    // Amounts are in hundredths, so 50000 is 500.00 of opening cash.
    const Shift shift = _engine->openShift(_actor, 50000);
    tick();
    const Sale sale = sell("A", {Payment{QStringLiteral("cash"), 10000, {}}}, shift);
    tick();
    refundB(shift);
    tick();
    // A withdrawal is passed as a positive 100.00. The summary later shows it under "withdraw" as
    // −100.00.
    _engine->cashMove(QStringLiteral("withdraw"), 10000, _actor, shift, QStringLiteral("للبنك"));
    tick();
    // Posted by the owner, 20.00, taken from the drawer (true), with no note, in this shift. This
    // adds a drawer move of −20.00.
    _engine->addExpense(&_owner, 2000, QStringLiteral("نقل"), true, {}, shift);
    tick();
    // The customer pays 50.00 in cash, which enters the drawer under "cust_payment".
    _engine->customerPayment(_actor, _customer, 5000, QStringLiteral("cash"), shift);
    tick();

    const ShiftSummary open = _engine->shiftSummary(shift);
    // 500.00 + 80.00 − 30.00 − 100.00 − 20.00 + 50.00 = 480.00. The sale adds the 100.00 received
    // less the 20.00 change.
    EXPECT_EQ(open.expectedCash, 48000);
    EXPECT_EQ(open.byMethod.value(QStringLiteral("cash")), 5000);  // 100.00 − 20.00 change − 30.00
    // Only sale and return payments reach byMethod. The customer's cash payment and the expense
    // add neither an amount nor a key.
    EXPECT_EQ(open.byMethod.keys(), QStringList{"cash"});
    // Entries come in the order each type first appeared in the shift. Each sum is signed as it
    // moves the drawer.
    EXPECT_EQ(open.cashByType.entries(), (QList<std::pair<QString, qint64>>{{"opening", 50000},
                                                                            {"sale", 8000},
                                                                            {"refund", -3000},
                                                                            {"withdraw", -10000},
                                                                            {"expense", -2000},
                                                                            {"cust_payment", 5000}}));
    // A type that never occurred reads as 0 and is not an error.
    EXPECT_EQ(open.cashOf(QStringLiteral("drop")), 0);
    EXPECT_EQ(open.salesCount, 1);
    EXPECT_EQ(open.salesTotal, 8000);
    EXPECT_EQ(open.returnsCount, 1);
    EXPECT_EQ(open.returnsTotal, 3000);
    EXPECT_EQ(open.voidsCount, 0);
    // The sold A cost 50.00. The taken-back B returns its 20.00 cost, leaving 30.00.
    EXPECT_EQ(open.cost, 5000 - 2000);
    EXPECT_EQ(open.items, 0);  // one piece sold, one taken back
    EXPECT_EQ(sale.change, 2000);

    // Counts changed() signals from here on. Closing must emit exactly one.
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    // The clock does not move during closeShift, so the stored closedAt must equal this reading.
    const qint64 closedAt = _clock.nowMs();
    // 470.00 counted against the 480.00 expected.
    const ShiftSummary closed = _engine->closeShift(shift, 47000, _actor, QStringLiteral("ناقص"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(closed.expectedCash, 48000);
    EXPECT_EQ(closed.cashByType.entries(), open.cashByType.entries());
    EXPECT_EQ(closed.shift.closedAt, closedAt);
    EXPECT_EQ(closed.shift.countedCash, 47000);
    EXPECT_EQ(closed.shift.expectedCash, 48000);
    // Variance is counted minus expected: 47000 − 48000 = −1000, which is 10.00 short.
    EXPECT_EQ(closed.shift.variance, -1000);
    EXPECT_EQ(closed.shift.closeNote, QStringLiteral("ناقص"));
    EXPECT_EQ(closed.shift.closedBy, _actor.name);
    // The record in the main store matches what closeShift returned, field for field.
    EXPECT_EQ(Shift::fromMap(*mainGet(QStringLiteral("shifts"), shift.id)), closed.shift);
    // Once closed, the fixture's device P1 has no open shift.
    EXPECT_FALSE(_engine->openShiftOf(QStringLiteral("P1")).has_value());
    // The stored shift summarises the same once closed.
    EXPECT_EQ(_engine->shiftSummary(closed.shift).expectedCash, 48000);

    // Kinds in posting order. The withdrawal is journaled as a generic "cash_move", while its
    // audit action below names the type, "cash_withdraw". The sale and the return are journaled
    // but not audited.
    EXPECT_EQ(journalKinds(opened), (QStringList{"shift_open", "sale", "return", "cash_move", "expense",
                                                 "cust_payment", "shift_close"}));
    EXPECT_EQ(auditActions(opened),
              (QStringList{"shift_open", "cash_withdraw", "expense", "cust_payment", "shift_close"}));
    const QList<ValueMap> audits = ledgerAll(opened, QStringLiteral("audit"));
    // The first audit row describes the opening with its amount formatted as 500.00.
    EXPECT_EQ(audits.first().value(u"detail").asText(),
              i18n::trf(QStringLiteral("رصيد افتتاحي {0}"), {QStringLiteral("500.00")}));
    // The close's audit detail carries expected, counted and difference. The difference uses
    // core::fmtMoney, so the test does not depend on how a negative amount is written.
    EXPECT_EQ(audits.last().value(u"detail").asText(),
              i18n::trf(QStringLiteral("متوقع {0} · فعلي {1} · فرق {2}"),
                        {QStringLiteral("480.00"), QStringLiteral("470.00"), core::fmtMoney(-1000)}));
}

TEST_F(ShiftTest, OpeningWritesTheShiftAndItsOpeningCashAndReopeningReturnsIt) {
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    // An opening of 0 is allowed and still writes its opening cash move.
    const Shift shift = _engine->openShift(_actor, 0);
    EXPECT_EQ(spy.count(), 1);
    // The device id comes from the fixture's settings, which start as P1.
    EXPECT_EQ(shift.deviceId, QStringLiteral("P1"));
    EXPECT_EQ(shift.cashierId, _actor.userId);
    EXPECT_EQ(shift.cashierName, _actor.name);
    // openedAt is the clock reading at the call, since no tick passes before it.
    EXPECT_EQ(shift.openedAt, _clock.nowMs());
    EXPECT_EQ(shift.closedAt, 0);
    EXPECT_EQ(Shift::fromMap(*mainGet(QStringLiteral("shifts"), shift.id)), shift);
    // An opening of 0 still has its move, so the drawer's history starts at the opening.
    const auto opening =
        ledgerGet(shift.openedAt, QStringLiteral("cash_moves"), shift.id + QStringLiteral(":open"));
    ASSERT_TRUE(opening.has_value());
    EXPECT_EQ(*opening, (data::CashMove{.id = shift.id + QStringLiteral(":open"),
                                        .ts = shift.openedAt,
                                        .shiftId = shift.id,
                                        .type = QStringLiteral("opening"),
                                        .amount = 0,
                                        .userName = _actor.name}
                             .toMap()));
    // With nothing posted yet, the only cash type is the opening.
    EXPECT_EQ(_engine->shiftSummary(shift).cashByType.keys(), QStringList{"opening"});

    // Another cashier with another opening cash gets the open shift as it stands.
    tick();
    // A second opening on the same device ignores the new cashier and amount. The test then
    // expects no signal, no second shift record, no second opening move and no second journal
    // entry.
    const Shift again = _engine->openShift(Actor{QStringLiteral("u2"), QStringLiteral("كريم")}, 99900);
    EXPECT_EQ(again, shift);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(mainAll(QStringLiteral("shifts")).size(), 1);
    EXPECT_EQ(ledgerAll(shift.openedAt, QStringLiteral("cash_moves")).size(), 1);
    EXPECT_EQ(journalKinds(shift.openedAt), QStringList{"shift_open"});

    // Another device has its own shift; the list puts the newest opening first.
    _settings->set(QStringLiteral("deviceId"), QStringLiteral("P2"));
    tick();
    const Shift second = _engine->openShift(_actor, 10000);
    EXPECT_NE(second.id, shift.id);
    EXPECT_EQ(second.deviceId, QStringLiteral("P2"));
    EXPECT_EQ(_engine->openShiftOf(QStringLiteral("P1")), shift);
    EXPECT_EQ(_engine->openShiftOf(QStringLiteral("P2")), second);
    EXPECT_FALSE(_engine->openShiftOf(QStringLiteral("P3")).has_value());
    // allShifts lists the later-opened P2 shift before P1's.
    EXPECT_EQ(_engine->allShifts(), (QList<Shift>{second, shift}));

    // Once closed, the next opening is a new shift.
    _engine->closeShift(second, 10000, _actor, {});
    tick();
    const Shift third = _engine->openShift(_actor, 500);
    EXPECT_NE(third.id, second.id);
    EXPECT_EQ(_engine->shiftSummary(third).expectedCash, 500);
}

// A double press, or the phone closing the shift while the counter does, must not overwrite
// the count that was recorded first.
TEST_F(ShiftTest, ClosingAClosedShiftIsRefusedAndKeepsTheFirstCount) {
    const Shift shift = _engine->openShift(_actor, 10000);
    tick();
    // The first close records 95.00 counted.
    const ShiftSummary first = _engine->closeShift(shift, 9500, _actor, QStringLiteral("أول"));
    tick();
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    // The refusal text both attempts below must produce.
    const QString message = i18n::tr(QStringLiteral("الوردية دي اتقفلت قبل كده"));
    // The screen's stale copy (still open) and the closed record alike.
    EXPECT_EQ(refusal([&] { _engine->closeShift(shift, 12000, _actor, QStringLiteral("تاني")); }), message);
    EXPECT_EQ(refusal([&] { _engine->closeShift(first.shift, 12000, _actor, {}); }), message);
    // Neither refused close emits changed(), and the stored record is still the first close's.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(Shift::fromMap(*mainGet(QStringLiteral("shifts"), shift.id)), first.shift);
    // One open and one close in both journal and audit: the refused attempts wrote nothing.
    EXPECT_EQ(journalKinds(shift.openedAt), (QStringList{"shift_open", "shift_close"}));
    EXPECT_EQ(auditActions(shift.openedAt), (QStringList{"shift_open", "shift_close"}));
}

// The opening cash move is written before the shift: whichever write fails, no open shift is
// left without its opening cash.
TEST_F(ShiftTest, FailedOpeningLeavesNoShiftWithoutItsOpeningCash) {
    // One case per write that can fail during an opening. moveLeft says whether the opening cash
    // move survives the failure.
    struct Case {
        const char* name;
        const char* fileEnd;
        bool moveLeft;  // the lone opening move, which no shift owns
    };
    // The first case fails appending to the month ledger's file, so the opening move is never
    // written. The second fails on the main store after the move is in, leaving that move behind.
    const Case cases[] = {
        {"opening move fails", "2026-03.db", false},
        {"shift record fails", "main.db", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _db->currentLedger();  // open already: the fault must hit the write, not the open
        // Counts taken before the failing opening, so each case is compared with its own starting
        // point.
        const qsizetype shifts = mainAll(QStringLiteral("shifts")).size();
        const qsizetype moves = ledgerAll(_clock.nowMs(), QStringLiteral("cash_moves")).size();
        // Makes the next append to a file whose path ends with fileEnd fail. The engine must
        // surface this as a DatabaseException.
        platform::Fault fault;
        fault.op = platform::FileOp::Append;
        fault.pathEndsWith = QString::fromLatin1(c.fileEnd);
        _fs.add(fault);
        EXPECT_THROW(_engine->openShift(_actor, 50000), mireld::DatabaseException);
        // Faults are cleared before the checks, so the reads below are not hit by the same fault.
        _fs.clear();
        EXPECT_FALSE(_engine->openShiftOf(QStringLiteral("P1")).has_value());
        EXPECT_EQ(mainAll(QStringLiteral("shifts")).size(), shifts);
        EXPECT_EQ(ledgerAll(_clock.nowMs(), QStringLiteral("cash_moves")).size(),
                  moves + (c.moveLeft ? 1 : 0));

        // After a restart the next opening is whole, and the lone move of the failed opening
        // counts in no shift.
        restart();
        tick();
        const Shift shift = _engine->openShift(_actor, 20000);
        // Expected cash is just the new 200.00 opening. The leftover move from the failed opening
        // is not counted in it.
        EXPECT_EQ(_engine->shiftSummary(shift).expectedCash, 20000);
        _engine->closeShift(shift, 20000, _actor, {});
        tick();
    }
}

TEST_F(ShiftTest, VoidedSaleCountsOnlyAmongVoidsAndItsCashCancels) {
    // Opens with 200.00.
    const Shift shift = _engine->openShift(_actor, 20000);
    tick();
    Sale sale = sell("A", {Payment{QStringLiteral("cash"), 10000, {}}}, shift);
    tick();
    // Voids the 80.00 cash sale in the same shift.
    _engine->voidSale(sale, QStringLiteral("غلط"), _actor, shift);
    const ShiftSummary s = _engine->shiftSummary(shift);
    EXPECT_EQ(s.voidsCount, 1);
    EXPECT_EQ(s.voidsTotal, 8000);
    EXPECT_EQ(s.salesCount, 0);
    EXPECT_EQ(s.salesTotal, 0);
    EXPECT_EQ(s.items, 0);
    EXPECT_EQ(s.cost, 0);
    // The voided sale's payments drop out of byMethod entirely, leaving it empty.
    EXPECT_TRUE(s.byMethod.isEmpty());
    // The drawer history keeps both sides. The sale's +80.00 stays and the void adds −80.00, so
    // expected cash returns to the 200.00 opening.
    EXPECT_EQ(s.cashOf(QStringLiteral("sale")), 8000);
    EXPECT_EQ(s.cashOf(QStringLiteral("void")), -8000);
    EXPECT_EQ(s.expectedCash, 20000);
}

// The window reaches one second either side of the shift, across a month's end; a sale of
// another shift inside it does not count.
TEST_F(ShiftTest, SummaryWindowEdgesAndItemCounts) {
    // The shift opens two hours before midnight on a month's last day and closes two hours after
    // it. Its window therefore spans two monthly ledgers.
    _clock.set(cairo("2026-03-31T22:00:00"));
    const Shift shift = _engine->openShift(_actor, 0);
    _clock.set(cairo("2026-04-01T02:00:00"));
    const ShiftSummary closed = _engine->closeShift(shift, 0, _actor, {});
    const qint64 open = shift.openedAt, close = closed.shift.closedAt;
    const QString id = shift.id;
    struct Case {
        const char* name;
        qint64 ts;
        QString shiftId;
        bool counts;
    };
    // 1000 ms is the one second of slack. A record exactly 1000 ms outside the shift counts, and
    // one 1001 ms outside does not. A record inside the window with another shift id is left out.
    const Case cases[] = {
        {"one second before the opening", open - 1000, id, true},
        {"beyond a second before", open - 1001, id, false},
        {"after midnight, next month", cairo("2026-04-01T00:30:00"), id, true},
        {"one second after the close", close + 1000, id, true},
        {"beyond a second after", close + 1001, id, false},
        {"another shift inside", open + 5000, QStringLiteral("other"), false},
    };
    qint64 expectSales = 0;
    int n = 0;
    for (const Case& c : cases) {
        const QString key = QStringLiteral("S%1").arg(++n);
        // Each case stores 100·n, so the sums show which cases counted. Cases 1, 3 and 4 give 100
        // + 300 + 400 = 800.
        storeSale(key, c.ts, c.shiftId, {}, 100 * n);
        // A deposit of the same amount and time. With a 0.00 opening, expected cash equals the
        // counted sales only if moves follow the same window and shift rules.
        storeCashMove(key, c.ts, c.shiftId, 100 * n);
        if (c.counts) expectSales += 100 * n;
    }
    const ShiftSummary s = _engine->shiftSummary(closed.shift);
    EXPECT_EQ(s.salesTotal, expectSales);
    EXPECT_EQ(s.salesCount, 3);
    EXPECT_EQ(s.expectedCash, expectSales);
    // The stored sales are paid by card, so the card method carries the same 8.00.
    EXPECT_EQ(s.byMethod.value(QStringLiteral("card")), expectSales);

    // Items: 1.5 counts 2, 1.4 counts 1, a weighed line counts 1 whatever its weight; a return
    // takes its pieces off.
    storeSale(QStringLiteral("T1"), open + 10, id,
              {SaleLine{.qty = 1500}, SaleLine{.qty = 1400}, SaleLine{.weighted = true, .qty = 2345}});
    // A return written directly: one piece, total 5.00, invoice discount 0.50 and tax 0.70.
    Sale ret{.id = QStringLiteral("T2"), .kind = QStringLiteral("return"), .ts = open + 20, .shiftId = id};
    ret.lines = {SaleLine{.qty = 1000}};
    ret.total = 500;
    ret.invoiceDiscount = 50;
    ret.tax = 70;
    data::dbPut(_db->ledgerAtMs(ret.ts), data::st(QStringLiteral("sales")), ret.id, ret.toMap());
    const ShiftSummary t = _engine->shiftSummary(closed.shift);
    // 3 earlier sales + 2 + 1 + 1 from T1, less the returned piece: 6.
    EXPECT_EQ(t.items, 3 + 2 + 1 + 1 - 1);
    EXPECT_EQ(t.returnsCount, 1);
    EXPECT_EQ(t.returnsTotal, 500);
    // A return's discount and tax count against the shift: −50 and −70.
    EXPECT_EQ(t.discount, -50);
    EXPECT_EQ(t.tax, -70);
}

TEST_F(ShiftTest, DrawerMovesAndExpenses) {
    const Shift shift = _engine->openShift(_actor, 0);
    struct Move {
        const char* type;
        qint64 stored;
    };
    // Each type is posted with a positive 15.00. "stored" is the signed amount expected in the
    // ledger: a deposit adds, and a withdrawal or drop takes out.
    const Move moves[] = {{"deposit", 1500}, {"withdraw", -1500}, {"drop", -1500}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.type);
        tick();
        _engine->cashMove(QString::fromLatin1(m.type), 1500, _actor, shift, QStringLiteral("ملاحظة"));
        // tick() gives each move its own minute, so a range of exactly the current millisecond
        // returns only the move just posted.
        const QList<ValueMap> rows =
            _db->queryRange(QStringLiteral("cash_moves"), _clock.nowMs(), _clock.nowMs());
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value(u"amount").asInt(), m.stored);
        EXPECT_EQ(rows[0].value(u"shiftId").asText(), shift.id);
        EXPECT_EQ(rows[0].value(u"note").asText(), QStringLiteral("ملاحظة"));
        // The audit action is "cash_" followed by the move's type.
        EXPECT_EQ(auditActions(_clock.nowMs()).last(), QStringLiteral("cash_") + QString::fromLatin1(m.type));
    }

    // Refusals, in order, before anything is written.
    const QString zero = i18n::tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر"));
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    const qsizetype movesBefore = ledgerAll(_clock.nowMs(), QStringLiteral("cash_moves")).size();
    // An amount of zero is refused with the zero message.
    EXPECT_EQ(refusal([&] { _engine->cashMove(QStringLiteral("drop"), 0, _actor, shift, {}); }), zero);
    // An expense of −0.05 with no shift gets the same zero message, not the shift message. The
    // amount is checked before the drawer needs a shift.
    EXPECT_EQ(
        refusal([&] { _engine->addExpense(&_owner, -5, QStringLiteral("نقل"), true, {}, std::nullopt); }),
        zero);
    // A positive expense from the drawer with no shift is refused with the open-a-shift message.
    EXPECT_EQ(
        refusal([&] { _engine->addExpense(&_owner, 500, QStringLiteral("نقل"), true, {}, std::nullopt); }),
        i18n::tr(QStringLiteral("افتح وردية الأول عشان تصرف من الدرج")));
    EXPECT_EQ(spy.count(), 0);
    // None of the three refusals wrote a cash move or an expense.
    EXPECT_EQ(ledgerAll(_clock.nowMs(), QStringLiteral("cash_moves")).size(), movesBefore);
    EXPECT_TRUE(ledgerAll(_clock.nowMs(), QStringLiteral("expenses")).isEmpty());

    // Not from the drawer: no cash move, with or without a shift; from it: one of −amount.
    struct Case {
        const char* name;
        bool fromDrawer;
        bool withShift;
    };
    const Case cases[] = {{"from the drawer", true, true},
                          {"from the safe, in a shift", false, true},
                          {"from the safe, no shift", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tick();
        // 7.00 under one category, from the drawer or not, with a note, and with or without the
        // shift.
        const data::Expense e =
            _engine->addExpense(&_owner, 700, QStringLiteral("كهربا"), c.fromDrawer, QStringLiteral("فاتورة"),
                                c.withShift ? std::optional<Shift>(shift) : std::nullopt);
        // The expense's shiftId is empty when no shift is given, and its userName is the owner's,
        // which is the actor's name.
        EXPECT_EQ(e, (data::Expense{.id = e.id,
                                    .ts = _clock.nowMs(),
                                    .category = QStringLiteral("كهربا"),
                                    .amount = 700,
                                    .note = QStringLiteral("فاتورة"),
                                    .shiftId = c.withShift ? shift.id : QString(),
                                    .fromDrawer = c.fromDrawer,
                                    .userName = _actor.name}));
        EXPECT_EQ(*ledgerGet(e.ts, QStringLiteral("expenses"), e.id), e.toMap());
        // The drawer move is keyed by the expense id plus ":cash". It exists only for a drawer
        // expense, as −7.00 of type "expense" whose ref is the category.
        const auto cash = ledgerGet(e.ts, QStringLiteral("cash_moves"), e.id + QStringLiteral(":cash"));
        ASSERT_EQ(cash.has_value(), c.fromDrawer);
        if (cash) {
            EXPECT_EQ(cash->value(u"amount").asInt(), -700);
            EXPECT_EQ(cash->value(u"type").asText(), QStringLiteral("expense"));
            EXPECT_EQ(cash->value(u"ref").asText(), QStringLiteral("كهربا"));
        }
    }
    const ShiftSummary s = _engine->shiftSummary(shift);
    // The opening 0 + 15.00 − 15.00 − 15.00 − 7.00 = −22.00. Expenses from the safe, even in the
    // shift, do not touch the drawer.
    EXPECT_EQ(s.expectedCash, 1500 - 1500 - 1500 - 700);
    EXPECT_EQ(s.cashOf(QStringLiteral("expense")), -700);
    // All three expenses are journaled, whether or not they came from the drawer.
    EXPECT_EQ(journalKinds(_clock.nowMs()).count(QStringLiteral("expense")), 3);
}

}  // namespace
