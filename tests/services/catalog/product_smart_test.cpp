// Reading product names: tokens, kinds, similarity, proposed groups, and the catalogue's
// similar products and arranged order.
#include "services/catalog/product_smart.h"
#include "catalog_test_support.h"
#include "core/arabic_search.h"

namespace {

using catalogtest::CatalogFixture;
using data::Category;
using data::Product;
using services::nameSimilarity;
using services::productKind;
using services::productTokens;
using services::SmartGroup;

TEST(ProductSmartTest, TokensAndKindsOfNames) {
    struct Case {
        QString name;
        QStringList tokens;
        QString kind;
    };
    const Case cases[] = {
        // the number separates, the unit word goes, teh marbuta is normalised
        {QStringLiteral("زيت عافية 1.5 لتر"),
         {QStringLiteral("زيت"), QStringLiteral("عافيه")},
         QStringLiteral("بقالة")},
        // the article goes from a word of 5 characters, stays on one of 4
        {QStringLiteral("الشيبسي"), {QStringLiteral("شيبسي")}, QStringLiteral("شيبسي وتسالي")},
        {QStringLiteral("البن"), {QStringLiteral("البن")}, ""},
        // only stop words and single letters
        {QStringLiteral("كيلو 5 ك g"), {}, ""},
        {"", {}, ""},
        // a keyword under two kinds belongs to the first
        {QStringLiteral("بيتي عصير"),
         {QStringLiteral("بيتي"), QStringLiteral("عصير")},
         QStringLiteral("شيكولاتة وحلويات")},
        // the kind of the first known word, not of the first word
        {QStringLiteral("عافية زيت"),
         {QStringLiteral("عافيه"), QStringLiteral("زيت")},
         QStringLiteral("بقالة")},
        // diacritics, hamza forms, punctuation, Latin case, repeats kept
        {QStringLiteral("أُرز/أرز-Rice"),
         {QStringLiteral("ارز"), QStringLiteral("ارز"), "rice"},
         QStringLiteral("بقالة")},
        // a stop word that is also a keyword never matches
        {QStringLiteral("كيس"), {}, ""},
        // a keyword starting with the article at 5 characters or more cannot match either
        {QStringLiteral("العروسه"), {QStringLiteral("عروسه")}, ""},
        {QStringLiteral("شاي العروسه"),
         {QStringLiteral("شاي"), QStringLiteral("عروسه")},
         QStringLiteral("شاي وقهوة")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(productTokens(c.name), c.tokens);
        EXPECT_EQ(productKind(c.name), c.kind);
        EXPECT_EQ(productTokens(c.name), c.tokens);  // again, from the cache
    }
}

TEST(ProductSmartTest, KeywordTableHasItsFourteenKinds) {
    const auto& table = services::productKindTable();
    ASSERT_EQ(table.size(), 14);
    const int counts[] = {8, 3, 15, 26, 20, 12, 18, 29, 15, 15, 7, 16, 16, 11};
    int total = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].second.size(), counts[i]) << table[i].first.toStdString();
        total += int(table[i].second.size());
    }
    EXPECT_EQ(total, 211);
    EXPECT_EQ(table.first().first, QStringLiteral("كروت الشحن"));
    EXPECT_EQ(table.last().second.last(), QStringLiteral("كبريت"));
    // Every keyword that can match a token gives its own kind or an earlier kind's.
    for (qsizetype i = 0; i < table.size(); ++i)
        for (const QString& keyword : table[i].second) {
            const QString kind = productKind(keyword);
            if (kind.isEmpty()) continue;
            qsizetype at = 0;
            while (table[at].first != kind) ++at;
            EXPECT_LE(at, i) << keyword.toStdString();
        }
}

TEST(ProductSmartTest, SimilarityIsSharedWordsPlusHalfForTheSameKind) {
    struct Case {
        QString a, b;
        double expected;
    };
    const Case cases[] = {
        {QStringLiteral("زيت عافية"), QStringLiteral("زيت عافية"), 1.5},
        {QStringLiteral("عافية"), QStringLiteral("عافية"), 1.0},  // no kind
        {QStringLiteral("زيت عافية"), QStringLiteral("زيت كريستال"), 1.0 / 3 + 0.5},
        {QStringLiteral("زيت عافية"), QStringLiteral("أرز الضحى"), 0.5},    // same kind, no shared word
        {QStringLiteral("عافية عافية زيت"), QStringLiteral("عافية"), 0.5},  // sets, not lists
        {QStringLiteral("شاي"), QStringLiteral("بيبسي"), 0},
        {"1 2", "3 4", 0},  // no tokens at all
        {"", QStringLiteral("زيت"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + " | " + c.b).toStdString());
        EXPECT_DOUBLE_EQ(nameSimilarity(c.a, c.b), c.expected);
        EXPECT_DOUBLE_EQ(nameSimilarity(c.b, c.a), c.expected);
    }
}

