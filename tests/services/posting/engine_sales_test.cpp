// Sales, returns and voids: the check ladders in order, one customer's sale with its return
// and void (every document and effect), a void across months, numbering and the sale readers.
#include "../shop_fixture.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "data/cash_move.h"
#include "data/journal.h"
#include "data/ledger_entry.h"
#include "data/stock_move.h"
#include "mireld/errors.h"
#include "services/checkout/cart_state.h"
#include "services/pricing/return_plan.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using namespace Qt::Literals::StringLiterals;
using data::Customer;
using data::Payment;
using data::Sale;
using data::SaleLine;
using data::Shift;
using mireld::ValueMap;
using services::Actor;
using services::CartLine;
using services::CartTotals;
using services::EngineError;
using services::ReturnPlan;
using shoptest::cairo;
using shoptest::pay;
using shoptest::product;

// Each test starts with rounding off, A at 20.00 (cost 12.00) with 10 pieces in stock, and B at
// 15.00 (cost 9.00) with 5 pieces. Customer c1 is stored with a 1,000.00 credit limit and shift
// sh1 is stored open. Quantities are thousandths of a piece and money is in piasters: 10000 is ten
// pieces and 2000 is 20.00.
class SalesTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        _settings->setMany({{"roundingEnabled", false}});
        addProduct(product(QStringLiteral("A"), 2000, 1200));
        addProduct(product(QStringLiteral("B"), 1500, 900));
        setLevel(QStringLiteral("A"), 10000);
        setLevel(QStringLiteral("B"), 5000);
        _customer = Customer{.id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد")};
        _customer.creditLimit = 100000;
        _customer.createdAt = 0;
        putMain(QStringLiteral("customers"), _customer.id, _customer.toMap());
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
        // Reloaded last so that the catalog sees the rows just written.
        _catalog->load();
    }
    // Writes the stored stock row and reloads the catalog, so later sales are checked against the
    // new level.
    void setLevel(const QString& p, qint64 qty) {
        putMain(QStringLiteral("levels"), p, ValueMap{{"id", p}, {"qty", qty}});
        _catalog->load();
    }
    // Sets what c1 owes, in piasters, and the points it holds, then reloads the catalog so both
    // figures are read from that row.
    void setCustomerAccount(qint64 bal, qint64 points) {
        putMain(QStringLiteral("cust_bal"), _customer.id,
                ValueMap{{"id", _customer.id}, {"bal", bal}, {"points", points}});
        _catalog->load();
    }
    // Builds a cart from (product, thousandths) pairs: lines L1, L2… at the product's own price
    // with 0 as the last field, totalled by calcCart under the current settings. {"A", 1000} is
    // one piece of A, a 20.00 total.
    CartTotals cart(std::initializer_list<std::pair<const char*, qint64>> lines) {
        QList<CartLine> out;
        int n = 0;
        for (const auto& [id, qty] : lines) {
            const data::Product p = _catalog->products().value(QString::fromLatin1(id));
            out.append(CartLine{QStringLiteral("L%1").arg(++n), p, qty, p.price, 0});
        }
        return services::calcCart(out, *_settings, {});
    }
    // Reads the stored stock row rather than the catalog, so it shows what a posting wrote; a
    // product with no row reads as 0.
    qint64 level(const QString& p) {
        return mainGet(QStringLiteral("levels"), p).value_or(ValueMap()).value(u"qty").asInt();
    }
    // Returns the lines of the journal file for ts's month, one JSON object each. The empty piece
    // after the final newline is dropped, and a month with no file gives an empty list.
    QList<QByteArray> journalLines(qint64 ts) {
        QFile f(_db->dir() + QStringLiteral("/journal/") + core::monthKey(ts) + QStringLiteral(".jsonl"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    const Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    const Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
    Customer _customer;
};

// Each case passes every check before the one it expects, so the messages show the order. The
// customer owes 950.00 and holds 10 points worth 0.10 each, and the one-line cart is 20.00.
TEST_F(SalesTest, SaleChecksRefuseInOrderAndWriteNothing) {
    _settings->setMany({{"allowNegativeStock", false}, {"pointValue", 10}});
    setCustomerAccount(95000, 10);
    const Customer noCredit{.id = QStringLiteral("c0"), .name = QStringLiteral("بدون آجل")};
    putMain(QStringLiteral("customers"), noCredit.id, noCredit.toMap());
    const CartTotals one = cart({{"A", 1000}});  // 20.00
    struct Case {
        const char* name;
        CartTotals totals;
        QList<Payment> payments;
        std::optional<Customer> customer;
        QString message;
    };
    // The order shown by the cases: no lines; the money limit (shown as 10,000,000.00); paid less
    // (the 0 card and -50 cash count for nothing, leaving 19.99); change larger than the cash paid
    // (card 25.00 on 20.00, no cash); credit, then points, needing a customer; the credit limit (a
    // customer without one has 0.00); points held, then whole points (95 is 9.5 points); stock,
    // line by line.
    const Case cases[] = {
        {"no lines before anything else", CartTotals{}, {}, std::nullopt, "الفاتورة فاضية"},
        // Two payments of 90,000,000,000,000,000.00 and a third that brings their sum, wrapped
        // past 2^64, back to the total: 2 x 9e18 - 2^64 = -446744073709551616.
        {"payments whose sum wraps around to the total",
         one,
         {pay("cash", 9'000'000'000'000'000'000), pay("card", 9'000'000'000'000'000'000),
          pay("wallet", 446'744'073'709'551'616 + 2000)},
         std::nullopt,
         i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {QStringLiteral("10,000,000.00")})},
        {"a cash payment past the limit",
         one,
         {pay("cash", core::kMaxAmount + 1)},
         std::nullopt,
         i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {QStringLiteral("10,000,000.00")})},
        {"paid less; amounts of 0 or below do not count",
         one,
         {pay("cash", 1999), pay("card", 0), pay("cash", -50)},
         std::nullopt,
         "المدفوع أقل من الإجمالي"},
        {"card beyond the total", one, {pay("card", 2500)}, std::nullopt, "الباقي أكبر من النقدي المدفوع"},
        {"credit and points without customer: credit first",
         one,
         {pay("credit", 1000), pay("points", 1000)},
         std::nullopt,
         "الآجل محتاج عميل"},
        {"customer without credit limit",
         one,
         {pay("credit", 2000)},
         noCredit,
         i18n::trf(QStringLiteral("تجاوز حد الآجل للعميل ({0})"), {QStringLiteral("0.00")})},
        {"beyond the limit by a piaster",
         cart({{"A", 3000}, {"B", 1000}}),  // 75.00: 950.00 + 50.01 > 1,000.00
         {pay("credit", 5001), pay("cash", 2499)},
         _customer,
         i18n::trf(QStringLiteral("تجاوز حد الآجل للعميل ({0})"), {QStringLiteral("1,000.00")})},
        {"points without customer", one, {pay("points", 2000)}, std::nullopt, "النقاط محتاجة عميل"},
        {"more points than held",
         one,
         {pay("points", 101), pay("cash", 1899)},
         _customer,
         "نقاط العميل مش كفاية"},
        {"part of a point",
         one,
         {pay("points", 95), pay("cash", 1905)},
         _customer,
         i18n::trf(QStringLiteral("النقاط بتتدفع بالنقطة الكاملة (النقطة بـ {0})"), {QStringLiteral("0.10")})},
        {"stock short on the second line",
         cart({{"B", 1000}, {"A", 10001}}),
         {pay("cash", 300000)},
         std::nullopt,
         i18n::trf(QStringLiteral("المخزون مش كفاية: {0}"), {QStringLiteral("صنف A")})},
    };
    // No refusal may signal; this spy also covers the shift cases below.
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { _engine->commitSale(_actor, c.totals, c.payments, _shift, {}, c.customer); }),
                  c.message);
    }
    // Last, the shift as stored: a screen's copy of a shift closed meanwhile, one never stored,
    // and a copy that says closed all take no money.
    Shift closedCopy = _shift;
    closedCopy.closedAt = 5;
    const Shift shifts[] = {_shift, Shift{.id = QStringLiteral("made-up")}, closedCopy, Shift{}};
    // The closed copy is stored before the loop, so even the open _shift the caller passes is
    // refused because the stored row decides. A shift never stored and one with an empty id are
    // refused too.
    putMain(QStringLiteral("shifts"), closedCopy.id, closedCopy.toMap());
    for (const Shift& shift : shifts) {
        SCOPED_TRACE(shift.id.toStdString());
        EXPECT_EQ(refusal([&] { _engine->commitSale(_actor, one, {pay("card", 2000)}, shift, {}); }),
                  QStringLiteral("افتح وردية الأول"));
    }
    // Stored open again for the checks that follow.
    putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
    EXPECT_EQ(spy.count(), 0);
    // No refusal took an invoice number: P1's counter has no row at all.
    EXPECT_FALSE(mainGet(QStringLiteral("seq"), QStringLiteral("inv-P1")).has_value());
    // No refusal created a month file or moved stock either.
    EXPECT_TRUE(_db->months().isEmpty());
    EXPECT_EQ(level(QStringLiteral("A")), 10000);

    // The walk-in choice (a customer without id) is no customer.
    EXPECT_EQ(refusal([&] {
                  _engine->commitSale(_actor, one, {pay("credit", 2000)}, _shift, {},
                                      Customer{.id = {}, .name = {}});
              }),
              QStringLiteral("الآجل محتاج عميل"));
    // A value of 0 refuses every points payment; negative stock allowed lets the short line go.
    _settings->set(QStringLiteral("pointValue"), 0);
    // With a point worth 0, even one piaster of points cannot be covered, so the held-points
    // refusal comes before the whole-point one.
    EXPECT_EQ(
        refusal([&] {
            _engine->commitSale(_actor, one, {pay("points", 1), pay("cash", 1999)}, _shift, {}, _customer);
        }),
        QStringLiteral("نقاط العميل مش كفاية"));
    // 10.001 pieces against 10 in stock now go through, for 10001 × 20.00 / 1000 = 200.02.
    _settings->set(QStringLiteral("allowNegativeStock"), true);
    EXPECT_EQ(refusal([&] {
                  _engine->commitSale(_actor, cart({{"A", 10001}}), {pay("cash", 20002)}, _shift, {});
              }),
              QStringLiteral("<accepted>"));
}

