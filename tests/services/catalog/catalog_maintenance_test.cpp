// Saving, stopping and purging master data, and numbering new PLUs and internal barcodes.
#include "catalog_test_support.h"
#include "data/lenient.h"
#include "mireld/errors.h"
#include "mireld/mireld_record_snapshot.h"
#include "services/errors/engine_error.h"

#include <QRandomGenerator>
#include <gmock/gmock.h>

namespace {

using catalogtest::CatalogFixture;
using catalogtest::ChangeCount;
using catalogtest::kNow;
using data::Category;
using data::Customer;
using data::Product;
using data::Promo;
using data::Supplier;
using mireld::ValueMap;

// Adds readers that go straight to the main database, so tests can compare what was stored with
// what the catalog holds in memory.
class CatalogMaintenanceTest : public CatalogFixture {
  protected:
    std::optional<ValueMap> stored(const char* store, const QString& key) {
        return data::dbGet(db->main(), data::st(QString::fromLatin1(store)), key);
    }
    Product storedProduct(const QString& id) {
        // A missing record yields a product built from an empty map, so comparisons fail on
        // content instead of throwing.
        return Product::fromMap(stored("products", id).value_or(ValueMap{}));
    }
};

TEST_F(CatalogMaintenanceTest, SaveProductStampsWritesIndexesAndNotifies) {
    loadProducts({Product{.id = "a", .name = "Rice", .barcode = "111", .updatedAt = 5}});
    ChangeCount changes(*catalog);
    // Moving the clock shows that saveProduct stamps updatedAt from the clock, replacing the 5
    // that was loaded.
    clock.set(kNow + 60'000);

    Product rice = catalog->products().value("a");
    // Changing the main barcode from 111 to 112 must drop 111 from the scan index, while the new
    // alternate 113 becomes scannable.
    rice.barcode = "112";
    rice.altBarcodes = {"113"};
    const Product saved = catalog->saveProduct(rice);
    // An id the catalog does not hold is added as a new product. Each save signals once, giving
    // two changes.
    const Product added = catalog->saveProduct(Product{.id = "b", .name = "Beans", .plu = "42"});

    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(saved.updatedAt, kNow + 60'000);
    EXPECT_EQ(storedProduct("a"), saved);
    EXPECT_EQ(catalog->products().value("a"), saved);
    EXPECT_EQ(storedProduct("b"), added);
    QStringList order;
    for (const auto& e : catalog->products()) order.append(e.key);
    EXPECT_EQ(order, QStringList({"a", "b"}));  // a new product goes last
    EXPECT_FALSE(catalog->scan("111").has_value());
    EXPECT_EQ(catalog->scan("113")->product.id, "a");
    // The PLU saved as "42" is indexed padded to five digits, as "00042".
    EXPECT_EQ(catalog->pluIndex().value("00042"), "b");
    // "bean" finds "Beans": search matches part of a name in either case.
    EXPECT_EQ(ids(catalog->search("bean")), QStringList({"b"}));
}

TEST_F(CatalogMaintenanceTest, FailedWritesLeaveMemoryAsItWas) {
    loadProducts({Product{.id = "a", .name = "Rice", .barcode = "111"}});
    put("promos", "m", Promo{.id = "m", .name = "old"}.toMap());
    catalog->load();
    ChangeCount changes(*catalog);
    const Product before = catalog->products().value("a");

    // Edits and inserts of every kind of record the catalog holds. Each one must throw and leave
    // memory and indexes exactly as loaded.
    const std::function<void()> writes[] = {
        [&] { catalog->saveProduct(Product{.id = "a", .name = "Changed", .barcode = "999"}); },
        [&] { catalog->saveProduct(Product{.id = "n", .name = "New", .barcode = "888"}); },
        [&] { catalog->saveProducts({Product{.id = "a", .name = "Changed", .barcode = "999"}}); },
        [&] { catalog->deleteProduct("a"); },
        [&] { catalog->savePromo(Promo{.id = "m", .name = "new", .value = 1000}); },
        [&] { catalog->savePromo(Promo{.id = "m2", .name = "new", .value = 1000}); },
        [&] { catalog->saveCustomer(Customer{.id = "c", .name = "Ali"}); },
        [&] { catalog->saveSupplier(Supplier{.id = "s", .name = "Nile"}); },
        [&] { catalog->saveCategory(Category{.id = "k", .name = "Food"}); },
    };
    for (size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(i);
        // Called before each write so that every write in turn meets a failing store.
        failNextMainWrite();
        EXPECT_ANY_THROW(writes[i]());
        EXPECT_EQ(catalog->products().size(), 1);
        EXPECT_EQ(catalog->products().value("a"), before);
        EXPECT_EQ(catalog->scan("111")->product.id, "a");
        EXPECT_FALSE(catalog->scan("999").has_value());
        EXPECT_FALSE(catalog->scan("888").has_value());
        EXPECT_EQ(catalog->promos().value("m").name, "old");
        EXPECT_EQ(catalog->promos().size(), 1);
        EXPECT_TRUE(catalog->customers().isEmpty());
        EXPECT_TRUE(catalog->suppliers().isEmpty());
        EXPECT_TRUE(catalog->categories().isEmpty());
    }
    // No failed write signals a change, and the stored product still matches its loaded form.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(storedProduct("a"), before);
}

TEST_F(CatalogMaintenanceTest, SaveProductsWritesAllWithOneStampAndAddsNewOnesLast) {
    loadProducts({Product{.id = "a", .name = "Rice", .categoryId = "old"},
                  Product{.id = "b", .name = "Tea", .categoryId = "old"}});
    ChangeCount changes(*catalog);
    clock.set(kNow + 5);
    QList<Product> list;
    // "x" is new and given first, yet it must end up after the held "a" and "b". "y" is new and
    // given last.
    list.append(Product{.id = "x", .name = "Stray", .barcode = "777", .categoryId = "c1"});
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
        Product p = catalog->products().value(id);
        p.categoryId = "new";
        list.append(p);
    }
    list.append(Product{.id = "y", .name = "Later", .plu = "00042"});
    // The category passed in the same call is stored too, and the whole call signals only once.
    catalog->saveProducts(list, {Category{.id = "c1", .name = "Dairy", .sort = 3}});

    EXPECT_EQ(changes.count(), 1);
    for (const char* id : {"a", "b", "x", "y"}) {
        SCOPED_TRACE(id);
        // Held and new products alike carry the one stamp kNow + 5.
        EXPECT_EQ(storedProduct(id).updatedAt, kNow + 5);
    }
    EXPECT_EQ(catalog->products().value("a").categoryId, "new");
    EXPECT_EQ(catalog->products().value("b").updatedAt, kNow + 5);
    // Held ones keep their place; new ones follow in the order given.
    QStringList order;
    for (const auto& e : catalog->products()) order.append(e.key);
    EXPECT_EQ(order, (QStringList{"a", "b", "x", "y"}));
    ASSERT_TRUE(catalog->scan("777").has_value());
    EXPECT_EQ(catalog->scan("777")->product.id, "x");
    EXPECT_EQ(catalog->pluIndex().value("00042"), "y");
    EXPECT_EQ(catalog->categories().value("c1").name, "Dairy");
    EXPECT_EQ(stored("categories", "c1").value_or(mireld::ValueMap()).value(u"name").asText(), "Dairy");
}

TEST_F(CatalogMaintenanceTest, DeleteProductOnlyStopsAHeldProduct) {
    loadProducts({Product{.id = "a", .name = "Rice", .barcode = "111"}});
    ChangeCount changes(*catalog);
    // An unknown id does nothing: no signal and no record created.
    catalog->deleteProduct("nope");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(stored("products", "nope").has_value());

    // Deleting only clears active. The record stays, so the barcode still has an owner even though
    // scan and the default search no longer find it.
    catalog->deleteProduct("a");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(storedProduct("a").active);
    EXPECT_FALSE(catalog->products().value("a").active);
    EXPECT_FALSE(catalog->scan("111").has_value());
    EXPECT_EQ(catalog->barcodeOwner("111"), "Rice");  // still holds its code
    EXPECT_TRUE(catalog->search("rice").isEmpty());
    // A search with false as its fourth argument still finds the stopped product.
    EXPECT_EQ(ids(catalog->search("rice", {}, 60, false)), QStringList({"a"}));
}

TEST_F(CatalogMaintenanceTest, PurgeRemovesProductsLevelsAndEveryBatchOfTheirs) {
    loadProducts({Product{.id = "a", .name = "Demo A"}, Product{.id = "b", .name = "Demo B"},
                  Product{.id = "keep", .name = "Real"}});
    put("levels", "a", ValueMap{{"id", "a"}, {"qty", 5000}});
    put("levels", "keep", ValueMap{{"id", "keep"}, {"qty", 7000}});
    put("batches", "a|2026-04-01", ValueMap{{"productId", "a"}, {"expiry", "2026-04-01"}, {"qty", 1000}});
    put("batches", "a|2026-05-01", ValueMap{{"productId", "a"}, {"expiry", "2026-05-01"}, {"qty", 4000}});
    put("batches", "b|2026-04-01", ValueMap{{"productId", "b"}, {"expiry", "2026-04-01"}, {"qty", 1}});
    put("batches", "keep|2026-04-01", ValueMap{{"productId", "keep"}, {"expiry", "2026-04-01"}, {"qty", 1}});
    // A batch whose productId is a number, not text, must survive the purge untouched.
    put("batches", "odd", ValueMap{{"productId", 5}});
    catalog->load();
    ChangeCount changes(*catalog);

    // Duplicate ids and an id never held are tolerated, and the whole purge signals once.
    catalog->purgeProducts({"a", "b", "a", "never-held"});
    EXPECT_EQ(changes.count(), 1);
    QStringList batchKeys;
    // Every batch of "a" and "b" is gone; the batches of "keep" and the odd one remain.
    for (const auto& s : data::st("batches").find(db->main())) batchKeys.append(s.key().asText());
    EXPECT_EQ(batchKeys, QStringList({"keep|2026-04-01", "odd"}));
    EXPECT_FALSE(stored("products", "a").has_value());
    EXPECT_FALSE(stored("levels", "a").has_value());
    EXPECT_TRUE(stored("levels", "keep").has_value());
    // A purged product's level reads as 0, while the kept product still reads its stored 7000.
    EXPECT_EQ(catalog->levelOf("a"), 0);
    EXPECT_EQ(catalog->levelOf("keep"), 7000);
    EXPECT_EQ(catalog->products().size(), 1);

    // A failing write undoes the whole purge: product, batches and memory all remain, and no
    // change is signalled.
    failNextMainWrite();
    EXPECT_ANY_THROW(catalog->purgeProducts({"keep"}));
    EXPECT_TRUE(stored("products", "keep").has_value());
    EXPECT_TRUE(stored("batches", "keep|2026-04-01").has_value());
    EXPECT_TRUE(catalog->products().contains("keep"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(CatalogMaintenanceTest, DeleteCategoryUncategorisesItsProductsWithoutRestamping) {
    put("categories", "k", Category{.id = "k", .name = "Oil"}.toMap());
    put("categories", "other", Category{.id = "other", .name = "Tea"}.toMap());
    loadProducts({Product{.id = "a", .name = "Oil A", .categoryId = "k", .updatedAt = 11},
                  Product{.id = "b", .name = "Tea", .categoryId = "other", .updatedAt = 12},
                  Product{.id = "c", .name = "Oil C", .categoryId = "k", .active = false, .updatedAt = 13}});
    ChangeCount changes(*catalog);
    clock.set(kNow + 1000);
    // The category's products lose their categoryId, the stopped "c" included. updatedAt and
    // active stay as stored, and "b" keeps its other category.
    catalog->deleteCategory("k");

    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(stored("categories", "k").has_value());
    EXPECT_FALSE(catalog->categories().contains("k"));
    for (const auto& [id, category, updatedAt, active] :
         {std::tuple{"a", "", 11, true}, std::tuple{"b", "other", 12, true},
          std::tuple{"c", "", 13, false}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(storedProduct(id).categoryId, category);
        EXPECT_EQ(storedProduct(id).updatedAt, updatedAt);
        EXPECT_EQ(storedProduct(id).active, active);
        EXPECT_EQ(catalog->products().value(id), storedProduct(id));
    }
}

TEST_F(CatalogMaintenanceTest, PartiesPromosAndCategoriesAreStoredAndHeld) {
    ChangeCount changes(*catalog);
    const Category cat{.id = "k", .name = "Oil", .color = 0xFF112233, .sort = 4};
    const Promo promo{.id = "m", .name = "Ten", .value = 1000};
    const Customer cust{.id = "c", .name = "Ali", .phone = "0100", .creditLimit = 5000};
    const Supplier sup{.id = "s", .name = "Nile", .phone = "02"};
    catalog->saveCategory(cat);
    catalog->savePromo(promo);
    catalog->saveCustomer(cust);
    catalog->saveSupplier(sup);
    // Each of the four saves signals once.
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(Category::fromMap(*stored("categories", "k")), cat);
    EXPECT_EQ(Promo::fromMap(*stored("promos", "m")), promo);
    EXPECT_EQ(Customer::fromMap(*stored("customers", "c")), cust);
    EXPECT_EQ(Supplier::fromMap(*stored("suppliers", "s")), sup);
    EXPECT_EQ(catalog->categories().value("k"), cat);
    EXPECT_EQ(catalog->promos().value("m"), promo);
    EXPECT_EQ(catalog->customers().value("c"), cust);
    EXPECT_EQ(catalog->suppliers().value("s"), sup);

    // Unlike deleteProduct, deleting an unknown promo still signals, so the count rises by two.
    catalog->deletePromo("m");
    catalog->deletePromo("never");
    EXPECT_EQ(changes.count(), 6);
    EXPECT_FALSE(stored("promos", "m").has_value());
    EXPECT_TRUE(catalog->promos().isEmpty());
}

// A promotion's figures are held to their limits at its door, as every figure typed is: a rate to
// 100 %, an amount, a fixed price or an invoice minimum to the money limit, a quantity to one
// line's most, and each above zero. Nothing of a refused promotion is stored; at each limit it is
// taken.
TEST_F(CatalogMaintenanceTest, APromotionsFiguresAreHeldToTheirLimits) {
    // Amounts are in hundredths, as the refusal text's 10,000,000.00 shows. The limit itself is
    // accepted; 10^16 is above it.
    constexpr qint64 kAmount = 1'000'000'000;  // 10,000,000.00
    constexpr qint64 kQty = 1'000'000'000;     // a million units
    const QString money = QString::fromUtf8("المبلغ أكبر من المسموح (10,000,000.00)");
    const QString rate = QString::fromUtf8("نسبة الخصم ماتزيدش عن 100%");
    const QString qty = QString::fromUtf8("الكمية أكبر من المسموح (1000000)");
    const QString noValue = QString::fromUtf8("اكتب قيمة العرض أكبر من صفر");
    const QString noMinimum = QString::fromUtf8("اكتب حد الفاتورة أكبر من صفر");
    const QString noQty = QString::fromUtf8("اكتب كميات العرض");
    // Quantities use the scale where 1000 is one unit, so kQty is a million units. getPct 10000 is
    // 100 %.
    const auto bxgy = [](qint64 buy, qint64 get, qint64 pct) {
        return Promo{.type = "buy_x_get_y", .productId = "p", .buyQty = buy, .getQty = get, .getPct = pct};
    };
    const struct {
        const char* name;
        Promo promo;
        QString refusal;  // empty: stored
    } cases[] = {
        {"10^16 piasters off each unit",
         Promo{.type = "amount_off", .productId = "p", .value = 10'000'000'000'000'000}, money},
        {"a fixed price of 10^16",
         Promo{.type = "fixed_price", .productId = "p", .value = 10'000'000'000'000'000}, money},
        {"an amount off at the limit", Promo{.type = "amount_off", .productId = "p", .value = kAmount}, {}},
        {"a fixed price at the limit", Promo{.type = "fixed_price", .productId = "p", .value = kAmount}, {}},
        {"101 % off", Promo{.type = "percent_off", .productId = "p", .value = 10100}, rate},
        {"100 % off", Promo{.type = "percent_off", .productId = "p", .value = 10000}, {}},
        {"an invoice minimum of 10^16",
         Promo{.type = "invoice_threshold", .value = 1000, .threshold = 10'000'000'000'000'000}, money},
        {"an invoice minimum at the limit",
         Promo{.type = "invoice_threshold", .value = 1000, .threshold = kAmount},
         {}},
        {"a 13-digit buy quantity", bxgy(1'234'567'890'123'000, 1000, 10000), qty},
        {"a 13-digit get quantity", bxgy(1000, 1'234'567'890'123'000, 10000), qty},
        {"the rest at 150 %", bxgy(2000, 1000, 15000), rate},
        {"a million units each, free", bxgy(kQty, kQty, 10000), {}},
        // Nothing or less is not a promotion, whichever door it came through.
        {"nothing off", Promo{.type = "amount_off", .productId = "p", .value = 0}, noValue},
        {"a piaster more", Promo{.type = "fixed_price", .productId = "p", .value = -1}, noValue},
        {"an invoice minimum of nothing", Promo{.type = "invoice_threshold", .value = 1000}, noMinimum},
        {"buy nothing", bxgy(0, 1000, 10000), noQty},
        {"get less than nothing", bxgy(1000, -1000, 10000), noQty},
    };
    // Each case gets a fresh id m1, m2, ..., so a refused case cannot be confused with one stored
    // earlier.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Promo p = c.promo;
        p.id = QStringLiteral("m%1").arg(++n);
        QString refusal;
        try {
            catalog->savePromo(p);
        } catch (const services::EngineError& e) {
            refusal = e.message();
        }
        // An empty expected refusal means the save must succeed, with the promo held both in the
        // store and in memory. Otherwise neither may have it.
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(stored("promos", p.id).has_value(), c.refusal.isEmpty());
        EXPECT_EQ(catalog->promos().contains(p.id), c.refusal.isEmpty());
    }
}

// Names are kept to a length every receipt and list can show, and without the direction
// overrides that could make a name print as another text.
TEST_F(CatalogMaintenanceTest, NamesAreLimitedAndLoseDirectionOverridesWhereTheyAreSaved) {
    // kMaxNameLength characters are taken as they are; one more is refused.
    const QString longest(services::Catalog::kMaxNameLength, u'x');
    const QString tooLong = longest + u'x';
    const QString spoofed = QString::fromUtf8("Cheese \u202Effo %05\u202C");
    const QString plain = QString::fromUtf8("Cheese ffo %05");

    EXPECT_EQ(catalog->saveProduct(Product{.id = "a", .name = longest}).name, longest);
    // Only the two control characters are dropped; the visible characters stay in their stored
    // order. The cleaned name is both returned and stored.
    EXPECT_EQ(catalog->saveProduct(Product{.id = "b", .name = spoofed}).name, plain);
    EXPECT_EQ(storedProduct("b").name, plain);
    // Refused in the words the person reads, with the limit.
    const auto tooLongRefused = testing::ThrowsMessage<services::EngineError>(
        testing::StrEq("الاسم طويل قوي — الحد 120 حرف"));
    EXPECT_THAT([&] { catalog->saveProduct(Product{.id = "c", .name = tooLong}); }, tooLongRefused);
    // In a batch, one long name refuses the whole call, so the valid "d" is not stored either.
    EXPECT_THAT(
        [&] { catalog->saveProducts({Product{.id = "d", .name = "ok"}, Product{.id = "e", .name = tooLong}}); },
        tooLongRefused);
    EXPECT_FALSE(stored("products", "c"));
    EXPECT_FALSE(stored("products", "d"));  // all or nothing
    // A too-long category name passed along with saveProducts also refuses the products.
    EXPECT_THAT(
        [&] { catalog->saveProducts({Product{.id = "f", .name = "ok"}}, {Category{.id = "g", .name = tooLong}}); },
        tooLongRefused);
    EXPECT_FALSE(stored("products", "f"));

    // Customers get the same cleaning and the same length limit; suppliers and categories the same
    // limit.
    catalog->saveCustomer(Customer{.id = "k", .name = spoofed});
    EXPECT_EQ(catalog->customers().value("k").name, plain);
    EXPECT_THAT([&] { catalog->saveCustomer(Customer{.id = "l", .name = tooLong}); }, tooLongRefused);
    EXPECT_THAT([&] { catalog->saveSupplier(Supplier{.id = "m", .name = tooLong}); }, tooLongRefused);
    EXPECT_THAT([&] { catalog->saveCategory(Category{.id = "n", .name = tooLong}); }, tooLongRefused);
    EXPECT_FALSE(stored("customers", "l"));
    EXPECT_FALSE(stored("suppliers", "m"));
    EXPECT_FALSE(stored("categories", "n"));
}

TEST_F(CatalogMaintenanceTest, NewProductTakesTheShopsTaxAndAFreshId) {
    // The country setting chooses the new product's taxRateBps: 1500 for "sa", 0 for "eg" and
    // "ae".
    for (const auto& [country, tax] : {std::pair{"eg", 0}, std::pair{"sa", 1500}, std::pair{"ae", 0}}) {
        SCOPED_TRACE(country);
        settings->set("country", country);
        const Product p = catalog->newProduct("Milk");
        EXPECT_EQ(p.name, "Milk");
        EXPECT_EQ(p.taxRateBps, tax);
        EXPECT_EQ(p.createdAt, kNow);
        EXPECT_EQ(p.updatedAt, kNow);
        // A 36-character UUID string whose version digit, at index 14, is 7.
        EXPECT_EQ(p.id.size(), 36);
        EXPECT_EQ(p.id.at(14), u'7');
        EXPECT_EQ(p.unit, "piece");
        EXPECT_TRUE(p.active);
        // newProduct only builds a product: each call gives a new id, and nothing is added to the
        // catalog.
        EXPECT_NE(catalog->newProduct("Milk").id, p.id);
        EXPECT_FALSE(catalog->products().contains(p.id));
    }
}

TEST_F(CatalogMaintenanceTest, BarcodeOwnerNamesAnotherHolder) {
    loadProducts(
        {Product{
             .id = "a", .name = "Water", .barcode = "111", .altBarcodes = {"112"}, .cartonBarcode = "119"},
         Product{.id = "b", .name = "Juice", .barcode = "222", .active = false}});
    struct Case {
        QString code, exceptId;
        std::optional<QString> owner;
    };
    // exceptId leaves that product out, so a product being edited does not find its own codes
    // taken. Main, alternate and carton codes all count, stopped products keep theirs, and
    // matching is on the exact text.
    const Case cases[] = {
        {"111", "a", std::nullopt},                          // its own code
        {"111", "b", "Water"},       {"112", "b", "Water"},  // an alternate
        {"119", "", "Water"},                                // a carton code
        {"222", "a", "Juice"},                               // stopped products hold their codes
        {" 111", "b", std::nullopt},                         // exact text only
        {"333", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + "/" + c.exceptId.toStdString());
        EXPECT_EQ(catalog->barcodeOwner(c.code, c.exceptId), c.owner);
    }
}

TEST_F(CatalogMaintenanceTest, NextPluSkipsTakenCodesAndStoresTheCounter) {
    struct Case {
        std::optional<qint64> stored;
        QStringList taken;
        QString expected;
        qint64 n;
    };
    const Case cases[] = {
        {std::nullopt, {"00001", "2"}, "00003", 3},
        {99999, {}, "100000", 100000},
        {41, {"42", "00043", "45"}, "00044", 44},
        {-7, {}, "00001", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Each case starts from no counter and no products, so only its own taken PLUs are in the
        // way.
        data::dbDel(db->main(), data::st("seq"), "plu");
        for (const auto& e : catalog->products()) data::dbDel(db->main(), data::st("products"), e.key);
        if (c.stored) put("seq", "plu", ValueMap{{"n", *c.stored}});
        QList<Product> list;
        for (const QString& plu : c.taken) list.append(Product{.id = "p" + plu, .name = plu, .plu = plu});
        loadProducts(list);
        EXPECT_EQ(catalog->nextPlu(), c.expected);
        // The stored counter ends at the number handed out, not at the last one tried.
        EXPECT_EQ(data::_i(stored("seq", "plu")->value(u"n")), c.n);
    }
    // The number is spent even when never used.
    EXPECT_EQ(catalog->nextPlu(), "00002");
}

TEST_F(CatalogMaintenanceTest, NextPlusNumbersManyAsOneAtATimeWould) {
    put("seq", "plu", ValueMap{{"n", 40}});
    loadProducts({Product{.id = "a", .name = "a", .plu = "42"}, Product{.id = "b", .name = "b", .plu = "00044"}});
    // From a counter of 40: 41, then 43 after skipping the taken 42, then 45 after skipping 00044.
    // The counter is left at 45.
    EXPECT_EQ(catalog->nextPlus(3), (QStringList{"00041", "00043", "00045"}));
    EXPECT_EQ(data::_i(stored("seq", "plu")->value(u"n")), 45);
    // Asking for none gives an empty list and spends nothing, so the next single PLU is 00046.
    EXPECT_TRUE(catalog->nextPlus(0).isEmpty());
    EXPECT_EQ(catalog->nextPlu(), "00046");
}

TEST_F(CatalogMaintenanceTest, NextInternalBarcodeSkipsTakenCodes) {
    // Counter 1 gives the twelve digits 299000000001 plus a final 9. That final digit agrees with
    // the EAN-13 check rule: 2 + 9×3 + 9 + 1×3 = 41, and 41 needs 9 to reach 50.
    EXPECT_EQ(catalog->nextInternalBarcode(), "2990000000019");
    EXPECT_EQ(data::_i(stored("seq", "barcode")->value(u"n")), 1);
    EXPECT_EQ(catalog->nextInternalBarcode(), "2990000000026");

    put("seq", "barcode", ValueMap{{"n", 41}});
    // A stored counter of 41 hands out 42, written as 29900000004 and its final digit.
    EXPECT_EQ(catalog->nextInternalBarcode(), "2990000000422");

    put("seq", "barcode", ValueMap{{"n", 41}});
    loadProducts({Product{.id = "a", .name = "Taken", .altBarcodes = {"2990000000422"}}});
    // 42 is held as an alternate barcode, so 43 is handed out and stored as the counter.
    EXPECT_EQ(catalog->nextInternalBarcode(), "2990000000439");
    EXPECT_EQ(data::_i(stored("seq", "barcode")->value(u"n")), 43);

    put("seq", "barcode", ValueMap{{"n", 999'999'999}});
    const QString wide = catalog->nextInternalBarcode();  // ten counter digits: the first nine
    EXPECT_EQ(wide.left(12), "299100000000");
    EXPECT_EQ(wide.size(), 13);
}

// After any series of saves the indexes equal those a fresh load builds from the same
// database: the incremental upkeep must give exactly the full rebuild's answers.
TEST_F(CatalogMaintenanceTest, IndexesAfterSavesEqualAFreshBuild) {
    const QStringList words = {QStringLiteral("زيت"), QStringLiteral("أرز"), QStringLiteral("شاي"), "cola",
                               QStringLiteral("سكر")};
    const QStringList codes = {"100", "101", "102", "103", "104", "105"};
    QList<Product> start;
    for (int i = 0; i < 12; ++i)
        start.append(Product{.id = QStringLiteral("p%1").arg(i, 2, 10, QChar(u'0')),
                             .name = words[i % words.size()] + QStringLiteral(" %1").arg(i),
                             .barcode = codes[i % codes.size()],
                             .plu = i % 3 ? QString::number(i % 4) : QString()});
    loadProducts(start);

    // A fixed seed makes the 60 steps repeatable.
    QRandomGenerator rng(7);
    auto pick = [&](const QStringList& list) { return list[int(rng.bounded(list.size()))]; };
    int next = 12;  // new products get ids that sort after the held ones, as the store orders them
    for (int step = 0; step < 60; ++step) {
        // One step in six creates the product with the next id; otherwise an id already held is
        // edited.
        const int n = rng.bounded(6) ? int(rng.bounded(next)) : next++;
        const QString id = QStringLiteral("p%1").arg(n, 2, 10, QChar(u'0'));
        // For a new id, value() gives a default product, so its id is set here and an empty name
        // is replaced below.
        Product p = catalog->products().value(id);
        p.id = id;
        switch (rng.bounded(5)) {
            case 0:
                p.name = pick(words) + " " + pick(words);
                break;
            case 1:
                p.barcode = rng.bounded(3) ? pick(codes) : QString();
                break;
            case 2:
                // Alternate barcodes include an empty entry and may repeat a code, so both paths
                // must treat these alike.
                p.altBarcodes = {pick(codes), "", pick(codes)};
                break;
            case 3:
                p.cartonBarcode = pick(codes);
                break;
            default:
                p.plu = rng.bounded(2) ? QString::number(rng.bounded(5)) : QString();
                break;
        }
        if (p.name.isEmpty()) p.name = pick(words);
        // A quarter of the edits to held products go through saveProducts, so both write paths are
        // compared with the rebuild.
        if (catalog->products().contains(id) && rng.bounded(4) == 0) {
            catalog->saveProducts({p});
        } else {
            catalog->saveProduct(p);
        }

        // A second Catalog loaded from the same database supplies the full rebuild to compare
        // against.
        services::Catalog fresh(*db, *settings, platform::Clock::instance());
        fresh.load();
        SCOPED_TRACE(step);
        ASSERT_EQ(catalog->barcodeIndex(), fresh.barcodeIndex());
        ASSERT_EQ(catalog->pluIndex(), fresh.pluIndex());
        for (const auto& e : fresh.products()) ASSERT_EQ(catalog->searchText(e.key), fresh.searchText(e.key));
        // The queries are the empty text, a word, a code and the digit "1", each capped at five
        // results, so order and truncation must match as well.
        for (const QString& q : {QString(), pick(words), pick(codes), QStringLiteral("1")})
            ASSERT_EQ(ids(catalog->search(q, {}, 5)), ids(fresh.search(q, {}, 5)));
    }
}

}  // namespace
