// The cart calculation and the cart's own rules: promotions, invoice discount shares, tax inside
// and added to the price, rounding steps, pieces and cost, and how lines merge.
#include "services/pricing/cart.h"

#include "../posting_test_support.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/secret_box.h"
#include "services/checkout/cart_state.h"
#include "services/settings/app_settings.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>

#include <limits>
#include <numeric>

namespace {

using data::Product;
using data::Promo;
using services::calcCart;
using services::CartLine;
using services::CartState;
using services::CartTotals;
using shoptest::cairo;
using shoptest::product;

// Settings over a real database in a temporary folder, and a clock standing still.
class CartTest : public ::testing::Test {
  protected:
    // Opens a real database under the temporary folder and loads the settings from it; _tmp is
    // checked first because every path here, and the key file of _box, lies inside it.
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        _db = data::Db::openAt(_tmp.path() + QStringLiteral("/data"), *_factory);
        // The settings are read from _db and need the secret box, so both must exist before this
        // line.
        _settings = services::AppSettings::load(*_db, *_box);
        // Plain arithmetic unless a test asks for tax or rounding.
        _settings->setMany({{"roundingEnabled", false}, {"pricesIncludeTax", true}});
    }
    // The settings were loaded from _db, so they are released before the database is closed.
    void TearDown() override {
        _settings.reset();
        _db->close();
    }
    // Builds a one-line cart entry at the product's own price. The uid is always "L1", and qty is
    // in thousandths of a unit: 1000 is one piece, 750 is 750 g of a weighed product.
    static CartLine line(const Product& p, qint64 qty, qint64 discount = 0) {
        return CartLine{QStringLiteral("L1"), p, qty, p.price, discount};
    }
    QTemporaryDir _tmp;
    // One fixed instant for the whole fixture: promotion windows in the tests are set relative to
    // it.
    const qint64 _now = cairo("2026-03-05T10:00:00");
    platform::FixedClock _clock{_now};
    // Declared after _clock, so it is built after the clock it refers to and destroyed before it.
    platform::ScopedClock _clockScope{_clock};
    std::unique_ptr<mireld::DatabaseFactoryIo> _factory =
        std::make_unique<mireld::DatabaseFactoryIo>(platform::FileSystem::standard());
    // Uses _tmp.path(), which works only because _tmp is declared, and so constructed, before this
    // member.
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + QStringLiteral("/user/secret.key"));
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
};

// A promotion with the given type and value; by default it names product "A" and no category, and
// its name is the id behind a fixed prefix.
Promo promo(const char* id, const char* type, qint64 value, const char* productId = "A",
            const char* categoryId = "") {
    Promo p;
    p.id = QString::fromLatin1(id);
    p.name = QStringLiteral("عرض ") + p.id;
    p.type = QString::fromLatin1(type);
    p.value = value;
    p.productId = QString::fromLatin1(productId);
    p.categoryId = QString::fromLatin1(categoryId);
    return p;
}

// Sets the window the promotion is valid in; the cases show both bounds are included.
Promo withWindow(Promo p, qint64 from, qint64 to) {
    p.from = from;
    p.to = to;
    return p;
}

Promo inactive(Promo p) {
    p.active = false;
    return p;
}

// Buy-x-get-y promotion: buy and get are quantities in thousandths, pct is the share off the free
// units in basis points (10000 is free). Buy 2000, get 1000 on 7000 units at 1500 makes two full
// sets of 3000, so 2 units × 1500 = 3000 off; 2999 units make no full set.
Promo bxgy(const char* id, qint64 buy, qint64 get, qint64 pct) {
    Promo p = promo(id, "buy_x_get_y", 0);
    p.buyQty = buy;
    p.getQty = get;
    p.getPct = pct;
    return p;
}

// One line-promotion case: a single line of product A at price and qty with a manual discount, and
// the discount and promotion id the sale line must end with.
struct LinePromoCase {
    const char* name;
    qint64 price;
    qint64 qty;
    qint64 manualDiscount;
    QList<Promo> promos;
    qint64 discount;      // of the sale line
    const char* promoId;  // "" when none
};

