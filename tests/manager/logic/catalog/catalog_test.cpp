// The catalogue's pure parts: typed numbers read exactly, a stock record's states, the cart.
#include "manager/logic/catalog/catalog.h"

#include "core/money.h"

#include <gtest/gtest.h>

namespace catalog_test {

using manager::Cart;
using manager::MProduct;
using mireld::Value;
using mireld::ValueMap;

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The owner types figures on the phone as a cashier types them at the counter: each text is read
// by the counter's readers, into the product order and the count alike.
TEST(MgrNumbers, TypedFiguresAreReadAsTheCounterReadsThem) {
    struct Case {
        const char* text;
        std::optional<qint64> piasters, thousandths;  // as the counter reads them
        std::optional<qint64> sent = thousandths;     // the quantity the product form sends
    };
    const Case cases[] = {
        {"1,500", 150000, 1500},  // "," groups thousands of money, is a quantity's point
        {"12.345", 1234, 12345},  // decimals past the second are cut, not rounded
        {"0.999", 99, 999},
        {"1e2", std::nullopt, std::nullopt},  // no exponents at the counter
        {"۱۲", 1200, 12000},                  // Extended Arabic-Indic digits are digits
        {"١٢٫٥", 1250, 12500},
        {"12,5", 1250, 12500},  // a comma that groups no thousands is the point: 12.50, 12.5 pieces
        {" 12 ", 1200, 12000},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"-5", -500, std::nullopt, -5000},  // the form sends a shortfall for the till to refuse
        {"+3", std::nullopt, std::nullopt},
        {"6220000000003", 622000000000300, 6220000000003000},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::parseMoney(S(c.text)), c.piasters);
        EXPECT_EQ(core::parseQty(S(c.text)), c.thousandths);
        manager::ProductForm form;
        form.name = S("Tea");
        form.price = form.cost = form.qty = form.minStock = S(c.text);
        const cloud::ProductOrderDoc order = cloud::ProductOrderDoc::fromMap(form.upsertArgs(std::nullopt));
        EXPECT_EQ(order.price, c.piasters.value_or(0));
        EXPECT_EQ(order.cost, c.piasters);
        EXPECT_EQ(order.qty, c.sent);
        EXPECT_EQ(order.minStock, c.sent);
        const MProduct counted(S("p1"), ValueMap{{"n", "Tea"}, {"q", 7}});
        const std::optional<ValueMap> count = form.adjustArgs(counted);
        EXPECT_EQ(count.has_value(), c.sent.has_value());
        if (count) {
            EXPECT_EQ(cloud::StockCountDoc::fromMap(*count).qty, *c.sent);
        }
    }
}

TEST(MgrNumbers, PoundsAreWrittenAsTheOwnerTypesThem) {
    const std::pair<qint64, const char*> cases[] = {{1200, "12"}, {1250, "12.50"}, {5, "0.05"}, {0, "0"},
                                                    {-5, "-0.05"}, {-1250, "-12.50"}, {123456, "1234.56"}};
    for (const auto& [piasters, text] : cases) EXPECT_EQ(manager::_pounds(piasters), S(text)) << piasters;
    for (const auto& [piasters, text] : cases) EXPECT_EQ(core::parseMoney(manager::_pounds(piasters)), piasters);
}

MProduct product(const char* id, ValueMap r) {
    return MProduct(S(id), std::move(r));
}

TEST(MgrProduct, StatesAndColoursFollowStockAndAlertLevel) {
    struct Case {
        ValueMap record;
        bool out, low, active;
        const char* color;
    };
    const Case cases[] = {
        {{{"q", 5000}, {"m", 2000}}, false, false, true, "#16a34a"},
        {{{"q", 0}, {"m", 2000}}, true, false, true, "#dc2626"},
        {{{"q", -3000}}, true, false, true, "#dc2626"},
        {{{"q", 2000}, {"m", 2000}}, false, true, true, "#f59e0b"},
        {{{"q", 2001}, {"m", 2000}}, false, false, true, "#16a34a"},
        {{{"q", 1}, {"m", 0}}, false, false, true, "#16a34a"},  // no alert level: never low
        {{{"q", 5000}, {"a", false}}, false, false, false, "#16a34a"},
        {{{"q", 5000}, {"a", "no"}}, false, false, true, "#16a34a"},  // only the flag false stops
        {{}, true, false, true, "#dc2626"},
    };
    for (const Case& c : cases) {
        const MProduct p = product("x", c.record);
        EXPECT_EQ(p.out(), c.out) << Value(c.record).toString().toStdString();
        EXPECT_EQ(p.low(), c.low) << Value(c.record).toString().toStdString();
        EXPECT_EQ(p.active(), c.active) << Value(c.record).toString().toStdString();
        EXPECT_EQ(p.color().name(), S(c.color)) << Value(c.record).toString().toStdString();
    }
}

