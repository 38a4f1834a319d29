// Loading the catalogue and the lookups over its maps.
#include "catalog_test_support.h"
#include "core/arabic_search.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "mireld/errors.h"
#include "mireld/mireld_transaction.h"

#include <limits>
#include <algorithm>

namespace {

using catalogtest::CatalogFixture;
using catalogtest::kNow;
using data::Category;
using data::Customer;
using data::Product;
using data::Promo;
using data::Supplier;
using mireld::ValueMap;

// Starts with empty stores, and each test puts in the records it needs.
class CatalogLoadTest : public CatalogFixture {};

// p2 is stored before p1, so the key list checks that load returns products in key order, not
// storing order. The spy is made just before load, so a count of 1 means a single notification
// covers every store.
TEST_F(CatalogLoadTest, LoadReadsEveryStoreInKeyOrderAndNotifiesOnce) {
    putProduct(Product{.id = "p2", .name = "Tea", .active = false});
    putProduct(Product{.id = "p1", .name = "Rice"});
    put("categories", "c1", Category{.id = "c1", .name = "Food"}.toMap());
    put("promos", "m1", Promo{.id = "m1", .name = "Ten off"}.toMap());
    put("customers", "u1", Customer{.id = "u1", .name = "Ali"}.toMap());
    put("suppliers", "s1", Supplier{.id = "s1", .name = "Nile"}.toMap());
    put("levels", "p1", ValueMap{{"id", "p1"}, {"qty", 2500}});
    put("cust_bal", "u1", ValueMap{{"id", "u1"}, {"bal", 700}, {"points", 12}});
    put("sup_bal", "s1", ValueMap{{"id", "s1"}, {"bal", -300}});

    catalogtest::ChangeCount spy(*catalog);
    catalog->load();
    EXPECT_EQ(spy.count(), 1);

    QStringList keys;
    for (const auto& e : catalog->products()) keys.append(e.key);
    EXPECT_EQ(keys, QStringList({"p1", "p2"}));  // inactive products are held too
    EXPECT_EQ(catalog->products().value("p2").name, "Tea");
    EXPECT_EQ(catalog->categories().value("c1").name, "Food");
    EXPECT_EQ(catalog->promos().value("m1").name, "Ten off");
    EXPECT_EQ(catalog->customers().value("u1").name, "Ali");
    EXPECT_EQ(catalog->suppliers().value("s1").name, "Nile");
    EXPECT_EQ(catalog->levelOf("p1"), 2500);
    EXPECT_EQ(catalog->balanceOf("u1"), 700);
    EXPECT_EQ(catalog->pointsOf("u1"), 12);
    EXPECT_EQ(catalog->supplierBalance("s1"), -300);
    // The text is lowered, and it stays just the name even when the product has no barcode or PLU.
    EXPECT_EQ(catalog->searchText("p2"), "tea");  // inactive products are indexed too
}

TEST_F(CatalogLoadTest, IdsNotHeldGiveZero) {
    catalog->load();
    EXPECT_EQ(catalog->levelOf("nope"), 0);
    EXPECT_EQ(catalog->balanceOf("nope"), 0);
    EXPECT_EQ(catalog->pointsOf("nope"), 0);
    EXPECT_EQ(catalog->supplierBalance("nope"), 0);
}

// k1 has no id and is dropped from products. The levels store keeps p1, p2 and p3 but not k2,
// which also has no id. A real 2.5 rounds to 3, the string "40" reads as 40, and a missing qty
// reads as 0. A customer balance with no points field still gets a points entry of 0.
TEST_F(CatalogLoadTest, OddRecordsAreReadLenientlyOrSkipped) {
    put("products", "k1", ValueMap{{"name", "no id"}});
    put("levels", "k2", ValueMap{{"qty", 5}});
    put("levels", "p1", ValueMap{{"id", "p1"}, {"qty", 2.5}});
    put("levels", "p2", ValueMap{{"id", "p2"}, {"qty", "40"}});
    put("levels", "p3", ValueMap{{"id", "p3"}});
    put("cust_bal", "u1", ValueMap{{"id", "u1"}, {"bal", 10}});
    catalog->load();
    EXPECT_TRUE(catalog->products().isEmpty());
    EXPECT_EQ(catalog->levels().size(), 3);
    EXPECT_EQ(catalog->levelOf("p1"), 3);  // a real rounds half away from zero
    EXPECT_EQ(catalog->levelOf("p2"), 40);
    EXPECT_EQ(catalog->levelOf("p3"), 0);
    EXPECT_EQ(catalog->pointsOf("u1"), 0);
    EXPECT_TRUE(catalog->custPoints().contains("u1"));
}

// p1 is deleted from the store before the reload, and its barcode leaves the index too, so load
// rebuilds the maps rather than merging into them. Once the database is closed, load throws
// without notifying, and the earlier maps keep answering scans.
TEST_F(CatalogLoadTest, ReloadReplacesEverythingAndAFailedReadKeepsTheOldCatalogue) {
    loadProducts({Product{.id = "p1", .name = "Rice", .barcode = "111"}});
    data::dbDel(db->main(), data::st("products"), "p1");
    putProduct(Product{.id = "p9", .name = "Salt", .barcode = "999"});
    catalog->load();
    EXPECT_FALSE(catalog->products().contains("p1"));
    EXPECT_FALSE(catalog->barcodeIndex().contains("111"));
    EXPECT_EQ(catalog->barcodeIndex().value("999"), "p9");

    db->close();
    catalogtest::ChangeCount spy(*catalog);
    EXPECT_THROW(catalog->load(), mireld::DatabaseException);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(catalog->products().size(), 1);
    EXPECT_EQ(catalog->scan("999")->product.id, "p9");
}

// A free function, because expectIndexOf is not a fixture member and cannot use the fixture's ids.
QStringList idsOf(const QList<Product>& list) {
    QStringList out;
    for (const Product& p : list) out.append(p.id);
    return out;
}

// What every index answer must be, worked out the plain way from the products in map order.
void expectIndexOf(const services::Catalog& catalog, const QList<Product>& inOrder) {
    // Codes go in as main, alternates, then carton, product by product, and each insert
    // overwrites. A shared code therefore ends with the last product to hold it, and a code
    // repeated within one product stays with that product. Empty codes are skipped, and PLUs are
    // keyed through pluKeyOf.
    QHash<QString, QString> barcodes, plus;
    for (const Product& p : inOrder) {
        for (const QString& code : QStringList{p.barcode} + p.altBarcodes + QStringList{p.cartonBarcode})
            if (!code.isEmpty()) barcodes.insert(code, p.id);  // the later product owns a shared code
        if (!p.plu.isEmpty()) plus.insert(services::pluKeyOf(p.plu), p.id);
    }
    EXPECT_EQ(catalog.barcodeIndex(), barcodes);
    EXPECT_EQ(catalog.pluIndex(), plus);
    for (const Product& p : inOrder)
        ASSERT_EQ(catalog.searchText(p.id), core::normalizeArabic(QString(p.name + u' ' + p.barcode + u' ' + p.plu)));
    for (const QString& query : {QStringLiteral("زيت"), QStringLiteral("ارز 1"), QStringLiteral("7"),
                                 QStringLiteral("شاي زيت"), QStringLiteral("x")}) {
        // The reference match: normalise the query, split it on blanks and drop the empty pieces,
        // then keep active products whose index text contains every word. These are stable-sorted
        // by name and cut to the first 40.
        const QStringList words = core::normalizeArabic(query).split(u' ', Qt::SkipEmptyParts);
        QList<Product> matches;
        for (const Product& p : inOrder) {
            const QString text = catalog.searchText(p.id);
            if (p.active && std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); }))
                matches.append(p);
        }
        std::stable_sort(matches.begin(), matches.end(), [](const Product& a, const Product& b) { return a.name < b.name; });
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(idsOf(catalog.search(query, {}, 40)), idsOf(matches.first(std::min<qsizetype>(40, matches.size()))));
    }
}

