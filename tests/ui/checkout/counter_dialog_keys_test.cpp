// The counter's list dialogs finished with the keyboard alone, keys as the window system
// delivers them: the customer picker (F3) and the held carts (F9). Arrows and Enter choose,
// Tab reaches the rows, Escape leaves, and the focus never starts on a destructive button.
// And every dialog the counter opens refuses a scan: it answers none of them.
#include "../window_keys.h"
#include "checkout_fixture.h"
#include "platform/printing.h"
#include "services/checkout/checkout.h"
#include "ui/checkout/function_keys.h"
#include "ui/widgets/views.h"

#include <QCoro/QCoroTask>
#include <QImage>

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>

namespace {

using checkouttest::CheckoutTest;
using uitest::WindowKeys;

class CounterDialogKeysTest : public CheckoutTest {
  protected:
    void press(Qt::Key key, const QString& text = {}) { _keys.press(key, WindowKeys::kPerson, text); }
    void type(const QString& text) { _keys.type(text, WindowKeys::kPerson); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static QString nameOfFocus() { return focused() ? focused()->objectName() : QString(); }
    // The picker for a new F3, its search typed.
    QDialog* pick(const QString& search) {
        _screen->posPickCustomer();
        QDialog* picker = dialog("customerPicker");
        EXPECT_TRUE(picker);
        if (!picker) return nullptr;
        (void)QTest::qWaitForWindowActive(picker);
        if (!search.isEmpty()) type(search);
        return picker;
    }
    static QDialog* dialog(const char* name) {
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w);
                d && d->isVisible() && d->objectName() == QLatin1String(name))
                return d;
        return nullptr;
    }
    std::optional<QString> cartCustomer() const {
        const auto& c = S().checkout->cart().customer();
        return c ? std::optional<QString>(c->id) : std::nullopt;
    }
    void hold(const char* productId) {
        S().checkout->add(*S().catalog->products().find(QString::fromLatin1(productId)), 1000);
        _screen->posHold();
    }

    WindowKeys _keys;
};

TEST_F(CounterDialogKeysTest, CustomerPickerIsFinishedByKeys) {
    open();
    // One customer found: Enter in the search chooses it.
    ASSERT_TRUE(pick(QStringLiteral("منى")));
    EXPECT_EQ(nameOfFocus(), "customerSearch");
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog("customerPicker"));
    EXPECT_EQ(cartCustomer(), "c-mona");

    // Several: Enter takes the keyboard to the first, Down to the next, Enter chooses it.
    ASSERT_TRUE(pick({}));
    press(Qt::Key_Return);
    ASSERT_TRUE(dialog("customerPicker"));
    EXPECT_EQ(nameOfFocus(), "customerRow");
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog("customerPicker"));
    EXPECT_EQ(cartCustomer(), "c-mona");  // علي حسن, then منى سعيد

    // Tab from the search reaches the customers; Up goes back to the first; Space chooses.
    ASSERT_TRUE(pick({}));
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(nameOfFocus(), "customerRow");
    press(Qt::Key_Space, QStringLiteral(" "));
    _keys.letGo();  // a card taps when a person lets go of Space
    EXPECT_EQ(cartCustomer(), "c-ali");
    ASSERT_TRUE(pick({}));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(nameOfFocus(), "customerRow");

    // Escape leaves with the cart's customer as it was.
    press(Qt::Key_Escape);
    EXPECT_FALSE(dialog("customerPicker"));
    EXPECT_EQ(cartCustomer(), "c-ali");
    // Nothing found: Enter chooses nothing and the picker stays.
    ASSERT_TRUE(pick(QStringLiteral("zz")));
    press(Qt::Key_Return);
    EXPECT_TRUE(dialog("customerPicker"));
    press(Qt::Key_Escape);
    EXPECT_EQ(cartCustomer(), "c-ali");
}

