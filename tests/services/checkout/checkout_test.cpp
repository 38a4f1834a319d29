// The checkout service: adding under the counter's rules, holding and resuming whole carts, and
// paying, with a storage failure that leaves the cart to be paid again but never twice.
#include "../shop_fixture.h"
#include "services/checkout/checkout.h"
#include "services/checkout/code_grammar.h"
#include "platform/recording_sound.h"
#include "services/beep.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class CheckoutServiceTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        for (auto [id, price, level] : {std::tuple{"p-rice", 3500, 5000}, std::tuple{"p-bag", 0, 0}}) {
            data::Product p;
            p.id = id;
            p.name = id;
            p.price = price;
            p.cost = price / 2;
            addProduct(p);
            putMain(QStringLiteral("levels"), id, mireld::ValueMap{{"id", id}, {"qty", qint64(level)}});
        }
        _catalog->load();
        _checkout = std::make_unique<services::Checkout>(*_settings, *_catalog, *_engine);
    }
    void TearDown() override {
        _checkout.reset();
        ShopFixture::TearDown();
    }
    data::Product product(const char* id) { return *_catalog->products().find(QString::fromLatin1(id)); }
    QList<data::Payment> cash(qint64 amount) { return {{QStringLiteral("cash"), amount, {}}}; }
    QList<data::Sale> sales() { return _engine->salesBetween(0, 4102444800000LL); }

    std::unique_ptr<services::Checkout> _checkout;
    services::Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
};

TEST_F(CheckoutServiceTest, AddingFollowsTheCountersRules) {
    using services::AddResult;
    EXPECT_EQ(_checkout->add(product("p-bag"), 1000).kind, AddResult::ZeroPrice);
    EXPECT_EQ(_checkout->add(product("p-rice"), 0).kind, AddResult::BadQty);
    EXPECT_EQ(_checkout->add(product("p-rice"), services::kMaxLineQty + 1).kind, AddResult::BadQty);
    EXPECT_TRUE(_checkout->cart().isEmpty());
    // The stock warning counts everything of the product the cart holds, not just this scan.
    _settings->set("allowNegativeStock", false);
    const AddResult first = _checkout->add(product("p-rice"), 3000);
    EXPECT_EQ(first.kind, AddResult::Added);
    EXPECT_FALSE(first.stockShort);
    const AddResult second = _checkout->add(product("p-rice"), 3000);
    EXPECT_EQ(second.kind, AddResult::Added);
    EXPECT_TRUE(second.stockShort);
    ASSERT_EQ(_checkout->cart().lines().size(), 1);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 6000);
    // A line that would no longer fit is refused whole, the cart left as it was.
    EXPECT_EQ(_checkout->add(product("p-rice"), services::kMaxLineQty).kind, AddResult::BadQty);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 6000);
}

TEST_F(CheckoutServiceTest, HeldCartsComeBackWhole) {
    EXPECT_FALSE(_checkout->hold());  // an empty cart is not held
    _checkout->add(product("p-rice"), 2000);
    _checkout->cart().setInvoiceDiscountAmount(300);
    const QString uid = _checkout->cart().lines().first().uid;
    ASSERT_TRUE(_checkout->hold());
    EXPECT_TRUE(_checkout->cart().isEmpty());
    ASSERT_EQ(_checkout->held().size(), 1);
    const qint64 first = _checkout->held().first().seq;
    EXPECT_EQ(_checkout->held().first().heldAt, _clock.nowMs());
    // Resuming while another cart is built holds that one in its place.
    _checkout->add(product("p-rice"), 1000);
    ASSERT_TRUE(_checkout->resume(first));
    ASSERT_EQ(_checkout->held().size(), 1);
    EXPECT_EQ(_checkout->held().first().lines.first().qty, 1000);
    ASSERT_EQ(_checkout->cart().lines().size(), 1);
    EXPECT_EQ(_checkout->cart().lines().first().uid, uid);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 2000);
    EXPECT_EQ(_checkout->cart().invoiceDiscountAmount(), 300);
    EXPECT_FALSE(_checkout->resume(first));  // no longer held
    EXPECT_TRUE(_checkout->dropHeld(_checkout->held().first().seq));
    EXPECT_TRUE(_checkout->held().isEmpty());
}

TEST_F(CheckoutServiceTest, PayingPostsWhatWasAskedOrNothing) {
    const data::Shift shift = _engine->openShift(_actor, 0);
    _checkout->add(product("p-rice"), 2000);
    const services::CartTotals asked = _checkout->totals();
    // The cart changed after the payment was asked: nothing posted, the cart stays.
    _checkout->add(product("p-rice"), 1000);
    EXPECT_EQ(_checkout->pay(_actor, asked, cash(asked.total), shift, std::nullopt).kind,
              services::PayResult::Changed);
    EXPECT_TRUE(sales().isEmpty());
    // A storage failure that wrote nothing: the same cart may be paid again, and is, once.
    const services::CartTotals now = _checkout->totals();
    _fs.failAll(platform::FileOp::Append);
    const services::PayResult failed = _checkout->pay(_actor, now, cash(now.total), shift, std::nullopt);
    _fs.clear();
    EXPECT_EQ(failed.kind, services::PayResult::NotPosted);
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_FALSE(_checkout->cart().isEmpty());
    EXPECT_EQ(_checkout->settle().kind, services::SettleResult::Nothing);
    const services::PayResult paid = _checkout->pay(_actor, now, cash(now.total), shift, std::nullopt);
    ASSERT_EQ(paid.kind, services::PayResult::Posted);
    EXPECT_TRUE(_checkout->cart().isEmpty());
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().first().no, paid.sale->no);
    EXPECT_EQ(paid.sale->total, 10500);
}

// The scan beep follows the setting at each scan: off, nothing is written or played.
TEST_F(CheckoutServiceTest, TheScanBeepFollowsTheSetting) {
    QTemporaryDir dir;
    services::Beep::_useFolder(dir.path());
    platform::RecordingSound sound;
    platform::ScopedSound scoped{sound};
    _settings->set("scanBeep", false);
    _checkout->beep(true);
    _checkout->beep(false);
    EXPECT_EQ(sound.calls(), 0);
    EXPECT_TRUE(services::Beep::_files().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    _settings->set("scanBeep", true);
    _checkout->beep(true);
    _checkout->beep(false);
    ASSERT_EQ(sound.plays().size(), 2);
    EXPECT_TRUE(sound.plays()[0].path.endsWith("tovra_beep_ok.wav"));
    EXPECT_TRUE(sound.plays()[1].path.endsWith("tovra_beep_err.wav"));
    services::Beep::_useFolder(QString());
}

}  // namespace
