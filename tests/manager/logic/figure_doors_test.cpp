// Every door a typed figure enters, at the counter's and back office's services and as the owner's
// phone sends it: the same edge texts go through each, and each refuses or keeps them alike, a
// figure past its limit refused in core's words. The phone's doors are its own forms and cart
// turned into orders, carried out by the till's handlers as the cloud would hand them over.
#include "../../services/shop_fixture.h"
#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/percent.h"
#include "core/quantity.h"
#include "core/weighed_line.h"
#include "manager/logic/catalog/catalog.h"
#include "services/catalog/catalog.h"
#include "services/checkout/checkout.h"
#include "services/people/auth.h"
#include "services/posting/purchase_rules.h"
#include "services/pricing/return_plan.h"
#include "services/products/catalog_products.h"
#include "services/sync/orders/remote_command_handlers.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace {

using mireld::ValueMap;
using shoptest::u8;

// What a door did with a text: kept it, or refused it with these words.
struct Outcome {
    bool kept = false;
    QString words{};
};
Outcome kept() {
    return {true, {}};
}
Outcome refused(const QString& words) {
    return {false, words};
}

enum class Figure { Money, Qty, Percent, Whole };

// The edge texts, in this order for every door: nothing, below nothing, the limit, one past it, a
// barcode's 13 digits, Arabic-Indic digits, text. A percent's limit is 100 %, a whole number's
// that of the setting of basis points (10000); the percent's Arabic-Indic figure has its decimal
// separator.
constexpr int kPastLimit = 3;
constexpr int kBarcode = 4;
QStringList edgeTexts(Figure figure) {
    switch (figure) {
        case Figure::Money:
            return {u8("0"),  u8("-1"), u8("10000000"), u8("10000000.01"), u8("6220000000003"),
                    u8("١٢"), u8("abc")};
        case Figure::Qty:
            break;
        case Figure::Percent:
            return {u8("0"), u8("-1"), u8("100"), u8("100.01"), u8("6220000000003"), u8("١٢٫٥"), u8("abc")};
        case Figure::Whole:
            return {u8("0"), u8("-1"), u8("10000"), u8("10001"), u8("6220000000003"), u8("١٢"), u8("abc")};
    }
    return {u8("0"), u8("-1"), u8("1000000"), u8("1000000.001"), u8("6220000000003"), u8("١٢"), u8("abc")};
}

class FigureDoorsTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        data::Product cheese = shoptest::product(u8("p-cheese"), 100);  // 1.00 a kilo
        cheese.weighted = true;
        cheese.unit = u8("kg");
        addProduct(cheese);
        for (const char* id : {"p-count", "p-phone-count"}) {
            addProduct(shoptest::product(u8(id), 500));
            _engine->adjustStock(_actor, product(id), u8("start"), std::nullopt, 5000);
        }
        _auth = std::make_unique<services::Auth>(*_db, _clock);
        _auth->load();
        services::RemoteCommandHooks hooks;
        hooks.saleMade = [](const data::Sale&) {};
        _handlers = std::make_unique<services::RemoteCommandHandlers>(*_db, *_settings, *_engine, *_catalog,
                                                                      *_auth, std::move(hooks));
        _checkout = std::make_unique<services::Checkout>(*_settings, *_catalog, *_engine, _clock);
        _engine->openShift(_actor, 0);
    }
    void TearDown() override {
        _checkout.reset();
        _handlers.reset();
        _auth.reset();
        ShopFixture::TearDown();
    }

    data::Product product(const char* id) const { return *_catalog->products().find(u8(id)); }
    // A product name not yet taken: the catalogue refuses two live products of one name.
    QString freshName() { return u8("صنف جديد %1").arg(++_named); }

    // The till carrying out an order as the cloud hands it over.
    Outcome order(const QString& type, const ValueMap& args) {
        QCoro::Task<Outcome> run = carryOut(type, args);
        return QCoro::waitFor(run);
    }
    QCoro::Task<Outcome> carryOut(QString type, ValueMap args) {
        try {
            co_await _handlers->handle(type, args);
        } catch (const services::EngineError& e) {
            co_return refused(e.message());
        }
        co_return kept();
    }
    static Outcome ofSave(const services::ProductSave& saved) {
        if (saved.kind == services::ProductSave::Kind::Saved) return kept();
        return refused(saved.refusal ? saved.refusal->text : saved.message);
    }
    static Outcome ofEdit(const services::EditResult& edit) {
        return edit.kind == services::EditResult::Done ? kept() : refused(edit.message);
    }
    static Outcome ofThrow(const std::function<void()>& f) {
        try {
            f();
        } catch (const services::EngineError& e) {
            return refused(e.message());
        }
        return kept();
    }

    // --- The counter and the back office ---

    // A quantity typed at the counter, added to an empty cart.
    Outcome counterAdd(const QString& text) {
        _checkout->cart().clear();
        const std::optional<qint64> qty = core::parseQty(text);
        if (!qty) return refused(u8("unread"));
        const services::AddResult added = _checkout->add(product("p-cheese"), *qty);
        return added.kind == services::AddResult::Added ? kept() : refused(added.message);
    }
    // A line's quantity typed over a kilo in the cart.
    Outcome counterLineQty(const QString& text) {
        _checkout->cart().clear();
        _checkout->add(product("p-cheese"), 1000);
        const std::optional<qint64> qty = core::parseQty(text);
        if (!qty) return refused(u8("unread"));
        return ofEdit(_checkout->setLineQty(_trusted, _checkout->cart().lines().first().uid, *qty));
    }
    // A price for this sale only, over a kilo in the cart.
    Outcome priceOverride(const QString& text) {
        _checkout->cart().clear();
        _checkout->add(product("p-cheese"), 1000);
        const std::optional<qint64> price = core::parseMoney(text);
        if (!price) return refused(u8("unread"));
        return ofEdit(_checkout->overridePrice(_trusted, _checkout->cart().lines().first().uid, *price));
    }
    // A figure typed into a form's field, read as the screens read it: core's reader of its kind,
    // an empty field as nothing, what does not read refused in words naming the field.
    static std::optional<Outcome> typed(core::Reader reader, const QString& text, qint64& into,
                                        qint64 whenEmpty = 0) {
        const core::FieldFigure read = core::readField(reader, text, u8("field"), whenEmpty);
        if (!read.refusal.isEmpty()) return refused(read.refusal);
        into = read.value;
        return std::nullopt;
    }
    // A new product from the product editor or the bulk add, every figure read from its field.
    Outcome newProduct(services::ProductDoor door, const QString& price, const QString& cost,
                       const QString& minStock, const QString& opening, const QString& packSize = {}) {
        data::Product product = _catalog->newProduct(freshName());
        qint64 stock = 0;
        if (auto no = typed(core::Reader::Money, price, product.price)) return *no;
        if (auto no = typed(core::Reader::Money, cost, product.cost)) return *no;
        if (auto no = typed(core::Reader::Qty, minStock, product.minStock)) return *no;
        if (auto no = typed(core::Reader::Qty, packSize, product.packSize)) return *no;
        if (auto no = typed(core::Reader::Qty, opening, stock)) return *no;
        services::CatalogProducts products(*_catalog, *_engine);
        if (door == services::ProductDoor::BulkAdd)
            return ofSave(products.addInBulk(&_owner, product, stock, false));
        return ofSave(products.save(_actor, product, door, stock));
    }
    Outcome editorProduct(const QString& price, const QString& cost, const QString& minStock,
                          const QString& opening, const QString& packSize = {}) {
        return newProduct(services::ProductDoor::Editor, price, cost, minStock, opening, packSize);
    }
    Outcome bulkProduct(const QString& price, const QString& cost, const QString& minStock,
                        const QString& opening) {
        return newProduct(services::ProductDoor::BulkAdd, price, cost, minStock, opening);
    }
    // A count at the stock screen.
    Outcome stockCount(const QString& text) {
        const std::optional<qint64> qty = core::parseQty(text);
        if (!qty) return refused(u8("unread"));
        return ofThrow(
            [&] { _engine->adjustStock(_actor, product("p-count"), u8("count"), std::nullopt, *qty); });
    }
    // A promotion's amount off, a bundle's quantity to buy and its share of Y off (empty: free), as
    // the promotion editor reads them.
    Outcome promoAmount(const QString& text) {
        data::Promo promo{.id = u8("m%1").arg(++_named),
                          .name = freshName(),
                          .type = u8("amount_off"),
                          .productId = u8("p-cheese")};
        if (auto no = typed(core::Reader::Money, text, promo.value)) return *no;
        return ofThrow([&] { _catalog->savePromo(promo); });
    }
    Outcome promoBundle(const QString& buy, const QString& share) {
        data::Promo promo{.id = u8("m%1").arg(++_named),
                          .name = freshName(),
                          .type = u8("buy_x_get_y"),
                          .productId = u8("p-cheese")};
        if (auto no = typed(core::Reader::Qty, buy, promo.buyQty)) return *no;
        promo.getQty = 1000;
        if (auto no = typed(core::Reader::Percent, share, promo.getPct, 10'000)) return *no;
        return ofThrow([&] { _catalog->savePromo(promo); });
    }
    // A customer's credit limit as the customer editor reads it, held to the money limit.
    Outcome creditLimit(const QString& text) {
        data::Customer customer = _catalog->newCustomer();
        customer.name = freshName();
        if (auto no = typed(core::Reader::Money, text, customer.creditLimit)) return *no;
        if (const QString past = core::moneyRefusal(customer.creditLimit); !past.isEmpty())
            return refused(past);
        return ofThrow([&] { _catalog->saveCustomer(customer); });
    }

    // A quantity given back without its invoice, as the quick return asks it before its approval
    // and the engine before it posts.
    Outcome returnWithoutInvoice(const QString& text) {
        const std::optional<qint64> qty = core::parseQty(text);
        if (!qty) return refused(u8("unread"));
        const QList<data::SaleLine> lines{
            services::ReturnPlan::lineWithoutInvoice(product("p-count"), *qty, true)};
        const QString refusal = services::ReturnPlan::refusalWithoutInvoice(lines, true);
        return refusal.isEmpty() ? kept() : refused(refusal);
    }
    // A weight typed at the counter's weight prompt or on the weighed-goods label page, both held
    // by the one rule of a weighed line; the cheese costs 1.00 a kilo.
    Outcome weighedLine(const QString& text) {
        const std::optional<qint64> weight = core::parseQty(text);
        if (!weight) return refused(u8("unread"));
        const QString refusal = core::weighedLineRefusal(100, *weight);
        return refusal.isEmpty() ? kept() : refused(refusal);
    }
    // A tax typed at the product editor or the bulk add: read by core's percent reader (empty is
    // none, what does not read is refused), then held by the product rule.
    Outcome taxTyped(const QString& text, services::ProductDoor door) {
        const std::optional<qint64> tax = text.trimmed().isEmpty() ? 0 : core::parsePercent(text);
        if (!tax) return refused(core::unreadFigure(u8("ضريبة %")));
        data::Product product = _catalog->newProduct(freshName());
        product.price = 500;
        product.taxRateBps = *tax;
        services::CatalogProducts products(*_catalog, *_engine);
        if (door == services::ProductDoor::BulkAdd) return ofSave(products.addInBulk(&_owner, product, 0, false));
        return ofSave(products.save(_actor, product, door));
    }
    // A user's maximum discount as the user editor reads it: core's percent reader, a sign read to
    // be refused by the range of 0 to 100 %.
    static Outcome maxDiscount(const QString& text) {
        const QString typed = text.trimmed();
        const bool negative = typed.startsWith(u'-');
        const std::optional<qint64> bps = core::parsePercent(QStringView(typed).mid(negative ? 1 : 0));
        if (!bps) return refused(u8("unread"));
        if ((negative && *bps > 0) || *bps > 10'000) return refused(maxDiscountWords());
        return kept();
    }
    static QString maxDiscountWords() { return i18n::tr(u8("أقصى خصم لازم يكون من 0 لـ 100%")); }
    static QString promoRateWords() { return i18n::tr(u8("نسبة الخصم ماتزيدش عن 100%")); }
    // A whole number typed into a setting's field (the most a cashier discounts alone, 0 to 10000
    // basis points) or the product editor's shelf life (days, 0 and more).
    static Outcome whole(const QString& text, qint64 most) {
        const std::optional<qint64> v = core::parseWhole(text);
        if (!v) return refused(u8("unread"));
        const QString refusal = core::wholeRefusal(*v, 0, most);
        return refusal.isEmpty() ? kept() : refused(refusal);
    }

    // A goods receipt's line and amount paid, as its screen reads them before it books: a figure
    // that does not read is refused in words; a line at 10,000,000.00 takes the largest payment.
    Outcome receipt(const QString& qty, const QString& unitCost, const QString& paid = {}) {
        data::PurchaseLine line{.productId = u8("p-count"), .name = u8("p-count"), .qty = 0, .unitCost = 0};
        qint64 amount = 0;
        if (auto no = typed(core::Reader::Qty, qty, line.qty)) return *no;
        if (auto no = typed(core::Reader::Money, unitCost, line.unitCost)) return *no;
        if (auto no = typed(core::Reader::Money, paid, amount)) return *no;
        return ofThrow([&] {
            services::purchaseLineAmount(line);
            services::checkPurchase({line}, amount);
        });
    }

    // --- The owner's phone ---

    // A new product from the phone's product form, as its save sends it.
    Outcome phoneProduct(const QString& price, const QString& cost, const QString& minStock,
                         const QString& opening) {
        manager::ProductForm form;
        form.name = freshName();
        form.price = price;
        form.cost = cost;
        form.minStock = minStock;
        form.qty = opening;
        if (const std::optional<QString> problem = form.problem()) return refused(*problem);
        return order(QString::fromLatin1(cloud::Cmd::upsertProduct), form.upsertArgs(std::nullopt));
    }
    // A count typed on the phone's product form: sent when it reads as another level.
    Outcome phoneCount(const QString& text) {
        const data::Product counted = product("p-phone-count");
        const manager::MProduct seen(counted.id,
                                     ValueMap{{"n", counted.name}, {"q", _catalog->levelOf(counted.id)}});
        manager::ProductForm form = manager::ProductForm::from(seen);
        form.qty = text;
        const std::optional<ValueMap> args = form.adjustArgs(seen);
        if (!args) return refused(u8("not sent"));
        return order(QString::fromLatin1(cloud::Cmd::adjustStock), *args);
    }
    // A weight typed at the phone's weight prompt, judged as the till's weighed line before it
    // goes into the cart; a count at the phone's camera count, before it is sent.
    Outcome phoneWeight(const QString& text) {
        const std::optional<qint64> weight = core::parseQty(text);
        if (!weight) return refused(core::unreadFigure());
        const QString refusal = core::weighedLineRefusal(100, *weight);
        return refusal.isEmpty() ? kept() : refused(refusal);
    }
    static Outcome phoneCameraCount(const QString& text) {
        const std::optional<qint64> qty = core::parseQty(text);
        if (!qty) return refused(core::unreadFigure());
        const QString refusal = core::qtyRefusal(*qty);
        return refusal.isEmpty() ? kept() : refused(refusal);
    }

    // A weight typed on the phone's selling tab, its cart sold on the till.
    Outcome phoneSale(const QString& text) {
        const std::optional<qint64> qty = core::parseQty(text);
        if (!qty || *qty <= 0) return refused(u8("not added"));
        manager::Cart cart;
        cart.add(u8("p-cheese"), *qty);
        return order(QString::fromLatin1(cloud::Cmd::mobileSale),
                     cart.order(u8("cash"), u8("owner")).toMap());
    }

    std::unique_ptr<services::Auth> _auth;
    std::unique_ptr<services::RemoteCommandHandlers> _handlers;
    std::unique_ptr<services::Checkout> _checkout;
    const services::Cashier _trusted{
        {services::perm::kVoidLine, services::perm::kPriceChange, services::perm::kDiscount}, 500};
    services::Actor _actor{u8("u1"), u8("سارة")};
    const data::AppUser _owner{.id = u8("u1"), .name = u8("سارة"), .role = u8("owner")};
    int _named = 0;
};

// A goods receipt's refusal past a limit names the line's product and core's limit.
QString receiptWords(Figure figure) {
    if (figure == Figure::Money)
        return i18n::trf(u8("تكلفة الوحدة في «{0}» أكبر من المسموح ({1})"),
                         {u8("p-count"), core::fmtMoney(core::kMaxAmount)});
    return i18n::trf(u8("الكمية في «{0}» أكبر من المسموح ({1})"),
                     {u8("p-count"), core::fmtQty(core::kMaxLineQty)});
}

TEST_F(FigureDoorsTest, EveryDoorRefusesOrKeepsTheEdgeFiguresAlike) {
    const QString five = u8("5");
    const QString none;
    const QString taxWords = i18n::tr(u8("الضريبة لازم تكون من 0 لـ 100%"));
    struct Door {
        const char* name;
        Figure figure;
        std::function<Outcome(const QString&)> enter;
        const char* expected;  // per edge text: K kept, R refused
        QString past{};        // the words past the limit, where they are the door's own
    };
    // Rows of one figure stand together, the counter's or back office's door first, the phone's
    // after it: each pair expects the same.
    const Door doors[] = {
        {"sale qty: counter", Figure::Qty, [&](const QString& t) { return counterAdd(t); }, "RRKRRKR"},
        {"sale qty: counter's line", Figure::Qty, [&](const QString& t) { return counterLineQty(t); },
         "RRKRRKR"},
        {"sale qty: phone's sale", Figure::Qty, [&](const QString& t) { return phoneSale(t); }, "RRKRRKR"},
        {"price override: counter", Figure::Money, [&](const QString& t) { return priceOverride(t); },
         "RRKRRKR"},
        {"price: editor", Figure::Money, [&](const QString& t) { return editorProduct(t, none, none, none); },
         "RRKRRKR"},
        {"price: bulk add", Figure::Money, [&](const QString& t) { return bulkProduct(t, none, none, none); },
         "RRKRRKR"},
        {"price: phone's product", Figure::Money,
         [&](const QString& t) { return phoneProduct(t, none, none, none); }, "RRKRRKR"},
        {"cost: editor", Figure::Money, [&](const QString& t) { return editorProduct(five, t, none, none); },
         "KRKRRKR"},
        {"cost: bulk add", Figure::Money, [&](const QString& t) { return bulkProduct(five, t, none, none); },
         "KRKRRKR"},
        {"cost: phone's product", Figure::Money,
         [&](const QString& t) { return phoneProduct(five, t, none, none); }, "KRKRRKR"},
        // A sign is no quantity to the editor and the bulk add; the phone's form sends it and the
        // till refuses the shortfall in its words.
        {"reorder level: editor", Figure::Qty,
         [&](const QString& t) { return editorProduct(five, none, t, none); }, "KRKRRKR"},
        {"reorder level: bulk add", Figure::Qty,
         [&](const QString& t) { return bulkProduct(five, none, t, none); }, "KRKRRKR"},
        {"reorder level: phone's product", Figure::Qty,
         [&](const QString& t) { return phoneProduct(five, none, t, none); }, "KRKRRKR"},
        {"pack size: editor", Figure::Qty,
         [&](const QString& t) { return editorProduct(five, none, none, none, t); }, "KRKRRKR"},
        {"opening stock: editor", Figure::Qty,
         [&](const QString& t) { return editorProduct(five, none, none, t); }, "KRKRRKR"},
        {"opening stock: bulk add", Figure::Qty,
         [&](const QString& t) { return bulkProduct(five, none, none, t); }, "KRKRRKR"},
        {"opening stock: phone's product", Figure::Qty,
         [&](const QString& t) { return phoneProduct(five, none, none, t); }, "KRKRRKR"},
        {"stock count: stock screen", Figure::Qty, [&](const QString& t) { return stockCount(t); },
         "KRKRRKR"},
        {"stock count: phone's product", Figure::Qty, [&](const QString& t) { return phoneCount(t); },
         "KRKRRKR"},
        {"promotion amount: editor", Figure::Money, [&](const QString& t) { return promoAmount(t); },
         "RRKRRKR"},
        {"promotion quantity: editor", Figure::Qty, [&](const QString& t) { return promoBundle(t, none); },
         "RRKRRKR"},
        {"promotion share of Y off: editor", Figure::Percent,
         [&](const QString& t) { return promoBundle(u8("1"), t); }, "KRKRRKR", promoRateWords()},
        {"credit limit: customer editor", Figure::Money, [&](const QString& t) { return creditLimit(t); },
         "KKKRRKR"},
        {"return qty: without invoice", Figure::Qty,
         [&](const QString& t) { return returnWithoutInvoice(t); }, "RRKRRKR"},
        {"weight: weight prompt and label page", Figure::Qty,
         [&](const QString& t) { return weighedLine(t); }, "RRKRRKR"},
        // A receipt line names its product beside the limit (receiptWords below).
        {"receipt qty: new receipt", Figure::Qty, [&](const QString& t) { return receipt(t, u8("5")); },
         "RRKRRKR"},
        {"receipt unit cost: new receipt", Figure::Money,
         [&](const QString& t) { return receipt(u8("1"), t); }, "KRKRRKR"},
        {"receipt amount paid: new receipt", Figure::Money,
         [&](const QString& t) { return receipt(u8("1"), u8("10000000"), t); }, "KRKRRKR"},
        {"weight: phone's weight prompt", Figure::Qty, [&](const QString& t) { return phoneWeight(t); },
         "RRKRRKR"},
        {"stock count: phone's camera count", Figure::Qty,
         [&](const QString& t) { return phoneCameraCount(t); }, "KRKRRKR"},
        // The settings' and product pages' own figures, with the words of their own ranges.
        {"max discount: user editor", Figure::Percent, [&](const QString& t) { return maxDiscount(t); },
         "KRKRRKR", maxDiscountWords()},
        {"tax: product editor", Figure::Percent,
         [&](const QString& t) { return taxTyped(t, services::ProductDoor::Editor); }, "KRKRRKR", taxWords},
        {"tax: bulk add", Figure::Percent,
         [&](const QString& t) { return taxTyped(t, services::ProductDoor::BulkAdd); }, "KRKRRKR", taxWords},
        {"whole-number setting: most discount alone", Figure::Whole,
         [&](const QString& t) { return whole(t, 10'000); }, "KRKRRKR",
         core::wholeRefusal(10'001, 0, 10'000)},
        {"shelf life: product editor", Figure::Whole,
         [&](const QString& t) { return whole(t, std::numeric_limits<qint64>::max()); }, "KRKKKKR"},
    };
    for (const Door& door : doors) {
        const QStringList texts = edgeTexts(door.figure);
        const QString pastWords = !door.past.isEmpty()         ? door.past
                                  : door.figure == Figure::Money ? core::aboveMoneyLimit()
                                                                 : core::aboveLineQtyLimit();
        const bool limited = QString::fromLatin1(door.expected).at(kPastLimit) == u'R';
        QString got;
        for (int i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(testing::Message() << door.name << " «" << texts[i].toStdString() << "»");
            const Outcome outcome = door.enter(texts[i]);
            got += outcome.kept ? u'K' : u'R';
            // Past the limit, or a barcode in the field, every door says the same words.
            if (limited && (i == kPastLimit || i == kBarcode)) {
                if (QString::fromLatin1(door.name).startsWith(u"receipt") &&
                    !QString::fromLatin1(door.name).contains(u"paid"))
                    EXPECT_EQ(outcome.words, receiptWords(door.figure)) << "the limit's figure from core";
                else
                    EXPECT_EQ(outcome.words, pastWords);
            }
        }
        EXPECT_EQ(got, QString::fromLatin1(door.expected)) << door.name;
    }
}

// A product without a price is sold at neither door: the phone's sale is refused as the counter
// refuses it, in the counter's words, and nothing is sold.
TEST_F(FigureDoorsTest, AProductWithoutAPriceIsSoldAtNeitherDoor) {
    data::Product bag = shoptest::product(u8("p-bag"), 0);
    addProduct(bag);
    const services::AddResult counter = _checkout->add(bag, 1000);
    EXPECT_EQ(counter.kind, services::AddResult::ZeroPrice);
    manager::Cart cart;
    cart.add(bag.id);
    const Outcome phone =
        order(QString::fromLatin1(cloud::Cmd::mobileSale), cart.order(u8("cash"), u8("owner")).toMap());
    EXPECT_FALSE(phone.kept);
    EXPECT_EQ(phone.words, counter.message);
    EXPECT_TRUE(_engine->salesBetween(0, 4102444800000LL).isEmpty());
}

// A price typed on the phone's product form with thousands grouped is stored as the counter reads
// it: "1,500" is 1,500.00.
TEST_F(FigureDoorsTest, ThePhonesProductFormStoresAPriceAsTheCounterReadsIt) {
    manager::ProductForm form;
    form.name = u8("زيت");
    form.price = u8("1,500");
    form.cost = u8("1,200.50");
    ASSERT_TRUE(order(QString::fromLatin1(cloud::Cmd::upsertProduct), form.upsertArgs(std::nullopt)).kept);
    const data::Product* stored = nullptr;
    for (const auto& e : _catalog->products())
        if (e.value.name == form.name) stored = &e.value;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->price, 150000);
    EXPECT_EQ(stored->price, core::parseMoney(form.price));
    EXPECT_EQ(stored->cost, 120050);
}

}  // namespace
