// The checkout service: adding under the counter's rules, holding and resuming whole carts, and
// paying, with a storage failure that leaves the cart to be paid again but never twice.
#include "services/checkout/checkout.h"
#include "../shop_fixture.h"
#include "core/money_limit.h"
#include "platform/recording_sound.h"
#include "services/checkout/beep.h"
#include "services/checkout/code_grammar.h"
#include "services/people/auth.h"

#include <QDir>
#include <functional>
#include <limits>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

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
        _checkout = std::make_unique<services::Checkout>(*_settings, *_catalog, *_engine, _clock);
    }
    void TearDown() override {
        _checkout.reset();
        ShopFixture::TearDown();
    }
    data::Product product(const char* id) { return *_catalog->products().find(QString::fromLatin1(id)); }
    // A product like the rice, named by its id, at its own price; stored.
    data::Product storedAt(const QString& id, qint64 price) {
        data::Product p = product("p-rice");
        p.id = p.name = id;
        p.price = price;
        addProduct(p);
        return p;
    }
    QList<data::Payment> cash(qint64 amount) { return {{QStringLiteral("cash"), amount, {}}}; }
    QList<data::Sale> sales() { return _engine->salesBetween(0, 4102444800000LL); }

    std::unique_ptr<services::Checkout> _checkout;
    // A cashier who holds every right of the cart's actions.
    const services::Cashier _trusted{
        {services::perm::kVoidLine, services::perm::kPriceChange, services::perm::kDiscount}, 500};
    services::Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
};

TEST_F(CheckoutServiceTest, AddingFollowsTheCountersRules) {
    using services::AddResult;
    EXPECT_EQ(_checkout->add(product("p-bag"), 1000).kind, AddResult::ZeroPrice);
    EXPECT_EQ(_checkout->add(product("p-rice"), 0).kind, AddResult::BadQty);
    EXPECT_EQ(_checkout->add(product("p-rice"), core::kMaxLineQty + 1).kind, AddResult::BadQty);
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
    EXPECT_EQ(_checkout->add(product("p-rice"), core::kMaxLineQty).kind, AddResult::BadQty);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 6000);
}

// What the cashier is told comes with the answer: a screen, the phone or a scanner shows it as it is.
TEST_F(CheckoutServiceTest, RefusalsAndTheStockWarningAreSaid) {
    using services::AddResult;
    _settings->set("allowNegativeStock", false);
    const struct {
        const char* name;
        std::function<AddResult()> ask;
        AddResult::Kind kind;
        bool stockShort;
        QString message;
    } cases[] = {
        {"no price, asked before the beep", [&] { return _checkout->canSell(product("p-bag")); },
         AddResult::ZeroPrice, false, QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف")},
        {"a price, asked before the beep", [&] { return _checkout->canSell(product("p-rice")); }, AddResult::Added,
         false, QString()},
        {"no price, added", [&] { return _checkout->add(product("p-bag"), 1000); }, AddResult::ZeroPrice, false,
         QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف")},
        {"no quantity", [&] { return _checkout->add(product("p-rice"), 0); }, AddResult::BadQty, false,
         QStringLiteral("الكمية لازم تكون أكبر من صفر")},
        {"past one line's most", [&] { return _checkout->add(product("p-rice"), core::kMaxLineQty + 1); },
         AddResult::BadQty, false, QStringLiteral("الكمية أكبر من المسموح (1000000)")},
        {"within the stock", [&] { return _checkout->add(product("p-rice"), 5000); }, AddResult::Added, false,
         QString()},
        {"past the stock", [&] { return _checkout->add(product("p-rice"), 1000); }, AddResult::Added, true,
         QStringLiteral("المخزون مش كفاية: p-rice")},
    };
    for (const auto& c : cases) {
        const AddResult got = c.ask();
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.stockShort, c.stockShort) << c.name;
        EXPECT_EQ(got.message, c.message) << c.name;
    }
    EXPECT_EQ(_checkout->cart().lines().size(), 1);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 6000);
}

// A tile's take-back key takes one piece from the product's last line; only a void takes out a
// line's last piece or a weighed line, so that is asked for instead.
TEST_F(CheckoutServiceTest, TakingOneBackLeavesTheLastPieceToAVoid) {
    using K = services::EditResult::Kind;
    data::Product cheese = product("p-rice");
    cheese.id = QStringLiteral("p-cheese");
    cheese.weighted = true;
    _checkout->add(product("p-rice"), 1000);
    _checkout->add(cheese, 250);
    _checkout->cart().add(product("p-rice"), 3000, false);  // a second line of the product
    const QList<services::CartLine> before = _checkout->cart().lines();
    ASSERT_EQ(before.size(), 3);
    const QString firstRice = before[0].uid, cheeseLine = before[1].uid, lastRice = before[2].uid;

    const services::EditResult fromThree = _checkout->takeBackOne(_trusted, QStringLiteral("p-rice"));
    EXPECT_EQ(fromThree.kind, K::Done);
    EXPECT_EQ(_checkout->cart().lines()[2].qty, 2000);  // the last line gave it
    EXPECT_EQ(_checkout->cart().lines()[0].qty, 1000);
    _checkout->takeBackOne(_trusted, QStringLiteral("p-rice"));
    const services::EditResult lastPiece = _checkout->takeBackOne(_trusted, QStringLiteral("p-rice"));
    EXPECT_EQ(lastPiece.kind, K::NeedsVoid);
    EXPECT_EQ(lastPiece.uid, lastRice);
    EXPECT_EQ(_checkout->cart().lines()[2].qty, 1000);  // unchanged until the void

    const services::EditResult weighed = _checkout->takeBackOne(_trusted, QStringLiteral("p-cheese"));
    EXPECT_EQ(weighed.kind, K::NeedsVoid);
    EXPECT_EQ(weighed.uid, cheeseLine);
    EXPECT_EQ(_checkout->cart().lines()[1].qty, 250);
    EXPECT_EQ(_checkout->takeBackOne(_trusted, QStringLiteral("p-bag")).kind, K::Gone);
    EXPECT_EQ(_checkout->cart().lines().size(), 3);
    EXPECT_EQ(_checkout->cart().lines()[0].uid, firstRice);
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
    EXPECT_EQ(_checkout->dropHeld(_trusted, _checkout->held().first().seq).kind, services::EditResult::Done);
    EXPECT_TRUE(_checkout->held().isEmpty());
}

// What closing the program would lose counts the cart being built and every held cart.
TEST_F(CheckoutServiceTest, UnpaidCartsCountTheCurrentAndTheHeld) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool current;
        qsizetype held;
    } steps[] = {
        {"nothing yet", [] {}, false, 0},
        {"a cart being built", [&] { _checkout->add(product("p-rice"), 1000); }, true, 0},
        {"held", [&] { _checkout->hold(); }, false, 1},
        {"another held, a third built",
         [&] {
             _checkout->add(product("p-rice"), 1000);
             _checkout->hold();
             _checkout->add(product("p-rice"), 2000);
         },
         true, 2},
        {"one dropped", [&] { _checkout->dropHeld(_trusted, _checkout->held().first().seq); }, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const services::UnpaidCarts unpaid = _checkout->unpaid();
        EXPECT_EQ(unpaid.current, step.current);
        EXPECT_EQ(unpaid.held, step.held);
        EXPECT_EQ(unpaid.count(), step.held + (step.current ? 1 : 0));
    }
}