TEST(MgrProduct, ReadsLenientlyAndListsByName) {
    const ValueMap stock{{"p2", ValueMap{{"n", "ب"}, {"p", "250"}, {"w", true}, {"u", "kg"}}},
                         {"p1", ValueMap{{"n", "أ"}, {"b", "622"}, {"p", 12.9}}},
                         {"p3", Value("junk")}};
    const QList<MProduct> list = manager::_products(stock);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id(), S("p3"));  // an empty name sorts first
    EXPECT_EQ(list[0].name(), QString());
    EXPECT_EQ(list[1].id(), S("p1"));
    EXPECT_EQ(list[1].price(), 12);
    EXPECT_EQ(list[2].price(), 250);
    EXPECT_TRUE(list[2].weighted());
    EXPECT_EQ(manager::sellable(list).size(), 2);
}

TEST(MgrProduct, SearchAndFiltersCombine) {
    const QList<MProduct> list = manager::_products(ValueMap{
        {"a", ValueMap{{"n", "Tea"}, {"b", "622100"}, {"q", 0}}},
        {"b", ValueMap{{"n", "Tomato"}, {"b", "623"}, {"q", 500}, {"m", 1000}}},
        {"c", ValueMap{{"n", "Rice"}, {"b", "1622"}, {"q", 9000}, {"a", false}}},
    });
    auto ids = [](const QList<MProduct>& ps) {
        QStringList out;
        for (const MProduct& p : ps) out.append(p.id());
        return out.join(u',');
    };
    using manager::StockFilter;
    EXPECT_EQ(ids(manager::visibleProducts(list, {}, StockFilter::all)), S("c,a,b"));
    EXPECT_EQ(ids(manager::visibleProducts(list, S(" ٦٢٢ "), StockFilter::all)), S("c,a"));
    EXPECT_EQ(ids(manager::visibleProducts(list, S("۶۲۲"), StockFilter::all)), S("c,a"));
    EXPECT_EQ(ids(manager::visibleProducts(list, S("T"), StockFilter::low)), S("b"));
    EXPECT_EQ(ids(manager::visibleProducts(list, S("tea"), StockFilter::all)), S(""));  // case-sensitive
    EXPECT_EQ(ids(manager::visibleProducts(list, {}, StockFilter::out)), S("a"));
    EXPECT_EQ(ids(manager::visibleProducts(list, {}, StockFilter::stopped)), S("c"));
    EXPECT_EQ(manager::byBarcode(list, S("623"))->id(), S("b"));
    EXPECT_FALSE(manager::byBarcode(list, S("62")).has_value());
}

TEST(MgrCart, AddingAndTheMinusRules) {
    Cart cart;
    cart.add(S("piece"));
    cart.add(S("piece"));
    EXPECT_EQ(cart.qtyOf(S("piece")), 2000);
    EXPECT_EQ(cart.count(), 1);
    cart.add(S("kg"), 750);
    cart.add(S("kg"), 500);
    EXPECT_EQ(cart.qtyOf(S("kg")), 1250);
    EXPECT_EQ(cart.entries()[1].id, S("kg"));  // order of first adding

    cart.minus(S("kg"), true);  // a weighed entry goes at once
    EXPECT_EQ(cart.qtyOf(S("kg")), 0);
    cart.add(S("three"), 3000);
    cart.minus(S("three"), false);
    EXPECT_EQ(cart.qtyOf(S("three")), 2000);
    cart.minus(S("piece"), false);
    cart.minus(S("piece"), false);
    EXPECT_EQ(cart.count(), 1);
    cart.add(S("half"), 500);
    cart.minus(S("half"), false);  // below one unit: gone
    EXPECT_EQ(cart.qtyOf(S("half")), 0);
    cart.clear();
    EXPECT_TRUE(cart.isEmpty());
}

// Each line's amount is the counter's: rounded half away from zero, never dropped.
TEST(MgrCart, TotalRoundsEachLineAsTheCounterAndSkipsUnsellable) {
    const QList<MProduct> products = manager::_products(ValueMap{
        {"w", ValueMap{{"n", "Cheese"}, {"p", 333}, {"w", true}}},
        {"p", ValueMap{{"n", "Bread"}, {"p", 150}}},
    });
    Cart cart;
    cart.add(S("w"), 1500);
    EXPECT_EQ(cart.total(products), core::lineAmount(333, 1500));
    EXPECT_EQ(cart.total(products), 500);  // 499.5
    cart.add(S("w"), 1);                    // 1501 g: 499.833
    cart.add(S("p"));
    cart.add(S("gone"));
    EXPECT_EQ(cart.total(products), 500 + 150);
    const ValueMap lines = cart.order(S("cash"), S("owner")).toMap().value(S("lines")).asMap();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.value(S("l2")), Value(ValueMap{{"id", "gone"}, {"q", 1000}}));  // still sent
}

}  // namespace
