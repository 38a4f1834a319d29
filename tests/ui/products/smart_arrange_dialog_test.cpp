// The smart arrange over a real shop: which products are proposed (uncategorised, a deleted
// category's, never a stopped one; all with the switch), ticking, a proposal named like an
// existing category (blanks and all), the colours of new categories, and the move itself: one
// write, one notification, one audit line.
#include "ui/products/smart_arrange_dialog.h"
#include "core/ids.h"
#include "products_test_support.h"
#include "services/posting/engine.h"

#include <QCheckBox>

namespace {

class SmartArrangeTest : public productstest::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Names the keyword table does not know: grouped by their first word.
        add("z1", "Zeta one", {});
        add("z2", "Zeta two", {});
        add("o1", "Omega one", "gone");  // its category was deleted
        add("o2", "Omega two", {});
        add("o3", "Omega three", {});
        add("o4", "Omega four", {}, false);  // stopped: never proposed
        add("o5", "Omega five", "cat-clean");
    }
    void add(const char* id, const char* name, const QString& categoryId, bool active = true) {
        data::Product p = catalog().newProduct(QString::fromLatin1(name));
        p.id = QString::fromLatin1(id);
        p.categoryId = categoryId;
        p.price = 100;
        p.active = active;
        catalog().saveProduct(p);
    }
    std::unique_ptr<ui::SmartArrangeDialog> open() {
        _window.show();
        auto d = std::make_unique<ui::SmartArrangeDialog>(*_shop, &_window);
        d->show();
        return d;
    }
    static QStringList summary(const QList<services::SmartGroup>& groups) {
        QStringList out;
        for (const auto& g : groups) out.append(g.name + u':' + g.productIds.join(u','));
        return out;
    }
    QWidget _window;
};

TEST_F(SmartArrangeTest, ProposesUncategorisedProductsOrAllWithTheSwitch) {
    auto d = open();
    QStringList groups = summary(d->groups());
    EXPECT_TRUE(groups.contains("Omega:o1,o2,o3")) << groups.join(u' ').toStdString();
    EXPECT_TRUE(groups.contains("Zeta:z1,z2"));
    EXPECT_EQ(d->total(), 5 + (groups.size() > 2 ? int(d->groups().at(2).productIds.size()) : 0));

    d->setIncludeCategorised(true);
    groups = summary(d->groups());
    EXPECT_TRUE(groups.contains("Omega:o1,o2,o3,o5")) << groups.join(u' ').toStdString();
    for (const QString& g : groups) EXPECT_FALSE(g.contains("o4"));

    for (const auto& g : d->groups()) d->setTicked(g.name, false);
    EXPECT_EQ(d->total(), 0);
    EXPECT_FALSE(d->findChild<QPushButton*>("sortButton")->isEnabled());
}

TEST_F(SmartArrangeTest, MovesTheTickedInOneWriteIntoExistingOrNewCategories) {
    // Three more and the one below make eight: the first one this dialog creates takes colour
    // 8 mod 8.
    for (int i = 0; i < 3; ++i)
        catalog().saveCategory(data::Category{.id = QStringLiteral("x%1").arg(i), .name = QStringLiteral("x%1").arg(i),
                                              .sort = 4 + i});
    auto d = open();
    // A category named like a proposal, blanks around it, made after the dialog opened.
    catalog().saveCategory(data::Category{.id = "zeta", .name = "  Zeta ", .sort = 7});
    for (const auto& g : d->groups())
        if (g.name != u"Omega" && g.name != u"Zeta") d->setTicked(g.name, false);
    EXPECT_EQ(d->total(), 5);

    int changes = 0;
    QObject::connect(&catalog(), &services::Catalog::changed, &_window, [&] { ++changes; });
    const qsizetype categoriesBefore = catalog().categories().size();
    EXPECT_EQ(d->apply(), 5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(catalog().categories().size(), categoriesBefore + 1);
    EXPECT_EQ(product("z1").categoryId, "zeta");
    EXPECT_EQ(product("z2").categoryId, "zeta");
    const data::Category* omega = catalog().categories().find(product("o1").categoryId);
    ASSERT_TRUE(omega);
    EXPECT_EQ(omega->name, "Omega");
    EXPECT_EQ(omega->color, qint64(0xFF0F766E));
    EXPECT_EQ(omega->sort, 8);
    EXPECT_EQ(product("o3").categoryId, omega->id);
    EXPECT_EQ(product("o5").categoryId, "cat-clean");
    EXPECT_EQ(stored("o2").categoryId, omega->id);

    const QList<mireld::ValueMap> audit = data::dbAll(_services->db->ledgerAtMs(_clock.nowMs()), data::st("audit"));
    QStringList details;
    for (const mireld::ValueMap& row : audit)
        if (row.value(u"action").asText() == u"smart_arrange") details.append(row.value(u"detail").asText());
    EXPECT_EQ(details, QStringList{"moved=5"});
    EXPECT_EQ(toastText(&_window), QString::fromUtf8("اترتب 5 صنف"));
    EXPECT_FALSE(d->isVisible());

    // Nothing left to sort among the uncategorised.
    closeDialogs();
    auto again = open();
    bool onlyOthers = true;
    for (const auto& g : again->groups())
        onlyOthers &= g.name != u"Omega" && g.name != u"Zeta";
    EXPECT_TRUE(onlyOthers);
}

TEST_F(SmartArrangeTest, ProductsAlreadyInPlaceCountOnTheButtonButAreNotMoved) {
    catalog().saveCategory(data::Category{.id = "omega", .name = "Omega", .sort = 9});
    for (const char* id : {"o1", "o2", "o3", "o5"}) {
        data::Product p = product(QString::fromLatin1(id));
        p.categoryId = "omega";
        catalog().saveProduct(p);
    }
    auto d = open();
    d->setIncludeCategorised(true);
    for (const auto& g : d->groups())
        if (g.name != u"Omega") d->setTicked(g.name, false);
    EXPECT_EQ(d->total(), 4);
    EXPECT_EQ(d->apply(), 0);
    EXPECT_EQ(toastText(&_window), QString::fromUtf8("اترتب 0 صنف"));
}

}  // namespace