// The worked cases: 10 % of 4550 is exactly 455, of 4555 is 455.5 and rounds up to 456; fixed
// price 800 on two units at 1000 takes 2 × 200 = 400; 50 % (500) plus a manual 900 would be 1400
// and is capped at the gross of 1000; 10 % of 1000 and 1.00 off are both 100, so the earlier P1
// keeps it.
TEST_F(CartTest, LinePromotionsPickTheLargestAmountFirstOfEqualsAndCapAtGross) {
    const qint64 now = _now;
    Product catProduct = product("A", 1000);
    catProduct.categoryId = QStringLiteral("C1");
    const LinePromoCase cases[] = {
        {"percent rounds down", 4550, 1000, 0, {promo("P", "percent_off", 1000)}, 455, "P"},
        {"percent rounds half up", 4555, 1000, 0, {promo("P", "percent_off", 1000)}, 456, "P"},
        {"amount off per unit", 1000, 2500, 0, {promo("P", "amount_off", 150)}, 375, "P"},
        {"fixed price", 1000, 2000, 0, {promo("P", "fixed_price", 800)}, 400, "P"},
        {"fixed price above the price is ignored", 1000, 1000, 0, {promo("P", "fixed_price", 1200)}, 0, ""},
        {"buy 2 get 1 free, two sets", 1500, 7000, 0, {bxgy("P", 2000, 1000, 10000)}, 3000, "P"},
        {"buy 2 get 1 free, no full set", 1500, 2999, 0, {bxgy("P", 2000, 1000, 10000)}, 0, ""},
        {"buy 2 get 1 at half", 1500, 3000, 0, {bxgy("P", 2000, 1000, 5000)}, 750, "P"},
        {"empty bundle gives nothing", 1500, 3000, 0, {bxgy("P", 0, 0, 10000)}, 0, ""},
        {"promotion capped at gross", 1000, 1000, 0, {promo("P", "amount_off", 5000)}, 1000, "P"},
        {"manual discount on top capped at gross",
         1000,
         1000,
         900,
         {promo("P", "percent_off", 5000)},
         1000,
         "P"},
        {"manual discount alone", 1000, 1000, 300, {}, 300, ""},
        {"equal amounts: the earlier wins",
         1000,
         1000,
         0,
         {promo("P1", "percent_off", 1000), promo("P2", "amount_off", 100)},
         100,
         "P1"},
        {"a later larger one replaces",
         1000,
         1000,
         0,
         {promo("P1", "percent_off", 1000), promo("P2", "amount_off", 150)},
         150,
         "P2"},
        {"another product's promotion", 1000, 1000, 0, {promo("P", "percent_off", 1000, "B")}, 0, ""},
        {"category promotion", 1000, 1000, 0, {promo("P", "percent_off", 1000, "", "C1")}, 100, "P"},
        {"category promotion naming another product",
         1000,
         1000,
         0,
         {promo("P", "percent_off", 1000, "B", "C1")},
         0,
         ""},
        {"neither product nor category", 1000, 1000, 0, {promo("P", "percent_off", 1000, "", "")}, 0, ""},
        {"inactive", 1000, 1000, 0, {inactive(promo("P", "percent_off", 1000))}, 0, ""},
        {"window bounds included",
         1000,
         1000,
         0,
         {withWindow(promo("P", "percent_off", 1000), now, now)},
         100,
         "P"},
        {"ended a millisecond ago",
         1000,
         1000,
         0,
         {withWindow(promo("P", "percent_off", 1000), 0, now - 1)},
         0,
         ""},
        {"starts in a millisecond",
         1000,
         1000,
         0,
         {withWindow(promo("P", "percent_off", 1000), now + 1, 0)},
         0,
         ""},
        {"invoice threshold is not a line promotion",
         1000,
         1000,
         0,
         {promo("P", "invoice_threshold", 1000)},
         0,
         ""},
        {"unknown type", 1000, 1000, 0, {promo("P", "mystery", 1000)}, 0, ""},
    };
    // Each case starts from a copy of the product in category C1, with only the price changed.
    for (const LinePromoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Product p = catProduct;
        p.price = c.price;
        // calcCart takes the lines, the settings, the promotions with the instant they are judged
        // at, and optionally a typed invoice discount.
        const CartTotals t = calcCart({line(p, c.qty, c.manualDiscount)}, *_settings, {c.promos, _now});
        ASSERT_EQ(t.lines.size(), 1);
        EXPECT_EQ(t.lines[0].discount, c.discount);
        EXPECT_EQ(t.lines[0].net, t.lines[0].gross - c.discount);
        EXPECT_EQ(t.lines[0].promoId, QString::fromLatin1(c.promoId));
        // A promotion name is present exactly when a promotion id is.
        EXPECT_EQ(t.lines[0].promoName.isEmpty(), QString::fromLatin1(c.promoId).isEmpty());
        // With tax inside the price and rounding off (SetUp), the total of one line is its net.
        EXPECT_EQ(t.total, t.lines[0].net);
    }
}

