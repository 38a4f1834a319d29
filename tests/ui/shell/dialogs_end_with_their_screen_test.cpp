// A dialog ends with the screen that opened it, and its answer touches nothing of that screen.
// The idle lock and a sign-out end the shell, with every page in it, under an open dialog: each
// row opens one dialog of one page, ends the shell as the gate does, then answers the dialog as
// a person still in front of it would. The dialog must be gone, and (under the sanitizers) no
// answer may reach the freed screen.
#include "../backoffice_fixture.h"
#include "platform/printing_fake.h"
#include "ui/checkout/pos_screen.h"
#include "ui/guarded.h"
#include "ui/settings/settings_screen.h"
#include "ui/shell/shell.h"
#include "ui/widgets/card_list.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {

using ui::Shell;

class DialogsEndWithTheirScreenTest;

struct Opening {
    const char* name;
    const char16_t* dest;  // the shell's destination, by its label
    const char* key;       // the page's key that opens the dialog; none: open does
    // Opens the dialog over the page (and whatever it is opened over).
    std::function<void(DialogsEndWithTheirScreenTest&, QWidget* page)> open;
    const char* dialog;  // the object name of the dialog the shell ends under
    // The person's answer to it; none: its confirming button.
    std::function<void(QDialog*)> answer = {};
};

void PrintTo(const Opening& row, std::ostream* os) {
    *os << row.name;
}

class DialogsEndWithTheirScreenTest : public uitest::BackOfficeTest,
                                      public ::testing::WithParamInterface<Opening> {
  public:
    // What the rows use of the shop.
    using BackOfficeTest::openShift;
    using BackOfficeTest::product;
    using BackOfficeTest::sell;
    void refreshShift() {
        _shift->refresh();
        QApplication::processEvents();
    }

    void SetUp() override {
        BackOfficeTest::SetUp();
        _shop->db = _services->db.get();
        _shift = std::make_unique<ui::ShiftState>(
            ui::ShiftBook{[this] { return engine().openShiftOf(settings().deviceId()); },
                          [this](qint64 cash) { return engine().openShift(auth().actor(), cash); }});
        // A receipt printer and a label printer the printing tab can set up by itself.
        _printing.inventoryRows = {{.name = QStringLiteral("XP-80C"),
                                    .driver = QStringLiteral("XP-80C"),
                                    .port = QStringLiteral("USB001"),
                                    .isDefault = true,
                                    .offline = false,
                                    .status = 0,
                                    .papers = {}},
                                   {.name = QStringLiteral("Label"),
                                    .driver = QStringLiteral("ZDesigner GK420d"),
                                    .port = QStringLiteral("USB002"),
                                    .isDefault = false,
                                    .offline = false,
                                    .status = 0,
                                    .papers = {}}};
        for (const auto& r : _printing.inventoryRows)
            _printing.printerList << platform::PrinterInfo{
                .name = r.name, .url = {}, .model = r.driver, .isDefault = r.isDefault};
    }
    void TearDown() override {
        delete _shell.data();
        settle();
        _window.reset();
        settle();
        BackOfficeTest::TearDown();
    }

    // The shell in the window, as the gate holds it: the window outlives it.
    Shell* openShell() {
        _window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        _shell = new Shell(*_shop, *_shift, _window.get());
        layout->addWidget(_shell);
        _window->resize(1280, 720);
        _window->show();
        QApplication::processEvents();
        return _shell;
    }
    // The shell goes as the gate takes it away at a sign-out: hidden, then deleted once the
    // event loop runs again.
    void endShell() {
        _shell->hide();
        _shell->deleteLater();
        for (int i = 0; i < 50 && _shell; ++i) settle();
        ASSERT_FALSE(_shell);
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    static QDialog* waitFor(const char* name) {
        for (int i = 0; i < 200; ++i) {
            if (QDialog* d = dialog(QString::fromLatin1(name))) return d;
            QTest::qWait(10);
        }
        return nullptr;
    }
    static void click(QWidget* in, const char* name) {
        auto* b = in ? in->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
        ASSERT_TRUE(b) << name;
        b->click();
        QApplication::processEvents();
    }
    void inCart(const char* productId) {
        _services->checkout->add(product(QString::fromLatin1(productId)), 1000);
        QApplication::processEvents();
    }
    // A cart held, and the held carts asked for.
    void holdAndResume(QWidget* page) {
        inCart("p-tea");
        pos(page)->posHold();
        pos(page)->posResume();
    }
    // A sale, opened by its number on the invoices page.
    void openInvoice(QWidget* page) {
        const data::Sale sale = sell({{"p-tea", 1000}});
        auto* search = page->findChild<QLineEdit*>(QStringLiteral("invoiceSearch"));
        search->setText(sale.no);
        emit search->returnPressed();
    }
    // The shift page once a shift is open, and one of its keys pressed.
    void inOpenShift(QWidget* page, const char* key) {
        openShift();
        refreshShift();
        click(page, key);
    }
    static ui::PosScreen* pos(QWidget* page) { return static_cast<ui::PosScreen*>(page); }
    static QWidget* settingsTab(QWidget* page, int tab) {
        auto* screen = static_cast<ui::SettingsScreen*>(page);
        screen->selectTab(tab);
        QApplication::processEvents();
        return screen->page();
    }

    std::unique_ptr<QWidget> _window;
    QPointer<Shell> _shell;
    platform::FakePrinting _printing;
    platform::ScopedPrinting _printScope{_printing};
};

// The confirming button of a dialog, as a click on it: its ok, save or done.
void confirm(QDialog* d) {
    for (const char* name : {"okButton", "saveButton", "doneButton", "sortButton"}) {
        if (auto* b = d->findChild<QPushButton*>(QString::fromLatin1(name)); b && b->isVisible()) {
            b->click();
            return;
        }
    }
    d->accept();
}

void typeAndConfirm(QDialog* d, const char* field, const QString& text) {
    if (auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(field))) e->setText(text);
    confirm(d);
}

