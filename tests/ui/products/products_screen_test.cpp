#include "ui/products/products_screen.h"
#include "products_test_support.h"
#include "ui/products/category_dialog.h"
#include "ui_kit/theme.h"

#include <QComboBox>
#include <QScrollBar>

namespace {

using ui::ProductsScreen;

class ProductsScreenTest : public productstest::CatalogueTest {
  protected:
    void TearDown() override {
        _screen.reset();
        CatalogueTest::TearDown();
    }
    ProductsScreen& open(ui::ProductTools tools = {}) {
        _screen = std::make_unique<ProductsScreen>(*_shop, std::move(tools));
        _screen->resize(1280, 800);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    QStringList ids() const {
        QStringList out;
        for (const ui::ProductRow& r : _screen->rows().rows()) out.append(r.product.id);
        return out;
    }
    // Enough products named "صنف 001" on for the active ones to reach count.
    void fillTo(int activeCount) {
        QList<data::Product> list;
        for (int i = int(catalog().activeProducts().size()); i < activeCount; ++i) {
            data::Product p = catalog().newProduct(QStringLiteral("صنف %1").arg(i, 3, 10, QChar(u'0')));
            p.price = 100 + i;
            list.append(p);
        }
        catalog().saveProducts(list);
        catalog().load();  // new products are stored in one go, then read back
    }
    std::unique_ptr<ProductsScreen> _screen;
};

// The query: at most 500 active products by name; a stopped one only with the chip, even when
// its barcode is typed exactly, and then among the active ones, grey and struck through.
TEST_F(ProductsScreenTest, QueryCapsAtFiveHundredAndShowsStoppedOnlyWithTheChip) {
    fillTo(501);
    ASSERT_EQ(catalog().activeProducts().size(), 501);
    ProductsScreen& s = open();
    ASSERT_EQ(s.rows().size(), 500);
    // By name: the 501st name in order is not listed.
    QStringList names;
    for (const data::Product& p : catalog().activeProducts()) names.append(p.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(s.rows().at(0).product.name, names.first());
    EXPECT_EQ(s.rows().at(499).product.name, names.at(499));
    EXPECT_FALSE(ids().contains(QStringLiteral("p-oil")));

    uitest::typeText(s.searchField(), QStringLiteral("6221000000059"));  // the stopped oil's barcode
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_TRUE(s.list()->showingEmpty());
    s.setShowStopped(true);
    ASSERT_EQ(ids(), QStringList{QStringLiteral("p-oil")});
    const ui::NameLook look = ui::nameLook(s.rows().at(0).product);
    EXPECT_EQ(look.color, ui::colors::kGrey);
    EXPECT_TRUE(look.struck);
    EXPECT_FALSE(ui::nameLook(product("p-tea")).struck);

    // Stopped ones come with the active ones, not alone; the category narrows both.
    s.searchField()->clear();
    s.setCategory(QStringLiteral("cat-grocery"));
    EXPECT_EQ(ids(), (QStringList{"p-rice", "p-oil", "p-sugar"}));  // رز, زيت, سكر by name
    s.setShowStopped(false);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("p-sugar")});
    // Words in any order, each a piece of the name, the barcode or the PLU.
    s.setCategory({});
    s.searchField()->setText(QStringLiteral("رومي جبنة"));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("p-cheese")});
    s.searchField()->setText(QStringLiteral("00012"));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("p-cheese")});
}

TEST(ProductsPillTest, ColoursAndTextOfTheStockLevel) {
    const QColor red = ui::colors::kRed, amber(0xD9, 0x77, 0x06), green = ui::colors::kGreen;
    struct Case {
        qint64 level, minStock;
        QColor colour;
    } const cases[] = {
        {-1, 5000, red},  {0, 5000, red},      {0, 0, red},         {5000, 5000, amber},
        {1, 5000, amber}, {5001, 5000, green}, {5000, 0, green},    {1, 1, amber},
        {2, 1, green},    {-3000, 0, red},     {1000, 1000, amber},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::stockPillColor(c.level, c.minStock), c.colour) << c.level << " / " << c.minStock;

    i18n::setAppLang(QStringLiteral("ar"));
    data::Product piece{.id = "a", .name = "a"};
    EXPECT_EQ(ui::stockPillText(piece, 12000), QStringLiteral("12 ") + core::kUnits().value(u"piece"));
    data::Product kg{.id = "b", .name = "b", .unit = "kg", .weighted = true};
    EXPECT_EQ(ui::stockPillText(kg, 2500), QStringLiteral("2.500 ") + core::kUnits().value(u"kg"));
    data::Product odd{.id = "c", .name = "c", .unit = "bundle"};
    EXPECT_EQ(ui::stockPillText(odd, -2000), QStringLiteral("-2 "));  // an unknown unit: no label
}

