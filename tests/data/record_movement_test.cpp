// Sales, stock and money movement records: map form, key order, lenient reading and round trips.
#include <gtest/gtest.h>

#include "core/i18n.h"
#include "data/cash_move.h"
#include "data/expense.h"
#include "data/ledger_entry.h"
#include "data/pay.h"
#include "data/purchase.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "record_round_trip.h"
#include "record_samples.h"

#include <limits>
#include <optional>

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using namespace Qt::Literals::StringLiterals;
using data::CashMove;
using data::Expense;
using data::LedgerEntry;
using data::Payment;
using data::Purchase;
using data::PurchaseLine;
using data::Sale;
using data::SaleLine;
using data::Shift;
using data::StockMove;

namespace {

using record_test::expectRoundTrip;
using record_test::keyList;
using namespace record_samples;

// Expected key order of each record's map; a field added, dropped or moved in a toMap must be
// mirrored in its list.
const QStringList kSaleKeys = keyList(
    "id no kind ts shiftId deviceId cashierId cashierName customerId customerName lines payments subtotal "
    "invoiceDiscount tax rounding total paid change cost pointsEarned refSaleId refSaleNo status voidReason "
    "note printed pricesIncludeTax pointsSpent");
const QStringList kLineKeys = keyList(
    "productId name barcode unit weighted qty unitPrice gross discount net taxRateBps tax unitCost promoId "
    "promoName");
const QStringList kPaymentKeys = keyList("method amount ref");
const QStringList kShiftKeys = keyList(
    "id deviceId cashierId cashierName openedAt openingCash closedAt countedCash expectedCash variance "
    "closeNote closedBy");
const QStringList kStockMoveKeys =
    keyList("id ts productId productName type qty unitCost ref reason userName");
const QStringList kPurchaseKeys =
    keyList("id no ts supplierId supplierName lines total paid paidFromDrawer note userName");
const QStringList kPurchaseLineKeys = keyList("productId name qty unitCost expiry");
const QStringList kLedgerKeys = keyList("id ts partyId partyName kind amount ref note");
const QStringList kExpenseKeys = keyList("id ts category amount note shiftId fromDrawer userName");
const QStringList kCashMoveKeys = keyList("id ts shiftId type amount ref note userName");

TEST(MovementRecords, RoundTripsKeepEveryFieldAndTheKeyOrder) {
    // Nested records are checked on their own as well: a sale line, a payment and the first line
    // of the sample purchase.
    expectRoundTrip(sale(), kSaleKeys);
    expectRoundTrip(saleLine(3), kLineKeys);
    expectRoundTrip(Payment{.method = u"wallet"_s, .amount = 1, .ref = u"x"_s}, kPaymentKeys);
    expectRoundTrip(shift(), kShiftKeys);
    expectRoundTrip(stockMove(), kStockMoveKeys);
    expectRoundTrip(purchase(), kPurchaseKeys);
    expectRoundTrip(purchase().lines.first(), kPurchaseLineKeys);
    expectRoundTrip(ledgerEntry(), kLedgerKeys);
    expectRoundTrip(expense(), kExpenseKeys);
}

TEST(MovementRecords, RoundTripsOfDefaultRecords) {
    expectRoundTrip(Sale{}, kSaleKeys);
    expectRoundTrip(SaleLine{}, kLineKeys);
    expectRoundTrip(Payment{}, kPaymentKeys);
    expectRoundTrip(Shift{}, kShiftKeys);
    expectRoundTrip(StockMove{}, kStockMoveKeys);
    expectRoundTrip(Purchase{}, kPurchaseKeys);
    expectRoundTrip(PurchaseLine{}, kPurchaseLineKeys);
    expectRoundTrip(LedgerEntry{}, kLedgerKeys);
    // Unlike the others, the expense is given a category; an expense read without one takes a
    // language-dependent text, as the RecordLanguage tests show.
    expectRoundTrip(Expense{.category = u"x"_s}, kExpenseKeys);
}

TEST(MovementRecords, CashMovesAreWrittenInKeyOrder) {
    // Cash moves are checked for key order and stored types only: a negative amount stays a plain
    // integer, ts is a 64-bit integer, and a default CashMove writes the same keys.
    const ValueMap m = cashMove().toMap();
    EXPECT_EQ(m.keys(), kCashMoveKeys);
    EXPECT_EQ(m[u"amount"], Value(-20000));
    EXPECT_EQ(m[u"ts"], Value(1765700000000LL));
    EXPECT_EQ(m[u"type"], Value(u"drop"_s));
    EXPECT_EQ(CashMove{}.toMap().keys(), kCashMoveKeys);
}

TEST(MovementRecords, NestedListsAreWrittenAsListsOfMaps) {
    // lines and payments are written as lists whose elements equal each element's own toMap, so a
    // change in how SaleLine, Payment or PurchaseLine write also shows here.
    const ValueMap m = sale().toMap();
    ASSERT_TRUE(m[u"lines"].isList());
    ASSERT_EQ(m[u"lines"].asList().size(), 2);
    EXPECT_EQ(m[u"lines"].at(1), Value(saleLine(2).toMap()));
    EXPECT_EQ(m[u"payments"].at(0),
              Value(Payment{.method = u"cash"_s, .amount = 5000, .ref = u"r1"_s}.toMap()));
    EXPECT_EQ(purchase().toMap()[u"lines"].at(0), Value(purchase().lines.first().toMap()));
}

TEST(MovementRecords, EmptyMapsReadAsTheReadDefaults) {
    // An empty sale reads as kind sale, status done, not printed and with no lines or payments,
    // equal to Sale{}. Purchase reads paidFromDrawer false, while Expense reads fromDrawer true.
    const Sale s = Sale::fromMap({});
    EXPECT_EQ(s.kind, u"sale"_s);
    EXPECT_EQ(s.status, u"done"_s);
    EXPECT_TRUE(s.lines.isEmpty() && s.payments.isEmpty());
    EXPECT_FALSE(s.printed);
    EXPECT_TRUE(s == Sale{});
    EXPECT_EQ(SaleLine::fromMap({}).unit, u"piece"_s);
    EXPECT_TRUE(SaleLine::fromMap({}) == SaleLine{});
    EXPECT_TRUE(Payment::fromMap({}) == Payment{});
    EXPECT_TRUE(Shift::fromMap({}) == Shift{});
    EXPECT_TRUE(StockMove::fromMap({}) == StockMove{});
    EXPECT_TRUE(Purchase::fromMap({}) == Purchase{});
    EXPECT_FALSE(Purchase::fromMap({}).paidFromDrawer);
    EXPECT_TRUE(PurchaseLine::fromMap({}) == PurchaseLine{});
    EXPECT_TRUE(LedgerEntry::fromMap({}) == LedgerEntry{});
    EXPECT_TRUE(Expense::fromMap({}).fromDrawer);
}

// A sale stored before its pricing was kept is read as its own figures say: tax added on top
// shows in the total (less the rounding) beside the subtotal less the discount. A stored flag
// readable as a bool wins over the figures.
TEST(MovementRecords, ASalesPricingIsReadFromItsFiguresWhereNotStored) {
    // Tax on top means total equals subtotal less discount plus tax plus rounding, as in 7000 -
    // 100 + 966 + 9 = 7875. Tax inside fails that sum: 7000 + 860 = 7860 is not 7000. The rows
    // also show that zero tax reads as inside even though 7000 + 0 = 7000 matches, and that
    // figures whose sum would overflow qint64 read as inside without failing.
    struct Case {
        const char* name;
        qint64 subtotal, discount, tax, rounding, total;
        std::optional<Value> stored;
        bool inclusive;
    } cases[] = {
        // Two pieces at 35.00 with 14 % tax.
        {"tax on top", 7000, 0, 980, 0, 7980, {}, false},
        {"tax on top, discounted and rounded", 7000, 100, 966, 9, 7875, {}, false},
        {"tax inside", 7000, 0, 860, 0, 7000, {}, true},
        {"tax inside, rounded down", 7010, 0, 861, -10, 7000, {}, true},
        {"no tax: either way the same", 7000, 0, 0, 0, 7000, {}, true},
        {"figures no sale has",
         std::numeric_limits<qint64>::max(),
         -1,
         5,
         std::numeric_limits<qint64>::min(),
         0,
         {},
         true},
        {"stored inside over figures on top", 7000, 0, 980, 0, 7980, Value(true), true},
        {"stored on top over figures inside", 7000, 0, 860, 0, 7000, Value(false), false},
        {"stored unreadably", 7000, 0, 980, 0, 7980, Value(u"yes"_s), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sale written{.subtotal = c.subtotal,
                     .invoiceDiscount = c.discount,
                     .tax = c.tax,
                     .rounding = c.rounding,
                     .total = c.total};
        // The written flag is removed so the figures decide, then put back only in the stored
        // cases. A stored true or false wins over the figures, but the text yes is no bool, so the
        // figures decide and 7000 + 980 = 7980 reads as on top.
        ValueMap m = written.toMap();
        m.remove(u"pricesIncludeTax");
        if (c.stored) m.insert(u"pricesIncludeTax"_s, *c.stored);
        EXPECT_EQ(Sale::fromMap(m).pricesIncludeTax, c.inclusive);
    }
}

TEST(MovementRecords, StoredValuesOfOtherTypesAreCoerced) {
    // total 10777.5 rounds half away to 10778, paid 10778 is a whole-integer text, and tax 11.8 is
    // not, so it gives 0. printed 1 is true, a null kind reads as sale and no 123 becomes the text
    // 123. Lines given as a text and payments given as a single map both read as empty lists.
    const ValueMap stored{{u"total"_s, Value(10777.5)},
                          {u"paid"_s, Value(u"10778"_s)},
                          {u"tax"_s, Value(u"11.8"_s)},
                          {u"printed"_s, Value(1)},
                          {u"kind"_s, Value()},
                          {u"no"_s, Value(123)},
                          {u"lines"_s, Value(u"not a list"_s)},
                          {u"payments"_s, Value(ValueMap{{u"method"_s, Value(u"cash"_s)}})}};
    const Sale s = Sale::fromMap(stored);
    EXPECT_EQ(s.total, 10778);
    EXPECT_EQ(s.paid, 10778);
    EXPECT_EQ(s.tax, 0);
    EXPECT_TRUE(s.printed);
    EXPECT_EQ(s.kind, u"sale"_s);
    EXPECT_EQ(s.no, u"123"_s);
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_TRUE(s.payments.isEmpty());

    // qty 1.0005e3 is 1000.5 and rounds to 1001; the text true is not a bool, so weighted stays
    // false.
    const SaleLine line = SaleLine::fromMap({{u"qty"_s, Value(1.0005e3)}, {u"weighted"_s, Value(u"true"_s)}});
    EXPECT_EQ(line.qty, 1001);
    EXPECT_FALSE(line.weighted);
    // paidFromDrawer 2 is true and fromDrawer 0 is false; the text no leaves fromDrawer at its
    // default true.
    EXPECT_EQ(Purchase::fromMap({{u"paidFromDrawer"_s, Value(2)}}).paidFromDrawer, true);
    EXPECT_EQ(Expense::fromMap({{u"fromDrawer"_s, Value(0)}}).fromDrawer, false);
    EXPECT_EQ(Expense::fromMap({{u"fromDrawer"_s, Value(u"no"_s)}}).fromDrawer, true);
}

TEST(MovementRecords, ElementsThatAreNotMapsAreSkippedNotFatal) {
    ValueMap stored = sale().toMap();
    // Non-map elements among the lines and an empty list among the payments are skipped. The maps
    // around them are read in order, and the sale's other fields are unaffected, as the total
    // check shows.
    stored.insert(u"lines"_s, Value(ValueList{Value(saleLine(1).toMap()), Value(7), Value(u"x"_s), Value(),
                                              Value(saleLine(2).toMap())}));
    stored.insert(
        u"payments"_s,
        Value(ValueList{Value(ValueList{}), Value(Payment{.method = u"cash"_s, .amount = 5000}.toMap())}));
    const Sale s = Sale::fromMap(stored);
    ASSERT_EQ(s.lines.size(), 2);
    EXPECT_TRUE(s.lines[0] == saleLine(1));
    EXPECT_TRUE(s.lines[1] == saleLine(2));
    ASSERT_EQ(s.payments.size(), 1);
    EXPECT_EQ(s.amountBy(u"cash"_s), 5000);
    EXPECT_EQ(s.total, sale().total);

    ValueMap storedPurchase = purchase().toMap();
    // Purchase lines skip the same way: the bool is dropped and only the sample's last line
    // remains.
    storedPurchase.insert(u"lines"_s, Value(ValueList{Value(true), Value(purchase().lines.last().toMap())}));
    const Purchase p = Purchase::fromMap(storedPurchase);
    ASSERT_EQ(p.lines.size(), 1);
    EXPECT_TRUE(p.lines[0] == purchase().lines.last());
}

TEST(MovementRecords, ChangingAReadSaleLeavesTheStoredMapAlone) {
    const ValueMap stored = sale().toMap();
    const ValueMap before = stored;
    Sale s = Sale::fromMap(stored);
    // Editing a line, removing a line and clearing the payments of the read sale must leave the
    // stored map unchanged, still with its two lines.
    s.lines[0].qty = 1;
    s.lines.removeLast();
    s.payments.clear();
    EXPECT_EQ(stored, before);
    EXPECT_EQ(stored[u"lines"].asList().size(), 2);
}

struct AmountCase {
    const char* what;
    QList<Payment> payments;
    QString method;
    qint64 want;
};

TEST(MovementRecords, AmountByAddsThePaymentsOfOneMethod) {
    // amountBy adds the amounts of payments whose method equals the given one exactly. Here 100 +
    // 250 = 350 leaves out the credit 7, Cash does not match cash, and no match or no payments
    // gives 0.
    const AmountCase cases[] = {
        {"cash of cash and card", {{u"cash"_s, 5000, {}}, {u"card"_s, 3000, {}}}, u"cash"_s, 5000},
        {"card of cash and card", {{u"cash"_s, 5000, {}}, {u"card"_s, 3000, {}}}, u"card"_s, 3000},
        {"no cash", {{u"card"_s, 3000, {}}}, u"cash"_s, 0},
        {"no payments", {}, u"cash"_s, 0},
        {"two cash payments",
         {{u"cash"_s, 100, {}}, {u"credit"_s, 7, {}}, {u"cash"_s, 250, {}}},
         u"cash"_s,
         350},
        {"method compared exactly", {{u"Cash"_s, 100, {}}}, u"cash"_s, 0},
    };
    for (const AmountCase& c : cases) {
        Sale s;
        s.payments = c.payments;
        EXPECT_EQ(s.amountBy(c.method), c.want) << c.what;
    }
}

class RecordLanguage : public ::testing::Test {
  protected:
    // Both setup and teardown set Arabic, so each test starts in Arabic and a switch to English in
    // one test cannot carry into the next.
    void SetUp() override { i18n::setAppLang(u"ar"_s); }
    void TearDown() override { i18n::setAppLang(u"ar"_s); }
};

TEST_F(RecordLanguage, ExpenseWithoutCategoryReadsAsOtherInTheCurrentLanguage) {
    // An empty map gives the current language's category text: under Arabic it is non-empty and
    // unchanged by i18n::tr, and under English it is Other.
    const QString arabicOther = Expense::fromMap({}).category;
    EXPECT_EQ(arabicOther, i18n::tr(arabicOther));
    EXPECT_FALSE(arabicOther.isEmpty());
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(Expense::fromMap({}).category, u"Other"_s);
    // A stored category is kept as is, even an empty text; only a missing key takes the translated
    // default.
    EXPECT_EQ(Expense::fromMap({{u"category"_s, Value(u"إيجار"_s)}}).category, u"إيجار"_s);
    EXPECT_EQ(Expense::fromMap({{u"category"_s, Value(u""_s)}}).category, u""_s);
}

TEST_F(RecordLanguage, PaymentLabelsFollowTheLanguageOfEachCall) {
    const QStringList keys{u"cash"_s, u"card"_s, u"wallet"_s, u"credit"_s, u"points"_s, u"voucher"_s};
    const core::LabelMap arabic = data::Pay::labels();
    // labels() gives the same six keys in this order under either language, and its texts follow
    // the language in force at each call.
    EXPECT_EQ(arabic.keys(), keys);
    i18n::setAppLang(u"en"_s);
    const core::LabelMap english = data::Pay::labels();
    EXPECT_EQ(english.keys(), keys);
    EXPECT_EQ(english.value(u"cash"), u"Cash"_s);
    EXPECT_EQ(english.value(u"card"), u"Card"_s);
    for (const QString& key : keys) {
        EXPECT_FALSE(english.value(key).isEmpty()) << key.toStdString();
        EXPECT_NE(english.value(key), arabic.value(key)) << key.toStdString();
        // Each English label is what i18n::tr gives for its Arabic label under English, and it
        // differs from the Arabic label.
        EXPECT_EQ(english.value(key), i18n::tr(arabic.value(key))) << key.toStdString();
    }
}

}  // namespace