using On = DialogsEndWithTheirScreenTest;

const Opening kOpenings[] = {
    // The counter.
    {"CustomerPickerChoosesACustomer", u"البيع", nullptr,
     [](auto&, QWidget* page) { On::pos(page)->posPickCustomer(); }, "customerPicker",
     [](QDialog* d) {
         const auto rows = d->findChildren<QWidget*>(QStringLiteral("customerRow"));
         ASSERT_FALSE(rows.isEmpty());
         QTest::mouseClick(rows.first(), Qt::LeftButton);
     }},
    {"CustomerPickerAsksForANewCustomer", u"البيع", nullptr,
     [](auto&, QWidget* page) { On::pos(page)->posPickCustomer(); }, "customerPicker",
     [](QDialog* d) { On::click(d, "newCustomerButton"); }},
    {"NewCustomerOverThePicker", u"البيع", nullptr,
     [](auto&, QWidget* page) {
         On::pos(page)->posPickCustomer();
         On::click(On::waitFor("customerPicker"), "newCustomerButton");
     },
     "customerEditor", [](QDialog* d) { typeAndConfirm(d, "customerName", QStringLiteral("سلمى")); }},
    {"HeldCartsResumesOne", u"البيع", nullptr, [](auto& t, QWidget* page) { t.holdAndResume(page); },
     "heldDialog",
     [](QDialog* d) {
         const auto rows = d->findChildren<QWidget*>(QStringLiteral("heldRow"));
         ASSERT_FALSE(rows.isEmpty());
         QTest::mouseClick(rows.first(), Qt::LeftButton);
     }},
    {"HeldCartsDropsOne", u"البيع", nullptr, [](auto& t, QWidget* page) { t.holdAndResume(page); },
     "heldDialog", [](QDialog* d) { On::click(d, "dropHeld"); }},
    {"InvoiceDiscount", u"البيع", nullptr,
     [](auto& t, QWidget* page) {
         t.inCart("p-tea");
         On::pos(page)->posInvoiceDiscount();
     },
     "invoiceDiscountDialog"},
    {"ClearTheCart", u"البيع", nullptr,
     [](auto& t, QWidget* page) {
         t.inCart("p-tea");
         On::pos(page)->posClear();
     },
     "confirmDialog"},
    {"OpeningCashBeforePaying", u"البيع", nullptr,
     [](auto& t, QWidget* page) {
         t.inCart("p-tea");
         On::pos(page)->posPay();
     },
     "promptDialog", [](QDialog* d) { typeAndConfirm(d, "promptField", QStringLiteral("100")); }},
    {"Payment", u"البيع", nullptr,
     [](auto& t, QWidget* page) {
         t.openShift();
         t.refreshShift();
         t.inCart("p-tea");
         On::pos(page)->posPay();
     },
     "paymentDialog"},
    {"WeighedProduct", u"البيع", nullptr,
     [](auto& t, QWidget* page) { ui::runGuarded(On::pos(page)->_addProduct(t.product("p-cheese"))); },
     "weightDialog"},
    {"QuickProductEdit", u"البيع", nullptr,
     [](auto&, QWidget* page) { ui::runGuarded(On::pos(page)->_quickEdit("p-tea", true)); },
     "quickEditDialog"},
    // The invoices: the invoice, and the void's reason asked over it.
    {"Invoice", u"الفواتير", nullptr, [](auto& t, QWidget* page) { t.openInvoice(page); }, "invoiceDialog"},
    {"VoidReasonOverTheInvoice", u"الفواتير", nullptr,
     [](auto& t, QWidget* page) {
         t.openInvoice(page);
         On::click(On::waitFor("invoiceDialog"), "voidButton");
     },
     "promptDialog", [](QDialog* d) { typeAndConfirm(d, "promptField", QStringLiteral("غلط")); }},
    // The products and their tools.
    {"NewProduct", u"الأصناف", "newProductButton", nullptr, "productEditor"},
    {"Categories", u"الأصناف", "categoriesButton", nullptr, "categoryDialog"},
    {"NewCategoryOverTheCategories", u"الأصناف", nullptr,
     [](auto&, QWidget* page) {
         On::click(page, "categoriesButton");
         On::click(On::waitFor("categoryDialog"), "newCategoryButton");
     },
     "promptDialog", [](QDialog* d) { typeAndConfirm(d, "promptField", QStringLiteral("خضار")); }},
    {"BulkAdd", u"الأصناف", "bulkAddButton", nullptr, "bulkAddDialog"},
    {"SmartArrange", u"الأصناف", "smartArrangeButton", nullptr, "smartArrangeDialog"},
    {"ProductFile", u"الأصناف", "importExportButton", nullptr, "productCsvDialog"},
    // Stock, customers, purchases, shift, expenses, promotions, reports.
    {"StockCount", u"المخزون", nullptr,
     [](auto&, QWidget* page) {
         auto* list = page->findChild<ui::CardList*>();
         ASSERT_TRUE(list);
         emit list->tapped(0);
     },
     "adjustDialog"},
    {"NewCustomer", u"العملاء", "newCustomer", nullptr, "customerEditor",
     [](QDialog* d) { typeAndConfirm(d, "customerName", QStringLiteral("سلمى")); }},
    {"NewSupplier", u"المشتريات", "newSupplier", nullptr, "supplierEditor"},
    {"OpenAShift", u"الوردية والدرج", "shiftOpen", nullptr, "promptDialog",
     [](QDialog* d) { typeAndConfirm(d, "promptField", QStringLiteral("100")); }},
    {"DepositIntoTheDrawer", u"الوردية والدرج", nullptr,
     [](auto& t, QWidget* page) { t.inOpenShift(page, "shiftDeposit"); }, "promptDialog",
     [](QDialog* d) { typeAndConfirm(d, "promptField", QStringLiteral("100")); }},
    {"CloseTheShift", u"الوردية والدرج", nullptr,
     [](auto& t, QWidget* page) { t.inOpenShift(page, "shiftClose"); }, "closeShiftDialog",
     [](QDialog* d) { typeAndConfirm(d, "countedField", QStringLiteral("0")); }},
    {"NewExpense", u"المصروفات", "newExpense", nullptr, "newExpenseDialog",
     [](QDialog* d) { typeAndConfirm(d, "expenseAmount", QStringLiteral("50")); }},
    {"NewPromotion", u"العروض", "newPromo", nullptr, "promoEditor"},
    {"ReportRange", u"التقارير", "period_custom", nullptr, "rangePicker"},
    // The settings' tabs.
    {"NewUser", u"الإعدادات", nullptr,
     [](auto&, QWidget* page) { On::click(On::settingsTab(page, 5), "newUser"); }, "userEditor"},
    {"AutomaticPrinterSetUp", u"الإعدادات", nullptr,
     [](auto&, QWidget* page) {
         QWidget* tab = On::settingsTab(page, 3);
         QTest::qWait(50);
         On::click(tab, "autoSetup");
     },
     "confirmDialog"},
    {"ReceiptDesignReset", u"الإعدادات", nullptr,
     [](auto&, QWidget* page) { On::click(On::settingsTab(page, 1), "resetDesign"); }, "confirmDialog"},
    {"DemoProductsPurge", u"الإعدادات", nullptr,
     [](auto&, QWidget* page) { On::click(On::settingsTab(page, 7), "purgeDemo"); }, "purgeDialog"},
    {"FactoryReset", u"الإعدادات", nullptr,
     [](auto&, QWidget* page) { On::click(On::settingsTab(page, 7), "factoryReset"); }, "resetDialog",
     [](QDialog* d) { d->reject(); }},
};

TEST_P(DialogsEndWithTheirScreenTest, TheDialogEndsWithTheShellAndItsAnswerReachesNothing) {
    const Opening& row = GetParam();
    Shell* shell = openShell();
    ASSERT_TRUE(shell->goTo(QString::fromUtf16(row.dest)));
    QApplication::processEvents();
    QWidget* page = nullptr;
    for (int i = 0; i < int(ui::kDests().size()) && !page; ++i)
        if (ui::kDests()[i].label == QString::fromUtf16(row.dest)) page = shell->page(i);
    ASSERT_TRUE(page);
    if (row.key)
        click(page, row.key);
    else
        row.open(*this, page);
    QPointer<QDialog> open = waitFor(row.dialog);
    ASSERT_TRUE(open) << row.dialog;

    endShell();
    const bool outlived = open && open->isVisible();
    // A person still in front of it answers what is up.
    if (open && open->isVisible()) {
        if (row.answer)
            row.answer(open);
        else
            confirm(open);
    }
    settle();
    EXPECT_FALSE(outlived) << row.dialog << " stayed up after its screen ended";
    EXPECT_FALSE(open) << row.dialog;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, DialogsEndWithTheirScreenTest, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<Opening>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
