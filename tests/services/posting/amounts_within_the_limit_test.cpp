// Every door of the engine holds the amounts it is given and the balances it leaves to the money
// limit: an amount past it (10,000,000.01, a barcode's digits read as money, an amount two of
// which wrap a signed sum) is refused before anything is written; a balance is carried up to the
// limit on either side and no further, and one an older build left beyond it still comes back.
#include "../shop_fixture.h"
#include "core/money_limit.h"
#include "data/app_user.h"
#include "services/posting/purchase_rules.h"

#include <limits>

namespace {

using data::Customer;
using data::PurchaseLine;
using data::Shift;
using data::Supplier;
using mireld::ValueMap;
using services::Actor;

constexpr qint64 kLimit = core::kMaxAmount;
constexpr qint64 kOver = kLimit + 1;                      // 10,000,000.01
constexpr qint64 kBarcode = 622'100'000'001'100;          // 6221000000011 typed as pounds
constexpr qint64 kWrapping = 4'700'000'000'000'000'000;   // two of them pass 64 bits

QString aboveTheLimit() {
    return i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {QStringLiteral("10,000,000.00")});
}

class AmountsTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        _settings->setMany({{"roundingEnabled", false}});
        addProduct(shoptest::product(QStringLiteral("A"), 1500, 1000));
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
    }
    qint64 seq(const char* key) {
        return mainGet(QStringLiteral("seq"), QString::fromLatin1(key)).value_or(ValueMap()).value(u"n").asInt();
    }
    // One piece of A (15.00) on the customer's account.
    void sellOnCredit(const Customer& customer) {
        const data::Product p = _catalog->products().value(QStringLiteral("A"));
        const services::CartTotals totals = services::calcCart(
            {services::CartLine{QStringLiteral("L1"), p, 1000, p.price, 0}}, *_settings, {});
        _engine->commitSale(_actor, totals, {data::Payment{QStringLiteral("credit"), p.price}}, _shift, {},
                            customer);
    }
    // A receipt of one piece at unitCost, on the supplier's account.
    void receiveOnAccount(qint64 unitCost) {
        const PurchaseLine line{.productId = QStringLiteral("A"), .name = QStringLiteral("صنف A"), .qty = 1000,
                                .unitCost = unitCost};
        _engine->receivePurchase(&_owner, {line}, 0, false, std::nullopt, _supplier);
    }

    const Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    const data::AppUser _owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    const Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
    const Customer _customer{.id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد")};
    const Supplier _supplier{.id = QStringLiteral("s1"), .name = QStringLiteral("شركة النيل")};
};

TEST_F(AmountsTest, EveryDoorRefusesAnAmountPastTheLimitBeforeWritingAnything) {
    // This till has no shift of its own open, so an opening is asked of it.
    _settings->set(services::setting::kDeviceId, QStringLiteral("P2"));
    const PurchaseLine line{.productId = QStringLiteral("A"), .name = QStringLiteral("صنف A"), .qty = 1000,
                            .unitCost = 1000};
    struct Case {
        const char* name;
        std::function<void(qint64)> post;
    };
    const Case cases[] = {
        {"customer payment by card",
         [&](qint64 a) { _engine->customerPayment(_actor, _customer, a, QStringLiteral("card"), std::nullopt); }},
        {"customer payment in cash",
         [&](qint64 a) { _engine->customerPayment(_actor, _customer, a, QStringLiteral("cash"), _shift); }},
        {"supplier payment", [&](qint64 a) { _engine->supplierPayment(_actor, _supplier, a, false, std::nullopt); }},
        {"supplier payment from the drawer",
         [&](qint64 a) { _engine->supplierPayment(_actor, _supplier, a, true, _shift); }},
        {"expense", [&](qint64 a) { _engine->addExpense(&_owner, a, QStringLiteral("كهرباء"), false, {}, std::nullopt); }},
        {"expense from the drawer",
         [&](qint64 a) { _engine->addExpense(&_owner, a, QStringLiteral("كهرباء"), true, {}, _shift); }},
        {"drawer deposit", [&](qint64 a) { _engine->cashMove(QStringLiteral("deposit"), a, _actor, _shift, {}); }},
        {"drawer withdrawal", [&](qint64 a) { _engine->cashMove(QStringLiteral("withdraw"), a, _actor, _shift, {}); }},
        {"opening cash", [&](qint64 a) { _engine->openShift(_actor, a); }},
        {"counted cash", [&](qint64 a) { _engine->closeShift(_shift, a, _actor, {}); }},
        {"balance adjustment up", [&](qint64 a) { _engine->adjustCustomerBalance(_customer, a, _actor); }},
        {"balance adjustment down", [&](qint64 a) { _engine->adjustCustomerBalance(_customer, -a, _actor); }},
        {"goods receipt paid",
         [&](qint64 a) { _engine->receivePurchase(&_owner, {line}, a, false, std::nullopt, _supplier); }},
    };
    shoptest::SignalCount changed(_engine.get(), &services::Engine::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qint64 amount : {kOver, kBarcode, kWrapping}) {
            SCOPED_TRACE(amount);
            EXPECT_EQ(refusal([&] { c.post(amount); }), aboveTheLimit());
        }
    }
    // A receipt's total is owed to its supplier: past the limit it is refused as well.
    const PurchaseLine atLimit{.productId = QStringLiteral("A"), .name = QStringLiteral("صنف A"), .qty = 1000,
                               .unitCost = kLimit};
    EXPECT_EQ(refusal([&] {
                  _engine->receivePurchase(&_owner, {atLimit, line}, 0, false, std::nullopt, _supplier);
              }),
              i18n::tr(QStringLiteral("إجمالي الإذن أكبر من المسموح")));

    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(_db->months().isEmpty());
    EXPECT_EQ(seq("cp") + seq("sp") + seq("pu"), 0);
    EXPECT_TRUE(_engine->openShiftOf(QStringLiteral("P1")).has_value());
    EXPECT_FALSE(_engine->openShiftOf(QStringLiteral("P2")).has_value());
}