// The cart took its copy of the customer when the customer was picked, and a held cart keeps it
// for hours: a credit sale is judged on the customer as stored when it is posted.
TEST_F(SalesTest, CreditIsJudgedOnTheCustomerAsStoredWhenTheSaleIsPosted) {
    // picked plays the screen's copy. Each case changes the stored customer, posts a 200.00 credit
    // sale with a copy, and then stores picked again.
    const Customer picked = _customer;  // limit 1,000.00, active
    // Ten pieces of A make 200.00, within the 1,000.00 limit that picked carries.
    const CartTotals twoHundred = cart({{"A", 10000}});
    ASSERT_EQ(twoHundred.total, 20000);
    Customer neverStored = picked;
    neverStored.id = QStringLiteral("c-gone");
    Customer pickedWithoutCredit = picked;
    pickedWithoutCredit.creditLimit = 0;
    struct Case {
        const char* name;
        std::function<void(Customer&)> since;  // what the shop changed after the picking
        Customer copy;
        QString message;
    };
    // The stored record decides in both directions. A copy with no credit goes through because the
    // stored row keeps 1,000.00, and a copy whose id is not stored is refused as not found.
    const Case cases[] = {
        {"the limit lowered to 10.00", [](Customer& c) { c.creditLimit = 1000; }, picked,
         i18n::trf(QStringLiteral("تجاوز حد الآجل للعميل ({0})"), {QStringLiteral("10.00")})},
        {"the customer stopped", [](Customer& c) { c.active = false; }, picked,
         i18n::trf(QStringLiteral("العميل «{0}» متوقف — مينفعش يشتري آجل"), {picked.name})},
        {"a customer the shop does not hold", [](Customer&) {}, neverStored,
         QStringLiteral("العميل مش موجود")},
        {"the limit raised from 0", [](Customer&) {}, pickedWithoutCredit, QStringLiteral("<accepted>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Customer now = picked;
        c.since(now);
        // saveCustomer writes the shop's current view of the customer, and the sale is judged on
        // that view.
        _catalog->saveCustomer(now);
        const qint64 before = _catalog->balanceOf(picked.id);
        EXPECT_EQ(refusal([&] {
                      _engine->commitSale(_actor, twoHundred, {pay("credit", 20000)}, _shift, {}, c.copy);
                  }),
                  c.message);
        // The balance grows by 200.00 only in the accepted case.
        EXPECT_EQ(_catalog->balanceOf(picked.id), before + (c.message == u"<accepted>" ? 20000 : 0));
        _catalog->saveCustomer(picked);
    }
    // Paid otherwise, a stopped customer's sale goes on: only credit rests on the account.
    Customer stopped = picked;
    stopped.active = false;
    _catalog->saveCustomer(stopped);
    EXPECT_EQ(refusal([&] {
                  _engine->commitSale(_actor, cart({{"B", 1000}}), {pay("cash", 1500)}, _shift, {}, picked);
              }),
              QStringLiteral("<accepted>"));
}

// A point is worth 0.10, the customer owes 990.00 with 11 points, and the cart is four A for
// 80.00.
TEST_F(SalesTest, CashCardCreditLimitAndPointsEdges) {
    _settings->setMany({{"pointValue", 10}});
    setCustomerAccount(99000, 11);
    const CartTotals t = cart({{"A", 4000}});  // 80.00
    // Cash beyond the total gives change; only the kept cash reaches the drawer.
    Sale s =
        _engine->commitSale(_actor, t, {pay("cash", 10000), pay("card", 0)}, _shift, QStringLiteral("n"));
    // 100.00 in cash on 80.00 gives 20.00 change. The 0 card payment is dropped from the stored
    // payments, and the drawer move is the 80.00 kept.
    EXPECT_EQ(s.change, 2000);
    EXPECT_EQ(s.payments.size(), 1);
    EXPECT_EQ(ledgerGet(s.ts, QStringLiteral("cash_moves"), s.id + QStringLiteral(":sale:cash"))
                  ->value(u"amount")
                  .asInt(),
              8000);
    // Card only, and change equal to the cash paid: no cash move.
    s = _engine->commitSale(_actor, t, {pay("card", 8000)}, _shift, {});
    EXPECT_FALSE(
        ledgerGet(s.ts, QStringLiteral("cash_moves"), s.id + QStringLiteral(":sale:cash")).has_value());
    // Card 80.00 covers the whole total, so the 5.00 cash is all change; the drawer keeps nothing
    // and no move is written.
    s = _engine->commitSale(_actor, t, {pay("card", 8000), pay("cash", 500)}, _shift, {});
    EXPECT_EQ(s.change, 500);
    EXPECT_FALSE(
        ledgerGet(s.ts, QStringLiteral("cash_moves"), s.id + QStringLiteral(":sale:cash")).has_value());
    // Credit that reaches the limit exactly, and points paid 110 at 10 a point spend 11 points.
    s = _engine->commitSale(_actor, cart({{"B", 1000}}),
                            {pay("credit", 1000), pay("points", 110), pay("cash", 390)}, _shift, {},
                            _customer);
    // The B at 15.00 is paid as 10.00 credit, 1.10 in points and 3.90 cash. 990.00 + 10.00 puts
    // the balance exactly at the 1,000.00 limit, which is allowed, and 11 points less 11 spent
    // leave 0.
    EXPECT_EQ(_catalog->balanceOf(_customer.id), 100000);
    EXPECT_EQ(_catalog->pointsOf(_customer.id), 0);
    EXPECT_EQ(mainGet(QStringLiteral("cust_bal"), _customer.id)->value(u"points").asInt(), 0);
    EXPECT_EQ(s.pointsEarned, 0);  // points are off
    // Each sale numbered in turn.
    EXPECT_EQ(s.no, "01-P1-000004");
}

// Points are on, one point per 10.00, each worth 0.10; c1 starts owing nothing with 50 points. The
// test runs one sale, a partial return and a refused void of the returned sale, each checked
// against every row it writes.
TEST_F(SalesTest, CustomerSaleReturnAndVoidWriteEveryDocumentAndEffect) {
    _settings->setMany(
        {{"pointsEnabled", true}, {"pointValue", 10}, {"pointsEveryPounds", 10}, {"pointsPerPound", 1}});
    setCustomerAccount(0, 50);
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    const qint64 t0 = _clock.nowMs();

    // --- the sale: 2 x A and 1 x B = 55.00, paid 31.00 cash, 20.00 credit, 5.00 in points ---
    const CartTotals totals = cart({{"A", 2000}, {"B", 1000}});
    // 31.00 + 20.00 + 5.00 = 56.00 is handed over on 55.00, so 1.00 is change; the 0 card payment
    // is dropped.
    const Sale sale = _engine->commitSale(
        _actor, totals, {pay("cash", 3100), pay("credit", 2000), pay("points", 500), pay("card", 0)}, _shift,
        QStringLiteral("ملاحظة"), _customer);
    EXPECT_EQ(spy.count(), 1);
    Sale expected;
    expected.id = sale.id;
    expected.no = QStringLiteral("01-P1-000001");
    expected.ts = t0;
    expected.shiftId = QStringLiteral("sh1");
    expected.deviceId = QStringLiteral("P1");
    expected.cashierId = QStringLiteral("u1");
    expected.cashierName = QStringLiteral("سارة");
    expected.customerId = QStringLiteral("c1");
    expected.customerName = QStringLiteral("أم أحمد");
    expected.lines = totals.lines;
    expected.payments = {pay("cash", 3100), pay("credit", 2000), pay("points", 500)};
    expected.subtotal = 5500;
    // paid is stored as the total, 55.00, not as the 56.00 handed over; the difference is the 1.00
    // change.
    expected.total = expected.paid = 5500;
    expected.change = 100;
    expected.cost = 2 * 1200 + 900;
    // 5 points are earned on 55.00 at one per 10.00, and 50 are spent for 5.00 at 0.10 a point.
    expected.pointsEarned = 5;
    expected.pointsSpent = 50;
    expected.note = QStringLiteral("ملاحظة");
    EXPECT_EQ(sale, expected);
    EXPECT_EQ(*ledgerGet(t0, QStringLiteral("sales"), sale.id), expected.toMap());
    // Every row the sale writes is keyed by the sale id plus ":sale" and a suffix: ":0" and ":1"
    // per line for stock, ":cash" for the drawer, ":led" for the account.
    const QString e = sale.id + QStringLiteral(":sale");
    EXPECT_EQ(*ledgerGet(t0, QStringLiteral("stock_moves"), e + QStringLiteral(":0")),
              (data::StockMove{e + QStringLiteral(":0"),
                               t0,
                               QStringLiteral("A"),
                               QStringLiteral("صنف A"),
                               QStringLiteral("sale"),
                               -2000,
                               1200,
                               expected.no,
                               {},
                               QStringLiteral("سارة")}
                   .toMap()));
    EXPECT_EQ(ledgerGet(t0, QStringLiteral("stock_moves"), e + QStringLiteral(":1"))->value(u"qty").asInt(),
              -1000);
    // The drawer gets 30.00, the 31.00 cash less the 1.00 change.
    EXPECT_EQ(*ledgerGet(t0, QStringLiteral("cash_moves"), e + QStringLiteral(":cash")),
              (data::CashMove{e + QStringLiteral(":cash"),
                              t0,
                              QStringLiteral("sh1"),
                              QStringLiteral("sale"),
                              3000,
                              expected.no,
                              {},
                              QStringLiteral("سارة")}
                   .toMap()));
    // Only the credit part, 20.00, goes onto the account, with the invoice number as reference.
    EXPECT_EQ(*ledgerGet(t0, QStringLiteral("cust_ledger"), e + QStringLiteral(":led")),
              (data::LedgerEntry{e + QStringLiteral(":led"),
                                 t0,
                                 QStringLiteral("c1"),
                                 QStringLiteral("أم أحمد"),
                                 QStringLiteral("sale_credit"),
                                 2000,
                                 expected.no,
                                 {}}
                   .toMap()));
    // Nothing is left pending, and the sale is marked applied under the same id its rows share.
    EXPECT_TRUE(ledgerAll(t0, QStringLiteral("pending")).isEmpty());
    EXPECT_TRUE(mainGet(QStringLiteral("applied"), e).has_value());
    EXPECT_EQ(level(QStringLiteral("A")), 8000);
    EXPECT_EQ(level(QStringLiteral("B")), 4000);
    // 5 points earned, 50 spent.
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", 2000}, {"points", 5}}));
    // The catalog agrees with the stored rows without being reloaded.
    EXPECT_EQ(_catalog->balanceOf(QStringLiteral("c1")), 2000);
    EXPECT_EQ(_catalog->pointsOf(QStringLiteral("c1")), 5);
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("A")), 8000);
    // The number is indexed to the sale's id and time.
    EXPECT_EQ(*mainGet(QStringLiteral("invoice_index"), expected.no),
              (ValueMap{{"no", expected.no}, {"id", sale.id}, {"ts", t0}}));
    // The outbox row carries the sale's month, 2026-03, and its time next to its id.
    EXPECT_EQ(*mainGet(QStringLiteral("outbox"), e),
              (ValueMap{{"kind", "sale"}, {"ref", sale.id}, {"ts", t0}, {"month", "2026-03"}, {"id", e}}));
    // One journal line is written for the sale, of kind sale.
    ASSERT_EQ(journalLines(t0).size(), 1);
    EXPECT_TRUE(journalLines(t0)[0].contains("\"k\":\"sale\""));
    EXPECT_TRUE(ledgerAll(t0, QStringLiteral("audit")).isEmpty());  // a sale writes no audit

    // --- a partial return: 1 x A, 10.00 cash and 10.00 credit back ---
    _clock.advance(60'000);
    const qint64 t1 = _clock.nowMs();
    const SaleLine a = sale.lines[0];
    SaleLine back = a;
    back.qty = 1000;
    back.gross = back.net = 2000;
    const Sale ret =
        _engine->commitReturn(_actor, {back}, {pay("cash", 1000), pay("credit", 1000)}, _shift, {}, sale);
    EXPECT_EQ(spy.count(), 2);
    // Returns have their own counter and an R- prefix; this is the first return, number 1.
    EXPECT_EQ(ret.no, "R-01-P1-000001");
    EXPECT_EQ(ret.kind, "return");
    EXPECT_EQ(ret.customerId, "c1");
    EXPECT_EQ(ret.refSaleId, sale.id);
    EXPECT_EQ(ret.refSaleNo, expected.no);
    EXPECT_EQ(ret.total, 2000);
    EXPECT_EQ(ret.rounding, 0);
    EXPECT_EQ(ret.cost, 1200);
    // The return records 2 points for its 20.00, and these come off the customer's 5, leaving 3.
    EXPECT_EQ(ret.pointsEarned, 2);
    const QString r = ret.id + QStringLiteral(":sale");
    EXPECT_EQ(ledgerGet(t1, QStringLiteral("stock_moves"), r + QStringLiteral(":0"))->value(u"type").asText(),
              "return");
    EXPECT_EQ(ledgerGet(t1, QStringLiteral("stock_moves"), r + QStringLiteral(":0"))->value(u"qty").asInt(),
              1000);
    // The refund leaves the drawer as a negative refund move, and the credit part goes back as a
    // negative return_credit entry, so the balance drops from 2000 to 1000.
    const ValueMap refund = *ledgerGet(t1, QStringLiteral("cash_moves"), r + QStringLiteral(":cash"));
    EXPECT_EQ(refund.value(u"type").asText(), "refund");
    EXPECT_EQ(refund.value(u"amount").asInt(), -1000);
    const ValueMap credit = *ledgerGet(t1, QStringLiteral("cust_ledger"), r + QStringLiteral(":led"));
    EXPECT_EQ(credit.value(u"kind").asText(), "return_credit");
    EXPECT_EQ(credit.value(u"amount").asInt(), -1000);
    // One piece is back in stock: 8000 → 9000.
    EXPECT_EQ(level(QStringLiteral("A")), 9000);
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", 1000}, {"points", 3}}));
    EXPECT_TRUE(mainGet(QStringLiteral("invoice_index"), ret.no).has_value());
    // A return goes to the outbox under kind sale, like the sale itself.
    EXPECT_EQ(mainGet(QStringLiteral("outbox"), r)->value(u"kind").asText(), "sale");
    // returnedQtyFor sums, per product, what returns took back from this sale.
    EXPECT_EQ(_engine->returnedQtyFor(sale), (QHash<QString, qint64>{{QStringLiteral("A"), 1000}}));
    EXPECT_TRUE(journalLines(t1).last().contains("\"k\":\"return\""));

    // A second press of the same return takes back no more than is left.
    SaleLine tooMuch = back;
    // 1001 thousandths against the 1000 left; the refusal shows the 1 piece still returnable.
    tooMuch.qty = 1001;
    EXPECT_EQ(refusal([&] { _engine->commitReturn(_actor, {tooMuch}, {pay("cash", 1)}, _shift, {}, sale); }),
              i18n::trf(QStringLiteral("الكمية المرتجعة من «{0}» أكبر من المتاح ({1})"),
                        {QStringLiteral("صنف A"), QStringLiteral("1")}));

    // --- a void of the returned sale would post the whole sale back, the return's goods and
    // money a second time: refused, and nothing is written ---
    _clock.advance(60'000);
    // The void is refused before anything is written, and the caller's copy stays as it was.
    Sale shown = sale;
    EXPECT_EQ(refusal([&] { _engine->voidSale(shown, QStringLiteral("غلط"), _actor, _shift); }),
              QStringLiteral("الفاتورة عليها مرتجع — كمّل بالمرتجع"));
    EXPECT_EQ(shown, sale);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(ledgerGet(t0, QStringLiteral("sales"), sale.id)->value(u"status").asText(), "done");
    EXPECT_EQ(level(QStringLiteral("A")), 9000);
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", 1000}, {"points", 3}}));
    EXPECT_FALSE(mainGet(QStringLiteral("outbox"), sale.id + QStringLiteral(":void")).has_value());
    EXPECT_TRUE(ledgerAll(_clock.nowMs(), QStringLiteral("audit")).isEmpty());
    // Only the sale's and the return's applied markers exist.
    EXPECT_EQ(mainAll(QStringLiteral("applied")).size(), 2);
}

// The same sale as above, this time without a return, voided two minutes later.
TEST_F(SalesTest, CustomerSaleVoidWritesEveryDocumentAndEffect) {
    _settings->setMany(
        {{"pointsEnabled", true}, {"pointValue", 10}, {"pointsEveryPounds", 10}, {"pointsPerPound", 1}});
    setCustomerAccount(0, 50);
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    const qint64 t0 = _clock.nowMs();
    // 2 x A and 1 x B = 55.00, paid 31.00 cash, 20.00 credit, 5.00 in points.
    const Sale sale = _engine->commitSale(_actor, cart({{"A", 2000}, {"B", 1000}}),
                                          {pay("cash", 3100), pay("credit", 2000), pay("points", 500)},
                                          _shift, QStringLiteral("ملاحظة"), _customer);
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", 2000}, {"points", 5}}));

    // --- the void, two minutes later: everything the sale did comes back, stamped now ---
    _clock.advance(120'000);
    const qint64 t2 = _clock.nowMs();
    Sale shown = sale;
    // voidSale updates the caller's copy in place with the status and the reason.
    _engine->voidSale(shown, QStringLiteral("غلط"), _actor, _shift);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(shown.status, "void");
    EXPECT_EQ(shown.voidReason, "غلط");
    const ValueMap stored = *ledgerGet(t0, QStringLiteral("sales"), sale.id);
    EXPECT_EQ(stored.value(u"status").asText(), "void");
    EXPECT_EQ(stored.value(u"voidReason").asText(), "غلط");
    // The void's rows are keyed by the sale id plus ":void" and go into the sale's month (t0),
    // while their ts is the time of the void.
    const QString v = sale.id + QStringLiteral(":void");
    const ValueMap vmove = *ledgerGet(t0, QStringLiteral("stock_moves"), v + QStringLiteral(":0"));
    EXPECT_EQ(vmove.value(u"type").asText(), "void");
    EXPECT_EQ(vmove.value(u"qty").asInt(), 2000);
    EXPECT_EQ(vmove.value(u"ts").asInt(), t2);
    EXPECT_EQ(vmove.value(u"userName").asText(), "سارة");
    const ValueMap vcash = *ledgerGet(t0, QStringLiteral("cash_moves"), v + QStringLiteral(":cash"));
    EXPECT_EQ(vcash.value(u"type").asText(), "void");
    // The drawer gives back the 30.00 the sale kept, and the account loses the 20.00 of credit.
    EXPECT_EQ(vcash.value(u"amount").asInt(), -3000);
    const ValueMap vled = *ledgerGet(t0, QStringLiteral("cust_ledger"), v + QStringLiteral(":led"));
    EXPECT_EQ(vled.value(u"kind").asText(), "void_credit");
    EXPECT_EQ(vled.value(u"amount").asInt(), -2000);
    EXPECT_EQ(level(QStringLiteral("A")), 10000);
    EXPECT_EQ(level(QStringLiteral("B")), 5000);
    // The customer gets back the 50 points the sale took, loses the 5 it earned, owes nothing.
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), QStringLiteral("c1")),
              (ValueMap{{"id", "c1"}, {"bal", 0}, {"points", 50}}));
    // A void takes no number; the index still holds only the sale.
    EXPECT_EQ(mainAll(QStringLiteral("invoice_index")).size(), 1);
    // The outbox row is of kind sale_void and carries the sale's time and month, not the void's.
    EXPECT_EQ(
        *mainGet(QStringLiteral("outbox"), v),
        (ValueMap{{"kind", "sale_void"}, {"ref", sale.id}, {"ts", t0}, {"month", "2026-03"}, {"id", v}}));
    // The audit row goes into the void's month, naming the invoice number and the reason.
    const QList<ValueMap> audits = ledgerAll(t2, QStringLiteral("audit"));
    ASSERT_EQ(audits.size(), 1);
    EXPECT_EQ(audits[0].value(u"action").asText(), "void_sale");
    EXPECT_EQ(audits[0].value(u"detail").asText(), QStringLiteral("01-P1-000001 — غلط"));
    EXPECT_TRUE(journalLines(t2).last().contains("\"k\":\"sale_void\""));
    // Applied markers exist for the sale and for the void.
    EXPECT_EQ(mainAll(QStringLiteral("applied")).size(), 2);
}