// Ids are zero-padded, so key order equals i order and the products list can serve as the map
// order. Barcode 100000 + i % 1700 repeats for i and i + 1700. Every third product lists one
// alternate twice as well as its own main code. Odd cartons reuse the product's own barcode, even
// ones take another product's. PLUs i % 900 repeat; for example "0" is held by p00000, p00900,
// p01800 and p02700. Every 13th product is stopped.
TEST_F(CatalogLoadTest, ALargeCatalogueIndexesAsAPassInMapOrderWouldAndKeepsStepAfterSaves) {
    // Thousands of products, the size at which the load builds the index beside the other stores,
    // with codes and PLUs shared between products and repeated within one.
    const QStringList words = {QStringLiteral("زيت"), QStringLiteral("أرز"), QStringLiteral("شاي"),
                               QStringLiteral("سكر"), "cola"};
    QList<Product> products;
    for (int i = 0; i < 3000; ++i) {
        Product p{.id = QStringLiteral("p%1").arg(i, 5, 10, QChar(u'0')),
                  .name = words[i % 5] + u' ' + words[(i / 5) % 5] + u' ' + QString::number(i % 97),
                  .barcode = QString::number(100000 + i % 1700),
                  .active = i % 13 != 0};
        if (i % 3 == 0) p.altBarcodes = {QString::number(200000 + i % 50), p.barcode, QString::number(200000 + i % 50)};
        if (i % 7 == 0) p.cartonBarcode = i % 2 ? p.barcode : QString::number(100000 + (i + 5) % 1700);
        if (i % 4 == 0) p.plu = QString::number(i % 900);
        products.append(p);
    }
    // Every product and one level go in through a single transaction, so the catalogue sees them
    // only at the next load.
    db->main().transaction([&](mireld::MireldTransaction& txn) {
        for (const Product& p : std::as_const(products)) data::dbPut(txn, data::st("products"), p.id, p.toMap());
        data::dbPut(txn, data::st("levels"), "p00001", ValueMap{{"id", "p00001"}, {"qty", 4000}});
    });
    catalogtest::ChangeCount spy(*catalog);
    catalog->load();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(catalog->products().size(), 3000);
    EXPECT_EQ(catalog->levelOf("p00001"), 4000);
    {
        SCOPED_TRACE("after the load");
        expectIndexOf(*catalog, products);
    }

    // Saves change a taken index step by step: a code's owner moves away and comes back.
    const struct {
        // Code 100000 starts with p01700, the later of p00000 and p01700. The first save gives it
        // to p02999, and p02999's old code 101299 falls back to p01299. The last save takes it
        // from p02999 again, so it must return to p01700.
        int product;
        QString barcode, plu;
    } saves[] = {{2999, "100000", "5"}, {0, "999999", ""}, {1700, "100000", "0"}, {2999, "555555", ""}};
    for (const auto& save : saves) {
        Product& p = products[save.product];
        p.barcode = save.barcode;
        p.plu = save.plu;
        // p is replaced by what saveProduct returns, so the next save and the reference both work
        // from the stored product.
        p = catalog->saveProduct(p);
        SCOPED_TRACE(p.id.toStdString());
        expectIndexOf(*catalog, products);
    }
}