// A list longer than the picker scrolls to the customer the keyboard is on.
TEST_F(CounterDialogKeysTest, TheCustomerTheKeyboardIsOnShows) {
    for (int i = 0; i < 12; ++i)
        S().catalog->saveCustomer(
            data::Customer{.id = QStringLiteral("c-%1").arg(i),
                           .name = QStringLiteral("عميل %1").arg(i, 2, 10, QChar(u'0'))});
    open();
    ASSERT_TRUE(pick({}));
    for (int i = 0; i < 14; ++i) press(Qt::Key_Down);
    ASSERT_EQ(nameOfFocus(), "customerRow");
    EXPECT_EQ(focused()->accessibleName(), QStringLiteral("منى سعيد"));  // the last by name
    QScrollArea* area = nullptr;
    for (QWidget* w = focused(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(area);
    const QRect row(focused()->mapTo(area->viewport(), QPoint(0, 0)), focused()->size());
    EXPECT_TRUE(area->viewport()->rect().contains(row));
    press(Qt::Key_Return);
    EXPECT_EQ(cartCustomer(), "c-mona");
}

TEST_F(CounterDialogKeysTest, HeldCartsAreFinishedByKeysAndTheFocusStartsOnACart) {
    open();
    hold("p-milk");
    hold("p-rice");
    hold("p-tea1");
    struct Round {
        QList<Qt::Key> keys;
        const char* resumed;
        qsizetype heldAfter;
    };
    // The keyboard starts on the oldest cart, never on a red drop key: Space resumes it, it does
    // not drop it. Down and Enter resume the next one.
    const Round rounds[] = {{{Qt::Key_Space}, "p-milk", 2}, {{Qt::Key_Down, Qt::Key_Return}, "p-tea1", 1}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.resumed);
        _screen->posResume();
        QDialog* held = dialog("heldDialog");
        ASSERT_TRUE(held);
        (void)QTest::qWaitForWindowActive(held);
        EXPECT_EQ(nameOfFocus(), "heldRow");
        for (Qt::Key k : r.keys) press(k, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
        _keys.letGo();
        EXPECT_FALSE(dialog("heldDialog"));
        EXPECT_EQ(S().checkout->held().size(), r.heldAfter);
        ASSERT_EQ(lines().size(), 1);
        EXPECT_EQ(lines().first().first, r.resumed);
        S().checkout->cart().clear();
    }
    // Escape leaves and keeps every held cart.
    _screen->posResume();
    ASSERT_TRUE(dialog("heldDialog"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(dialog("heldDialog"));
    EXPECT_EQ(S().checkout->held().size(), 1);
}

// Every dialog the counter opens, by its keys and buttons, with the keyboard where the dialog
// puts it (or where the cashier moved it): a scanner's code and its end key choose, type, move
// the keyboard and answer nothing there, at every real scanner's pace (28 ms a key, jittering,
// a key late by a stall, ended by Enter, Tab or nothing). The scan is refused once, with the
// error beep and a toast over the dialog; the cart, its customer, the held carts and every
// field stay as they were, and the dialog waits for the cashier, whose Escape closes it.
TEST_F(CounterDialogKeysTest, EveryDialogOverTheCounterRefusesAScan) {
    struct Case {
        const char* dialog;
        const char* how;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"heldDialog", "the keyboard on the oldest held cart", [this] { _screen->posResume(); }},
        {"customerPicker", "the keyboard in the search", [this] { _screen->posPickCustomer(); }},
        {"customerPicker", "the keyboard on the first customer",
         [this] {
             _screen->posPickCustomer();
             press(Qt::Key_Down);
         }},
        {"catalogSheet", "the products page", [this] { _screen->posOpenCatalog(); }},
        {"hotkeysHelp", "the function keys' help", [this] { ui::showHotkeysHelp(_screen); }},
        {"invoiceDiscountDialog", "the invoice discount", [this] { _screen->posInvoiceDiscount(); }},
        {"confirmDialog", "clearing the cart", [this] { _screen->posClear(); }},
        {"paymentDialog", "paying", [this] { _screen->posPay(); }},
    };
    open();
    hold("p-milk");
    hold("p-rice");
    // One case; a dialog that the scan answered ends its case alone.
    const auto refuses = [this](const Case& c, const uitest::ScannerPace& pace) {
        S().checkout->add(*S().catalog->products().find(QStringLiteral("p-tea1")), 1000);
        const qsizetype heard = beeps().size();
        c.open();
        const QPointer<QDialog> d = dialog(c.dialog);
        ASSERT_NE(d, nullptr);
        (void)QTest::qWaitForWindowActive(d);
        QWidget* focus = focused();
        const auto texts = [&d] {
            QStringList out;
            for (const QLineEdit* field : d->findChildren<QLineEdit*>()) out.append(field->text());
            return out;
        };
        const QStringList textsBefore = texts();
        _keys.scan(QStringLiteral("6220000000024"), pace);
        EXPECT_EQ(lines(), (QList<QPair<QString, qint64>>{{"p-tea1", 1000}}));
        EXPECT_EQ(S().checkout->held().size(), 2);
        EXPECT_EQ(cartCustomer(), std::nullopt);
        EXPECT_TRUE(sales().isEmpty());
        EXPECT_EQ(beeps().mid(heard), QStringList{"err"});
        ASSERT_TRUE(d && dialog(c.dialog) == d) << "the scan answered the dialog";
        EXPECT_EQ(focused(), focus);
        int refusals = 0;
        for (auto* bar : d->findChildren<QLabel*>("toast"))
            refusals += bar->property("error").toBool() ? 1 : 0;
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(texts(), textsBefore);
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog(c.dialog); }, 2000)) << "Escape did not close it";
    };
    for (const uitest::ScannerPace& pace : uitest::scannerPaces()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.how << ", " << pace.name);
            refuses(c, pace);
            if (QDialog* left = dialog(c.dialog)) left->reject();
            S().checkout->cart().clear();
        }
    }
}