TEST_F(CheckoutServiceTest, PayingPostsWhatWasAskedOrNothing) {
    const data::Shift shift = _engine->openShift(_actor, 0);
    _checkout->add(product("p-rice"), 2000);
    const services::CartTotals asked = _checkout->totals();
    // The cart changed after the payment was asked: nothing posted, the cart stays.
    _checkout->add(product("p-rice"), 1000);
    EXPECT_EQ(_checkout->pay(_trusted, _actor, asked, cash(asked.total), shift, std::nullopt).kind,
              services::PayResult::Changed);
    EXPECT_TRUE(sales().isEmpty());
    // A storage failure that wrote nothing: the same cart may be paid again, and is, once.
    const services::CartTotals now = _checkout->totals();
    _fs.failAll(platform::FileOp::Append);
    const services::PayResult failed =
        _checkout->pay(_trusted, _actor, now, cash(now.total), shift, std::nullopt);
    _fs.clear();
    EXPECT_EQ(failed.kind, services::PayResult::NotPosted);
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_FALSE(_checkout->cart().isEmpty());
    EXPECT_EQ(_checkout->settle().kind, services::SettleResult::Nothing);
    const services::PayResult paid =
        _checkout->pay(_trusted, _actor, now, cash(now.total), shift, std::nullopt);
    ASSERT_EQ(paid.kind, services::PayResult::Posted);
    EXPECT_TRUE(_checkout->cart().isEmpty());
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().first().no, paid.sale->no);
    EXPECT_EQ(paid.sale->total, 10500);
}

// The checkout keeps the time of the clock it was handed, not the process's.
TEST_F(CheckoutServiceTest, HeldCartsAreStampedByTheHandedClock) {
    platform::FixedClock own{_clock.nowMs() + 3'600'000};
    services::Checkout checkout(*_settings, *_catalog, *_engine, own);
    checkout.add(product("p-rice"), 1000);
    ASSERT_TRUE(checkout.hold());
    EXPECT_EQ(checkout.held().first().heldAt, own.nowMs());
}

// Each traced change writes its audit line first; a line that cannot be written stops it.
TEST_F(CheckoutServiceTest, CartEditsAreTracedBeforeTheyHappen) {
    services::Auth auth(*_db, platform::Clock::instance());
    services::Cashier cashier = _trusted;
    cashier.audit = [&](const QString& a, const QString& d) { auth.audit(a, d); };
    using Edit = std::function<services::EditResult(const QString& uid)>;
    struct Case {
        const char* action;
        Edit edit;
        std::function<bool(const services::CartState&)> changed;
    };
    const Case cases[] = {
        {"line_void", [&](const QString& uid) { return _checkout->voidLine(cashier, uid); },
         [](const services::CartState& c) { return c.isEmpty(); }},
        {"price_override", [&](const QString& uid) { return _checkout->overridePrice(cashier, uid, 3000); },
         [](const services::CartState& c) { return c.lines().first().unitPrice == 3000; }},
        {"line_discount", [&](const QString& uid) { return _checkout->discountLine(cashier, uid, 250); },
         [](const services::CartState& c) { return c.lines().first().discount == 250; }},
        {"cart_clear", [&](const QString&) { return _checkout->clearCart(cashier); },
         [](const services::CartState& c) { return c.isEmpty(); }},
    };
    for (const Case& c : cases) {
        _clock.advance(1000);  // audit lines stand in time order: each case's comes last
        _checkout->cart().clear();
        _checkout->add(product("p-rice"), 2000);
        const QString uid = _checkout->cart().lines().first().uid;
        // Storage refuses the trace: the cart is as it was, and the failure is said.
        _fs.failAll(platform::FileOp::Append);
        const services::EditResult failed = c.edit(uid);
        _fs.clear();
        EXPECT_EQ(failed.kind, services::EditResult::Failed) << c.action;
        EXPECT_FALSE(failed.message.isEmpty()) << c.action;
        EXPECT_FALSE(c.changed(_checkout->cart())) << c.action;
        EXPECT_FALSE(auditActions(_clock.nowMs()).contains(QString::fromLatin1(c.action))) << c.action;

        EXPECT_EQ(c.edit(uid).kind, services::EditResult::Done) << c.action;
        EXPECT_TRUE(c.changed(_checkout->cart())) << c.action;
        EXPECT_EQ(auditActions(_clock.nowMs()).last(), QString::fromLatin1(c.action));
    }
}

TEST_F(CheckoutServiceTest, CartEditsRefuseWhatCannotBe) {
    const services::Cashier& cashier = _trusted;
    using K = services::EditResult::Kind;
    _checkout->add(product("p-rice"), 2000);
    const QString uid = _checkout->cart().lines().first().uid;
    const struct {
        const char* name;
        services::EditResult got;
        K want;
    } cases[] = {
        {"qty of a gone line", _checkout->setLineQty(cashier, QStringLiteral("L99"), 1000), K::Gone},
        {"void of a gone line", _checkout->voidLine(cashier, QStringLiteral("L99")), K::Gone},
        {"qty zero is a void", _checkout->setLineQty(cashier, uid, 0), K::NeedsVoid},
        {"qty below zero is a void", _checkout->setLineQty(cashier, uid, -1000), K::NeedsVoid},
        {"qty past a line", _checkout->setLineQty(cashier, uid, core::kMaxLineQty + 1), K::TooLarge},
        {"price of zero", _checkout->overridePrice(cashier, uid, 0), K::Unchanged},
        {"price past a line", _checkout->overridePrice(cashier, uid, std::numeric_limits<qint64>::max() / 2),
         K::TooLarge},
        {"price past the money limit", _checkout->overridePrice(cashier, uid, core::kMaxAmount + 1), K::TooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got.kind, c.want) << c.name;
    ASSERT_EQ(_checkout->cart().lines().size(), 1);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 2000);
    EXPECT_EQ(_checkout->cart().lines().first().unitPrice, 3500);
    EXPECT_EQ(_checkout->setLineQty(cashier, uid, 3000).kind, K::Done);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 3000);
}

// A discount above the cashier's share needs a supervisor; the shop's maximum without approval
// caps every cashier's own, and a cashier without the discount right asks for any invoice
// discount. A supervisor already carried (the right's approval of a line discount, asked before
// its amount) settles it only when their own limit covers it too.
TEST_F(CheckoutServiceTest, DiscountsAboveTheLimitNeedASupervisor) {
    _checkout->add(product("p-rice"), 2000);  // 70.00 gross
    const QString uid = _checkout->cart().lines().first().uid;
    const auto manager = [](qint64 limit) {
        return data::AppUser{.id = u"u9"_s, .role = u"manager"_s, .maxDiscountBps = limit};
    };
    const struct {
        const char* name;
        bool mayDiscount;
        qint64 ownBps;
        qint64 shopBps;  // -1: no shop maximum
        bool percent;
        qint64 value;
        bool line;
        std::optional<data::AppUser> approver;
        std::optional<qint64> asked;  // the share a supervisor must approve; none: nothing asked
    } cases[] = {
        {"line within own", true, 1000, -1, false, 700, true, {}, {}},
        {"line just above own", true, 1000, -1, false, 701, true, {}, 1001},
        {"line within own, capped by the shop", true, 1000, 500, false, 700, true, {}, 1000},
        {"line without the right, within its approver's limit",
         false,
         1000,
         -1,
         false,
         100,
         true,
         manager(500),
         {}},
        {"line without the right, beyond its approver's limit", false, 1000, -1, false, 400, true,
         manager(500), 571},
        {"line above own, its approver's limit covers it",
         true,
         1000,
         -1,
         false,
         1400,
         true,
         manager(2000),
         {}},
        {"invoice percent within", true, 1000, -1, true, 1000, false, {}, {}},
        {"invoice percent above", true, 1000, -1, true, 1001, false, {}, 1001},
        {"invoice amount within", true, 1000, -1, false, 700, false, {}, {}},
        {"invoice amount above", true, 1000, -1, false, 701, false, {}, 1001},
        {"invoice without the right", false, 1000, -1, true, 100, false, {}, 100},
        {"invoice under the shop's cap", true, 1000, 300, true, 400, false, {}, 400},
    };
    for (const auto& c : cases) {
        _settings->set("approvalDiscountBps", c.shopBps);
        const services::Cashier cashier{
            c.mayDiscount ? QStringList{services::perm::kDiscount} : QStringList{}, c.ownBps, {}, c.approver};
        const auto ask = c.line ? _checkout->lineDiscountApproval(cashier, uid, c.value)
                                : _checkout->invoiceDiscountApproval(cashier, c.percent, c.value);
        EXPECT_EQ(ask.has_value(), c.asked.has_value()) << c.name;
        if (ask && c.asked) {
            EXPECT_EQ(ask->shareBps, *c.asked) << c.name;
            EXPECT_EQ(ask->shopCapBps, c.shopBps) << c.name;
        }
    }
    EXPECT_FALSE(_checkout->lineDiscountApproval({}, QStringLiteral("L99"), 100000));
}