// Levels and costs are in thousandths. a gives 1250 × 1500 / 1000 = 1875, and b gives 999 × 333 /
// 1000 = 332.667, which rounds to 333. c's negative level and d's zero add nothing.
TEST_F(CatalogLoadTest, TotalsCountOnlyWhatIsOwedAndStockAbove0) {
    loadProducts({
        Product{.id = "a", .name = "a", .cost = 1250},
        Product{.id = "b", .name = "b", .cost = 999, .active = false},
        Product{.id = "c", .name = "c", .cost = 500},
        Product{.id = "d", .name = "d", .cost = 700},
    });
    catalog->applyPosting(services::PostingChange{.levels = {
                                                      {"a", 1500},  // 1875
                                                      {"b", 333},   // 332.667 -> 333, counted although stopped
                                                      {"c", -4000},
                                                      {"d", 0},
                                                  }});
    EXPECT_EQ(catalog->stockValueAtCost(), 1875 + 333);

    // Only positive balances count: receivables are 500 + 250 = 750, and payables are 900 with
    // s1's -50 left out.
    for (const auto& [id, balance] : {std::pair{"u1", 500}, {"u2", -200}, {"u3", 250}})
        catalog->applyPosting(services::PostingChange{.customer = services::PostingChange::Party{id, balance, 0}});
    for (const auto& [id, balance] : {std::pair{"s1", -50}, {"s2", 900}})
        catalog->applyPosting(services::PostingChange{.supplier = services::PostingChange::Party{id, balance, 0}});
    EXPECT_EQ(catalog->totalReceivables(), 750);
    EXPECT_EQ(catalog->totalPayables(), 900);
}