TEST(ProductSmartTest, ProposedGroupsKeepKindsAlwaysAndWordsFromTwo) {
    const QList<std::pair<QString, QString>> names = {
        {"1", QStringLiteral("شاي ليبتون")},
        {"2", QStringLiteral("  ماجي مرقة دجاج")},  // kind from its third word
        {"3", QStringLiteral("سَمَرَة 500 جم")},
        {"4", QStringLiteral("سمره كبير")},
        {"5", QStringLiteral("سمرة3")},
        {"6", QStringLiteral("فلاش واحد")},  // a word group of one is dropped
        {"7", QStringLiteral("٥ كيلو")},     // no token: no group
        {"8", QStringLiteral("زيت")},
        {"9", QStringLiteral("زيت ذرة")},
        {"10", QStringLiteral("ورق فويل")},
        {"11", QStringLiteral("ورق سلوفان")},
    };
    const QList<SmartGroup> expected = {
        {QStringLiteral("سَمَرَة"), {"3", "4", "5"}}, {QStringLiteral("بقالة"), {"8", "9"}},
        {QStringLiteral("ورق"), {"10", "11"}},     {QStringLiteral("شاي وقهوة"), {"1"}},
        {QStringLiteral("لحوم ومجمدات"), {"2"}},
    };
    EXPECT_EQ(services::proposeGroups(names), expected);
    EXPECT_TRUE(services::proposeGroups({}).isEmpty());
}

class CatalogSmartTest : public CatalogFixture {};

TEST_F(CatalogSmartTest, SimilarToListsOtherActiveProductsMostAlikeFirst) {
    QList<Product> list = {
        Product{.id = "me", .name = QStringLiteral("زيت عافية 1 لتر"), .categoryId = "oil"},
        Product{.id = "same-words", .name = QStringLiteral("زيت عافية 2 لتر"), .categoryId = "other"},  // 1.5
        Product{.id = "stopped", .name = QStringLiteral("زيت عافية"), .active = false},
        Product{.id = "half", .name = QStringLiteral("زيت كريستال")},                  // 1/3 + 0.5
        Product{.id = "cat", .name = QStringLiteral("زيت ذرة"), .categoryId = "oil"},  // 1/3 + 0.5 + 0.1
        Product{.id = "none", .name = QStringLiteral("بيبسي")},
    };
    for (int i = 0; i < 10; ++i)
        list.append(
            Product{.id = QStringLiteral("rice%1").arg(i), .name = QStringLiteral("أرز %1").arg(i)});  // 0.5
    loadProducts(list);
    const auto got = catalog->similarTo(catalog->products().value("me"));
    ASSERT_EQ(got.size(), 8);
    EXPECT_EQ(ids(got).mid(0, 3), QStringList({"same-words", "cat", "half"}));
    EXPECT_FALSE(ids(got).contains("me"));
    EXPECT_FALSE(ids(got).contains("stopped"));

    // Fewer than 8 when fewer are alike; an uncategorised product gets no category bonus.
    const auto few = catalog->similarTo(Product{.id = "x", .name = QStringLiteral("بيبسي كانز")});
    EXPECT_EQ(ids(few), QStringList({"none"}));
}

TEST_F(CatalogSmartTest, ArrangeOrdersByCategoryKindAndName) {
    put("categories", "late", Category{.id = "late", .name = "Late", .sort = 5}.toMap());
    put("categories", "early", Category{.id = "early", .name = "Early", .sort = 1}.toMap());
    catalog->load();
    const QList<Product> list = {
        Product{.id = "a", .name = QStringLiteral("زيت"), .categoryId = ""},
        Product{.id = "b", .name = QStringLiteral("شاي"), .categoryId = "late"},
        Product{.id = "c", .name = QStringLiteral("بيبسي"), .categoryId = "gone"},   // unknown category
        Product{.id = "d", .name = QStringLiteral("عافية"), .categoryId = "early"},  // no kind: first
        Product{.id = "e", .name = QStringLiteral("أرز"), .categoryId = "early"},    // بقالة
        Product{.id = "f", .name = QStringLiteral("زيت"), .categoryId = "early"},  // بقالة, after أرز
        Product{.id = "g", .name = QStringLiteral("ابريق"), .categoryId = ""},     // no kind, no category
    };
    // Without a category: by kind ("" first, then بقالة, then مشروبات), then name.
    EXPECT_EQ(ids(catalog->arrange(list)), QStringList({"d", "e", "f", "b", "g", "a", "c"}));
    EXPECT_TRUE(catalog->arrange({}).isEmpty());
}

}  // namespace