// What is counted or paid out is never below zero: a receipt line at a negative unit cost would
// leave the supplier owed less than the goods, a receipt paid a negative amount would put the
// supplier's balance at odds with their ledger, and no drawer ever holds less than nothing.
// Zero is taken at each of them.
TEST_F(AmountsTest, EveryDoorRefusesAnAmountBelowZeroBeforeWritingAnything) {
    _settings->set(services::setting::kDeviceId, QStringLiteral("P2"));  // no shift open here yet
    const PurchaseLine line{
        .productId = QStringLiteral("A"), .name = QStringLiteral("صنف A"), .qty = 1000, .unitCost = 10000};
    PurchaseLine belowZero = line;
    belowZero.unitCost = -9000;
    const QString negative = i18n::tr(QStringLiteral("المبلغ مينفعش يكون بالسالب"));
    struct Case {
        const char* name;
        std::function<void(qint64)> post;
        QString refusal;
    };
    const Case cases[] = {
        {"a receipt line's unit cost",
         [&](qint64 a) {
             PurchaseLine l = line;
             l.unitCost = a;
             _engine->receivePurchase(&_owner, {line, l}, 0, false, std::nullopt, _supplier);
         },
         i18n::trf(QStringLiteral("تكلفة الوحدة في «{0}» مينفعش تكون بالسالب"), {QStringLiteral("صنف A")})},
        {"a receipt paid",
         [&](qint64 a) { _engine->receivePurchase(&_owner, {line}, a, false, std::nullopt, _supplier); },
         negative},
        {"a receipt paid from the drawer",
         [&](qint64 a) { _engine->receivePurchase(&_owner, {line}, a, true, _shift, _supplier); }, negative},
        {"the opening cash", [&](qint64 a) { _engine->openShift(_actor, a); }, negative},
        {"the counted cash", [&](qint64 a) { _engine->closeShift(_shift, a, _actor, {}); }, negative},
    };
    shoptest::SignalCount changed(_engine.get(), &services::Engine::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qint64 amount :
             {qint64(-9000), qint64(-5000), qint64(-10000), qint64(-1), -kLimit, -kWrapping}) {
            SCOPED_TRACE(amount);
            EXPECT_EQ(refusal([&] { c.post(amount); }), c.refusal);
        }
    }
    // The rule a screen runs before it asks for a shift says the same.
    EXPECT_EQ(refusal([&] { services::checkPurchase({line}, -5000); }), negative);
    EXPECT_EQ(refusal([&] { services::checkPurchase({belowZero}, 0); }), cases[0].refusal);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(_db->months().isEmpty());
    EXPECT_EQ(seq("pu"), 0);
    EXPECT_FALSE(_engine->openShiftOf(QStringLiteral("P2")).has_value());
    EXPECT_EQ(mainGet(QStringLiteral("shifts"), _shift.id)->value(u"closedAt").asInt(), 0);

    // Zero is taken: a line given free, a receipt paid nothing, an empty drawer opened and counted.
    PurchaseLine free = line;
    free.unitCost = 0;
    EXPECT_EQ(refusal([&] {
                  _engine->receivePurchase(&_owner, {line, free}, 0, false, std::nullopt, _supplier);
              }),
              QStringLiteral("<accepted>"));
    EXPECT_EQ(_catalog->supplierBalance(_supplier.id), 10000);
    const Shift opened = _engine->openShift(_actor, 0);
    EXPECT_EQ(refusal([&] { _engine->closeShift(opened, 0, _actor, {}); }), QStringLiteral("<accepted>"));
}