// The categories: a new one takes colour and sort from the count; a ninth of eight wraps to
// the first colour; after a delete the count is smaller, so sorts can repeat; a rename to
// blanks keeps the name; deleting a category with products leaves them uncategorised, active.
TEST_F(ProductsScreenTest, CategoryLifecycle) {
    ProductsScreen& s = open();
    auto dialogTask = s.openCategories();
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("categoryDialog"));
    ASSERT_TRUE(d);
    auto lines = [&] {
        int n = 0;
        for (QWidget* w : d->findChildren<QWidget*>(QStringLiteral("categoryLine"))) n += w->isVisible();
        return n;
    };
    EXPECT_EQ(lines(), 4);

    for (const char* name : {"خضار", "فاكهة", "لحوم", "مجمدات", "حلويات"}) {
        click(d, "newCategoryButton");
        EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("  %1  ").arg(QString::fromUtf8(name))));
    }
    // A blank name and a cancelled prompt write nothing.
    click(d, "newCategoryButton");
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("   ")));
    click(d, "newCategoryButton");
    EXPECT_TRUE(uitest::answerPrompt(std::nullopt));
    ASSERT_EQ(catalog().categories().size(), 9);
    const QList<data::Category> list = catalog().categoryList();
    EXPECT_EQ(list.at(4).name, QStringLiteral("خضار"));
    EXPECT_EQ(list.at(4).sort, 4);
    EXPECT_EQ(colourName(list.at(4).color), QStringLiteral("#7c3aed"));
    EXPECT_EQ(list.at(7).sort, 7);
    EXPECT_EQ(colourName(list.at(7).color), QStringLiteral("#0891b2"));
    EXPECT_EQ(list.at(8).name, QStringLiteral("حلويات"));  // the ninth wraps around
    EXPECT_EQ(colourName(list.at(8).color), QStringLiteral("#0f766e"));
    EXPECT_EQ(list.at(8).sort, 8);
    EXPECT_EQ(lines(), 9);

    // Delete the drinks (two products in it): asked first; no keeps it.
    auto lineOf = [&](const QString& id) -> QWidget* {
        for (QWidget* w : d->findChildren<QWidget*>(QStringLiteral("categoryLine")))
            if (w->property("categoryId").toString() == id && w->isVisible()) return w;
        return nullptr;
    };
    click(lineOf(QStringLiteral("cat-drinks")), "deleteCategory");
    answerConfirm(false);
    EXPECT_TRUE(catalog().categories().find(QStringLiteral("cat-drinks")));
    click(lineOf(QStringLiteral("cat-drinks")), "deleteCategory");
    answerConfirm(true);
    EXPECT_FALSE(catalog().categories().find(QStringLiteral("cat-drinks")));
    EXPECT_EQ(product("p-tea").categoryId, QString());
    EXPECT_TRUE(product("p-tea").active);
    EXPECT_EQ(stored(QStringLiteral("p-cola")).categoryId, QString());
    // Eight left: the next takes sort 8 again and the first colour.
    click(d, "newCategoryButton");
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("مخبوزات")));
    const QList<data::Category> after = catalog().categoryList();
    ASSERT_EQ(after.size(), 9);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const data::Category& c) { return c.sort == 8; }),
              2);

    // Rename: blanks keep the name; a name is trimmed.
    click(lineOf(QStringLiteral("cat-dairy")), "renameCategory");
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("   ")));
    EXPECT_EQ(catalog().categories().find(QStringLiteral("cat-dairy"))->name, QStringLiteral("ألبان"));
    click(lineOf(QStringLiteral("cat-dairy")), "renameCategory");
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral(" ألبان وأجبان ")));
    EXPECT_EQ(catalog().categories().find(QStringLiteral("cat-dairy"))->name, QStringLiteral("ألبان وأجبان"));
    EXPECT_EQ(catalog().categories().find(QStringLiteral("cat-dairy"))->sort, 1);  // colour and sort stay
    EXPECT_EQ(colourName(catalog().categories().find(QStringLiteral("cat-dairy"))->color),
              QStringLiteral("#2563eb"));

    click(d, "doneButton");
    QApplication::processEvents();
    EXPECT_TRUE(dialogTask.isReady());
    // The page shows the uncategorised products with the grey bar, still listed.
    QApplication::processEvents();
    const int tea = s.rows().indexOf(QStringLiteral("p-tea"));
    ASSERT_GE(tea, 0);
    EXPECT_EQ(s.rows().at(tea).bar, QColor(0x94, 0xA3, 0xB8));
    // The filter lists the renamed category.
    auto* choice = s.findChild<QComboBox*>(QStringLiteral("productCategory"));
    EXPECT_GE(choice->findText(QStringLiteral("ألبان وأجبان")), 0);
    EXPECT_LT(choice->findText(QStringLiteral("مشروبات")), 0);
}