// Even with rounding on, tax added on top, a threshold promotion and a typed discount of 500, an
// empty cart must give the default totals.
TEST_F(CartTest, EmptyCartIsAllZerosWhateverTheSettings) {
    _settings->setMany({{"roundingEnabled", true}, {"pricesIncludeTax", false}});
    const CartTotals t = calcCart({}, *_settings, {{promo("P", "invoice_threshold", 1000)}, _now}, 500);
    EXPECT_EQ(t, CartTotals{});
}

// Thresholds are checked against the subtotal of 30000: T1 (5 % from 5000) gives 1500, T2 (10 %
// from 30000) gives 3000, T3 needs 30001 and T4 has no threshold set, so the invoice discount is
// 4500. Shares use largest remainder: 10 over three equal lines is 3 each with 1 left, which goes
// to the first line, giving 4, 3, 3.
TEST_F(CartTest, InvoiceDiscountAddsThresholdPromotionsCapsAndSharesByLargestRemainder) {
    Promo half = promo("T1", "invoice_threshold", 500, "");
    half.threshold = 5000;
    Promo tenth = promo("T2", "invoice_threshold", 1000, "");
    tenth.threshold = 30000;
    Promo unreachable = promo("T3", "invoice_threshold", 9000, "");
    unreachable.threshold = 30001;
    Promo noThreshold = promo("T4", "invoice_threshold", 9000, "");
    // Three lines of 100.00 each, so every share is a third before remainders.
    const QList<CartLine> lines{line(product("A", 10000), 1000), line(product("B", 10000), 1000),
                                line(product("C", 10000), 1000)};
    struct Case {
        const char* name;
        QList<Promo> promos;
        qint64 typed;
        qint64 invoice;
        QList<qint64> shares;
    };
    const Case cases[] = {
        {"typed 10 over three equal lines", {}, 10, 10, {4, 3, 3}},
        {"two qualifying thresholds add up",
         {half, tenth, unreachable, noThreshold},
         0,
         1500 + 3000,
         {1500, 1500, 1500}},
        {"threshold plus typed", {half}, 1, 1501, {501, 500, 500}},
        {"typed above the sum is cut to it", {}, 99999, 30000, {10000, 10000, 10000}},
        {"negative typed counts as none", {}, -50, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CartTotals t = calcCart(lines, *_settings, {c.promos, _now}, c.typed);
        EXPECT_EQ(t.invoiceDiscount, c.invoice);
        QList<qint64> shares;
        for (const auto& l : t.lines) shares.append(l.discount);
        EXPECT_EQ(shares, c.shares);
        // No line has a discount of its own here, so the cart's discount is the invoice discount
        // alone.
        EXPECT_EQ(t.discount, c.invoice);
        EXPECT_EQ(t.subtotal, 30000);
        EXPECT_EQ(t.total, 30000 - c.invoice);
    }
}

// After line discounts the lines are 3000, 0 and 1000, together 4000, so the typed 400 is shared
// 300, 0, 100; line B keeps only its own 1000, and the total is 5000 − 1400 = 3600.
TEST_F(CartTest, InvoiceSharesFollowTheAmountsAfterLineDiscounts) {
    // Line 2 is free through its promotion: it takes no share of the invoice discount.
    const QList<CartLine> lines{line(product("A", 3000), 1000), line(product("B", 1000), 1000),
                                line(product("C", 1000), 1000)};
    const CartTotals t = calcCart(lines, *_settings, {{promo("P", "percent_off", 10000, "B")}, _now}, 400);
    ASSERT_EQ(t.lines.size(), 3);
    EXPECT_EQ(t.lines[0].discount, 300);
    EXPECT_EQ(t.lines[1].discount, 1000);
    EXPECT_EQ(t.lines[2].discount, 100);
    EXPECT_EQ(t.invoiceDiscount, 400);
    EXPECT_EQ(t.discount, 1400);
    EXPECT_EQ(t.total, 3600);
}

// Inside the price the tax is the price's share: 11500 at 15 % holds 11500 × 1500 / 11500 = 1500,
// and 101 holds 13.17, so 13. On top, 10000 at 15 % adds 1500 to a total of 11500. A rate at or
// below −10000 inside, or any negative rate on top, is stored and charged as 0.
TEST_F(CartTest, TaxInsideOrAddedAndRatesAtOrBelowMinusHundredPercentCountAsNone) {
    struct Case {
        const char* name;
        bool include;
        qint64 price;
        qint64 rate;
        qint64 tax;
        qint64 total;
        qint64 storedRate;
    };
    const Case cases[] = {
        {"inside the price", true, 11500, 1500, 1500, 11500, 1500},
        {"added to the price", false, 10000, 1500, 1500, 11500, 1500},
        {"inside, to the nearest piaster", true, 101, 1500, 13, 101, 1500},
        {"zero rate", true, 10000, 0, 0, 10000, 0},
        {"minus hundred percent inside", true, 10000, -10000, 0, 10000, 0},
        {"below minus hundred percent inside", true, 10000, -25000, 0, 10000, 0},
        {"negative rate added", false, 10000, -500, 0, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _settings->set(QStringLiteral("pricesIncludeTax"), c.include);
        CartTotals t;
        // At −10000 inside, the share price × rate / (10000 + rate) would have a zero divisor; the
        // case expects no throw and no tax.
        ASSERT_NO_THROW(t = calcCart({line(product("A", c.price, 0, c.rate), 1000)}, *_settings, {}));
        EXPECT_EQ(t.tax, c.tax);
        EXPECT_EQ(t.lines[0].tax, c.tax);
        EXPECT_EQ(t.lines[0].taxRateBps, c.storedRate);
        EXPECT_EQ(t.total, c.total);
    }
}

// The total goes to the nearest multiple of the step: with step 25, 10012 is 12 above 10000 and
// goes down, 10013 is 12 below 10025 and goes up, and 10050 with step 100 is halfway and goes up
// to 10100. A step of 1 or 0, or rounding off, leaves the total as it is.
TEST_F(CartTest, TotalRoundsToTheStepWhenRoundingIsOn) {
    struct Case {
        bool on;
        qint64 step;
        qint64 amount;
        qint64 total;
    };
    const Case cases[] = {
        {true, 25, 10010, 10000},  {true, 25, 10013, 10025},  {true, 25, 10012, 10000},
        {true, 25, 10025, 10025},  {true, 1, 10013, 10013},   {true, 0, 10013, 10013},
        {false, 25, 10013, 10013}, {true, 100, 10050, 10100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " step " << c.step << " amount " << c.amount);
        _settings->setMany({{"roundingEnabled", c.on}, {"roundingStep", c.step}});
        const CartTotals t = calcCart({line(product("A", c.amount), 1000)}, *_settings, {});
        EXPECT_EQ(t.total, c.total);
        // The rounding figure is signed: 10010 to 10000 gives −10.
        EXPECT_EQ(t.rounding, c.total - c.amount);
    }
}

// A weighed line of 750 g at 80.00 has a gross of 6000 and counts as one item; 2.5 and 1.5 pieces
// count as 3 and 2, so halves round up.
TEST_F(CartTest, PiecesCostAndWeighedGross) {
    Product kilo = product("W", 8000, 5000);
    kilo.weighted = true;
    kilo.unit = QStringLiteral("kg");
    // The later lines are separate products (A and B), so each keeps its own cost and barcode.
    const CartTotals t =
        calcCart({line(kilo, 750), line(product("A", 200, 333), 2500), line(product("B", 100, 333), 1500)},
                 *_settings, {});
    EXPECT_EQ(t.lines[0].gross, 6000);
    EXPECT_TRUE(t.lines[0].weighted);
    EXPECT_EQ(t.lines[0].unit, "kg");
    EXPECT_EQ(t.items, 1 + 3 + 2);
    // 750 g at 50.00 = 37.50; 2.5 at 3.33 = 8.325 -> 8.33; 1.5 at 3.33 = 4.995 -> 5.00
    EXPECT_EQ(t.cost, 3750 + 833 + 500);
    EXPECT_EQ(t.lines[1].unitCost, 333);
    EXPECT_EQ(t.lines[1].barcode, "62A");
    EXPECT_EQ(t.subtotal, 6000 + 500 + 150);
}

// The percentage is of the lines after their own discounts: 10 % of 9999 is 999.9, resolved to
// 1000.
TEST_F(CartTest, PercentInvoiceDiscountIsOfTheLinesAfterTheirOwnDiscounts) {
    CartState cart;
    Product a = product("A", 10000);
    cart.add(a, 1000);
    cart.add(product("B", 9), 1000);
    // A line discount of 10 on A gives 10000 − 10 = 9990, and B adds 9, for 9999.
    cart.setLineDiscount(cart.lines()[0].uid, 10);  // afters: 9990 + 9 = 9999
    cart.setInvoiceDiscountPercent(1000);
    EXPECT_EQ(cart.resolveInvoiceDiscount(*_settings, {}), 1000);
    const CartTotals t = cart.totals(*_settings, {});
    EXPECT_EQ(t.invoiceDiscount, 1000);
    EXPECT_EQ(t.total, 9999 - 1000);
    // A typed amount replaces the percentage and the other way round.
    cart.setInvoiceDiscountAmount(70);
    EXPECT_EQ(cart.invoiceDiscountPercent(), 0);
    EXPECT_EQ(cart.resolveInvoiceDiscount(*_settings, {}), 70);
    cart.setInvoiceDiscountPercent(500);
    // Setting either kind of invoice discount clears the other.
    EXPECT_EQ(cart.invoiceDiscountAmount(), 0);
    cart.setInvoiceDiscountAmount(-5);
    // A negative typed amount is kept as 0.
    EXPECT_EQ(cart.invoiceDiscountAmount(), 0);
}

// Ten calls below change the cart, and each emits changed once, merges included.
TEST(CartStateTest, AddMergesOnlyTheSameProductAtItsPriceWithoutDiscount) {
    CartState cart;
    shoptest::SignalCount spy(&cart, &CartState::changed);
    Product a = product("A", 500);
    Product kilo = product("W", 8000);
    kilo.weighted = true;

    // The second add of A joins the first line: one line of two pieces.
    cart.add(a, 1000);
    cart.add(a, 1000);
    ASSERT_EQ(cart.lines().size(), 1);
    EXPECT_EQ(cart.lines()[0].qty, 2000);

    cart.setPrice(QStringLiteral("L1"), 450);
    // Repricing L1 to 450 stops it matching A at its price of 500, so a new line L2 is made.
    cart.add(a, 1000);  // L1 has another price now
    ASSERT_EQ(cart.lines().size(), 2);
    EXPECT_EQ(cart.lines()[1].uid, "L2");
    cart.setLineDiscount(QStringLiteral("L2"), 50);
    // L2 now has a discount, so A goes to a new line L3.
    cart.add(a, 1000);  // L2 has a discount
    ASSERT_EQ(cart.lines().size(), 3);
    // A merges into the first line that still matches, here L3: 1000 + 500 = 1500.
    cart.add(a, 500);  // L3 is the first plain line of A at its price
    EXPECT_EQ(cart.lines()[2].qty, 1500);
    // The third argument false makes a new line even though L3 would match.
    cart.add(a, 1000, false);
    cart.add(kilo, 250);
    // Two adds of the same weighed product make two lines, L5 and L6: weighed lines do not merge.
    cart.add(kilo, 250);
    EXPECT_EQ(cart.lines().size(), 6);
    EXPECT_EQ(spy.count(), 10);
    EXPECT_EQ(cart.lines()[5].uid, "L6");
}

// Three adds give three emissions; changes to a missing uid do not emit, but remove always does.
TEST(CartStateTest, ChangesToMissingLinesSayNothingAndUidsAreNeverReused) {
    CartState cart;
    shoptest::SignalCount spy(&cart, &CartState::changed);
    cart.add(product("A", 500), 1000);
    cart.add(product("B", 500), 1000);
    cart.add(product("C", 500), 1000);
    EXPECT_EQ(spy.count(), 3);

    cart.setQty(QStringLiteral("L9"), 5000);
    cart.setPrice(QStringLiteral("L9"), 5);
    cart.setLineDiscount(QStringLiteral("L9"), 5);
    EXPECT_EQ(spy.count(), 3);
    cart.remove(QStringLiteral("L9"));  // nothing removed, still told
    EXPECT_EQ(spy.count(), 4);

    // A negative line discount is stored as 0, and still counts as a change.
    cart.setLineDiscount(QStringLiteral("L1"), -30);
    EXPECT_EQ(cart.lines()[0].discount, 0);
    // A quantity of zero or below removes the line; each removal emits once, bringing the count to
    // 9 with the customer and the invoice amount.
    cart.setQty(QStringLiteral("L2"), 0);
    EXPECT_EQ(cart.lines().size(), 2);
    cart.setQty(QStringLiteral("L3"), -1);
    EXPECT_EQ(cart.lines().size(), 1);
    cart.setCustomer(data::Customer{.id = QStringLiteral("c1"), .name = QStringLiteral("عميل")});
    cart.setInvoiceDiscountAmount(100);
    EXPECT_EQ(spy.count(), 9);

    // clear empties the lines, the customer and the invoice discount, but the uid counter keeps
    // going: the next line is L4.
    cart.clear();
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_FALSE(cart.customer().has_value());
    EXPECT_EQ(cart.invoiceDiscountAmount(), 0);
    cart.add(product("D", 500), 1000);
    EXPECT_EQ(cart.lines()[0].uid, "L4");
}

// A promotion stored before its figures were held (any figure at all) never stops a cart: what it
// takes off is worked out wide and capped at the line's gross, as exact arithmetic would give.
TEST_F(CartTest, APromotionStoredWithAnyFigureIsWorkedOutWithoutThrowing) {
    // Figures near or at the ends of qint64; any product of them with a price or quantity would
    // not fit in 64 bits.
    constexpr qint64 kHuge = 10'000'000'000'000'000;  // 10^16
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    constexpr qint64 kLeast = std::numeric_limits<qint64>::min();
    const auto threshold = [](qint64 rate) {
        Promo p = promo("P", "invoice_threshold", rate, "");
        p.threshold = 1;
        return p;
    };
    // Cases: 10^16 off each unit, or a fixed price of −10^16, is capped at the gross of 2000; a
    // negative amount off gives nothing. Buy 1 get 10^16 needs more units than the line has. With
    // buy 1000 − max and get max, the set is exactly 1000 when the two are added wide, so three
    // sets are free and capped at 3000. In the last line cases, P1's sets of 2 × max units never
    // fill, so P2's 10 % (200) wins.
    const LinePromoCase cases[] = {
        {"10^16 piasters off each unit", 1000, 2000, 0, {promo("P", "amount_off", kHuge)}, 2000, "P"},
        {"a fixed price of 10^16, above the price", 1000, 2000, 0, {promo("P", "fixed_price", kHuge)}, 0, ""},
        {"a fixed price of -10^16 gives the line away",
         1000,
         2000,
         0,
         {promo("P", "fixed_price", -kHuge)},
         2000,
         "P"},
        {"10^16 basis points off", 1000, 2000, 0, {promo("P", "percent_off", kHuge)}, 2000, "P"},
        {"the most 64 bits hold off each unit", 1000, 2000, 0, {promo("P", "amount_off", kMost)}, 2000, "P"},
        {"the least 64 bits hold off each unit", 1000, 2000, 0, {promo("P", "amount_off", kLeast)}, 0, ""},
        {"buy 1 get 10^16, free", 1000, 3000, 0, {bxgy("P", 1000, kHuge, 10000)}, 0, ""},
        {"a negative buy quantity under a huge get",
         1000,
         3000,
         0,
         {bxgy("P", 1000 - kMost, kMost, 10000)},
         3000,
         "P"},
        {"the rest at 10^16 %", 1000, 3000, 0, {bxgy("P", 2000, 1000, kHuge)}, 3000, "P"},
        {"the largest figures beside a sound promotion",
         1000,
         2000,
         0,
         {bxgy("P1", kMost, kMost, kMost), promo("P2", "percent_off", 1000)},
         200,
         "P2"},
        {"an invoice rate of 10^16 takes the whole cart", 1000, 2000, 0, {threshold(kHuge)}, 2000, ""},
        {"an invoice rate past 64 bits as well",
         1000,
         2000,
         0,
         {threshold(kMost), threshold(kMost)},
         2000,
         ""},
    };
    // EXPECT_NO_THROW rather than ASSERT, so a throwing case is reported and the loop goes on to
    // the next.
    for (const LinePromoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Product p = product("A", c.price);
        CartTotals t;
        EXPECT_NO_THROW(t = calcCart({line(p, c.qty, c.manualDiscount)}, *_settings, {c.promos, _now}));
        ASSERT_EQ(t.lines.size(), 1);
        EXPECT_EQ(t.lines[0].discount, c.discount);
        EXPECT_EQ(t.lines[0].promoId, QString::fromLatin1(c.promoId));
        // Threshold cases have no line promotion id, yet the whole gross goes in the invoice
        // discount share.
        EXPECT_EQ(t.total, t.lines[0].gross - c.discount);
    }
}

// No sum of a cart wraps: a cart whose figures pass the money limit says so, and nothing is
// worked out from them (ten pieces at the price limit with 90 % off once came to a wrong total
// with a negative discount). At the limit, every figure is worked out exactly.
TEST_F(CartTest, ACartPastTheMoneyLimitIsSaidSoAndNothingIsWorkedOut) {
    // The money limit in piasters is 10,000,000.00. Ten pieces at the limit make a subtotal ten
    // times over; one piece plus 0.01 is one piaster over; a manual or invoice discount of the
    // limit plus 1 is over as well. Ten pieces at a tenth of the limit reach it exactly, and 90 %
    // off gives 900,000,000 off and 100,000,000 to pay.
    constexpr qint64 kLimit = 1'000'000'000;  // 10,000,000.00
    Product top = product("A", kLimit);
    Product cent = product("B", 1);
    // A cost above the limit alone does not put the cart above it; the customer pays the price of
    // 100.
    Product dear = product("C", 100, kLimit + 1);  // costs more than any amount may be
    const struct {
        const char* name;
        QList<CartLine> lines;
        qint64 percentOff;  // of the invoice, basis points
        qint64 amountOff;   // of the invoice, piasters
        bool above;
        qint64 discount, total;
    } cases[] = {
        {"ten pieces at the price limit, 90 % off", {line(top, 10000)}, 9000, 0, true, 0, 0},
        {"a piece at the limit and one of 0.01", {line(top, 1000), line(cent, 1000)}, 0, 0, true, 0, 0},
        {"a manual discount past the limit", {line(cent, 1000, kLimit + 1)}, 0, 0, true, 0, 0},
        {"an invoice amount past the limit", {line(cent, 1000)}, 0, kLimit + 1, true, 0, 0},
        {"a line that costs past the limit is paid all the same", {line(dear, 1000)}, 0, 0, false, 0, 100},
        {"ten pieces at a tenth of the limit, 90 % off",
         {line(product("D", kLimit / 10), 10000)},
         9000,
         0,
         false,
         900'000'000,
         100'000'000},
        {"the limit to the piaster, all of it off", {line(top, 1000)}, 0, kLimit, false, kLimit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CartState cart;
        for (const CartLine& l : c.lines) {
            // Each case line goes in as its own cart line (false), and its discount is then set on
            // that last line.
            cart.add(l.product, l.qty, false);
            cart.setLineDiscount(cart.lines().last().uid, l.discount);
        }
        // Only positive figures are set, since setting one kind of invoice discount clears the
        // other.
        if (c.percentOff > 0) cart.setInvoiceDiscountPercent(c.percentOff);
        if (c.amountOff > 0) cart.setInvoiceDiscountAmount(c.amountOff);
        const CartTotals t = cart.totals(*_settings, {{}, _now});
        EXPECT_EQ(t.aboveMoneyLimit, c.above);
        EXPECT_EQ(t.lines.isEmpty(), c.above);
        EXPECT_EQ(t.discount, c.discount);
        EXPECT_EQ(t.total, c.total);
        // Above the limit, every figure stays at its default: only the flag is set.
        if (c.above) {
            EXPECT_EQ(t, CartTotals{.aboveMoneyLimit = true});
        }
    }
}

// A cost or a tax rate stored out of range (by an older build) spoils its own figure alone: the
// line's cost is held to the money limit and the cart is paid as ever; a rate past any real one
// gives the tax it means, worked out wide, never a wrapped tax or total nor a throw, and tax on
// top past the limit makes the cart one that cannot be paid, as any such figure does.
TEST_F(CartTest, ACostOrTaxRateStoredOutOfRangeSpoilsOnlyItsOwnFigure) {
    // Costs are held to ±limit per line: 10^13.00 gives a goods cost of kLimit, −10^13.00 gives
    // −kLimit.
    constexpr qint64 kLimit = 1'000'000'000;
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    // Inside the price, a huge rate's share is 35000 × rate / (10000 + rate), just under 35000, so
    // the tax is the whole price. On top, 100 % doubles 35000 to 70000, and a huge rate's tax
    // passes the limit, so the cart is flagged and all zeros.
    const struct {
        const char* name;
        qint64 cost, rateBps;
        bool includeTax;
        bool above;
        qint64 tax, total, goodsCost;
    } cases[] = {
        {"a cost of 10^13.00", 1'000'000'000'000'000, 0, true, false, 0, 35000, kLimit},
        {"a cost of -10^13.00", -1'000'000'000'000'000, 0, true, false, 0, 35000, -kLimit},
        {"a cost of the most 64 bits hold", kMost, 0, true, false, 0, 35000, kLimit},
        {"a rate of 10^15 inside the price", 1750, 1'000'000'000'000'000, true, false, 35000, 35000, 1750},
        {"a rate of the most 64 bits hold inside the price", 1750, kMost, true, false, 35000, 35000, 1750},
        {"100 % on top", 1750, 10000, false, false, 35000, 70000, 1750},
        {"a rate of 10^15 on top", 1750, 1'000'000'000'000'000, false, true, 0, 0, 0},
        {"a rate of the most 64 bits hold on top", 1750, kMost, false, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the tax setting changes between cases; rounding stays off from SetUp.
        _settings->setMany({{"pricesIncludeTax", c.includeTax}});
        const Product p = product("A", 35000, c.cost, c.rateBps);
        CartTotals t;
        ASSERT_NO_THROW(t = calcCart({line(p, 1000)}, *_settings, {{}, _now}));
        EXPECT_EQ(t.aboveMoneyLimit, c.above);
        EXPECT_EQ(t.tax, c.tax);
        EXPECT_EQ(t.total, c.total);
        EXPECT_EQ(t.cost, c.goodsCost);
    }
}

}  // namespace
