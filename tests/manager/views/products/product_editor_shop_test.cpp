// The product editor's saves carried out by a real shop computer.
#include "../../shop_phone_fixture.h"
#include "manager/views/products/product_editor.h"

#include <QComboBox>
#include <QLineEdit>

namespace product_editor_shop_test {

class MgrEditorShop : public mgrtest::ShopPhoneTest {
  protected:
    using Editor = manager::views::ProductEditor;

    // An editor over the shop's product p1 as its stock row shows it (50 pieces at 10.00), or over
    // a new product; a new one waits for its categories as it asks for them on opening.
    std::unique_ptr<Editor> open(bool existing, qint64 level = 50'000) {
        std::optional<manager::MProduct> product;
        if (existing) {
            product = manager::MProduct(QStringLiteral("p1"),
                                        mireld::ValueMap{{"n", "p1"}, {"p", 1000}, {"c", 700}, {"q", level}, {"u", "piece"}});
        }
        const qint64 asked = categoriesAsked();
        auto editor = std::make_unique<Editor>(*_mgr, QStringLiteral("D1"), product, QString(), manager::views::ScanFn{}, &_parent);
        if (!existing) {
            EXPECT_TRUE(waitUntil([&] { return categoriesAsked() > asked; }));
        }
        return editor;
    }
    static void type(Editor& editor, const char* field, const QString& text) {
        editor.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(text);
    }
    // The answers read (and deleted) by the phone so far.
    qint64 categoriesAsked() const { return server->count(QStringLiteral("DELETE"), QStringLiteral("/shops/S/out/")); }
    qint64 stockOf(const QString& name) const {
        qint64 stock = 0;
        for (const auto& slot : _catalog->products())
            if (slot.value.name == name) stock += _catalog->levelOf(slot.value.id);
        return stock;
    }
    qsizetype productsNamed(const QString& name) const {
        qsizetype n = 0;
        for (const auto& slot : _catalog->products()) n += slot.value.name == name;
        return n;
    }

