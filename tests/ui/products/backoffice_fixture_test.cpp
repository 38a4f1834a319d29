/*
 * Checks that the back-office fixture seeds the categories, products, stock levels, barcodes,
 * scale codes, customers and suppliers other screens' tests count on, and that its helpers sign in
 * users with chosen rights and post sales through the engine. Stock levels and quantities are in
 * thousandths of a unit and prices in hundredths: p-tea's level of 20000 drops to 18000 after a
 * sale of 2000.
 */
#include "../backoffice_fixture.h"

namespace {

using BackOfficeFixture = uitest::BackOfficeTest;

// The seed is what the fixture's header promises: other screens' tests lean on it.
TEST_F(BackOfficeFixture, SeedsTheDocumentedCatalogue) {
    services::Catalog& c = catalog();
    ASSERT_NE(_shop->catalog, nullptr);
    ASSERT_NE(_shop->checkout, nullptr);
    QStringList cats;
    for (const data::Category& cat : c.categoryList()) cats.append(cat.id);
    // The list is compared in the order categoryList returns it, so the category order is part of
    // the promise.
    EXPECT_EQ(cats, (QStringList{"cat-drinks", "cat-dairy", "cat-grocery", "cat-clean"}));
    EXPECT_EQ(c.products().size(), 9);
    // Nine products, seven active: p-oil and p-rice are the two taken out of sale.
    EXPECT_EQ(c.activeProducts().size(), 7);
    EXPECT_FALSE(product("p-oil").active);
    EXPECT_FALSE(product("p-rice").active);
    const std::pair<const char*, qint64> levels[] = {{"p-tea", 20000},  {"p-cola", 12000},
                                                     {"p-milk", 0},     {"p-cheese", 2500},
                                                     {"p-soap", -2000}, {"p-bread", 30000}};
    for (const auto& [id, level] : levels) EXPECT_EQ(c.levelOf(QString::fromLatin1(id)), level) << id;
    EXPECT_EQ(c.barcodeOwner(QStringLiteral("5449000000996")), QStringLiteral("بيبسي كانز"));
    EXPECT_EQ(c.pluIndex().value(QStringLiteral("00012")), QStringLiteral("p-cheese"));
    EXPECT_EQ(c.customers().size(), 3);
    EXPECT_EQ(c.suppliers().size(), 2);
    EXPECT_TRUE(auth().can(u"viewCost"));
}

// Users of chosen rights, and sales posted through the engine as the counter posts them.
TEST_F(BackOfficeFixture, SignsInAndSells) {
    signInWith({QStringLiteral("sell")});
    EXPECT_TRUE(auth().can(u"sell"));
    EXPECT_FALSE(auth().can(u"viewCost"));
    const data::Sale sale = sell({{"p-tea", 2000}, {"p-cheese", 500}});
    // A quantity of 2000 is two units of tea at 3500 each; the half unit of cheese adds 19000.
    EXPECT_EQ(sale.total, 2 * 3500 + 19000);
    EXPECT_EQ(catalog().levelOf(QStringLiteral("p-tea")), 18000);
    EXPECT_EQ(catalog().levelOf(QStringLiteral("p-cheese")), 2000);
    const data::Sale credit = sell({{"p-cola", 1000}}, QList<data::Payment>{{QStringLiteral("credit"), 1000}},
                                   catalog().customers().value(QStringLiteral("c-ahmed")));
    // A payment of 1000 on credit adds exactly 1000 to the customer's balance.
    EXPECT_EQ(catalog().balanceOf(QStringLiteral("c-ahmed")), 1000);
    EXPECT_NE(credit.no, sale.no);
    // Signs the owner back in after the limited user.
    signInOwner();
    EXPECT_TRUE(auth().can(u"products"));
}

}  // namespace
