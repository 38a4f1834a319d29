// The counter inside the shell, over every service of a real shop: a scan reaches the code field
// wherever the keyboard was left, and is added.
#include "../shop_fixture.h"
#include "../window_keys.h"
#include "services/catalog/catalog.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "ui/shell/shell.h"
#include "ui/widgets/glow_button.h"

#include <QLineEdit>

namespace {

class CounterScanTest : public uitest::ShopTest {
  protected:
    void TearDown() override {
        _shell.reset();
        ShopTest::TearDown();
    }
    // Every service: the shell's first page is the counter.
    ui::ShopContext shopContext() override { return ui::shopContextOf(*_services, session()); }

    std::unique_ptr<ui::Shell> _shell;
};

TEST_F(CounterScanTest, AScanReachesTheCodeFieldWhereverTheKeyboardIs) {
    S().catalog->saveProduct(uitest::product("p-milk", "لبن جهينة لتر", 2500, "6221234567890"));
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"));
    ASSERT_TRUE(auth().login(cashier.id, QStringLiteral("1111")).user);
    _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
    _shell->resize(1280, 720);
    _shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_shell.get()));
    auto* field = _shell->findChild<QLineEdit*>(QStringLiteral("codeField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    struct Case {
        const char* where;
        std::function<void()> move;
    } cases[] = {
        {"after a click on the counter's own rail entry",
         [this] {
             for (ui::GlowButton* entry : _shell->findChildren<ui::GlowButton*>(QStringLiteral("railButton")))
                 if (entry->property("dest").toInt() == _shell->current()) QTest::mouseClick(entry, Qt::LeftButton);
         }},
        {"on nothing at all",
         [] {
             if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
         }},
    };
    uitest::WindowKeys keys;
    const uitest::ScannerPace pace{"28 ms, Enter", {28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.move();
        QApplication::processEvents();
        keys.scan(QStringLiteral("6221234567890"), pace);
        QApplication::processEvents();
        ASSERT_EQ(S().checkout->cart().lines().size(), 1);
        EXPECT_EQ(S().checkout->cart().lines().first().product.id, "p-milk");
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), field);
        S().checkout->cart().clear();
    }
}

}  // namespace
