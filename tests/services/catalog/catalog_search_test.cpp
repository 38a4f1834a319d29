// Product search over the normalised index text, and the customer search.
#include "catalog_test_support.h"

namespace {

using catalogtest::CatalogFixture;
using data::Customer;
using data::Product;

// Six products: three hold the token زيت in their names, product 5 is stopped so the onlyActive
// flag has something to hide, and only product 2 has a PLU, "12".
class CatalogSearchTest : public CatalogFixture {
  protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        loadProducts({
            Product{.id = "1",
                    .name = QStringLiteral("زيت عافية 1.5 لتر"),
                    .barcode = "6221001",
                    .categoryId = "oil"},
            Product{.id = "2",
                    .name = QStringLiteral("أرز الضحى"),
                    .barcode = "6222002",
                    .plu = "12",
                    .categoryId = "dry"},
            Product{
                .id = "3", .name = QStringLiteral("زيت كريستال"), .barcode = "6223003", .categoryId = "oil"},
            Product{
                .id = "4", .name = QStringLiteral("Pepsi Cola"), .barcode = "500", .categoryId = "drinks"},
            Product{.id = "5", .name = QStringLiteral("زيت ذرة قديم"), .categoryId = "oil", .active = false},
            Product{.id = "6", .name = QStringLiteral("سكر الأسرة"), .categoryId = "dry"},
        });
    }
};

// Each case searches with limit 60, which is above the six products, so no case is cut short by
// the limit.
TEST_F(CatalogSearchTest, TokensMatchAnywhereInAnyOrder) {
    struct Case {
        QString query;
        QString category;
        bool onlyActive;
        QStringList ids;  // in name order
    };
    const Case cases[] = {
        {QStringLiteral("زيت"), {}, true, {"1", "3"}},
        {QStringLiteral("  لتر   زيت "), {}, true, {"1"}},  // any order, extra blanks
        {QStringLiteral("زيت\tعافيه"), {}, true, {"1"}},    // teh marbuta and a tab
        {QStringLiteral("ارز"), {}, true, {"2"}},           // hamza form of the name
        {QStringLiteral("٦٢٢٣"), {}, true, {"3"}},          // Arabic-Indic digits find the barcode
        {"00012", {}, true, {}},                            // the PLU is indexed unpadded
        {"12", {}, true, {"2"}},
        {"PEPSI cola", {}, true, {"4"}},                      // Latin case
        {QStringLiteral("زيت"), {}, false, {"1", "5", "3"}},  // stopped products when asked
        {QStringLiteral("زيت ذره"), {}, true, {}},
        {QStringLiteral("زيت"), "dry", true, {}},
        {"", "dry", true, {"2", "6"}},
        {"  ", {}, true, {"2", "1", "3", "6", "4"}},
        {"nothing", {}, true, {}},
        {QStringLiteral("ز"), {}, true, {"1", "2", "3"}},  // one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString() + " / " + c.category.toStdString());
        // Names sort by UTF-16 code units: Latin before Arabic.
        QStringList expected = c.ids;
        // The expected ids are put in name order here rather than trusted as listed, so a case
        // only has to say which products match; the stable sort keeps the listed order where names
        // are equal.
        std::stable_sort(expected.begin(), expected.end(), [this](const QString& a, const QString& b) {
            return catalog->products().value(a).name < catalog->products().value(b).name;
        });
        EXPECT_EQ(ids(catalog->search(c.query, c.category, 60, c.onlyActive)), expected);
    }
}

// The ids run against the names: i = 0 gets id m69 and name "item 00". A result taken in key order
// would start at "item 69", so getting "item 00" first shows the limit is applied after sorting by
// name.
TEST_F(CatalogSearchTest, LimitKeepsTheFirstByName) {
    QList<Product> many;
    for (int i = 0; i < 70; ++i)
        many.append(Product{.id = QStringLiteral("m%1").arg(69 - i, 2, 10, QChar(u'0')),
                            .name = QStringLiteral("item %1").arg(i, 2, 10, QChar(u'0'))});
    // These come on top of the six products from SetUp, none of which holds "item", so exactly the
    // 70 match.
    loadProducts(many);
    const auto all = catalog->search("item");
    ASSERT_EQ(all.size(), 60);  // default limit
    EXPECT_EQ(all.first().name, "item 00");
    EXPECT_EQ(all.last().name, "item 59");
    EXPECT_EQ(names(catalog->search("item", {}, 3)), QStringList({"item 00", "item 01", "item 02"}));
    // A limit of 0 gives an empty list, not an unlimited one.
    EXPECT_TRUE(catalog->search("item", {}, 0).isEmpty());
}

TEST_F(CatalogSearchTest, EqualNamesKeepMapOrder) {
    // Stored b first, then a: the result a, b shows that ties in name follow key order, not the
    // order of storing.
    loadProducts({Product{.id = "b", .name = "Same"}, Product{.id = "a", .name = "Same"}});
    EXPECT_EQ(ids(catalog->search("same")), QStringList({"a", "b"}));  // key order a, b
}

// c3 is stopped, so the blank query and احمد leave it out. Zed comes first because Latin sorts
// before Arabic. A customer's name and phone are matched as one string, so "علي 0100" has to run
// across the end of the name, a blank and the start of the phone.
TEST_F(CatalogSearchTest, CustomersMatchNameAndPhoneAsOnePiece) {
    put("customers", "c1",
        Customer{.id = "c1", .name = QStringLiteral("محمود علي"), .phone = "01001234567"}.toMap());
    put("customers", "c2",
        Customer{.id = "c2", .name = QStringLiteral("أحمد سامي"), .phone = "0122"}.toMap());
    put("customers", "c3",
        Customer{.id = "c3", .name = QStringLiteral("احمد قديم"), .active = false}.toMap());
    put("customers", "c4", Customer{.id = "c4", .name = "Zed", .phone = "0155"}.toMap());
    // put writes straight to the store, and the catalogue only sees these customers after load.
    catalog->load();
    struct Case {
        QString text;
        QStringList ids;
    };
    const Case cases[] = {
        {"  ", {"c4", "c2", "c1"}},  // every active customer, by name
        {QStringLiteral("احمد"), {"c2"}},
        {QStringLiteral("٠١٠٠"), {"c1"}},
        {QStringLiteral("علي 0100"), {"c1"}},  // the end of the name, a blank, the phone
        {QStringLiteral("0100 علي"), {}},      // one piece, not tokens
        {"zed", {"c4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList got;
        for (const Customer& cu : catalog->searchCustomers(c.text)) got.append(cu.id);
        EXPECT_EQ(got, c.ids);
    }
}

}  // namespace
