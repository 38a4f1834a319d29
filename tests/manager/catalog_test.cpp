// The catalogue's pure parts: typed numbers read exactly, a stock record's states, the cart.
#include "manager/catalog.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace catalog_test {

using manager::Cart;
using manager::MProduct;
using mireld::Value;
using mireld::ValueMap;

QString S(const char* s) {
    return QString::fromUtf8(s);
}

TEST(MgrNumbers, MoneyAndQuantityTextIsReadExactly) {
    struct Case {
        const char* text;
        std::optional<qint64> piasters;
    };
    const Case cases[] = {
        {"١٢٫٥", 1250},
        {"12,5", 1250},
        {"12.5", 1250},
        {" 12 ", 1200},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"۱۲", std::nullopt},  // Persian digits are not read
        {"1234567890123456789012345", std::nullopt},
        {"1.005", 101},  // a double would read 1.00499... and give 100
        {"-0.005", -1},
        {"0.004", 0},
        {"-1.005", -101},
        {"+3", 300},
        {".5", 50},
        {"5.", 500},
        {"1e2", 10000},
        {"1.5E-1", 15},
        {"2.5e-3", 0},
        {"1e99", std::nullopt},
        {"0e99999999999", 0},
        {"92233720368547758", 9223372036854775800},
        {"92233720368547759", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12 5", std::nullopt},
        {"Infinity", std::nullopt},
        {"NaN", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(manager::_toPiasters(S(c.text)), c.piasters) << c.text;
    EXPECT_EQ(manager::_toMilli(S("1.5")), 1500);
    EXPECT_EQ(manager::_toMilli(S("٠٫٧٥")), 750);
    EXPECT_EQ(manager::_toMilli(S("0.0005")), 1);
    EXPECT_EQ(manager::_toMilli(S("-0.0005")), -1);
}

TEST(MgrNumbers, PoundsAreWrittenAsTheOwnerTypesThem) {
    const std::pair<qint64, const char*> cases[] = {{1200, "12"}, {1250, "12.50"}, {5, "0.05"}, {0, "0"},
                                                    {-5, "-0.05"}, {-1250, "-12.50"}, {123456, "1234.56"}};
    for (const auto& [piasters, text] : cases) EXPECT_EQ(manager::_pounds(piasters), S(text)) << piasters;
    for (const auto& [piasters, text] : cases) EXPECT_EQ(manager::_toPiasters(manager::_pounds(piasters)), piasters);
}

TEST(MgrNumbers, OnlyArabicIndicDigitsAreMadeWestern) {
    EXPECT_EQ(manager::toWestern(S("٠١٢٣٤٥٦٧٨٩٫")), S("0123456789."));
    EXPECT_EQ(manager::toWestern(S("۱۲")), S("۱۲"));
    EXPECT_EQ(manager::toWestern(S("١٬٢")), S("1٬2"));  // the thousands separator stays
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

TEST(MgrCart, TotalDropsEachLinesFractionAndSkipsUnsellable) {
    const QList<MProduct> products = manager::_products(ValueMap{
        {"w", ValueMap{{"n", "Cheese"}, {"p", 333}, {"w", true}}},
        {"p", ValueMap{{"n", "Bread"}, {"p", 150}}},
    });
    Cart cart;
    cart.add(S("w"), 1500);
    EXPECT_EQ(cart.total(products), 499);  // 499.5 dropped
    cart.add(S("w"), 1);                    // 1501 g: 499.833 -> 499
    cart.add(S("p"));
    cart.add(S("gone"));
    EXPECT_EQ(cart.total(products), 499 + 150);
    const ValueMap lines = cart.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.value(S("l2")), Value(ValueMap{{"id", "gone"}, {"q", 1000}}));  // still sent
}

TEST(MgrRetry, AnUnansweredOrderKeepsItsIdUntilItChangesOrIsAnswered) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 now = 1'765'000'100'000;  // the server's time
    manager::RetryId retry(clock);
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1000}}}}}, {"pay", "cash"}};
    const QString first = retry.idFor(S("D1"), S("mobile_sale"), cart, now);
    retry.answered(first, false);
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), cart, now), first);
    retry.answered(first, false);
    ValueMap changed = cart;
    changed.insert(S("pay"), Value("card"));
    const QString other = retry.idFor(S("D1"), S("mobile_sale"), changed, now);
    EXPECT_NE(other, first);
    retry.answered(other, true);
    EXPECT_NE(retry.idFor(S("D1"), S("mobile_sale"), changed, now), other);  // answered: a new sale is a new order

    // The same order for another computer has an id of its own, and knows where the first went.
    const std::optional<manager::RetryId::Sent> earlier = retry.earlier(S("mobile_sale"), cart, now);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(earlier->dev, S("D1"));
    EXPECT_EQ(earlier->id, first);
    EXPECT_FALSE(retry.earlier(S("upsert_product"), cart, now).has_value());
    const QString elsewhere = retry.idFor(S("D2"), S("mobile_sale"), cart, now);
    EXPECT_NE(elsewhere, first);
    retry.answered(elsewhere, true);
    retry.answered(first, true);
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), cart, now).has_value());
}