// A balance stored past the money limit (by an older build) spoils its own figure alone: the
// totals of what customers and suppliers owe leave it out, never wrapping around.
TEST_F(CatalogLoadTest, ABalanceStoredOutOfRangeSpoilsOnlyItself) {
    // Adding u1 and u2 at the qint64 maximum would overflow, and u4 at 1,000,000,001 is above the
    // money limit. All three are left out of the total, while u3's 500 still counts. On the
    // supplier side, s1 is left out and 900 + 3 remain.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    for (const auto& [id, balance] : {std::pair{"u1", kMost}, {"u2", kMost}, {"u3", 500}, {"u4", 1'000'000'001}})
        catalog->applyPosting(services::PostingChange{.customer = services::PostingChange::Party{id, balance, 0}});
    for (const auto& [id, balance] : {std::pair{"s1", kMost - 1}, {"s2", 900}, {"s3", 3}})
        catalog->applyPosting(services::PostingChange{.supplier = services::PostingChange::Party{id, balance, 0}});
    EXPECT_EQ(catalog->totalReceivables(), 500);
    EXPECT_EQ(catalog->totalPayables(), 903);
}

// A level or cost stored out of range (a barcode typed as a count by an older build) spoils the
// stock value alone: it is said to be out of range, and every other figure goes on.
TEST_F(CatalogLoadTest, AFigureStoredOutOfRangeSpoilsOnlyTheStockValue) {
    // When a figure is out of range, stockValueAtCost gives nullopt rather than throwing. The
    // largest in-range line adds exactly to a's 1875. A negative level is skipped before any range
    // check. In every case lowStock still lists a (1500 ≤ 2000), so only the stock value is
    // spoiled.
    constexpr qint64 kBarcode = 6'221'234'567'890'000;  // 13 digits typed as pieces
    const struct {
        const char* name;
        qint64 level, cost;
        std::optional<qint64> value;  // of the whole stock, beside a's 18.75
    } cases[] = {
        {"a 13-digit level", kBarcode, 1750, std::nullopt},
        {"a cost past the money limit", 1000, 10'000'000'000'000'000, std::nullopt},
        {"one line's most at the money limit", core::kMaxLineQty, core::kMaxAmount,
         1'000'000'000'000'000 + 1875},
        {"a 13-digit level below zero, not counted", -kBarcode, 1750, 1875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads the two products again before posting its own levels.
        loadProducts({
            Product{.id = "a", .name = "a", .cost = 1250, .minStock = 2000},
            Product{.id = "b", .name = "b", .cost = c.cost},
        });
        catalog->applyPosting(services::PostingChange{.levels = {{"a", 1500}, {"b", c.level}}});
        std::optional<qint64> value;
        EXPECT_NO_THROW(value = catalog->stockValueAtCost());
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(names(catalog->lowStock()), QStringList({"a"}));
    }
}

// Zaatar has no level, which counts as 0, and Beans sits exactly at its minimum, so both are
// listed. Cola is above its minimum. Apple's level of -5 is not listed because a minimum of 0
// means none is set. Dates is stopped. lowStock sorts by name, while activeProducts keeps key
// order.
TEST_F(CatalogLoadTest, LowStockListsActiveProductsAtOrBelowTheirMinimumByName) {
    loadProducts({
        Product{.id = "1", .name = "Zaatar", .minStock = 5000},  // no level entry: 0
        Product{.id = "2", .name = "Beans", .minStock = 2000},   // level 2000: at the minimum
        Product{.id = "3", .name = "Cola", .minStock = 1000},    // level 1001: above
        Product{.id = "4", .name = "Apple", .minStock = 0},      // no minimum
        Product{.id = "5", .name = "Dates", .minStock = 3000, .active = false},
    });
    catalog->applyPosting(services::PostingChange{.levels = {{"2", 2000}, {"3", 1001}, {"4", -5}}});
    EXPECT_EQ(names(catalog->lowStock()), QStringList({"Beans", "Zaatar"}));
    EXPECT_EQ(names(catalog->activeProducts()), QStringList({"Zaatar", "Beans", "Cola", "Apple"}));
}

// Categories sort by ascending sort value (-1, 1, 2, 2), and Milk comes before Tea on the tie by
// name.
TEST_F(CatalogLoadTest, CategoryListSortsBySortThenName) {
    put("categories", "a", Category{.id = "a", .name = "Tea", .sort = 2}.toMap());
    put("categories", "b", Category{.id = "b", .name = "Oil", .sort = 1}.toMap());
    put("categories", "c", Category{.id = "c", .name = "Milk", .sort = 2}.toMap());
    put("categories", "d", Category{.id = "d", .name = "Zz", .sort = -1}.toMap());
    catalog->load();
    QStringList got;
    for (const Category& c : catalog->categoryList()) got.append(c.name);
    EXPECT_EQ(got, QStringList({"Zz", "Oil", "Milk", "Tea"}));
}

// A bound of 0 leaves that side open, and a from or to equal to kNow still counts as live.
TEST_F(CatalogLoadTest, LivePromosHoldNowWithinTheirWindowBoundsIncluded) {
    struct Case {
        const char* id;
        qint64 from, to;
        bool active, live;
    };
    const Case cases[] = {
        {"open", 0, 0, true, true},
        {"from-now", kNow, 0, true, true},
        {"to-now", 0, kNow, true, true},
        {"exactly-now", kNow, kNow, true, true},
        {"starts-later", kNow + 1, 0, true, false},
        {"ended", 0, kNow - 1, true, false},
        {"stopped", 0, 0, false, false},
    };
    QStringList expected;
    for (const Case& c : cases) {
        put("promos", c.id, Promo{.id = c.id, .from = c.from, .to = c.to, .active = c.active}.toMap());
        if (c.live) expected.append(c.id);
    }
    catalog->load();
    QStringList got;
    for (const Promo& p : catalog->livePromos()) got.append(p.id);
    std::sort(expected.begin(), expected.end());  // the store's key order is the map's order
    EXPECT_EQ(got, expected);
}

// A single posting carrying levels, a product, a customer and a supplier notifies once. The new
// cost shows through scan, and the stock value becomes 150 × 2000 / 1000 = 300.
TEST_F(CatalogLoadTest, APostingTellsTheCatalogueWhatItChangedAndItNotifiesOnce) {
    loadProducts({Product{.id = "p1", .name = "Rice", .barcode = "111", .cost = 100}});
    catalogtest::ChangeCount spy(*catalog);
    Product touched = catalog->products().value("p1");
    touched.cost = 150;
    catalog->applyPosting(services::PostingChange{
        .levels = {{"p1", 2000}},
        .products = {touched},
        .customer = services::PostingChange::Party{"c1", 700, 12},
        .supplier = services::PostingChange::Party{"s1", -300, 0},
    });
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(catalog->levelOf("p1"), 2000);
    EXPECT_EQ(catalog->scan("111")->product.cost, 150);
    EXPECT_EQ(catalog->stockValueAtCost(), 300);
    EXPECT_EQ(catalog->balanceOf("c1"), 700);
    EXPECT_EQ(catalog->pointsOf("c1"), 12);
    EXPECT_EQ(catalog->supplierBalance("s1"), -300);
    // A product the posting stored that the catalogue did not hold joins it and its index.
    Product fresh{.id = "p2", .name = "Sugar", .barcode = "222"};
    catalog->applyPosting(services::PostingChange{.products = {fresh}});
    EXPECT_EQ(spy.count(), 2);
    ASSERT_TRUE(catalog->scan("222"));
    EXPECT_EQ(catalog->scan("222")->product.id, "p2");
}

}  // namespace