// A user without viewCost sees no cost in the rows, and the editor neither shows the cost nor
// changes it.
TEST_F(ProductsScreenTest, NoCostWithoutTheRight) {
    {
        ProductsScreen& s = open();
        EXPECT_TRUE(s.showsCost());
    }
    signInWith({QStringLiteral("products")});
    QApplication::processEvents();
    EXPECT_FALSE(_screen->showsCost());  // follows the sign-in
    _screen.reset();
    ProductsScreen& s = open();
    EXPECT_FALSE(s.showsCost());
    auto task = s.openEditor(product("p-tea"));
    QApplication::processEvents();
    QDialog* editor = dialog(QStringLiteral("productEditor"));
    ASSERT_TRUE(editor);
    auto* cost = editor->findChild<QLineEdit*>(QStringLiteral("costField"));
    EXPECT_FALSE(cost->isVisibleTo(editor));
    EXPECT_FALSE(editor->findChild<QWidget*>(QStringLiteral("marginPill"))->isVisibleTo(editor));
    editor->findChild<QLineEdit*>(QStringLiteral("priceField"))->setText(QStringLiteral("36"));
    click(editor, "saveButton");
    EXPECT_EQ(product("p-tea").price, 3600);
    EXPECT_EQ(product("p-tea").cost, 2800);
}

// The page follows the catalogue: in place (search text, scroll and focus stay), once per
// turn however many changes, and not at all while hidden.
TEST_F(ProductsScreenTest, FollowsTheCatalogueOnlyWhileShown) {
    fillTo(300);
    ProductsScreen& s = open();
    s.searchField()->setFocus();
    uitest::typeText(s.searchField(), QStringLiteral("صنف"));
    ASSERT_EQ(s.rows().size(), 293);
    QScrollBar* bar = s.list()->view()->verticalScrollBar();
    bar->setValue(3000);
    const int before = s.follower().refreshes();

    data::Product p = product(s.rows().at(60).product.id);
    p.price = 99999;
    catalog().saveProduct(p);
    setLevel(p.id, 7000);
    EXPECT_EQ(s.follower().refreshes(), before);  // not inside the sender's call
    QApplication::processEvents();
    EXPECT_EQ(s.follower().refreshes(), before + 1);
    EXPECT_EQ(s.rows().at(60).product.price, 99999);
    EXPECT_EQ(s.rows().at(60).level, 7000);
    EXPECT_EQ(bar->value(), 3000);
    EXPECT_EQ(s.searchField()->text(), QStringLiteral("صنف"));

    // Hidden (another destination shown): a sale costs the page nothing until it shows again.
    s.hide();
    sell({{"p-tea", 1000}});
    data::Product renamed = product(s.rows().at(0).product.id);
    renamed.name = QStringLiteral("صنف 000 جديد");
    catalog().saveProduct(renamed);
    QApplication::processEvents();
    EXPECT_EQ(s.follower().refreshes(), before + 1);
    EXPECT_TRUE(s.follower().stale());
    s.show();
    EXPECT_EQ(s.follower().refreshes(), before + 2);
    EXPECT_EQ(s.rows().at(0).product.name, QStringLiteral("صنف 000 جديد"));
}

// The tools of the next build: an empty hook says so; a set one runs and the page refreshes.
TEST_F(ProductsScreenTest, ToolButtonsRunTheirHooks) {
    int bulk = 0;
    ui::ProductTools tools;
    tools.bulkAdd = [&](QWidget* context) -> QCoro::Task<> {
        ++bulk;
        EXPECT_NE(context, nullptr);
        co_return;
    };
    ProductsScreen& s = open(tools);
    click(&s, "bulkAddButton");
    EXPECT_EQ(bulk, 1);
    for (const char* name : {"smartArrangeButton", "importExportButton"}) {
        click(&s, name);
        EXPECT_EQ(toastText(&s), QStringLiteral("الشاشة دي لسه مش في النسخة دي")) << name;
    }
    // "Single product" opens the editor for a new product.
    click(&s, "newProductButton");
    QDialog* editor = dialog(QStringLiteral("productEditor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("صنف جديد"));
    closeDialogs();
    // A tap on a row opens that product.
    s.list()->view()->scrollToTop();
    QApplication::processEvents();
    QTest::mouseClick(s.list()->view()->viewport(), Qt::LeftButton, {}, s.list()->cardRect(0).center());
    QApplication::processEvents();
    editor = dialog(QStringLiteral("productEditor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("nameField"))->text(),
              s.rows().at(0).product.name);
}

}  // namespace
