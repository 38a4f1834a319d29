// The product editor's saves carried out by a real shop computer.
#include "../../shop_phone_fixture.h"
#include "manager/views/products/product_editor.h"

#include <QLineEdit>

namespace product_editor_shop_test {

class MgrEditorShop : public mgrtest::ShopPhoneTest {};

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

}  // namespace