// Voids are judged on the stored record and the stored shift. A voided sale, two live sales (one
// of them half returned) and a return set up the cases, which are listed in the order the checks
// run.
TEST_F(SalesTest, VoidChecksInOrderReadTheStoredSale) {
    const auto sell = [&] {
        return _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    };
    // A second open shift, sh2, is stored so that "another shift" is a real shift rather than an
    // unknown one.
    const Shift other{.id = QStringLiteral("sh2"), .openedAt = 1};
    putMain(QStringLiteral("shifts"), other.id, other.toMap());
    Sale voided = sell();
    _engine->voidSale(voided, QStringLiteral("x"), _actor, _shift);
    const Sale live = sell();
    const Sale returned = sell();
    SaleLine back = returned.lines[0];
    back.qty = 500;
    back.gross = back.net = 1000;
    const Sale ret = _engine->commitReturn(_actor, {back}, {pay("cash", 1000)}, _shift, {}, returned);
    Sale staleLive = voided;  // a screen's copy from before the void
    staleLive.status = QStringLiteral("done");
    Sale fakeReturn = live;  // the caller's copy says return, the stored record says sale
    fakeReturn.kind = QStringLiteral("return");
    Sale unknown = live;
    unknown.id = QStringLiteral("nowhere");

    struct Case {
        const char* name;
        Sale sale;
        Shift shift;
        const char* message;
    };
    // An already-void sale is refused as void even from another shift, so the void check comes
    // before the shift check. A return is refused before the check for returns made against a
    // sale.
    const Case cases[] = {
        {"not stored", unknown, _shift, "الفاتورة مش موجودة"},
        {"already void, even from another shift", voided, other, "الفاتورة ملغية بالفعل"},
        {"already void though the copy says not", staleLive, _shift, "الفاتورة ملغية بالفعل"},
        {"another shift", live, other, "الإلغاء متاح في نفس الوردية فقط — استخدم المرتجع"},
        {"a return", ret, _shift, "مينفعش إلغاء مرتجع"},
        {"a sale with a return", returned, _shift, "الفاتورة عليها مرتجع — كمّل بالمرتجع"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sale s = c.sale;
        EXPECT_EQ(refusal([&] { _engine->voidSale(s, QStringLiteral("x"), _actor, c.shift); }),
                  QString::fromUtf8(c.message));
        // A refused void leaves the caller's copy untouched.
        EXPECT_EQ(s, c.sale);
    }
    // The stored sale is what is voided: the copy's kind does not matter.
    Sale s = fakeReturn;
    _engine->voidSale(s, QStringLiteral("x"), _actor, _shift);
    // The stored kind, sale, is copied back into the caller's copy.
    EXPECT_EQ(s.kind, "sale");
    EXPECT_EQ(s.status, "void");
    // Voiding the same sale a second time is refused.
    EXPECT_EQ(refusal([&] { _engine->voidSale(s, QStringLiteral("x"), _actor, _shift); }),
              QStringLiteral("الفاتورة ملغية بالفعل"));
    // A shift closed meanwhile takes no void: its drawer was counted already.
    Sale late = sell();
    Shift closed = _shift;
    closed.closedAt = _clock.nowMs();
    putMain(QStringLiteral("shifts"), closed.id, closed.toMap());
    // The stored shift is closed while the caller passes its open copy; the stored one decides.
    EXPECT_EQ(refusal([&] { _engine->voidSale(late, QStringLiteral("x"), _actor, _shift); }),
              QStringLiteral("افتح وردية الأول"));
    EXPECT_EQ(late.status, "done");
}

// The first append fails and the void throws, leaving both the stored sale and the caller's copy
// as they were. Once the fault is cleared the same void goes through, so the failed attempt did
// not leave the sale counted as void.
TEST_F(SalesTest, FailedVoidLeavesTheCallersSaleAsStored) {
    const Sale sale = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    Sale shown = sale;
    _fs.failNth(platform::FileOp::Append, 1);
    EXPECT_THROW(_engine->voidSale(shown, QStringLiteral("x"), _actor, _shift), mireld::DatabaseException);
    _fs.clear();
    EXPECT_EQ(shown, sale);
    EXPECT_EQ(ledgerGet(sale.ts, QStringLiteral("sales"), sale.id)->value(u"status").asText(), "done");
    _engine->voidSale(shown, QStringLiteral("x"), _actor, _shift);
    EXPECT_EQ(shown.status, "void");
}

// A sale at 23:59 on the last day of February is voided two minutes later, on 1 March.
TEST_F(SalesTest, VoidOfAnEarlierMonthGoesToThatMonthsLedger) {
    _clock.set(cairo("2026-02-28T23:59:00"));
    const Sale sale = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    _clock.set(cairo("2026-03-01T00:01:00"));
    Sale s = sale;
    _engine->voidSale(s, QStringLiteral("x"), _actor, _shift);
    const QString v = sale.id + QStringLiteral(":void");
    // The void's rows all go into February's ledger, stamped with the March time of the void.
    EXPECT_EQ(ledgerGet(sale.ts, QStringLiteral("sales"), sale.id)->value(u"status").asText(), "void");
    EXPECT_EQ(
        ledgerGet(sale.ts, QStringLiteral("stock_moves"), v + QStringLiteral(":0"))->value(u"ts").asInt(),
        _clock.nowMs());
    EXPECT_EQ(ledgerGet(sale.ts, QStringLiteral("cash_moves"), v + QStringLiteral(":cash"))
                  ->value(u"amount")
                  .asInt(),
              -2000);
    // March's ledger gets no copy of the sale.
    EXPECT_FALSE(ledgerGet(_clock.nowMs(), QStringLiteral("sales"), sale.id).has_value());
    // The outbox row names February and the sale's time.
    EXPECT_EQ(mainGet(QStringLiteral("outbox"), v)->value(u"month").asText(), "2026-02");
    EXPECT_EQ(mainGet(QStringLiteral("outbox"), v)->value(u"ts").asInt(), sale.ts);
    // The void's journal line goes to March's file, and February's file keeps only the sale's
    // line.
    EXPECT_TRUE(journalLines(_clock.nowMs()).last().contains("\"k\":\"sale_void\""));
    EXPECT_EQ(journalLines(sale.ts).size(), 1);
    // getSaleById looks in the month of the time it is given; the sale's time finds it, now void.
    EXPECT_EQ(_engine->getSaleById(sale.id, sale.ts)->status, "void");
}

// Rounding is on with a step of 0.25. The sale is 2 A and 1 B, 55.00 paid in cash, and a is one A
// at 20.00.
TEST_F(SalesTest, ReturnChecks) {
    _settings->setMany({{"roundingEnabled", true}, {"roundingStep", 25}});
    const Sale sale =
        _engine->commitSale(_actor, cart({{"A", 2000}, {"B", 1000}}), {pay("cash", 5500)}, _shift, {});
    SaleLine a = sale.lines[0];
    a.qty = 1000;
    a.gross = a.net = 2000;
    Shift closed = _shift;
    closed.closedAt = 5;
    struct Case {
        const char* name;
        QList<SaleLine> lines;
        QList<Payment> payments;
        std::optional<Shift> shift;
        bool withOriginal;
        QString message;
    };
    SaleLine foreign = a;
    foreign.productId = QStringLiteral("Z");
    foreign.name = QStringLiteral("غريب");
    SaleLine all = sale.lines[0];
    // Cases in check order: lines; a shift for cash (the passed shift, closed or missing);
    // quantities against the sale and earlier returns (two A lines make 3 pieces against 2); the
    // refund against the lines. Two refunds go through: 20.25, since the lines plus one 0.25 step
    // are allowed while 20.26 is not, and a card refund without shift or original.
    const Case cases[] = {
        {"no lines", {}, {pay("cash", 100)}, _shift, true, "مفيش أصناف للمرتجع"},
        {"cash without a shift", {a}, {pay("cash", 2000)}, std::nullopt, false, "افتح وردية الأول"},
        {"cash with a closed shift", {a}, {pay("cash", 2000)}, closed, true, "افتح وردية الأول"},
        {"a product the sale did not have",
         {foreign},
         {pay("card", 100)},
         _shift,
         true,
         i18n::trf(QStringLiteral("الكمية المرتجعة من «{0}» أكبر من المتاح ({1})"),
                   {QStringLiteral("غريب"), QStringLiteral("0")})},
        {"two lines adding up above the sale",
         {all, a},
         {pay("card", 100)},
         _shift,
         true,
         i18n::trf(QStringLiteral("الكمية المرتجعة من «{0}» أكبر من المتاح ({1})"),
                   {QStringLiteral("صنف A"), QStringLiteral("2")})},
        {"refund above the lines and one step",
         {a},
         {pay("card", 2026)},
         _shift,
         true,
         i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من قيمة الأصناف ({0})"), {QStringLiteral("20.00")})},
        {"refund of the lines and one step", {a}, {pay("card", 2025)}, _shift, true, "<accepted>"},
        {"refunds whose sum wraps around to the lines, without original",
         {a},
         {pay("cash", 9'000'000'000'000'000'000), pay("card", 9'000'000'000'000'000'000),
          pay("wallet", 446'744'073'709'551'616 + 2000)},
         _shift,
         false,
         i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {QStringLiteral("10,000,000.00")})},
        {"card without a shift, without original",
         {a},
         {pay("card", 2000)},
         std::nullopt,
         false,
         "<accepted>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the cases marked withOriginal pass the sale; the others are returns without their
        // invoice.
        const std::optional<Sale> original = c.withOriginal ? std::optional<Sale>(sale) : std::nullopt;
        EXPECT_EQ(refusal([&] { _engine->commitReturn(_actor, c.lines, c.payments, c.shift, {}, original); }),
                  c.message);
    }
    // Two returns went through; a return without original has no customer or reference.
    const QList<Sale> returns = _engine->salesBetween(0, _clock.nowMs());
    EXPECT_EQ(returns.size(), 3);
    // ret-P1 reached 2: only posted returns take numbers.
    EXPECT_EQ(mainGet(QStringLiteral("seq"), QStringLiteral("ret-P1"))->value(u"n").asInt(), 2);
    // Only the 20.25 return was made against the sale, for one A.
    EXPECT_EQ(_engine->returnedQtyFor(sale).value(QStringLiteral("A")), 1000);
}

// A return without its invoice has no sale to bound it: each line is held to one line's most and
// the money limit, and the refund to what the lines cost; every refusal is said and writes
// nothing, a quantity of a barcode's 13 digits included.
TEST_F(SalesTest, AReturnWithoutItsInvoiceIsHeldToOneLinesMostAndTheMoneyLimit) {
    // P sells at 0.01 a piece. A million of them come to 10,000.00 and stay within the money
    // limit, so only the quantity limit can refuse them.
    addProduct(product(QStringLiteral("P"), 1));  // 0.01 a piece
    _catalog->load();
    const data::Product penny = _catalog->products().value(QStringLiteral("P"));
    const data::Product rice = _catalog->products().value(QStringLiteral("A"));
    const QString aboveQty = core::aboveLineQtyLimit();
    const QString aboveMoney = core::aboveMoneyLimit();
    // The line refuses first: the 13-digit count, one thousandth past the most, zero and negative.
    // A million A at 20.00 comes to 20,000,000.00 and is refused by the money limit. A 20.01
    // refund on a 20.00 line is refused only when posted, not by the line itself.
    const struct {
        const char* name;
        const data::Product* product;
        qint64 qty;
        std::optional<qint64> refund;  // none: what the line costs
        QString message;
        bool byTheLine = true;  // refused by the line itself, before the money handed back
    } cases[] = {
        {"1,000,001 pieces at 0.01", &penny, 1'000'001'000, {}, aboveQty},
        {"a barcode's 13 digits at 20.00", &rice, 6'221'000'000'011'000, 2000, aboveQty},
        {"one past the most in thousandths", &penny, core::kMaxLineQty + 1, {}, aboveQty},
        {"nothing", &rice, 0, 0, u"الكمية لازم تكون أكبر من صفر"_s},
        {"minus one piece", &rice, -1000, 0, u"الكمية لازم تكون أكبر من صفر"_s},
        {"a million pieces at 20.00", &rice, core::kMaxLineQty, 1000, aboveMoney},
        {"a refund above the line", &rice, 1000, 2001,
         i18n::trf(u"المبلغ المرتجع أكبر من قيمة الأصناف ({0})"_s, {u"20.00"_s}), false},
        {"a million pieces at 0.01", &penny, core::kMaxLineQty, {}, u"<accepted>"_s},
        {"one piece at 20.00", &rice, 1000, {}, u"<accepted>"_s},
    };
    qsizetype posted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 levelBefore = level(c.product->id);
        // lineWithoutInvoice builds the return line for the product and quantity.
        // refusalWithoutInvoice gives the line's own refusal, or empty text when the line is fine
        // or the fault lies in the refund.
        const SaleLine line = ReturnPlan::lineWithoutInvoice(*c.product, c.qty, true);
        EXPECT_EQ(ReturnPlan::refusalWithoutInvoice({line}, true),
                  c.byTheLine && c.message != u"<accepted>"_s ? c.message : QString());
        // Without a set refund, the case refunds exactly the line's net value.
        const qint64 refund = c.refund.value_or(line.net);
        EXPECT_EQ(refusal([&] { _engine->commitReturn(_actor, {line}, {pay("cash", refund)}, _shift, {}); }),
                  c.message);
        if (c.message == u"<accepted>"_s) ++posted;
        // Stock rises by the quantity only when the return is posted.
        EXPECT_EQ(level(c.product->id), levelBefore + (c.message == u"<accepted>"_s ? c.qty : 0));
        // The count of stored documents grows only with accepted returns.
        EXPECT_EQ(_engine->salesBetween(0, _clock.nowMs()).size(), posted);
    }
}

// A return goes against the stored sale: never a voided one or a return, and what it gives back
// on an account needs the sale's customer. Each refusal writes nothing.
TEST_F(SalesTest, ReturnRefusesWhatWouldCountGoodsOrMoneyTwice) {
    _settings->setMany({{"pointValue", 10}});
    // walkIn sold two A with no customer. voided was sold and then voided, with staleCopy taken
    // before the void. ret returned one A of walkIn by card.
    const Sale walkIn = _engine->commitSale(_actor, cart({{"A", 2000}}), {pay("cash", 4000)}, _shift, {});
    Sale voided = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    const Sale staleCopy = voided;
    _engine->voidSale(voided, QStringLiteral("x"), _actor, _shift);
    SaleLine a = walkIn.lines[0];
    a.qty = 1000;
    a.gross = a.net = 2000;
    const Sale ret = _engine->commitReturn(_actor, {a}, {pay("card", 2000)}, _shift, {}, walkIn);
    const qint64 levelBefore = level(QStringLiteral("A"));
    Shift closedMeanwhile = _shift;
    closedMeanwhile.closedAt = _clock.nowMs();

    struct Case {
        const char* name;
        std::optional<Sale> original;
        QList<Payment> payments;
        bool closeTheShift;
        const char* message;
    };
    // The stored state decides: the stale copy of a void sale is refused, and so is a return.
    // Credit and points need the sale's customer, which the walk-in sale lacks, and a return
    // without an original cannot go onto an account. Cash needs the stored shift to be open.
    const Case cases[] = {
        {"a voided sale, from a copy made before the void", staleCopy, {pay("card", 2000)}, false,
         "الفاتورة ملغية بالفعل"},
        {"a return", ret, {pay("card", 2000)}, false, "مينفعش مرتجع على مرتجع"},
        {"credit without a customer", walkIn, {pay("credit", 2000)}, false, "الآجل محتاج عميل"},
        {"points without a customer", walkIn, {pay("points", 2000)}, false, "النقاط محتاجة عميل"},
        {"credit without an original", std::nullopt, {pay("credit", 2000)}, false, "الآجل محتاج عميل"},
        {"cash into a shift closed meanwhile", walkIn, {pay("cash", 2000)}, true, "افتح وردية الأول"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the shift row it needs, closed or open, before posting with the open
        // copy.
        putMain(QStringLiteral("shifts"), _shift.id, (c.closeTheShift ? closedMeanwhile : _shift).toMap());
        EXPECT_EQ(refusal([&] { _engine->commitReturn(_actor, {a}, c.payments, _shift, {}, c.original); }),
                  QString::fromUtf8(c.message));
    }
    putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
    // No refusal moved stock or took a return number; ret-P1 still stands at 1, from the setup
    // return.
    EXPECT_EQ(level(QStringLiteral("A")), levelBefore);
    EXPECT_EQ(mainGet(QStringLiteral("seq"), QStringLiteral("ret-P1"))->value(u"n").asInt(), 1);
}

// A refund goes back where the sale's money came from: what the sale never took in money is never
// paid out of the drawer. The account's part goes back to the account and the points' part to the
// points; money goes back as any money (a card sale in cash) or onto the account. 70.00 of goods
// (two A, two B), a point worth 0.10; a return in parts counts what the earlier ones gave back.
TEST_F(SalesTest, ARefundGoesBackWhereTheSalesMoneyCameFrom) {
    // Points earn nothing here, so the points figures move only through spending and refunds.
    _settings->setMany({{"pointValue", 10}, {"pointsEnabled", false}});
    const QString accepted = QStringLiteral("<accepted>");
    const QString onlyMoney =
        QStringLiteral("الفاتورة اتدفع منها نقدي أو كارت %1 بس — الباقي يرجع لحساب العميل أو لنقاطه");
    const QString beyondAccount = QStringLiteral("المرتجع على الحساب أكبر من اللي الفاتورة خدته آجل أو نقدي (%1)");
    const QString beyondPoints = QStringLiteral("المرتجع بالنقاط أكبر من اللي اتدفع بالنقاط (%1)");
    struct Return {
        qint64 a, b;  // thousandths of each line
        QList<Payment> refund;
    };
    // The parts cases count earlier returns against the caps: once 10.00 cash and 10.00 credit
    // came back for one A, the next A can get no cash, 0.00. For the sale with change, only the
    // 70.00 kept counts, and all of it may go onto the account, leaving -70.00 owed. A card sale
    // refunded in cash pays 70.00 from the drawer.
    const struct {
        const char* name;
        QList<Payment> paid;
        QList<Return> returns;  // in turn; all but the last accepted
        QString last;           // what the last one answered
        qint64 drawer;          // paid out of the drawer in all
        qint64 owed;            // the customer's balance in the end
        qint64 points;          // the customer's points in the end, of 1000 before the sale
    } cases[] = {
        {"70.00 on the account, paid out in cash", {pay("credit", 7000)}, {{2000, 2000, {pay("cash", 7000)}}},
         onlyMoney.arg("0.00"), 0, 7000, 1000},
        {"70.00 on the account, in card", {pay("credit", 7000)}, {{2000, 2000, {pay("card", 7000)}}},
         onlyMoney.arg("0.00"), 0, 7000, 1000},
        {"70.00 on the account, back to it", {pay("credit", 7000)}, {{2000, 2000, {pay("credit", 7000)}}},
         accepted, 0, 0, 1000},
        {"10.00 cash and 60.00 on the account, all in cash", {pay("cash", 1000), pay("credit", 6000)},
         {{2000, 2000, {pay("cash", 7000)}}}, onlyMoney.arg("10.00"), 0, 6000, 1000},
        {"the same, each back where it came from", {pay("cash", 1000), pay("credit", 6000)},
         {{2000, 2000, {pay("cash", 1000), pay("credit", 6000)}}}, accepted, 1000, 0, 1000},
        {"the same, all onto the account", {pay("cash", 1000), pay("credit", 6000)},
         {{2000, 2000, {pay("credit", 7000)}}}, accepted, 0, -1000, 1000},
        {"the same in parts: a B to the account, then the rest where it came from",
         {pay("cash", 1000), pay("credit", 6000)},
         {{0, 1000, {pay("credit", 1500)}}, {2000, 1000, {pay("cash", 1000), pay("credit", 4500)}}}, accepted,
         1000, 0, 1000},
        {"in parts: an A half in cash, then the next in cash", {pay("cash", 1000), pay("credit", 6000)},
         {{1000, 0, {pay("cash", 1000), pay("credit", 1000)}}, {1000, 0, {pay("cash", 2000)}}},
         onlyMoney.arg("0.00"), 1000, 5000, 1000},
        {"700 points, paid out in cash", {pay("points", 7000)}, {{2000, 2000, {pay("cash", 7000)}}},
         onlyMoney.arg("0.00"), 0, 0, 300},
        {"700 points, onto the account", {pay("points", 7000)}, {{2000, 2000, {pay("credit", 7000)}}},
         beyondAccount.arg("0.00"), 0, 0, 300},
        {"700 points, back to the points", {pay("points", 7000)}, {{2000, 2000, {pay("points", 7000)}}},
         accepted, 0, 0, 1000},
        {"a cash sale, points given back", {pay("cash", 7000)}, {{2000, 2000, {pay("points", 7000)}}},
         beyondPoints.arg("0.00"), 0, 0, 1000},
        {"a card sale refunded in cash", {pay("card", 7000)}, {{2000, 2000, {pay("cash", 7000)}}}, accepted, 7000,
         0, 1000},
        {"a cash sale with change, onto the account", {pay("cash", 10000)}, {{2000, 2000, {pay("credit", 7000)}}},
         accepted, 0, -7000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stock and account are reset for each case, so every sale starts from 10 pieces of each
        // product, no debt and 1000 points.
        setLevel(QStringLiteral("A"), 10000);
        setLevel(QStringLiteral("B"), 10000);
        setCustomerAccount(0, 1000);
        const Sale sale =
            _engine->commitSale(_actor, cart({{"A", 2000}, {"B", 2000}}), c.paid, _shift, {}, _customer);
        qint64 drawer = 0;
        QString answer;
        for (const Return& r : c.returns) {
            // Every return before the last must be accepted; otherwise the last one would not be
            // tested in the state the case intends.
            ASSERT_TRUE(answer.isEmpty() || answer == accepted) << answer.toStdString();
            QList<SaleLine> lines;
            // ReturnPlan::part takes the given thousandths of the sale's line; a zero count leaves
            // that line out.
            if (r.a > 0) lines.append(ReturnPlan::part(sale.lines[0], r.a));
            if (r.b > 0) lines.append(ReturnPlan::part(sale.lines[1], r.b));
            answer = refusal([&] {
                // Only a posted return adds its cash to drawer; a refused one throws before the
                // sum is taken.
                drawer += _engine->commitReturn(_actor, lines, r.refund, _shift, {}, sale).amountBy(u"cash"_s);
            });
        }
        EXPECT_EQ(answer, c.last);
        EXPECT_EQ(drawer, c.drawer);
        EXPECT_EQ(_catalog->balanceOf(_customer.id), c.owed);
        EXPECT_EQ(_catalog->pointsOf(_customer.id), c.points);
    }
}

// Points are spent whole on a sale, and a refund in points gives back only the whole points
// its amount is worth: 1.05 back at 0.10 a point is 10 points, not 11 worth 1.10.
TEST_F(SalesTest, PointsRefundRoundsDown) {
    // A point is worth 0.10; 300 points pay the 20.00 with 200, leaving 100.
    _settings->setMany({{"pointValue", 10}});
    setCustomerAccount(0, 300);
    const Sale sale = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("points", 2000)}, _shift, {},
                                          _customer);
    EXPECT_EQ(_catalog->pointsOf(_customer.id), 100);
    SaleLine a = sale.lines[0];
    a.qty = 500;
    a.gross = a.net = 1000;
    // Half a piece comes back, 10.00, refunded as 1.05 in points: 105 / 10 gives 10 whole points,
    // for a total of 110.
    _engine->commitReturn(_actor, {a}, {pay("points", 105)}, _shift, {}, sale);
    EXPECT_EQ(_catalog->pointsOf(_customer.id), 110);
    EXPECT_EQ(mainGet(QStringLiteral("cust_bal"), _customer.id)->value(u"points").asInt(), 110);
}

// sale and other each sold two A. Half an A comes back from each, and a third half of sale is
// posted and then rewritten as void in its month's sales table.
TEST_F(SalesTest, ReturnedQuantityIgnoresVoidedReturnsAndOtherSales) {
    const Sale sale = _engine->commitSale(_actor, cart({{"A", 2000}}), {pay("cash", 4000)}, _shift, {});
    const Sale other = _engine->commitSale(_actor, cart({{"A", 2000}}), {pay("cash", 4000)}, _shift, {});
    SaleLine a = sale.lines[0];
    a.qty = 500;
    a.gross = a.net = 1000;
    _engine->commitReturn(_actor, {a}, {pay("card", 1000)}, _shift, {}, sale);
    _engine->commitReturn(_actor, {a}, {pay("card", 1000)}, _shift, {}, other);
    // A return stored as void (as an older program could leave one) frees its quantity.
    Sale voidedReturn = _engine->commitReturn(_actor, {a}, {pay("card", 1000)}, _shift, {}, sale);
    voidedReturn.status = QStringLiteral("void");
    // Written straight into the ledger of the return's month, bypassing the engine.
    data::dbPut(_db->ledgerAtMs(voidedReturn.ts), data::st(QStringLiteral("sales")), voidedReturn.id,
                voidedReturn.toMap());
    // Only the first return of sale counts; other's return and the void one are left out.
    EXPECT_EQ(_engine->returnedQtyFor(sale), (QHash<QString, qint64>{{QStringLiteral("A"), 500}}));
    a.qty = 1500;
    a.gross = a.net = 3000;
    // 1.5 A is exactly what is left of the 2 A, and it goes through.
    EXPECT_EQ(refusal([&] { _engine->commitReturn(_actor, {a}, {pay("card", 3000)}, _shift, {}, sale); }),
              QStringLiteral("<accepted>"));
}

TEST_F(SalesTest, NumbersPerDeviceAndBranchAndFindingByNumber) {
    // With the counter row set to 122, the next sale is 000123.
    putMain(QStringLiteral("seq"), QStringLiteral("inv-P1"), ValueMap{{"n", 122}});
    const Sale s123 = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    EXPECT_EQ(s123.no, "01-P1-000123");
    SaleLine a = s123.lines[0];
    const Sale ret = _engine->commitReturn(_actor, {a}, {pay("card", 2000)}, _shift, {}, s123);
    EXPECT_EQ(ret.no, "R-01-P1-000001");
    // Counters are kept per device, so P2 starts at 1.
    _settings->set(QStringLiteral("deviceId"), QStringLiteral("P2"));
    const Sale p2first = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    EXPECT_EQ(p2first.no, "01-P2-000001");
    // A new branch changes only the prefix; P2's counter goes on to 2.
    _settings->set(QStringLiteral("branch"), QStringLiteral("02"));
    const Sale p2 = _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    EXPECT_EQ(p2.no, "02-P2-000002");
    EXPECT_EQ(p2.deviceId, "P2");

    struct Case {
        const char* text;
        QString id;
    };
    // The text is trimmed and a leading # is allowed. A bare number matches a sale whose number
    // ends in it padded to six digits, and a full return number also works. 999, blanks, letters
    // and empty text find nothing.
    const Case cases[] = {
        {"01-P1-000123", s123.id},
        {" 123 ", s123.id},
        {"#123", s123.id},
        {"R-01-P1-000001", ret.id},
        {"2", p2.id},
        {"000002", p2.id},
        {"999", {}},
        {"   ", {}},
        {"abc", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Sale> found = _engine->findSaleByNo(QString::fromUtf8(c.text));
        EXPECT_EQ(found ? found->id : QString(), c.id);
    }
    // "1" is the first number in key order that ends in -000001: another device's sale before
    // the return.
    EXPECT_EQ(_engine->findSaleByNo(QStringLiteral("1"))->id, p2first.id);
    // getSaleById looks only in the month of the time given, and January has no such sale.
    EXPECT_FALSE(_engine->getSaleById(s123.id, cairo("2026-01-10T00:00:00")).has_value());
}

// A number is taken before its document is written; one left unused by a crash between the
// two stays a gap, and the next start's audit log says so, once.
TEST_F(SalesTest, StartUpAuditsNumbersTakenButNeverUsed) {
    const auto sell = [&] {
        return _engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {});
    };
    // Collects the numbers named by the number_unused rows of the current month's audit, each of
    // which must be written by system.
    const auto unused = [&] {
        QStringList numbers;
        for (const ValueMap& row : ledgerAll(_clock.nowMs(), QStringLiteral("audit"))) {
            if (row.value(u"action").asText() != u"number_unused") continue;
            EXPECT_EQ(row.value(u"userId").asText(), "system");
            static const QRegularExpression number(QStringLiteral("(R-)?01-P1-\\d{6}"));
            numbers.append(number.match(row.value(u"detail").asText()).captured());
        }
        numbers.sort();  // lines of the same moment are in no particular order
        return numbers;
    };
    sell();
    _engine->nextSeq(QStringLiteral("inv-P1"));  // taken, then the program stopped
    _engine->nextSeq(QStringLiteral("ret-P1"));
    restart();
    // init after the restart writes audit rows for 000002 and R-000001, both taken and never used.
    _engine->init();
    EXPECT_EQ(unused(), (QStringList{"01-P1-000002", "R-01-P1-000001"}));

    // The counter carries on past the gap, to 000003.
    EXPECT_EQ(sell().no, "01-P1-000003");
    _engine->nextSeq(QStringLiteral("inv-P1"));
    sell();
    restart();
    _engine->init();
    // Only the new gap, 000004, is added; earlier gaps are not written again.
    EXPECT_EQ(unused(), (QStringList{"01-P1-000002", "01-P1-000004", "R-01-P1-000001"}));
    restart();
    _engine->init();
    // A third start finds no new gap and writes nothing more.
    EXPECT_EQ(unused().size(), 3);
}

TEST_F(SalesTest, SalesBetweenIncludesBothEndsNewestFirst) {
    QList<Sale> made;
    // Four sales, one second apart; the third is voided below.
    for (int i = 0; i < 4; ++i) {
        made.append(_engine->commitSale(_actor, cart({{"A", 1000}}), {pay("cash", 2000)}, _shift, {}));
        _clock.advance(1000);
    }
    Sale v = made[2];
    _engine->voidSale(v, QStringLiteral("x"), _actor, _shift);
    // Both ends are included, newest first, and voided sales are included by default.
    const QList<Sale> inRange = _engine->salesBetween(made[1].ts, made[3].ts);
    ASSERT_EQ(inRange.size(), 3);
    EXPECT_EQ(inRange[0].id, made[3].id);
    EXPECT_EQ(inRange[2].id, made[1].id);
    // Passing false leaves out the voided sale, so only made[3] and made[1] remain.
    const QList<Sale> live = _engine->salesBetween(made[1].ts, made[3].ts, false);
    ASSERT_EQ(live.size(), 2);
    EXPECT_EQ(live[1].id, made[1].id);
}

}  // namespace

namespace {

// Points for an amount in piasters are the whole steps of everyPounds pounds, times perPound. At
// one point per 10.00, 25.00 gives 2; at three per 5.00 it gives 15; and -25.00 gives -2.
TEST_F(SalesTest, PointsEarnedPerStepOfPounds) {
    struct Case {
        bool on;
        qint64 everyPounds, perPound, amount, points;
    };
    // The past-range results: 1050.00 with a perPound of 10^18 gives 105 steps × 1000, so perPound
    // counts as 1000. 10,000,000.00 in steps of 10.00 at 1000 each gives 1,000,000,000. A step of
    // 10^18 pounds gives 0, and a negative perPound counts as 0.
    const Case cases[] = {
        {false, 10, 1, 2500, 0}, {true, 10, 1, 999, 0},  {true, 10, 1, 1000, 1}, {true, 10, 1, 2500, 2},
        {true, 0, 1, 2500, 0},   {true, -5, 1, 2500, 0}, {true, 5, 3, 2500, 15}, {true, 10, 1, -2500, -2},
        // Stored past their ranges: each counts as its nearest end, and no sale's points wrap.
        {true, 10, 1'000'000'000'000'000'000, 105000, 105 * 1000},
        {true, 1'000'000'000'000'000'000, 1, 105000, 0},
        {true, 10, -5, 2500, 0},
        {true, 10, 1000, 1'000'000'000, 1'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.everyPounds << " " << c.perPound << " " << c.amount);
        _settings->setMany(
            {{"pointsEnabled", c.on}, {"pointsEveryPounds", c.everyPounds}, {"pointsPerPound", c.perPound}});
        // _pointsFor is called directly, with no sale posted.
        EXPECT_EQ(_engine->_pointsFor(c.amount), c.points);
    }
}

}  // namespace