// In order, on one customer and one supplier: each posting carries the balance at most to the
// limit on its side; two payments that would wrap a signed sum into a debt are refused whole.
TEST_F(AmountsTest, BalancesAreCarriedUpToTheLimitOnEitherSideAndNoFurther) {
    const QString past = i18n::trf(QStringLiteral("الرصيد هيتعدى الحد المسموح ({0})"), {QStringLiteral("10,000,000.00")});
    const QString ok = QStringLiteral("<accepted>");
    // A credit limit an older build let a barcode's digits into.
    Customer scanned = _customer;
    scanned.creditLimit = kBarcode;
    putMain(QStringLiteral("customers"), scanned.id, scanned.toMap());
    const auto customerBalance = [&] { return _catalog->balanceOf(_customer.id); };
    const auto supplierBalance = [&] { return _catalog->supplierBalance(_supplier.id); };
    const auto pay = [&](qint64 amount) {
        return [&, amount] { _engine->customerPayment(_actor, _customer, amount, QStringLiteral("card"), std::nullopt); };
    };
    const auto paySupplier = [&](qint64 amount) {
        return [&, amount] { _engine->supplierPayment(_actor, _supplier, amount, false, std::nullopt); };
    };
    struct Case {
        const char* name;
        std::function<void()> post;
        QString refusal;
        std::function<qint64()> balance;
        qint64 expected;
    };
    const Case cases[] = {
        {"owed up to the limit", [&] { _engine->adjustCustomerBalance(_customer, kLimit, _actor); }, ok,
         customerBalance, kLimit},
        {"a piaster more", [&] { _engine->adjustCustomerBalance(_customer, 1, _actor); }, past, customerBalance,
         kLimit},
        {"a credit sale, whatever the customer's limit says", [&] { sellOnCredit(scanned); }, past,
         customerBalance, kLimit},
        {"paid off", pay(kLimit), ok, customerBalance, 0},
        {"paid ahead up to the limit", pay(kLimit), ok, customerBalance, -kLimit},
        {"a piaster more paid ahead", pay(1), past, customerBalance, -kLimit},
        {"a payment two of which wrap a signed sum", pay(kWrapping), aboveTheLimit(), customerBalance,
         -kLimit},
        {"and the second", pay(kWrapping), aboveTheLimit(), customerBalance, -kLimit},
        {"back toward zero", [&] { _engine->adjustCustomerBalance(_customer, kLimit, _actor); }, ok,
         customerBalance, 0},
        {"goods owed up to the limit", [&] { receiveOnAccount(kLimit); }, ok, supplierBalance, kLimit},
        {"a piaster more owed", [&] { receiveOnAccount(1); }, past, supplierBalance, kLimit},
        {"the supplier paid off", paySupplier(kLimit), ok, supplierBalance, 0},
        {"the supplier paid ahead up to the limit", paySupplier(kLimit), ok, supplierBalance, -kLimit},
        {"a piaster more paid to the supplier", paySupplier(1), past, supplierBalance, -kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.post), c.refusal);
        EXPECT_EQ(c.balance(), c.expected);
    }

    // A debt an older build left beyond the limit is still paid down.
    putMain(QStringLiteral("cust_bal"), QStringLiteral("c2"), ValueMap{{"id", "c2"}, {"bal", 3 * kLimit}});
    _catalog->load();
    const Customer old{.id = QStringLiteral("c2"), .name = QStringLiteral("عم سيد")};
    EXPECT_EQ(refusal([&] { _engine->customerPayment(_actor, old, kLimit, QStringLiteral("card"), std::nullopt); }),
              ok);
    EXPECT_EQ(_catalog->balanceOf(old.id), 2 * kLimit);
}

// Effects stored by another build can carry changes no posting here makes: their sum stays at the
// end it went toward instead of wrapping around, so a payment never turns into a debt.
TEST_F(AmountsTest, ABalancePast64BitsStaysAtTheEndItWentToward) {
    for (const char* id : {"cp:1", "cp:2"})
        _engine->_applyEffects(services::Effects{
            .id = QString::fromLatin1(id), .cust = services::Effects::Party{_customer.id, -kWrapping, 0}});
    for (const char* id : {"pu:1", "pu:2"})
        _engine->_applyEffects(services::Effects{
            .id = QString::fromLatin1(id), .sup = services::Effects::Party{_supplier.id, kWrapping, 0}});
    EXPECT_EQ(_catalog->balanceOf(_customer.id), std::numeric_limits<qint64>::min());
    EXPECT_EQ(_catalog->supplierBalance(_supplier.id), std::numeric_limits<qint64>::max());
}

}  // namespace
