// The cart panel on its own: it draws the checkout service's cart as it is, keeps a row whose
// line did not change, and sends each key the cashier presses as its signal, naming the line.
#include "checkout_fixture.h"
#include "core/money.h"
#include "services/checkout/checkout.h"
#include "ui/checkout/cart_panel.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

namespace {

using checkouttest::CheckoutTest;

class CartPanelKeysTest : public CheckoutTest {
  protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        // The lambda hands the panel the current _quickEdit, so a test can change it before the
        // next row is built.
        _panel = std::make_unique<ui::CartPanel>(*S().checkout, *S().catalog, *S().settings, new QWidget,
                                                 [this] { return _quickEdit; });
        _panel->resize(520, 700);
        _panel->show();
    }
    void TearDown() override {
        // The panel goes first because it holds references to the fixture's services.
        _panel.reset();
        CheckoutTest::TearDown();
    }
    void add(const char* id, qint64 qty = 1000) {
        S().checkout->add(*S().catalog->products().find(QString::fromLatin1(id)), qty);
        // Each change is followed by refresh so the panel draws the cart as it now is.
        _panel->refresh();
    }
    QWidget* row(int i) {
        // Looks a row up by the uid of the i-th cart line; only a visible row with that uid
        // counts.
        const QString uid = S().checkout->cart().lines().value(i).uid;
        for (QWidget* r : _panel->findChildren<QWidget*>("cartLine"))
            if (r->property("uid") == uid && r->isVisible()) return r;
        return nullptr;
    }
    // Null when the row was not found, so the caller's ASSERT_NE reports the missing key instead
    // of crashing.
    QPushButton* key(QWidget* in, const char* name) { return in ? in->findChild<QPushButton*>(name) : nullptr; }

    std::unique_ptr<ui::CartPanel> _panel;
    bool _quickEdit = false;
};

TEST_F(CartPanelKeysTest, EachKeySaysWhatWasPressed) {
    add("p-milk", 2000);
    const QString uid = S().checkout->cart().lines().first().uid;
    using ui::CartPanel;
    struct Case {
        const char* key;
        bool onLine;  // the key is on the line's row, else on the panel
        QList<QVariant> args;
        std::function<QSignalSpy*(CartPanel*)> spy;
    };
    // Wraps a signal in a factory so each case builds its spy just before its click, unaffected by
    // earlier cases.
    const auto on = [](auto signal) {
        return std::function<QSignalSpy*(CartPanel*)>([signal](CartPanel* p) { return new QSignalSpy(p, signal); });
    };
    const Case cases[] = {
        {"customerButton", false, {}, on(&CartPanel::pickCustomerPressed)},
        {"heldButton", false, {}, on(&CartPanel::heldPressed)},
        {"discountButton", false, {}, on(&CartPanel::invoiceDiscountPressed)},
        {"holdButton", false, {}, on(&CartPanel::holdPressed)},
        {"clearButton", false, {}, on(&CartPanel::clearPressed)},
        {"payButton", false, {}, on(&CartPanel::payPressed)},
        {"linePrice", true, {uid}, on(&CartPanel::pricePressed)},
        {"lineQty", true, {uid}, on(&CartPanel::qtyPressed)},
        {"lineMinus", true, {uid, qint64(1000)}, on(&CartPanel::qtyStepped)},
        {"linePlus", true, {uid, qint64(3000)}, on(&CartPanel::qtyStepped)},
    };
    for (const Case& c : cases) {
        // unique_ptr frees each case's spy when the case ends.
        std::unique_ptr<QSignalSpy> spy(c.spy(_panel.get()));
        QPushButton* b = key(c.onLine ? row(0) : _panel.get(), c.key);
        ASSERT_NE(b, nullptr) << c.key;
        b->click();
        ASSERT_EQ(spy->size(), 1) << c.key;
        EXPECT_EQ(spy->first(), c.args) << c.key;
    }
    // A right-click anywhere on a row asks to take its line out.
    QSignalSpy remove(_panel.get(), &CartPanel::removeLinePressed);
    // Five pixels in from the row's corner, a point on the row itself rather than on one of its
    // keys.
    QTest::mouseClick(row(0), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(remove.size(), 1);
    EXPECT_EQ(remove.first().first().toString(), uid);
}

TEST_F(CartPanelKeysTest, TheLineMenuOffersTheProductsEditOnlyWhenAllowed) {
    for (bool allowed : {false, true}) {
        _quickEdit = allowed;
        // The cart is emptied so row(0) is the freshly added line, built under the current
        // _quickEdit.
        S().checkout->cart().clear();
        add("p-rice");
        QPushButton* more = key(row(0), "lineMenu");
        ASSERT_NE(more, nullptr);
        QSignalSpy edit(_panel.get(), &ui::CartPanel::quickEditPressed);
        const QList<QAction*> actions = more->menu()->actions();
        // The quick edit adds one action; the loop triggers it by matching its text, so with none
        // allowed nothing can emit.
        EXPECT_EQ(actions.size(), allowed ? 4 : 3) << allowed;
        for (QAction* a : actions)
            if (a->text().contains(u"السعر الدائم"_qs)) a->trigger();
        EXPECT_EQ(edit.size(), allowed ? 1 : 0) << allowed;
    }
}

TEST_F(CartPanelKeysTest, ShowsTheCartAndKeepsUnchangedRows) {
    EXPECT_TRUE(_panel->findChild<QWidget*>("cartEmpty")->isVisible());
    EXPECT_FALSE(key(_panel.get(), "payButton")->isEnabled());
    add("p-milk");
    QWidget* first = row(0);
    ASSERT_NE(first, nullptr);
    add("p-rice");
    // The milk line did not change: its row is the one already drawn.
    EXPECT_EQ(row(0), first);
    EXPECT_FALSE(_panel->findChild<QWidget*>("cartEmpty")->isVisible());
    EXPECT_EQ(_panel->findChild<QLabel*>("cartTotal")->text(), core::fmtMoney(S().checkout->totals().total));
    EXPECT_TRUE(key(_panel.get(), "payButton")->isEnabled());
    // While a payment runs the pay key is off; the last sale shows with its reprint key.
    _panel->setPaying(true);
    EXPECT_FALSE(key(_panel.get(), "payButton")->isEnabled());
    _panel->setPaying(false);
    // The reprint key only appears once setLastSale has been given a sale.
    EXPECT_EQ(key(_panel.get(), "reprintButton"), nullptr);
    data::Sale last;
    last.no = QStringLiteral("P1-000042");
    last.total = 12345;
    _panel->setLastSale(last);
    QSignalSpy reprint(_panel.get(), &ui::CartPanel::reprintPressed);
    ASSERT_NE(key(_panel.get(), "reprintButton"), nullptr);
    key(_panel.get(), "reprintButton")->click();
    ASSERT_EQ(reprint.size(), 1);
    // The sale travels in the signal as a QVariant and keeps the number it was given.
    EXPECT_EQ(reprint.first().first().value<data::Sale>().no, last.no);
}

}  // namespace
