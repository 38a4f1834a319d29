// The checkout placed in the shell: the sales destination shows it over the process's services,
// the shell's function keys reach it, its first payment opens the shift through the shell's
// shift state, and its receipt goes through the shop's print service.
#include "../window_keys.h"
#include "checkout_fixture.h"
#include "platform/printing_fake.h"
#include "services/people/auth.h"
#include "services/print/print_service.h"
#include "services/sync/link/sync_service.h"
#include "ui/checkout/code_entry.h"
#include "ui/checkout/payment_dialog.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_pages.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"

#include <QStackedWidget>

namespace {

using checkouttest::CheckoutTest;
using Lines = QList<QPair<QString, qint64>>;

class SalesPageTest : public CheckoutTest {
  protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        _printer.printerList = {{"Counter", {}, {}, true}};
        services::Services& s = S();
        services::Engine& engine = *s.engine;
        services::AppSettings& settings = *s.settings;
        _shift = std::make_unique<ui::ShiftState>(
            ui::ShiftBook{[&engine, &settings] { return engine.openShiftOf(settings.deviceId()); },
                          [&engine](qint64 cash) {
                              return engine.openShift(services::Actor{"u1", "سارة"}, cash);
                          }});
    }
    void TearDown() override {
        _shell.reset();
        _shift.reset();
        _shop.reset();
        CheckoutTest::TearDown();
    }
    void press(int key, QWidget* to = nullptr) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(to ? to : _shell.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(to ? to : _shell.get(), &up);
        QApplication::processEvents();
    }
    ui::PosScreen* shownCheckout() const {
        auto* stack = _shell->findChild<QStackedWidget*>();
        return stack ? qobject_cast<ui::PosScreen*>(stack->currentWidget()) : nullptr;
    }

    platform::FakePrinting _printer;
    platform::ScopedPrinting _printerScope{_printer};
    std::unique_ptr<ui::ShiftState> _shift;
    std::unique_ptr<ui::Shell> _shell;
};

TEST_F(SalesPageTest, TheShellsSalesPageIsTheCheckoutAndItsKeysReachIt) {
    _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
    _shell->resize(1300, 800);
    _shell->show();
    QApplication::processEvents();
    ui::PosScreen* pos = shownCheckout();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(_shell->posKeys(), pos);
    EXPECT_EQ(_shell->findChild<QWidget*>("notInThisBuild"), nullptr);

    // F2 empties the code field and focuses it.
    pos->codeField()->setText("abc");
    press(Qt::Key_F2);
    EXPECT_TRUE(pos->codeField()->text().isEmpty());
    // F9 with items holds the cart; F9 with an empty cart offers the held ones back.
    S().checkout->cart().add(*S().catalog->products().find("p-milk"), 1000);
    press(Qt::Key_F9);
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    EXPECT_EQ(S().checkout->held().size(), 1);
    press(Qt::Key_F9);
    QWidget* held = uitest::topLevel("heldDialog");
    ASSERT_NE(held, nullptr);
    held->close();
    QApplication::processEvents();

    // F12 on a till with no open shift: the opening cash first, then the payment, then the
    // receipt on the shop's receipt printer, which opens the drawer.
    S().settings->setRoute("receipt", services::PrintRoute(true, "Counter", 1, "t80"));
    S().checkout->cart().add(*S().catalog->products().find("p-rice"), 2000);
    press(Qt::Key_F12);
    QWidget* prompt = uitest::topLevel("promptDialog");
    ASSERT_NE(prompt, nullptr);
    auto* cash = uitest::child<QLineEdit>(prompt, "promptField");
    cash->setText("200");
    QTest::keyClick(cash, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("paymentDialog") != nullptr; }, 60000));
    EXPECT_TRUE(pos->paying());
    auto* pay = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
    pay->confirm();
    ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("receiptPreview") != nullptr; }, 60000));
    press(Qt::Key_Return, uitest::topLevel("receiptPreview"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pos->paying(); }, 60000));

    ASSERT_EQ(sales().size(), 1);
    ASSERT_TRUE(_shift->shift().has_value());
    EXPECT_EQ(_shift->shift()->openingCash, 20000);
    EXPECT_EQ(sales().first().shiftId, _shift->shift()->id);
    EXPECT_EQ(sales().first().total, 7000);
    ASSERT_EQ(_printer.jobs.size(), 1);
    EXPECT_EQ(_printer.jobs[0].printer, "Counter");
    EXPECT_EQ(_printer.rawJobs.size(), 1);
}

