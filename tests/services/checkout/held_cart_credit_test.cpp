// A held cart keeps the customer as picked, maybe for hours: paying it on credit after the shop
// lowered the customer's limit or stopped the customer is refused, as the customer stands now.
#include "../shop_fixture.h"
#include "services/checkout/checkout.h"

#include <functional>

namespace {

// Each test gets a shop with rounding off, one product "oil", one customer "c1" whose credit limit
// is 100000, a stored open shift, and a Checkout built over the fixture's settings, catalog,
// engine and clock.
class HeldCartCreditTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // With rounding off, one unit of oil totals exactly 20000, the figure the test asserts and
        // pays on credit.
        _settings->setMany({{"roundingEnabled", false}});
        addProduct(shoptest::product(QStringLiteral("oil"), 20000, 15000));
        _customer = data::Customer{
            .id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد"), .creditLimit = 100000};
        _catalog->saveCustomer(_customer);
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
        // The catalog is loaded only after the customer and shift are written, so what it reads
        // includes both.
        _catalog->load();
        _checkout = std::make_unique<services::Checkout>(*_settings, *_catalog, *_engine, _clock);
    }
    void TearDown() override {
        // The checkout goes first, while the settings, catalog, engine and clock it was built over
        // still exist.
        _checkout.reset();
        ShopFixture::TearDown();
    }

    std::unique_ptr<services::Checkout> _checkout;
    data::Customer _customer;
    const data::Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
    const services::Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    const services::Cashier _cashier{};  // the cart has no discount to judge
};

TEST_F(HeldCartCreditTest, PayingAHeldCartOnCreditJudgesTheCustomerAsStoredNow) {
    const struct {
        const char* name;
        std::function<void(data::Customer&)> whileHeld;
        QString refusal;
    } cases[] = {
        {"the limit lowered from 1,000.00 to 10.00", [](data::Customer& c) { c.creditLimit = 1000; },
         i18n::trf(QStringLiteral("تجاوز حد الآجل للعميل ({0})"), {QStringLiteral("10.00")})},
        {"the customer stopped", [](data::Customer& c) { c.active = false; },
         i18n::trf(QStringLiteral("العميل «{0}» متوقف — مينفعش يشتري آجل"), {QStringLiteral("أم أحمد")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty cart, because the previous case cleared it at the end of
        // the loop.
        _checkout->add(*_catalog->products().find(QStringLiteral("oil")), 1000);
        _checkout->cart().setCustomer(_customer);
        ASSERT_TRUE(_checkout->hold());
        // The hold's sequence number is what resume() takes to bring this cart back.
        const qint64 seq = _checkout->held().last().seq;

        data::Customer changed = _customer;
        c.whileHeld(changed);
        // Only the stored customer changes; the cart keeps its own copy, which still has the limit
        // of 100000 and is still active.
        _catalog->saveCustomer(changed);
        // This is three hours in milliseconds: 3 × 3600 × 1000 = 10,800,000.
        _clock.advance(3 * 3600 * 1000);

        ASSERT_TRUE(_checkout->resume(seq));
        const std::optional<data::Customer> copy = _checkout->cart().customer();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->creditLimit, 100000);  // the cart's copy, as picked
        const services::CartTotals totals = _checkout->totals();
        ASSERT_EQ(totals.total, 20000);
        // The stale copy is handed to pay() on purpose, so the refusal can only come from the
        // customer as now stored: a limit of 1000 against a credit of 20000, or a stopped
        // customer.
        const services::PayResult paid =
            _checkout->pay(_cashier, _actor, totals, {{QStringLiteral("credit"), 20000, {}}}, _shift, copy);
        EXPECT_EQ(paid.kind, services::PayResult::Refused);
        EXPECT_EQ(paid.message, c.refusal);
        // Nothing was posted, so the customer owes nothing and no sale exists up to a second past
        // now.
        EXPECT_EQ(_catalog->balanceOf(_customer.id), 0);
        EXPECT_TRUE(_engine->salesBetween(0, _clock.nowMs() + 1000).isEmpty());

        // The original customer is restored so the next case starts again from a limit of 100000
        // and an active customer.
        _catalog->saveCustomer(_customer);
        _checkout->cart().clear();
    }
}

}  // namespace