// An unanswered order is remembered for as long as it may run after its last send, and read
// back as it was kept; past that it is forgotten, and the same order is a new one.
TEST(MgrRetry, AnUnansweredOrderIsForgottenOnceItCanNoLongerRun) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 sent = 1'765'000'100'000;
    const qint64 window = manager::RetryId::kRememberMs;
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1500}}}}}, {"pay", "cash"}, {"who", "owner"}};
    manager::RetryId retry(clock);
    const QString first = retry.idFor(S("D1"), S("mobile_sale"), cart, sent);
    // Sent again later: it may run for as long again from then.
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), cart, sent + 60'000), first);
    const qint64 last = sent + 60'000;
    const struct {
        const char* what;
        qint64 at;
        bool remembered;
    } cases[] = {
        {"at the last moment", last + window, true},
        {"a moment later", last + window + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(retry.earlier(S("mobile_sale"), cart, c.at).has_value(), c.remembered);
        // As kept on disk and read back by a phone face started again.
        manager::RetryId restarted(clock);
        restarted.load(mireld::JsonReader().read(mireld::JsonWriter::write(retry.toValue(c.at))), c.at);
        const std::optional<manager::RetryId::Sent> kept = restarted.earlier(S("mobile_sale"), cart, c.at);
        ASSERT_EQ(kept.has_value(), c.remembered);
        if (kept) {
            EXPECT_EQ(kept->dev, S("D1"));
            EXPECT_EQ(kept->id, first);
        }
        EXPECT_EQ(restarted.idFor(S("D1"), S("mobile_sale"), cart, c.at) == first, c.remembered);
    }
    // What a damaged file holds is nothing remembered.
    manager::RetryId damaged(clock);
    damaged.load(Value(mireld::ValueList{Value("x"), Value(ValueMap{{"dev", "D1"}})}), sent);
    EXPECT_TRUE(damaged.toValue(sent).asList().isEmpty());
}

// A cart's lines are the same sale in any order and under any keys; a product order is kept at
// any age, since a computer carries it out at any age, while a sale is forgotten once no computer
// runs it.
TEST(MgrRetry, ASaleIsTheSameInAnyOrderOfItsLinesAndOnlyLateKindsAreForgottenByAge) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 sent = 1'765'000'100'000;
    const auto sale = [](std::initializer_list<std::pair<const char*, qint64>> lines) {
        ValueMap keyed;
        int i = 0;
        for (const auto& [id, q] : lines) keyed.insert(QStringLiteral("l%1").arg(i++), ValueMap{{"id", id}, {"q", q}});
        return ValueMap{{"lines", keyed}, {"pay", "cash"}, {"who", "owner"}};
    };
    manager::RetryId retry(clock);
    const QString first = retry.idFor(S("D1"), S("mobile_sale"), sale({{"p1", 1000}, {"p2", 2000}}), sent);
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), sale({{"p2", 2000}, {"p1", 1000}}), sent), first);
    const std::optional<manager::RetryId::Sent> again = retry.earlier(S("mobile_sale"), sale({{"p2", 2000}, {"p1", 1000}}), sent);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->id, first);
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), sale({{"p2", 1000}, {"p1", 2000}}), sent).has_value());
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), sale({{"p1", 1000}}), sent).has_value());

    const ValueMap product{{"productId", ""}, {"name", "Tea"}, {"price", 2000}};
    const QString made = retry.idFor(S("D1"), S("upsert_product"), product, sent);
    const qint64 muchLater = sent + 24 * 3'600'000;
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), sale({{"p1", 1000}, {"p2", 2000}}), muchLater).has_value());
    EXPECT_EQ(retry.idFor(S("D1"), S("upsert_product"), product, muchLater), made);
}

// A send dated ahead of the server's time by more than a clock's error (a phone clock moved
// ahead) is taken as sent at the time it is first judged: kept one window from then, never for
// hours; one within the error keeps its own date.
TEST(MgrRetry, ASendDatedAheadOfTheServerIsKeptOneWindowAtMost) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 now = 1'765'000'100'000;
    const qint64 window = manager::RetryId::kRememberMs;
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1000}}}}}, {"pay", "cash"}};
    const struct {
        const char* what;
        qint64 ahead;
        qint64 keptUntil;  // the last moment it is still remembered
    } cases[] = {
        {"three hours ahead", 3 * 3'600'000, now + window},
        {"half a minute ahead", 30'000, now + 30'000 + window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Value kept(mireld::ValueList{Value(ValueMap{
            {"dev", "D1"}, {"id", "1765ABCD"}, {"type", "mobile_sale"}, {"args", cart}, {"at", now + c.ahead}})});
        manager::RetryId loaded(clock);
        loaded.load(kept, now);
        EXPECT_TRUE(loaded.earlier(S("mobile_sale"), cart, c.keptUntil).has_value());
        EXPECT_FALSE(loaded.earlier(S("mobile_sale"), cart, c.keptUntil + 1).has_value());
    }
}

}  // namespace