// A code the scanner sends without an end key waits a moment for its submit; a key or a click on
// the cart in that moment (the shell's F12 and F9, the pay key) acts on the cart with the code in
// it, and the next customer's cart starts empty.
TEST_F(SalesPageTest, ACodeWithoutAnEndKeyGoesIntoTheCartItWasScannedFor) {
    S().settings->set(services::setting::kReceiptPreview, false);
    S().settings->set(services::setting::kAutoPrintSale, false);
    S().engine->openShift(services::Actor{"u1", "سارة"}, 20000);
    _shift->refresh();
    _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
    _shell->resize(1300, 800);
    _shell->show();
    QApplication::processEvents();
    ui::PosScreen* pos = shownCheckout();
    ASSERT_NE(pos, nullptr);
    uitest::WindowKeys keys;
    const uitest::ScannerPace noEnd{"25 ms, no end key", {25}, -1, 0, Qt::Key_unknown};
    const auto payWithEnter = [&keys] {
        ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("paymentDialog") != nullptr; }, 5000));
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        keys.letGo();
    };
    const struct {
        const char* name;
        std::function<void()> act;
        bool pays;  // else the cart is held
    } cases[] = {
        {"F12, then Enter",
         [&] {
             keys.press(Qt::Key_F12, 60);
             payWithEnter();
         },
         true},
        {"F9", [&] { keys.press(Qt::Key_F9, 60); }, false},
        {"the pay key clicked, then Enter",
         [&] {
             QTest::mouseClick(_shell->findChild<QPushButton*>("payButton"), Qt::LeftButton);
             payWithEnter();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype salesBefore = sales().size();
        const qsizetype heldBefore = S().checkout->held().size();
        S().checkout->cart().add(*S().catalog->products().find("p-rice"), 1000);
        // The counter's window has the keyboard again once the last payment closed.
        QApplication::setActiveWindow(_shell.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(_shell.get()));
        pos->codeField()->setFocus();
        keys.scan("6221234567890", noEnd);
        c.act();
        keys.letGo();
        Lines taken;
        if (c.pays) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sales().size() == salesBefore + 1; }, 5000));
            const data::Sale sale = sales().last();
            for (const data::SaleLine& l : sale.lines) taken.append({l.productId, l.qty});
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return S().checkout->held().size() == heldBefore + 1; }, 5000));
            for (const services::CartLine& l : S().checkout->held().last().lines)
                taken.append({l.product.id, l.qty});
        }
        EXPECT_EQ(taken, (Lines{{"p-rice", 1000}, {"p-milk", 1000}}));
        // No submit comes after: the next customer's cart starts empty.
        QTest::qWait(ui::CodeEntry::kSubmitDelayMs * 2);
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(pos->codeField()->text(), "");
        EXPECT_FALSE(pos->paying());
    }
}

// Without the catalogue and the checkout (a shell shown on its own) the destination keeps the plain
// page instead of a checkout that would have nothing to read.
TEST_F(SalesPageTest, WithoutServicesThePlainPageStays) {
    services::Services& s = S();
    ui::ShopContext bare{*s.settings, *s.auth, _session, *s.engine, *s.sync, {}, s.print.get()};
    ui::PageContext context{bare, *_shift};
    QWidget parent;
    QWidget* page = ui::salesPage(context, &parent);
    EXPECT_EQ(page->objectName(), "notInThisBuild");
    EXPECT_EQ(dynamic_cast<ui::PosKeys*>(page), nullptr);
}

}  // namespace