// A scanned Code 39 with a blank among its first keys: the blank is a scanner's key, let go at
// once, and taps no card the keyboard is on (a held cart resumed, a customer chosen); the scan is
// refused whole.
TEST_F(CounterDialogKeysTest, ABlankInAScannedCodeTapsNoCard) {
    struct Case {
        const char* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"heldDialog", [this] { _screen->posResume(); }},
        {"customerPicker",
         [this] {
             _screen->posPickCustomer();
             press(Qt::Key_Down);
         }},
    };
    open();
    hold("p-milk");
    hold("p-rice");
    for (const int pace : {5, 28})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.dialog << ", " << pace << " ms a key");
            const qsizetype heard = beeps().size();
            c.open();
            const QPointer<QDialog> d = dialog(c.dialog);
            ASSERT_NE(d, nullptr);
            (void)QTest::qWaitForWindowActive(d);
            ASSERT_TRUE(qobject_cast<ui::TovraCard*>(focused())) << nameOfFocus().toStdString();
            _keys.scan(QStringLiteral("TV 12345678"), uitest::ScannerPace{"", {pace}});
            EXPECT_TRUE(d && dialog(c.dialog) == d) << "the blank tapped a card";
            EXPECT_EQ(S().checkout->held().size(), 2);
            EXPECT_TRUE(lines().isEmpty());
            EXPECT_EQ(cartCustomer(), std::nullopt);
            EXPECT_EQ(beeps().mid(heard), QStringList{"err"});
            if (d) d->reject();
            QApplication::processEvents();
        }
}

// The system print dialog (a shop without a printer set prints through it) over the counter is
// a window like the counter's own: a scan is refused there, its Enter prints nothing. So it is
// too when the print starts while no window is active (a dialog over the counter has just closed
// and the window system has yet to give the counter's window back the keyboard).
TEST_F(CounterDialogKeysTest, ThePrintDialogOverTheCounterRefusesAScan) {
    open();
    QImage page(80, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (const bool noneActive : {false, true}) {
        SCOPED_TRACE(noneActive ? "printed while no window was active" : "printed from the counter");
        if (noneActive)
            QApplication::setActiveWindow(nullptr);
        else
            ASSERT_TRUE(QTest::qWaitForWindowActive(_screen));
        auto task = platform::Printing::system().printWithDialog(
            {"receipt", {{page, platform::PageFormat::mm(80, 80), {}}}});
        const QPointer<QDialog> d = dialog("tovraPrintDialog");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->parentWidget(), _screen->window()) << "the dialog is the counter window's";
        (void)QTest::qWaitForWindowActive(d);
        const qsizetype heard = beeps().size();
        _keys.scan(QStringLiteral("6220000000024"), uitest::ScannerPace{"5 ms, Enter", {5}});
        EXPECT_TRUE(d && d->isVisible()) << "the scan answered the print dialog";
        EXPECT_EQ(beeps().mid(heard), QStringList{"err"});
        if (d) QTimer::singleShot(0, d, &QDialog::reject);
        EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
        QApplication::processEvents();
    }
}

// A question whose red key empties the cart starts with the keyboard on keeping it: a person's
// Enter, pressed before reading it, loses nothing. The red key clears once the keyboard is moved
// to it. (The close question, whose red key loses every cart, is the window's: its own test.)
TEST_F(CounterDialogKeysTest, EnterOnAQuestionThatClearsTheCartKeepsIt) {
    struct Case {
        const char* how;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"F11", [this] { _screen->posClear(); }},
        {"the red clear key",
         [this] { QTest::mouseClick(uitest::child<QPushButton>(_screen, "clearButton"), Qt::LeftButton); }},
    };
    open();
    const QList<QPair<QString, qint64>> milk{{"p-milk", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        scan(QStringLiteral("6221234567890"));
        ASSERT_EQ(lines(), milk);
        c.ask();
        QDialog* question = dialog("confirmDialog");
        ASSERT_NE(question, nullptr);
        (void)QTest::qWaitForWindowActive(question);
        EXPECT_EQ(nameOfFocus(), "cancelButton");
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog("confirmDialog"); }, 2000)) << "Enter left it open";
        EXPECT_EQ(lines(), milk) << "Enter emptied the cart";

        c.ask();
        question = dialog("confirmDialog");
        ASSERT_NE(question, nullptr);
        (void)QTest::qWaitForWindowActive(question);
        press(Qt::Key_Tab);
        EXPECT_EQ(nameOfFocus(), "okButton");
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([this] { return lines().isEmpty(); }, 2000))
            << "the red key kept the cart";
        if (QDialog* left = dialog("confirmDialog")) left->reject();
        _keys.letGo();
    }
}

}  // namespace