    QWidget _parent;
};

// A new product saved from the editor, its answer lost, and saved again from the same editor long
// after the window of a late order: the shop carries out a product order at any age, so the
// editor still sends it under its first id, and one product is made with one opening stock.
TEST_F(MgrEditorShop, ANewProductSavedAgainLongAfterALostAnswerIsMadeOnce) {
    QWidget parent;
    manager::views::ProductEditor editor(*_mgr, QStringLiteral("D1"), std::nullopt, QString(), {}, &parent);
    // The editor of a new product asks for the categories first.
    ASSERT_TRUE(waitUntil([&] {
        return server->count(QStringLiteral("DELETE"), QStringLiteral("/shops/S/out/")) == 1;
    }));
    editor.findChild<QLineEdit*>(QStringLiteral("editorName"))->setText(QStringLiteral("Tea"));
    editor.findChild<QLineEdit*>(QStringLiteral("editorPrice"))->setText(QStringLiteral("20"));
    editor.findChild<QLineEdit*>(QStringLiteral("editorQty"))->setText(QStringLiteral("20"));
    const qsizetype before = _catalog->products().size();
    _missAnswers = 1;
    cloudtest::wait(editor.save());
    ASSERT_EQ(_catalog->products().size(), before + 1);  // made, its answer lost
    EXPECT_FALSE(editor.outcome().has_value());

    _clock.advance(18 * 60'000);
    _waitForAnswers = true;
    cloudtest::wait(editor.save());
    EXPECT_EQ(editor.outcome(), std::optional<bool>(true));
    EXPECT_EQ(_catalog->products().size(), before + 1);
    qint64 stock = 0;
    for (const auto& slot : _catalog->products())
        if (slot.value.name == u"Tea") stock += _catalog->levelOf(slot.value.id);
    EXPECT_EQ(stock, 20'000);
}

// A new product's sheet offers the shop's categories; an existing product's stop and resume
// reach the shop and close the sheet with the answer's ok.
TEST_F(MgrEditorShop, TheSheetOffersTheShopsCategoriesAndStopsAndResumesAProduct) {
    _catalog->saveCategory(data::Category{QStringLiteral("c1"), QStringLiteral("Drinks")});
    const std::unique_ptr<Editor> fresh = open(false);
    auto* category = fresh->findChild<QComboBox*>(QStringLiteral("editorCategory"));
    ASSERT_TRUE(waitUntil([&] { return category->count() == 1; }));
    EXPECT_EQ(category->itemText(0), QStringLiteral("Drinks"));
    EXPECT_EQ(category->itemData(0).toString(), QStringLiteral("c1"));

    for (const bool active : {true, false}) {
        SCOPED_TRACE(active);
        const auto editor = std::make_unique<Editor>(
            *_mgr, QStringLiteral("D1"),
            manager::MProduct(QStringLiteral("p1"), mireld::ValueMap{{"n", "p1"}, {"p", 1000}, {"a", active}}), QString(),
            manager::views::ScanFn{}, &_parent);
        cloudtest::wait(editor->toggleActive());
        EXPECT_EQ(editor->outcome(), std::optional<bool>(true));
        EXPECT_EQ(_catalog->products().value(QStringLiteral("p1")).active, !active);
    }
}

// A count whose answer was lost was made on the shop: saved again, it is the same count and is
// not made a second time over a piece sold since. The same figure counted over the stock as it
// stands now is a count of its own.
TEST_F(MgrEditorShop, ACountSavedAgainAfterALostAnswerIsMadeOnce) {
    const std::unique_ptr<Editor> editor = open(true);
    type(*editor, "editorQty", QStringLiteral("20"));
    _missKind = QStringLiteral("adjust_stock");
    _missAnswers = 1;
    cloudtest::wait(editor->save());
    ASSERT_EQ(_catalog->levelOf(QStringLiteral("p1")), 20'000);  // set, its answer lost
    EXPECT_FALSE(editor->outcome().has_value());

    sell(openShift(), {QStringLiteral("p1")});
    ASSERT_EQ(_catalog->levelOf(QStringLiteral("p1")), 19'000);
    _waitForAnswers = true;
    cloudtest::wait(editor->save());
    EXPECT_EQ(editor->outcome(), std::optional<bool>(true));
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("p1")), 19'000);

    const std::unique_ptr<Editor> recount = open(true, 19'000);
    type(*recount, "editorQty", QStringLiteral("20"));
    cloudtest::wait(recount->save());
    EXPECT_EQ(recount->outcome(), std::optional<bool>(true));
    EXPECT_EQ(_catalog->levelOf(QStringLiteral("p1")), 20'000);
}

// A new product whose answer was lost is remembered by the phone, not by its sheet: the same form
// saved from another sheet, also after the phone face started again, makes one product with one
// opening stock; a form that differs is another product.
TEST_F(MgrEditorShop, ANewProductSavedFromAnotherSheetAfterALostAnswerIsMadeOnce) {
    struct Case {
        const char* name;
        bool restart;
        const char* againPrice;
        qsizetype products;
        qint64 stock;
    };
    const Case cases[] = {
        {"Tea", false, "20", 1, 20'000},
        {"Rice", true, "20", 1, 20'000},
        {"Salt", false, "21", 2, 40'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        {
            const std::unique_ptr<Editor> first = open(false);
            type(*first, "editorName", name);
            type(*first, "editorPrice", QStringLiteral("20"));
            type(*first, "editorQty", QStringLiteral("20"));
            _missKind = QStringLiteral("upsert_product");
            _missAnswers = 1;
            cloudtest::wait(first->save());
            ASSERT_EQ(productsNamed(name), 1);  // made, its answer lost
            EXPECT_FALSE(first->outcome().has_value());
        }
        _missKind.clear();
        _waitForAnswers = true;
        if (c.restart) {
            startPhone();
            ASSERT_FALSE(HasFatalFailure());
        }
        const std::unique_ptr<Editor> again = open(false);
        type(*again, "editorName", name);
        type(*again, "editorPrice", QString::fromLatin1(c.againPrice));
        type(*again, "editorQty", QStringLiteral("20"));
        cloudtest::wait(again->save());
        EXPECT_EQ(again->outcome(), std::optional<bool>(true));
        EXPECT_EQ(productsNamed(name), c.products);
        EXPECT_EQ(stockOf(name), c.stock);
    }
}

}  // namespace