// Each cart action names its right: taken by a holder, or with a supervisor who holds it, it is
// done; taken without either, whoever calls, it is refused with its words and changes nothing.
TEST_F(CheckoutServiceTest, CartActionsNeedTheirRightOrAnApproval) {
    using services::CartAction;
    using services::EditResult;
    using Act = std::function<EditResult(const services::Cashier&)>;
    const auto uid = [&] { return _checkout->cart().lines().first().uid; };
    const struct {
        const char* name;
        CartAction action;
        QString right;
        QString refusal;
        Act act;
    } actions[] = {
        {"void", CartAction::VoidLine, services::perm::kVoidLine, u"مفيش صلاحية لـ «حذف صنف من الفاتورة»"_s,
         [&](const services::Cashier& c) { return _checkout->voidLine(c, uid()); }},
        {"price", CartAction::OverridePrice, services::perm::kPriceChange, u"مفيش صلاحية لـ «تعديل السعر»"_s,
         [&](const services::Cashier& c) { return _checkout->overridePrice(c, uid(), 3000); }},
        {"line discount", CartAction::DiscountLine, services::perm::kDiscount,
         u"مفيش صلاحية لـ «خصم على الفاتورة»"_s,
         [&](const services::Cashier& c) { return _checkout->discountLine(c, uid(), 100); }},
        {"invoice discount", CartAction::DiscountInvoice, services::perm::kDiscount,
         u"مفيش صلاحية لـ «خصم على الفاتورة»"_s,
         [&](const services::Cashier& c) { return _checkout->discountInvoice(c, false, 100); }},
        {"clear", CartAction::ClearCart, services::perm::kVoidLine, u"مفيش صلاحية لـ «حذف صنف من الفاتورة»"_s,
         [&](const services::Cashier& c) { return _checkout->clearCart(c); }},
        {"drop a held cart", CartAction::DropHeld, services::perm::kVoidLine,
         u"مفيش صلاحية لـ «حذف صنف من الفاتورة»"_s,
         [&](const services::Cashier& c) { return _checkout->dropHeld(c, _checkout->held().first().seq); }},
    };
    const auto supervisor = [](const QString& right, bool active = true) {
        return data::AppUser{
            .id = u"u9"_s, .name = u"Sup"_s, .role = u"manager"_s, .perms = {right}, .active = active};
    };
    for (const auto& a : actions) {
        const struct {
            const char* name;
            services::Cashier cashier;
            bool done;
        } who[] = {
            {"holds the right", {{a.right}, 1000}, true},
            {"approved by a holder", {{}, 1000, {}, supervisor(a.right)}, true},
            {"approved by the owner",
             {{}, 1000, {}, data::AppUser{.id = u"o"_s, .role = u"owner"_s, .perms = {}}},
             true},
            {"neither", {{services::perm::kSell}, 1000}, false},
            {"approved by one without it", {{}, 1000, {}, supervisor(services::perm::kSell)}, false},
            {"approved by an inactive holder", {{}, 1000, {}, supervisor(a.right, false)}, false},
        };
        for (const auto& w : who) {
            SCOPED_TRACE(std::string(a.name) + ", " + w.name);
            _checkout->cart().clear();
            while (!_checkout->held().isEmpty()) _checkout->dropHeld(_trusted, _checkout->held().first().seq);
            _checkout->add(product("p-rice"), 1000);
            _checkout->hold();
            _checkout->add(product("p-rice"), 2000);
            const services::Need need = _checkout->needs(a.action, w.cashier);
            EXPECT_EQ(need.permission, a.right);
            EXPECT_EQ(need.kind,
                      w.cashier.holds(a.right) ? services::Need::None : services::Need::Supervisor);

            const services::CartTotals before = _checkout->totals();
            const EditResult got = a.act(w.cashier);
            EXPECT_EQ(got.kind, w.done ? EditResult::Done : EditResult::Refused);
            EXPECT_EQ(got.message, w.done ? QString() : a.refusal);
            if (!w.done) {
                EXPECT_EQ(_checkout->totals().total, before.total);
                EXPECT_EQ(_checkout->cart().lines().size(), 1);
                EXPECT_EQ(_checkout->held().size(), 1);
            }
        }
    }
}

// A discount above the cashier's share is refused unless its approver may give it: the owner, or
// a holder of the right whose own limit covers it; taking the invoice discount off asks nothing.
TEST_F(CheckoutServiceTest, DiscountsAboveTheLimitAreRefusedWithoutASupervisorWhoCoversThem) {
    _checkout->add(product("p-rice"), 2000);  // 70.00 gross
    const QString uid = _checkout->cart().lines().first().uid;
    const services::Cashier own{{services::perm::kDiscount}, 1000};
    const auto approvedBy = [&](const QString& role, qint64 limit) {
        services::Cashier c = own;
        c.approver = data::AppUser{.id = u"u9"_s, .role = role, .maxDiscountBps = limit};
        return c;
    };
    const QString needsOne = u"محتاج موافقة مدير"_s;
    const struct {
        const char* name;
        services::Cashier cashier;
        bool done;
    } cases[] = {
        {"alone", own, false},
        {"a manager limited to 5 %", approvedBy(u"manager"_s, 500), false},
        {"a manager limited to 10 %", approvedBy(u"manager"_s, 1000), false},
        {"a manager up to 20 %", approvedBy(u"manager"_s, 2000), true},
        {"the owner, whatever the owner's own limit", approvedBy(u"owner"_s, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _checkout->cart().setLineDiscount(uid, 0);
        _checkout->cart().setInvoiceDiscountPercent(0);
        const services::EditResult line = _checkout->discountLine(c.cashier, uid, 701);  // 10.01 %
        const services::EditResult invoice = _checkout->discountInvoice(c.cashier, true, 1001);
        EXPECT_EQ(line.kind, c.done ? services::EditResult::Done : services::EditResult::Refused);
        EXPECT_EQ(invoice.kind, c.done ? services::EditResult::Done : services::EditResult::Refused);
        EXPECT_EQ(line.message, c.done ? QString() : needsOne);
        EXPECT_EQ(_checkout->cart().lines().first().discount, c.done ? 701 : 0);
        EXPECT_EQ(_checkout->cart().invoiceDiscountPercent(), c.done ? 1001 : 0);
    }
    EXPECT_EQ(_checkout->discountInvoice({}, true, 0).kind, services::EditResult::Done);
    EXPECT_EQ(_checkout->cart().invoiceDiscountPercent(), 0);
}

// The quick edit of a product from the cart: the products right changes all of it, the price
// right its price only, neither is not offered.
TEST_F(CheckoutServiceTest, QuickEditFollowsTheRights) {
    using services::QuickEdit;
    const struct {
        QStringList rights;
        QuickEdit want;
    } cases[] = {
        {{services::perm::kProducts}, QuickEdit::Full},
        {{services::perm::kPriceChange, services::perm::kProducts}, QuickEdit::Full},
        {{services::perm::kPriceChange}, QuickEdit::PriceOnly},
        {{services::perm::kSell, services::perm::kDiscount}, QuickEdit::None},
        {{}, QuickEdit::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_checkout->quickEdit({c.rights}), c.want) << c.rights.join(u',').toStdString();
}

TEST_F(CheckoutServiceTest, PaymentTermsComeFromTheShopAndTheCustomer) {
    _settings->set("pointsEnabled", true);
    data::Customer walkIn;
    const services::PaymentTerms none = _checkout->paymentTerms(walkIn, 1000, true);
    EXPECT_FALSE(none.customer.has_value());
    EXPECT_EQ(services::offeredMethods(none), (QStringList{"cash", "card", "wallet"}));
    data::Customer c;
    c.id = QStringLiteral("c-1");
    c.creditLimit = 5000;
    _catalog->saveCustomer(c);
    EXPECT_EQ(services::offeredMethods(_checkout->paymentTerms(c, 1000, true)),
              (QStringList{"cash", "card", "wallet", "credit"}));
    EXPECT_EQ(services::offeredMethods(_checkout->paymentTerms(c, 1000, false)),
              (QStringList{"cash", "card", "wallet"}));
    // The customer as stored, whatever copy is handed over; one no longer stored has no credit.
    data::Customer copy = c;
    copy.creditLimit = 900000;
    EXPECT_EQ(_checkout->paymentTerms(copy, 1000, true).customer->creditLimit, 5000);
    copy.id = QStringLiteral("c-gone");
    EXPECT_EQ(services::offeredMethods(_checkout->paymentTerms(copy, 1000, true)),
              (QStringList{"cash", "card", "wallet"}));
}

// The rules a typed payment keeps before it may be posted; a method the sale does not offer
// counts nothing.
TEST(PaymentProblem, TheFirstBrokenRuleIsSaid) {
    // Two fields of 90,000,000,000,000,000.00 and a third that brings their wrapped sum back to
    // the amount: 2 x 9e18 - 2^64 is -446744073709551616.
    constexpr qint64 kHuge = 9'000'000'000'000'000'000;
    const auto kWrapsTo = [](qint64 amount) { return qint64(446'744'073'709'551'616) + amount; };
    const QString kPastTheLimit = u"المبلغ أكبر من المسموح (10,000,000.00)"_qs;
    data::Customer ali;
    ali.id = QStringLiteral("c-ali");
    ali.creditLimit = 50000;
    using P = QList<data::Payment>;
    const auto pay = [](const char* method, qint64 amount) { return data::Payment{QString::fromLatin1(method), amount, {}}; };
    const struct {
        const char* name;
        services::PaymentTerms terms;
        P payments;
        std::optional<QString> problem;
    } cases[] = {
        {"exact cash", {.total = 18750}, {pay("cash", 18750)}, {}},
        {"change out of the cash", {.total = 18000}, {pay("cash", 5000), pay("card", 15000)}, {}},
        {"change without cash", {.total = 18000}, {pay("card", 19000)}, u"الباقي أكبر من النقدي"_qs},
        {"missing", {.total = 18000}, {pay("cash", 10000)}, u"لسه ناقص 80.00"_qs},
        {"credit not offered counts nothing", {.total = 5000}, {pay("credit", 5000)}, u"لسه ناقص 50.00"_qs},
        {"credit to the limit",
         {.total = 5000, .customer = ali, .canCredit = true, .balance = 45000},
         {pay("credit", 5000)},
         {}},
        {"credit past the limit",
         {.total = 5001, .customer = ali, .canCredit = true, .balance = 45000},
         {pay("credit", 5001)},
         u"تجاوز حد الآجل (500.00)"_qs},
        {"points beyond the customer's",
         {.total = 310, .customer = ali, .pointsEnabled = true, .points = 30, .pointValue = 10},
         {pay("points", 310)},
         u"نقاط العميل مش كفاية"_qs},
        {"part of a point",
         {.total = 305, .customer = ali, .pointsEnabled = true, .points = 31, .pointValue = 10},
         {pay("cash", 10), pay("points", 295)},
         u"النقاط بتتدفع بالنقطة الكاملة (النقطة بـ 0.10)"_qs},
        // Amounts a scan can type: each, and their sum, within the limit of every money field.
        {"sums that wrap around to the total",
         {.total = 10000},
         {pay("cash", kHuge), pay("card", kHuge), pay("wallet", kWrapsTo(10000))},
         kPastTheLimit},
        {"one amount past the limit", {.total = 10000}, {pay("cash", core::kMaxAmount + 1)}, kPastTheLimit},
        {"a sum past the limit",
         {.total = 10000},
         {pay("cash", core::kMaxAmount), pay("card", 1)},
         kPastTheLimit},
        {"the limit itself", {.total = 10000}, {pay("cash", core::kMaxAmount)}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(services::paymentProblem(c.terms, c.payments), c.problem) << c.name;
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

// A discount approved on one cart does not hold on a smaller one. A change that lifts the share
// of a discount already given, beyond what the cashier gives alone and what its approver covered,
// is not made until a supervisor who covers it comes along; that supervisor is then its approver,
// and the cart is paid. Rice: ten pieces at 35.00 with 35.00 off (10 %); tea: one piece at 35.00;
// or 38.50 off the invoice (10 % of 385.00).
TEST_F(CheckoutServiceTest, AChangeThatLiftsADiscountPastItsApprovalAsksAgain) {
    using K = services::EditResult::Kind;
    using services::perm::kDiscount, services::perm::kPriceChange, services::perm::kVoidLine;
    data::Product tea = product("p-rice");
    tea.id = u"p-tea"_s;
    addProduct(tea);
    const data::Shift shift = _engine->openShift(_actor, 0);
    const auto manager = [](qint64 limit) {
        return data::AppUser{.id = u"u8"_s, .name = u"Mgr"_s, .role = u"manager"_s, .maxDiscountBps = limit};
    };
    const data::AppUser owner{.id = u"u0"_s, .name = u"Owner"_s, .role = u"owner"_s};
    // Gives 10 % alone; and one who gives nothing alone, whose manager of 10 % approved it.
    const services::Cashier tenPercent{{kDiscount, kVoidLine, kPriceChange}, 1000};
    const services::Cashier withManager{{kVoidLine, kPriceChange}, 0, {}, manager(1000)};
    services::Cashier atTill = withManager;
    atTill.approver.reset();
    const auto rice = [&] { return _checkout->cart().lines().first().uid; };
    const struct {
        const char* name;
        const services::Cashier* giver;  // who gave the discount, and works the till
        bool invoice;                    // 38.50 off the invoice, else 35.00 off the rice
        std::function<services::EditResult(const services::Cashier&)> change;
        K kind;
        qint64 share;  // asked of a supervisor
        QString reason;
    } cases[] = {
        {"the rice brought to one piece", &tenPercent, false,
         [&](const services::Cashier& c) { return _checkout->setLineQty(c, rice(), 1000); }, K::NeedsApproval,
         10000, u"خصم 100% على p-rice"_s},
        {"the same, given through a manager of 10 %", &withManager, false,
         [&](const services::Cashier& c) { return _checkout->setLineQty(c, rice(), 1000); }, K::NeedsApproval,
         10000, u"خصم 100% على p-rice"_s},
        {"a piece of rice taken back from its tile", &tenPercent, false,
         [&](const services::Cashier& c) { return _checkout->takeBackOne(c, u"p-rice"_s); }, K::NeedsApproval,
         1111, u"خصم 11.11% على p-rice"_s},
        {"the rice at 10.00 for this sale", &tenPercent, false,
         [&](const services::Cashier& c) { return _checkout->overridePrice(c, rice(), 1000); },
         K::NeedsApproval, 3500, u"خصم 35% على p-rice"_s},
        {"the invoice's cart falls to 70.00", &tenPercent, true,
         [&](const services::Cashier& c) { return _checkout->setLineQty(c, rice(), 1000); }, K::NeedsApproval,
         5500, u"خصم 55% على الفاتورة"_s},
        {"the rice taken out under the invoice's discount", &tenPercent, true,
         [&](const services::Cashier& c) { return _checkout->voidLine(c, rice()); }, K::NeedsApproval, 10000,
         u"خصم 100% على الفاتورة"_s},
        {"the same, given through a manager of 10 %", &withManager, true,
         [&](const services::Cashier& c) { return _checkout->voidLine(c, rice()); }, K::NeedsApproval, 10000,
         u"خصم 100% على الفاتورة"_s},
        // A line discount within the cashier's own share still takes from what the invoice's
        // comes off: asked as the discount it is, before it is given.
        {"3.50 off the tea under the invoice's discount", &tenPercent, true,
         [&](const services::Cashier& c) {
             return _checkout->discountLine(c, _checkout->cart().lines()[1].uid, 350);
         },
         K::Refused, 1009, u"محتاج موافقة مدير"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const services::Cashier& giver = *c.giver;
        services::Cashier till = giver.approver ? atTill : giver;
        _checkout->cart().clear();
        _checkout->add(product("p-rice"), 10000);
        _checkout->add(tea, 1000);
        const services::EditResult given = c.invoice ? _checkout->discountInvoice(giver, false, 3850)
                                                     : _checkout->discountLine(giver, rice(), 3500);
        ASSERT_EQ(given.kind, K::Done);
        const QList<services::CartLine> before = _checkout->cart().lines();
        const services::CartTotals total = _checkout->totals();

        // Alone, then with a manager whose 10 % no longer covers it: nothing changes.
        for (const std::optional<data::AppUser>& carried :
             {std::optional<data::AppUser>(), std::optional(manager(1000))}) {
            till.discountApprover = carried;
            const services::EditResult asked = c.change(till);
            EXPECT_EQ(asked.kind, c.kind);
            EXPECT_EQ(asked.message, c.reason);
            ASSERT_TRUE(asked.discount.has_value());
            EXPECT_EQ(asked.discount->shareBps, c.share);
            EXPECT_EQ(_checkout->cart().lines().size(), before.size());
            EXPECT_EQ(_checkout->totals(), total);
        }
        // The owner covers it: the change is made and the owner is the discount's approver.
        till.discountApprover = owner;
        ASSERT_EQ(c.change(till).kind, K::Done);
        EXPECT_NE(_checkout->totals(), total);
        const std::optional<services::DiscountApproval>& recorded =
            c.invoice ? _checkout->cart().invoiceApproval() : _checkout->cart().lines().first().discountApproval;
        ASSERT_TRUE(recorded.has_value());
        EXPECT_EQ(recorded->by.id, owner.id);
        till.approver.reset();
        till.discountApprover.reset();
        const services::CartTotals now = _checkout->totals();
        EXPECT_EQ(_checkout->pay(till, _actor, now, cash(now.total), shift, std::nullopt).kind,
                  services::PayResult::Posted);
    }

    // What lowers no discount's share asks nothing: more rice, or an invoice percentage (its own share).
    _checkout->cart().clear();
    _checkout->add(product("p-rice"), 10000);
    ASSERT_EQ(_checkout->discountLine(tenPercent, rice(), 3500).kind, K::Done);
    EXPECT_EQ(_checkout->setLineQty(tenPercent, rice(), 20000).kind, K::Done);
    ASSERT_EQ(_checkout->discountInvoice(tenPercent, true, 1000).kind, K::Done);
    EXPECT_EQ(_checkout->setLineQty(tenPercent, rice(), 11000).kind, K::Done);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 11000);
}

// An approval covers the share its approver was shown and no more, whoever approved it: the
// owner, who may approve anything, approved 15 % and not what the cart may later make of it. A
// change that lifts the share past it asks again, and one made behind the counter's rules is
// refused at the payment. Ten pieces at 100.00, or one at 100.00 and nine at 10.00.
TEST_F(CheckoutServiceTest, AnApprovalCoversTheShareItWasShownOnly) {
    using K = services::EditResult::Kind;
    using services::perm::kDiscount, services::perm::kPriceChange, services::perm::kVoidLine;
    const data::Product big = storedAt(u"p-big"_s, 10000);
    const data::Product small = storedAt(u"p-small"_s, 1000);
    const data::Shift shift = _engine->openShift(_actor, 0);
    const data::AppUser owner{.id = u"u0"_s, .name = u"Owner"_s, .role = u"owner"_s};
    const services::Cashier tenPercent{{kDiscount, kVoidLine, kPriceChange}, 1000};
    services::Cashier withOwner = tenPercent;
    withOwner.discountApprover = owner;
    const auto uidOf = [&](int i) { return _checkout->cart().lines()[i].uid; };
    const auto tenBig = [&] { _checkout->add(big, 10000); };
    const auto bigAndNineSmall = [&] {
        _checkout->add(big, 1000);
        _checkout->add(small, 9000);
    };
    const struct {
        const char* name;
        std::function<void()> build;
        bool invoice;    // the discount is the invoice's, else the first line's
        qint64 amount;   // given with the owner's approval
        qint64 approved; // the share the owner was shown
        std::function<services::EditResult(const services::Cashier&)> change;
        std::function<void()> behind;  // the same change made behind the counter's rules
        qint64 lifted;
        QString reason;
    } cases[] = {
        {"150.00 off the invoice, the pieces brought to one", tenBig, true, 15000, 1500,
         [&](const services::Cashier& c) { return _checkout->setLineQty(c, uidOf(0), 1000); },
         [&] { _checkout->cart().setQty(uidOf(0), 1000); }, 10000, u"خصم 100% على الفاتورة"_s},
        {"76.00 off the invoice, the 10.00 line voided", bigAndNineSmall, true, 7600, 4000,
         [&](const services::Cashier& c) { return _checkout->voidLine(c, uidOf(1)); },
         [&] { _checkout->cart().remove(uidOf(1)); }, 7600, u"خصم 76% على الفاتورة"_s},
        {"500.00 off ten pieces, five kept", tenBig, false, 50000, 5000,
         [&](const services::Cashier& c) { return _checkout->setLineQty(c, uidOf(0), 5000); },
         [&] { _checkout->cart().setQty(uidOf(0), 5000); }, 10000, u"خصم 100% على p-big"_s},
        {"500.00 off ten pieces, then 50.00 a piece", tenBig, false, 50000, 5000,
         [&](const services::Cashier& c) { return _checkout->overridePrice(c, uidOf(0), 5000); },
         [&] { _checkout->cart().setPrice(uidOf(0), 5000); }, 10000, u"خصم 100% على p-big"_s},
    };
    qsizetype sold = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto give = [&] {
            _checkout->cart().clear();
            c.build();
            const services::EditResult given = c.invoice ? _checkout->discountInvoice(withOwner, false, c.amount)
                                                         : _checkout->discountLine(withOwner, uidOf(0), c.amount);
            ASSERT_EQ(given.kind, K::Done);
        };
        const auto recorded = [&] {
            return c.invoice ? _checkout->cart().invoiceApproval() : _checkout->cart().lines().first().discountApproval;
        };
        give();
        ASSERT_TRUE(recorded().has_value());
        EXPECT_EQ(recorded()->by.id, owner.id);
        EXPECT_EQ(recorded()->shareBps, c.approved);

        // Asked at the counter: the owner is asked again, for the share the change makes.
        const services::CartTotals before = _checkout->totals();
        const services::EditResult asked = c.change(tenPercent);
        EXPECT_EQ(asked.kind, K::NeedsApproval);
        EXPECT_EQ(asked.message, c.reason);
        ASSERT_TRUE(asked.discount.has_value());
        EXPECT_EQ(asked.discount->shareBps, c.lifted);
        EXPECT_EQ(_checkout->totals(), before);
        ASSERT_EQ(c.change(withOwner).kind, K::Done);
        EXPECT_EQ(recorded()->shareBps, c.lifted);

        // Made behind the rules: the payment refuses it until the owner approves what it is now.
        give();
        c.behind();
        const services::CartTotals asPaid = _checkout->totals();
        const services::PayResult refused =
            _checkout->pay(tenPercent, _actor, asPaid, cash(asPaid.total), shift, std::nullopt);
        EXPECT_EQ(refused.kind, services::PayResult::Refused);
        EXPECT_EQ(refused.message, c.reason + u" — محتاج موافقة مدير"_s);
        EXPECT_EQ(sales().size(), sold);
        ASSERT_EQ(_checkout->approveDiscounts(withOwner).kind, K::Done);
        EXPECT_EQ(recorded()->shareBps, c.lifted);
        EXPECT_EQ(_checkout->pay(tenPercent, _actor, asPaid, cash(asPaid.total), shift, std::nullopt).kind,
                  services::PayResult::Posted);
        EXPECT_EQ(sales().size(), ++sold);
    }
}

// A PIN approves the action its dialog named. A supervisor who approved a void or a price change
// was shown that action, not the discount share it lifts: the share is asked again, naming the
// new share, and only a PIN typed for it is recorded as its approver. A 100.00 piece and nine at
// 10.00 (190.00), or ten pieces at 100.00.
TEST_F(CheckoutServiceTest, AnActionsApproverIsNotTheApproverOfTheShareItLifts) {
    using K = services::EditResult::Kind;
    using services::perm::kDiscount, services::perm::kPriceChange, services::perm::kVoidLine;
    const data::Product big = storedAt(u"p-big"_s, 10000);
    const data::Product small = storedAt(u"p-small"_s, 1000);
    const data::Shift shift = _engine->openShift(_actor, 0);
    const data::AppUser twentyPercent{.id = u"u8"_s,
                                      .name = u"Mgr"_s,
                                      .role = u"manager"_s,
                                      .perms = {kDiscount, kVoidLine, kPriceChange},
                                      .maxDiscountBps = 2000};
    const data::AppUser owner{.id = u"u0"_s, .name = u"Owner"_s, .role = u"owner"_s};
    // Holds the discount right to 10 %, and neither the void nor the price right.
    const services::Cashier tenPercent{{kDiscount}, 1000};
    services::Cashier withOwner = tenPercent;
    withOwner.discountApprover = owner;
    const auto uidOf = [&](int i) { return _checkout->cart().lines()[i].uid; };
    const struct {
        const char* name;
        std::function<void()> give;  // the cart and its discount
        data::AppUser approver;      // of the action at hand, by its own dialog
        std::function<services::EditResult(const services::Cashier&)> change;
        bool invoice;  // the lifted discount is the invoice's, else the first line's
        qint64 lifted;
        QString reason;
    } cases[] = {
        {"the 10.00 line voided under 76.00 off the invoice the owner approved at 40 %",
         [&] {
             _checkout->add(big, 1000);
             _checkout->add(small, 9000);
             ASSERT_EQ(_checkout->discountInvoice(withOwner, false, 7600).kind, K::Done);
         },
         owner, [&](const services::Cashier& c) { return _checkout->voidLine(c, uidOf(1)); }, true, 7600,
         u"خصم 76% على الفاتورة"_s},
        {"a manager of 20 % voids the line under 19.00 off the invoice (10 % to 19 %)",
         [&] {
             _checkout->add(big, 1000);
             _checkout->add(small, 9000);
             ASSERT_EQ(_checkout->discountInvoice(tenPercent, false, 1900).kind, K::Done);
         },
         twentyPercent, [&](const services::Cashier& c) { return _checkout->voidLine(c, uidOf(1)); }, true,
         1900, u"خصم 19% على الفاتورة"_s},
        {"the owner's PIN for 15.00 a piece under 150.00 off the line (15 % to 100 %)",
         [&] {
             _checkout->add(big, 10000);
             ASSERT_EQ(_checkout->discountLine(withOwner, uidOf(0), 15000).kind, K::Done);
         },
         owner, [&](const services::Cashier& c) { return _checkout->overridePrice(c, uidOf(0), 1500); },
         false, 10000, u"خصم 100% على p-big"_s},
    };
    qsizetype sold = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _checkout->cart().clear();
        c.give();
        const auto recorded = [&] {
            return c.invoice ? _checkout->cart().invoiceApproval()
                             : _checkout->cart().lines().first().discountApproval;
        };
        const std::optional<services::DiscountApproval> approvedBefore = recorded();
        const services::CartTotals before = _checkout->totals();

        // The action's own approval lets the action through, and no share it lifts.
        services::Cashier actionApproved = tenPercent;
        actionApproved.approver = c.approver;
        const services::EditResult asked = c.change(actionApproved);
        EXPECT_EQ(asked.kind, K::NeedsApproval);
        EXPECT_EQ(asked.message, c.reason);
        ASSERT_TRUE(asked.discount.has_value());
        EXPECT_EQ(asked.discount->shareBps, c.lifted);
        EXPECT_EQ(_checkout->totals(), before);
        EXPECT_EQ(recorded().has_value(), approvedBefore.has_value());
        if (approvedBefore) {
            EXPECT_EQ(recorded()->shareBps, approvedBefore->shareBps);
        }

        // The same supervisor's PIN typed for the share named covers it, and is recorded for it.
        actionApproved.discountApprover = c.approver;
        ASSERT_EQ(c.change(actionApproved).kind, K::Done);
        ASSERT_TRUE(recorded().has_value());
        EXPECT_EQ(recorded()->by.id, c.approver.id);
        EXPECT_EQ(recorded()->shareBps, c.lifted);
        const services::CartTotals now = _checkout->totals();
        EXPECT_EQ(_checkout->pay(tenPercent, _actor, now, cash(now.total), shift, std::nullopt).kind,
                  services::PayResult::Posted);
        EXPECT_EQ(sales().size(), ++sold);
    }
}

// A limit holds to the piaster: a share is compared with it exactly, never after it is rounded to
// a basis point. 100.04 off 1,000.00 (10.004 %) is past a limit of 10 %, at every door a cashier
// of 10 % or a manager of 10 % gives it through; 0.49 off 10,000.00 is a discount, which one
// without the discount right does not give.
TEST_F(CheckoutServiceTest, ALimitHoldsToThePiaster) {
    using K = services::EditResult::Kind;
    using services::perm::kDiscount;
    const data::Product big = storedAt(u"p-big"_s, 10000);
    const data::Shift shift = _engine->openShift(_actor, 0);
    const services::Cashier tenPercent{{kDiscount}, 1000};
    services::Cashier viaManager{{}, 0};
    viaManager.discountApprover =
        data::AppUser{.id = u"u8"_s, .role = u"manager"_s, .perms = {kDiscount}, .maxDiscountBps = 1000};
    const services::Cashier noRight{{}, 10000};
    const auto uid = [&] { return _checkout->cart().lines().first().uid; };
    const struct {
        const char* name;
        qint64 pieces;  // at 100.00
        const services::Cashier* cashier;
        bool line;  // off the line, else off the invoice
        qint64 off;
        K kind;
    } cases[] = {
        {"100.00 off 1,000.00 by a cashier of 10 %", 10, &tenPercent, false, 10000, K::Done},
        {"100.04 off 1,000.00 by a cashier of 10 %", 10, &tenPercent, false, 10004, K::Refused},
        {"100.04 off the line of 1,000.00 by a cashier of 10 %", 10, &tenPercent, true, 10004, K::Refused},
        {"100.01 off 1,000.00 approved by a manager of 10 %", 10, &viaManager, false, 10001, K::Refused},
        {"100.00 off 1,000.00 approved by a manager of 10 %", 10, &viaManager, false, 10000, K::Done},
        {"0.49 off 10,000.00 without the discount right", 100, &noRight, false, 49, K::Refused},
        {"0.49 off the line of 10,000.00 without the discount right", 100, &noRight, true, 49, K::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _checkout->cart().clear();
        _checkout->add(big, c.pieces * 1000);
        const services::EditResult got = c.line ? _checkout->discountLine(*c.cashier, uid(), c.off)
                                                : _checkout->discountInvoice(*c.cashier, false, c.off);
        EXPECT_EQ(got.kind, c.kind);
        const qint64 given =
            c.line ? _checkout->cart().lines().first().discount : _checkout->cart().invoiceDiscountAmount();
        EXPECT_EQ(given, c.kind == K::Done ? c.off : 0);
        if (c.kind == K::Done) continue;
        // Put in behind the counter's rules, the payment refuses it: nothing is posted.
        if (c.line)
            _checkout->cart().setLineDiscount(uid(), c.off);
        else
            _checkout->cart().setInvoiceDiscountAmount(c.off);
        const services::CartTotals asked = _checkout->totals();
        EXPECT_EQ(_checkout->pay(*c.cashier, _actor, asked, cash(asked.total), shift, std::nullopt).kind,
                  services::PayResult::Refused);
        EXPECT_EQ(_checkout->approveDiscounts(*c.cashier).kind, K::NeedsApproval);
        EXPECT_TRUE(sales().isEmpty());
    }
}

// The last check before a sale is posted judges every discount of the cart as it is paid: a
// cart whose discount outgrew its approval however it got there (changed behind the counter's
// rules, held and resumed by a cashier of a smaller share) is refused and nothing is posted,
// until a supervisor who covers it is recorded on it.
TEST_F(CheckoutServiceTest, PayingJudgesEveryDiscountOfTheCartAsItIsPaid) {
    using services::perm::kDiscount;
    const data::Shift shift = _engine->openShift(_actor, 0);
    const services::Cashier tenPercent{{kDiscount}, 1000};
    const services::Cashier fivePercent{{kDiscount}, 500};
    const data::AppUser owner{.id = u"u0"_s, .name = u"Owner"_s, .role = u"owner"_s};
    const struct {
        const char* name;
        std::function<void()> make;  // the cart, built with tenPercent
        const services::Cashier* pays;
        QString refusal;
    } cases[] = {
        {"the rice brought to one piece behind the rules",
         [&] {
             _checkout->add(product("p-rice"), 10000);
             _checkout->discountLine(tenPercent, _checkout->cart().lines().first().uid, 3500);
             _checkout->cart().setQty(_checkout->cart().lines().first().uid, 1000);
         },
         &tenPercent, u"خصم 100% على p-rice — محتاج موافقة مدير"_s},
        {"an invoice amount on a cart that fell behind the rules",
         [&] {
             _checkout->add(product("p-rice"), 10000);
             _checkout->discountInvoice(tenPercent, false, 3500);
             _checkout->cart().setQty(_checkout->cart().lines().first().uid, 2000);
         },
         &tenPercent, u"خصم 50% على الفاتورة — محتاج موافقة مدير"_s},
        {"10 % held, resumed by a cashier of 5 %",
         [&] {
             _checkout->add(product("p-rice"), 10000);
             _checkout->discountInvoice(tenPercent, true, 1000);
             _checkout->hold();
             _checkout->resume(_checkout->held().first().seq);
         },
         &fivePercent, u"خصم 10% على الفاتورة — محتاج موافقة مدير"_s},
    };
    qsizetype sold = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _checkout->cart().clear();
        c.make();
        const services::CartTotals asked = _checkout->totals();
        const services::PayResult refused =
            _checkout->pay(*c.pays, _actor, asked, cash(asked.total), shift, std::nullopt);
        EXPECT_EQ(refused.kind, services::PayResult::Refused);
        EXPECT_EQ(refused.message, c.refusal);
        EXPECT_EQ(sales().size(), sold);
        EXPECT_FALSE(_checkout->cart().isEmpty());
        // A supervisor carried to the payment itself is not a recorded approval.
        services::Cashier carrying = *c.pays;
        carrying.discountApprover = owner;
        EXPECT_EQ(_checkout->pay(carrying, _actor, asked, cash(asked.total), shift, std::nullopt).kind,
                  services::PayResult::Refused);
        // Asked before the payment: the owner is recorded, and the same cart is paid.
        EXPECT_EQ(_checkout->approveDiscounts(*c.pays).kind, services::EditResult::NeedsApproval);
        EXPECT_EQ(_checkout->approveDiscounts(carrying).kind, services::EditResult::Done);
        const services::PayResult paid =
            _checkout->pay(*c.pays, _actor, asked, cash(asked.total), shift, std::nullopt);
        EXPECT_EQ(paid.kind, services::PayResult::Posted);
        EXPECT_TRUE(_checkout->cart().isEmpty());
        EXPECT_EQ(sales().size(), ++sold);
    }
}

// An invoice amount comes off what the lines come to after their promotions and manual
// discounts, and is judged as a share of that: under half price, 35.00 off ten pieces of rice at
// 35.00 is 20 % of the 175.00 to pay, beyond a cashier of 10 %.
TEST_F(CheckoutServiceTest, AnInvoiceAmountIsJudgedOnWhatItComesOff) {
    data::Promo half;
    half.id = u"pr-half"_s;
    half.name = u"نص السعر"_s;
    half.type = u"percent_off"_s;
    half.value = 5000;
    half.productId = u"p-rice"_s;
    _catalog->savePromo(half);
    const services::Cashier tenPercent{{services::perm::kDiscount}, 1000};
    const struct {
        const char* name;
        qint64 lineOff;  // the rice's own manual discount
        qint64 amount;   // off the invoice
        std::optional<qint64> asked;
    } cases[] = {
        {"35.00 off 175.00", 0, 3500, 2000},
        {"17.50 off 175.00", 0, 1750, {}},
        {"17.51 off 175.00", 0, 1751, 1001},
        {"17.50 off 157.50, after 17.50 off the line", 1750, 1750, 1111},
        {"more than there is to take", 0, 50000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _checkout->cart().clear();
        _checkout->add(product("p-rice"), 10000);  // 350.00
        ASSERT_EQ(_checkout->discountLine(tenPercent, _checkout->cart().lines().first().uid, c.lineOff).kind,
                  services::EditResult::Done);
        const auto ask = _checkout->invoiceDiscountApproval(tenPercent, false, c.amount);
        EXPECT_EQ(ask.has_value(), c.asked.has_value());
        if (ask && c.asked) {
            EXPECT_EQ(ask->shareBps, *c.asked);
        }
        EXPECT_EQ(_checkout->discountInvoice(tenPercent, false, c.amount).kind,
                  c.asked ? services::EditResult::Refused : services::EditResult::Done);
        EXPECT_EQ(_checkout->cart().invoiceDiscountAmount(), c.asked ? 0 : c.amount);
    }
}

// A line's own discount comes off what its promotion leaves of the line, and is judged as a share
// of that, as an invoice amount is of what it comes off: under half price, 35.00 off ten pieces
// of rice at 35.00 is 20 % of the 175.00 to pay, beyond a cashier of 10 %.
TEST_F(CheckoutServiceTest, ALineDiscountIsJudgedOnWhatItsPromotionLeaves) {
    data::Product piece = product("p-rice");
    piece.id = u"p-piece"_s;
    piece.name = u"p-piece"_s;
    piece.price = 10000;
    addProduct(piece);
    _catalog->savePromo(
        {.id = u"pr-half"_s, .type = u"percent_off"_s, .productId = u"p-rice"_s, .value = 5000});
    _catalog->savePromo(
        {.id = u"pr-fixed"_s, .type = u"fixed_price"_s, .productId = u"p-piece"_s, .value = 1000});
    const services::Cashier tenPercent{{services::perm::kDiscount}, 1000};
    const struct {
        const char* name;
        const char* productId;
        qint64 qty;
        qint64 off;
        std::optional<qint64> asked;
    } cases[] = {
        {"35.00 off ten pieces at 35.00 under half price", "p-rice", 10000, 3500, 2000},
        {"17.50 off the same: its 10 %", "p-rice", 10000, 1750, {}},
        {"10.00 off a 100.00 piece under a 10.00 fixed price", "p-piece", 1000, 1000, 10000},
        {"1.00 off the same piece: 10 % of its 10.00", "p-piece", 1000, 100, {}},
        {"14.00 off four pieces that come to 70.00", "p-rice", 4000, 1400, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _checkout->cart().clear();
        _checkout->add(product(c.productId), c.qty);
        const QString uid = _checkout->cart().lines().first().uid;
        const auto ask = _checkout->lineDiscountApproval(tenPercent, uid, c.off);
        EXPECT_EQ(ask.has_value(), c.asked.has_value());
        if (ask && c.asked) {
            EXPECT_EQ(ask->shareBps, *c.asked);
        }
        const services::EditResult given = _checkout->discountLine(tenPercent, uid, c.off);
        EXPECT_EQ(given.kind, c.asked ? services::EditResult::Refused : services::EditResult::Done);
        EXPECT_EQ(_checkout->cart().lines().first().discount, c.asked ? 0 : c.off);
    }
    // The counter asks 14.00 off a line that comes to 70.00 as it asks the same off the invoice.
    _checkout->cart().clear();
    _checkout->add(product("p-rice"), 4000);
    const auto offTheLine =
        _checkout->lineDiscountApproval(tenPercent, _checkout->cart().lines().first().uid, 1400);
    const auto offTheInvoice = _checkout->invoiceDiscountApproval(tenPercent, false, 1400);
    ASSERT_TRUE(offTheLine.has_value());
    ASSERT_TRUE(offTheInvoice.has_value());
    EXPECT_EQ(offTheLine->shareBps, offTheInvoice->shareBps);
}

// A promotion that starts under a line's discount leaves less for it to come off: its share grows
// with nobody asked, so a change that lifts it further asks, the counter asks before payment,
// and the payment refuses it until a supervisor who covers it is recorded.
TEST_F(CheckoutServiceTest, APromotionThatStartsUnderALineDiscountLiftsItsShareOnlyWithApproval) {
    using K = services::EditResult::Kind;
    const data::Shift shift = _engine->openShift(_actor, 0);
    const services::Cashier tenPercent{{services::perm::kDiscount}, 1000};
    const data::AppUser owner{.id = u"u0"_s, .name = u"Owner"_s, .role = u"owner"_s};
    _checkout->add(product("p-rice"), 10000);  // 350.00
    const QString uid = _checkout->cart().lines().first().uid;
    ASSERT_EQ(_checkout->discountLine(tenPercent, uid, 3000).kind, K::Done);  // 8.57 %

    // Half price starts: the 30.00 now comes off 175.00.
    _catalog->savePromo(
        {.id = u"pr-half"_s, .type = u"percent_off"_s, .productId = u"p-rice"_s, .value = 5000});
    const services::EditResult fewer = _checkout->setLineQty(tenPercent, uid, 9000);
    EXPECT_EQ(fewer.kind, K::NeedsApproval);
    EXPECT_EQ(fewer.message, u"خصم 19.05% على p-rice"_s);
    EXPECT_EQ(_checkout->cart().lines().first().qty, 10000);

    const services::CartTotals asked = _checkout->totals();
    EXPECT_EQ(asked.total, 17500 - 3000);
    const services::PayResult refused =
        _checkout->pay(tenPercent, _actor, asked, cash(asked.total), shift, std::nullopt);
    EXPECT_EQ(refused.kind, services::PayResult::Refused);
    EXPECT_EQ(refused.message, u"خصم 17.14% على p-rice — محتاج موافقة مدير"_s);
    EXPECT_TRUE(sales().isEmpty());

    EXPECT_EQ(_checkout->approveDiscounts(tenPercent).kind, K::NeedsApproval);
    services::Cashier carrying = tenPercent;
    carrying.discountApprover = owner;
    ASSERT_EQ(_checkout->approveDiscounts(carrying).kind, K::Done);
    EXPECT_EQ(_checkout->pay(tenPercent, _actor, asked, cash(asked.total), shift, std::nullopt).kind,
              services::PayResult::Posted);
}

// A cart past the money limit is said so and cannot be paid: nothing is posted.
TEST_F(CheckoutServiceTest, ACartPastTheMoneyLimitIsNotPaid) {
    const data::Shift shift = _engine->openShift(_actor, 0);
    data::Product top = product("p-rice");
    top.id = u"p-top"_s;
    top.price = core::kMaxAmount;
    top.cost = core::kMaxAmount / 2;
    addProduct(top);
    ASSERT_EQ(_checkout->add(top, 10000).kind, services::AddResult::Added);
    _checkout->cart().setInvoiceDiscountPercent(9000);
    const services::CartTotals asked = _checkout->totals();
    EXPECT_TRUE(asked.aboveMoneyLimit);
    const services::PayResult paid =
        _checkout->pay(_trusted, _actor, asked, cash(core::kMaxAmount), shift, std::nullopt);
    EXPECT_EQ(paid.kind, services::PayResult::Refused);
    EXPECT_EQ(paid.message, u"المبلغ أكبر من المسموح (10,000,000.00)"_s);
    EXPECT_TRUE(sales().isEmpty());
    EXPECT_FALSE(_checkout->cart().isEmpty());
}

}  // namespace

// The invoice's own promotions come off the same sum as a typed invoice discount, before it: its
// share is of what they leave. 100.00 (or 10 %) off 1,000.00 that "half off above 500.00" brings
// to 500.00 is 20 % of what the customer pays, beyond a cashier of 10 %, when typed and when a
// promotion that started since meets it at the pay key.
TEST_F(CheckoutServiceTest, AnInvoiceDiscountIsJudgedOnWhatTheInvoicePromotionsLeave) {
    using K = services::EditResult::Kind;
    const data::Shift shift = _engine->openShift(_actor, 0);
    const services::Cashier tenPercent{{services::perm::kDiscount}, 1000};
    const data::Promo halfAbove{.id = u"pr-half-invoice"_s, .name = u"نص الفاتورة"_s,
                                .type = u"invoice_threshold"_s, .value = 5000, .threshold = 50000};
    const struct {
        const char* name;
        bool percent;
        qint64 value;
        std::optional<qint64> asked;
    } cases[] = {
        {"100.00 off what comes to 500.00", false, 10000, 2000},
        {"10 % of 1,000.00 off what comes to 500.00", true, 1000, 2000},
        {"50.00 off 500.00: its 10 %", false, 5000, {}},
        {"5 % of 1,000.00: 10 % of 500.00", true, 500, {}},
    };
    data::Product oil = product("p-rice");
    oil.id = u"p-oil"_s;
    oil.name = u"p-oil"_s;
    oil.price = 10000;
    addProduct(oil);
    putMain(u"levels"_s, oil.id, mireld::ValueMap{{"id", oil.id}, {"qty", qint64(100000)}});
    _catalog->load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _catalog->deletePromo(halfAbove.id);
        _checkout->cart().clear();
        _checkout->add(product("p-oil"), 10000);  // 1,000.00
        _catalog->savePromo(halfAbove);
        const auto ask = _checkout->invoiceDiscountApproval(tenPercent, c.percent, c.value);
        EXPECT_EQ(ask.has_value(), c.asked.has_value());
        if (ask && c.asked) {
            EXPECT_EQ(ask->shareBps, *c.asked);
        }
        const services::EditResult typed = _checkout->discountInvoice(tenPercent, c.percent, c.value);
        EXPECT_EQ(typed.kind, c.asked ? K::Refused : K::Done);

        // Given before the promotion started, it is met at the pay key.
        _catalog->deletePromo(halfAbove.id);
        ASSERT_EQ(_checkout->discountInvoice(tenPercent, c.percent, c.value).kind, K::Done);
        _catalog->savePromo(halfAbove);
        EXPECT_EQ(_checkout->approveDiscounts(tenPercent).kind, c.asked ? K::NeedsApproval : K::Done);
        const services::CartTotals asked = _checkout->totals();
        const services::PayResult paid =
            _checkout->pay(tenPercent, _actor, asked, cash(asked.total), shift, std::nullopt);
        EXPECT_EQ(paid.kind, c.asked ? services::PayResult::Refused : services::PayResult::Posted);
        if (c.asked) {
            EXPECT_EQ(paid.message, u"خصم 20% على الفاتورة — محتاج موافقة مدير"_s);
        }
    }
}
