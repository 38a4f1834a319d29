// The counter's return (F8) over a real shop: what a scanned or typed text finds, the list of a
// product's recent sales, the return without invoice and its approval, and the whole flow with
// its toast and receipt.
#include "invoices_fixture.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "services/pricing/return_plan.h"
#include "ui/invoices/smart_return.h"
#include "../window_keys.h"

#include <QLabel>
#include <QScrollArea>
#include <QTextLayout>
#include <string_view>

namespace {

using invoicestest::InvoicesTest;

class SmartReturnTest : public InvoicesTest {
  protected:
    std::unique_ptr<ui::SmartReturnDialog> dialog() {
        if (!_shiftState->shift()) openShift();
        auto d = std::make_unique<ui::SmartReturnDialog>(*_shop, *_shiftState->shift());
        d->show();
        QApplication::processEvents();
        return d;
    }
    // F8 over window, shown at the counter's size: the flow, running until it is answered.
    QCoro::Task<> startOver(QWidget& window) {
        window.resize(1000, 700);
        window.show();
        auto task = ui::startSmartReturn(&window, *_shop, *_shiftState);
        QApplication::processEvents();
        return task;
    }
    // A stored return ends the dialog: still open, it would take the same return again (and its
    // receipt would never print). Closes it so the flow can be answered either way.
    static void expectClosedWithItsReturn() {
        if (auto* still = qobject_cast<QDialog*>(uitest::topLevel("smartReturn"))) {
            ADD_FAILURE() << "the dialog stayed open";
            still->reject();
        }
    }
    // Searches text; answers whether a return dialog opened (and closes it).
    static bool search(ui::SmartReturnDialog* d, const QString& text) {
        d->queryField()->setText(text);
        auto task = d->go();
        QApplication::processEvents();
        bool opened = false;
        if (auto* r = qobject_cast<QDialog*>(uitest::topLevel("returnDialog"))) {
            opened = true;
            r->reject();
        }
        uitest::answer(task);
        return opened;
    }
};

TEST_F(SmartReturnTest, WhatATypedOrScannedTextFinds) {
    for (int i = 0; i < 12; ++i) sell({{"p-tea", 1000}});
    data::Sale voided = stored().at(2);  // 01-P1-000010
    S().engine->voidSale(voided, QStringLiteral("غلط"), actor(), *_shiftState->shift());
    const data::Sale twelfth = stored().first();
    S().engine->commitReturn(actor(), {services::ReturnPlan::part(twelfth.lines[0], 1000)}, {{"cash", 1800, {}}},
                             *_shiftState->shift(), {}, twelfth);
    const QString notFound = u"مالقيناش فاتورة ولا صنف بالرقم ده"_qs;
    struct Case {
        const char* name;
        QString text;
        bool opens;
        QString message;
        QString product;
    } cases[] = {
        {"the receipt's code", QStringLiteral("TOVRA|01-P1-000012|1800|1772697600000"), true, {}, {}},
        {"trailing digits", QStringLiteral("12"), true, {}, {}},
        {"Arabic-Indic digits", QStringLiteral("١٢"), true, {}, {}},
        {"a return's number", QStringLiteral("R-01-P1-000001"), false, notFound, {}},
        {"a voided invoice", QStringLiteral("10"), false,
         u"الفاتورة 01-P1-000010 ملغية — مفيش مرتجع عليها"_qs, {}},
        {"a name with digits is a product", QStringLiteral("بيبسي 1 لتر"), false,
         u"الصنف «بيبسي 1 لتر» مااتباعش في آخر 30 يوم"_qs, QStringLiteral("p-pepsi")},
        {"one character is not a name", QStringLiteral("ش"), false, notFound, {}},
        {"nothing at all", QStringLiteral("xyz"), false, notFound, {}},
    };
    auto d = dialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search(d.get(), c.text), c.opens);
        EXPECT_EQ(d->message(), c.message);
        EXPECT_EQ(d->product() ? d->product()->id : QString(), c.product);
        // The field keeps its text to be corrected.
        EXPECT_EQ(d->queryField()->text(), c.text);
    }
}

TEST_F(SmartReturnTest, AProductListsItsNewestFifteenSalesAndOpensOneWithItPreselected) {
    for (int i = 0; i < 20; ++i) {
        sell({{"p-rice", 1000}, {"p-pepsi", 2000}});
        _clock.advance(60000);
    }
    sell({{"p-tea", 1000}});
    auto d = dialog();
    search(d.get(), QStringLiteral("6221000000011"));
    ASSERT_EQ(d->matches().size(), 15);
    EXPECT_EQ(d->matches().first().no, "01-P1-000020");
    EXPECT_EQ(d->matches().last().no, "01-P1-000006");
    EXPECT_TRUE(d->message().isEmpty());
    ASSERT_NE(uitest::child<QWidget>(d.get(), "noInvoiceButton"), nullptr);
    // Tapping a card: its return with one piece of the product chosen.
    auto task = d->openSale(d->matches().first(), QStringLiteral("p-pepsi"));
    QWidget* r = uitest::topLevel("returnDialog");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(uitest::child<QLineEdit>(r, "qty0")->text().isEmpty());
    EXPECT_EQ(uitest::child<QLineEdit>(r, "qty1")->text(), "1");
    QTest::mouseClick(uitest::child<QPushButton>(r, "commitReturn"), Qt::LeftButton);
    uitest::answer(task);
    ASSERT_TRUE(d->posted().has_value());
    EXPECT_EQ(d->posted()->total, 1500);
    EXPECT_EQ(d->posted()->refSaleNo, "01-P1-000020");
}

TEST_F(SmartReturnTest, EnterTwiceOpensOneReturnDialog) {
    sell({{"p-tea", 1000}});
    auto d = dialog();
    d->queryField()->setText(QStringLiteral("1"));
    QTest::keyClick(d->queryField(), Qt::Key_Return);
    QTest::keyClick(d->queryField(), Qt::Key_Return);
    QApplication::processEvents();
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) open += w->isVisible() && w->objectName() == "returnDialog";
    EXPECT_EQ(open, 1);
}

TEST_F(SmartReturnTest, WithoutInvoiceACashierWithoutVoidSaleNeedsAPinAndPricesWithoutTaxAddIt) {
    S().settings->setMany({{"pricesIncludeTax", false}});
    auto d = dialog();
    search(d.get(), QStringLiteral("6220000000055"));
    ASSERT_TRUE(d->product().has_value());
    const qint64 cash = drawerCash();
    auto task = d->noInvoice();
    prompt(QStringLiteral("2"));
    approve();
    uitest::answer(task);
    EXPECT_EQ(_session.tries, QStringList{"voidSale/4321"});
    ASSERT_TRUE(d->posted().has_value());
    // Two soaps at 10.00 and 14 % on top.
    EXPECT_EQ(d->posted()->total, 2280);
    EXPECT_EQ(d->posted()->note, u"مرتجع بدون فاتورة — موافقة منى"_qs);
    EXPECT_TRUE(d->posted()->refSaleNo.isEmpty());
    EXPECT_EQ(drawerCash(), cash - 2280);
}

// A return without its invoice asks its quantity first, held in the prompt to one line's most and
// said there, then the supervisor's approval naming the quantity and the refund. An amount past
// the money limit is refused before anyone is asked, and said.
TEST_F(SmartReturnTest, AReturnWithoutInvoiceIsHeldAtItsPromptAndApprovedWithItsQuantityAndRefund) {
    using uitest::WindowKeys;
    openShift();
    QWidget window;
    auto task = startOver(window);
    auto* d = qobject_cast<ui::SmartReturnDialog*>(uitest::topLevel("smartReturn"));
    ASSERT_NE(d, nullptr);
    search(d, QStringLiteral("6220000000017"));  // rice at 35.00
    ASSERT_TRUE(d->product().has_value());
    const qsizetype returns = stored().size();
    const qint64 cash = drawerCash();
    WindowKeys keys;
    // Types text over what the field holds, as a person does, and presses Enter.
    const auto answerWith = [&keys](const QString& text) {
        keys.chord(Qt::Key_Control, Qt::Key_A, WindowKeys::kPerson);
        keys.type(text, WindowKeys::kPerson);
        keys.press(Qt::Key_Return, WindowKeys::kPerson);
        keys.letGo();
    };

    auto tooDear = d->noInvoice();
    ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("promptDialog") != nullptr; }, 5000));
    const struct {
        const char* name;
        QString typed;
        QString said;
    } held[] = {
        {"a barcode's 13 digits", QStringLiteral("6220000000017"), core::aboveLineQtyLimit()},
        {"1,000,001 pieces in Arabic-Indic digits", u"١٠٠٠٠٠١"_qs, core::aboveLineQtyLimit()},
        {"nothing", QStringLiteral("0"), u"الكمية لازم تكون أكبر من صفر"_qs},
    };
    for (const auto& c : held) {
        SCOPED_TRACE(c.name);
        answerWith(c.typed);
        QWidget* prompt = uitest::topLevel("promptDialog");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(uitest::child<QLabel>(prompt, "promptError")->text(), c.said);
        EXPECT_EQ(uitest::topLevel("approvalDialog"), nullptr);
    }
    // A million pieces at 35.00 are one line's most, and 35,000,000.00.
    answerWith(QStringLiteral("1000000"));
    uitest::answer(tooDear);
    EXPECT_EQ(uitest::topLevel("approvalDialog"), nullptr);
    EXPECT_EQ(d->message(), core::aboveMoneyLimit());
    EXPECT_EQ(stored().size(), returns);

    auto two = d->noInvoice();
    ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("promptDialog") != nullptr; }, 5000));
    answerWith(QStringLiteral("2"));
    ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("approvalDialog") != nullptr; }, 5000));
    EXPECT_EQ(uitest::child<QLabel>(uitest::topLevel("approvalDialog"), "approvalReason")->text(),
              u"مرتجع بدون فاتورة — 2 من «رز الضحى» بـ 70.00"_qs);
    approve();
    uitest::answer(two);
    uitest::answer(task);
    ASSERT_EQ(stored().size(), returns + 1);
    EXPECT_EQ(stored().first().total, 7000);
    EXPECT_EQ(stored().first().lines.first().qty, 2000);
    EXPECT_EQ(drawerCash(), cash - 7000);
}

// A return cancelled after a scanned receipt gives the keys back to the dialog: the code stands
// selected for the next scan, and Esc closes the dialog.
TEST_F(SmartReturnTest, ACancelledReturnGivesTheKeysBackToTheDialog) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    QWidget window;
    auto task = startOver(window);
    auto* d = qobject_cast<ui::SmartReturnDialog*>(uitest::topLevel("smartReturn"));
    ASSERT_NE(d, nullptr);
    uitest::WindowKeys keys;
    keys.scan(sale.no);
    auto* r = qobject_cast<QDialog*>(uitest::topLevel("returnDialog"));
    ASSERT_NE(r, nullptr);
    r->reject();
    QApplication::processEvents();
    EXPECT_TRUE(d->queryField()->hasFocus());
    EXPECT_EQ(d->queryField()->selectedText(), sale.no);
    keys.press(Qt::Key_Escape, uitest::WindowKeys::kPerson);
    uitest::answer(task);
    EXPECT_EQ(uitest::topLevel("smartReturn"), nullptr);
}

// A code a scan left in the field (its product's sales listed, or nothing found) is replaced by
// the next scan, never extended, as at the counter.
TEST_F(SmartReturnTest, TheNextScanReplacesTheCodeAScanLeft) {
    sell({{"p-rice", 1000}});
    sell({{"p-tea", 1000}});
    QWidget window;
    auto task = startOver(window);
    auto* d = qobject_cast<ui::SmartReturnDialog*>(uitest::topLevel("smartReturn"));
    ASSERT_NE(d, nullptr);
    uitest::WindowKeys keys;
    struct Case {
        const char* code;
        const char* product;
    } cases[] = {{"6220000000017", "p-rice"}, {"6220000000024", "p-tea"}, {"6229999999999", ""}, {"6220000000017", "p-rice"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        keys.scan(QString::fromLatin1(c.code));
        EXPECT_EQ(d->queryField()->text(), QString::fromLatin1(c.code));
        EXPECT_EQ(d->product() ? d->product()->id : QString(), QString::fromLatin1(c.product));
    }
    keys.press(Qt::Key_Escape, uitest::WindowKeys::kPerson);
    uitest::answer(task);
}

TEST_F(SmartReturnTest, TheWholeFlowAnnouncesTheRefundAndPrintsTheReturn) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    QWidget window;
    auto task = startOver(window);
    auto* d = qobject_cast<ui::SmartReturnDialog*>(uitest::topLevel("smartReturn"));
    ASSERT_NE(d, nullptr);
    d->queryField()->setText(sale.no);
    QTest::keyClick(d->queryField(), Qt::Key_Return);
    QApplication::processEvents();
    QWidget* r = uitest::topLevel("returnDialog");
    ASSERT_NE(r, nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(r, "all0"), Qt::LeftButton);
    QTest::mouseClick(uitest::child<QPushButton>(r, "commitReturn"), Qt::LeftButton);
    uitest::answer(task);
    EXPECT_EQ(uitest::topLevel("smartReturn"), nullptr);
    EXPECT_EQ(toastText(&window), u"تم المرتجع — 35.00 للعميل"_qs);
    EXPECT_EQ(_printer.jobs.size(), 1);
}

// A return without invoice that reached the ledger is stored whatever fails after: the dialog
// closes, so a second press cannot refund the goods again, the customer gets the return's receipt
// as for one completed at once, and the counter says what happened.
TEST_F(SmartReturnTest, AReturnWithoutInvoiceThatReachedTheLedgerIsNotOfferedTwice) {
    struct Case {
        const char* name;
        bool effects;  // the effects refused; else only the tidying after them
    } cases[] = {
        {"its effects refused", true},
        {"its tidying refused", false},
    };
    openShift();
    S().db->currentLedger();  // open already: the faults must hit the return
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype returns = stored().size(), jobs = _printer.jobs.size();
        QWidget window;
        auto task = startOver(window);
        auto* d = qobject_cast<ui::SmartReturnDialog*>(uitest::topLevel("smartReturn"));
        ASSERT_NE(d, nullptr);
        search(d, QStringLiteral("6220000000055"));
        ASSERT_TRUE(d->product().has_value());
        auto without = d->noInvoice();
        prompt(QStringLiteral("1"));
        if (c.effects)
            failApplyOfNextPosting();
        else
            failTidyingOfNextPosting();
        approve();
        uitest::answer(without);
        _fs.clear();
        QApplication::processEvents();
        expectClosedWithItsReturn();
        uitest::answer(task);
        EXPECT_EQ(stored().size(), returns + 1);
        const data::Sale made = stored().first();
        EXPECT_EQ(made.kind, "return");
        EXPECT_EQ(toastText(&window),
                  c.effects ? storedNotApplied(made.no) : u"تم المرتجع — 10.00 للعميل"_qs);
        EXPECT_EQ(_printer.jobs.size(), jobs + 1);
        S().engine->retryRecovery();
        _clock.advance(1000);
    }
}

// A return through a scanned receipt whose effects the disk refused is stored: the counter prints
// its receipt as for one completed at once and says it completes by itself.
TEST_F(SmartReturnTest, AReturnThroughAnInvoiceWhoseEffectsWaitPrintsItsReceipt) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    S().db->currentLedger();  // open already: the fault must hit the return
    QWidget window;
    auto task = startOver(window);
    auto* d = qobject_cast<ui::SmartReturnDialog*>(uitest::topLevel("smartReturn"));
    ASSERT_NE(d, nullptr);
    uitest::WindowKeys keys;
    keys.scan(sale.no);
    QWidget* r = uitest::topLevel("returnDialog");
    ASSERT_NE(r, nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(r, "all0"), Qt::LeftButton);
    failApplyOfNextPosting();
    QTest::mouseClick(uitest::child<QPushButton>(r, "commitReturn"), Qt::LeftButton);
    _fs.clear();
    QApplication::processEvents();
    expectClosedWithItsReturn();
    uitest::answer(task);
    const data::Sale made = stored().first();
    EXPECT_EQ(made.kind, "return");
    EXPECT_EQ(made.refSaleId, sale.id);
    bool error = false;
    EXPECT_EQ(toastText(&window, &error), storedNotApplied(made.no));
    EXPECT_TRUE(error);
    ASSERT_EQ(_printer.jobs.size(), 1);
    EXPECT_TRUE(S().engine->retryRecovery());
    EXPECT_EQ(S().engine->returnsOf(sale).refunded, 3500);
}

}  // namespace

namespace {

// Where the middle of part is drawn along text laid out as a plain label lays it out.
qreal middleOf(const QString& text, const QString& part) {
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.lineAt(0).cursorToX(int(text.indexOf(part) + part.size() / 2));
}

// In an English list of a product's sales, a card's line names the time, then the cashier, then
// the customer, left to right, also when both names are Arabic: two names of the other
// direction side by side must not run together and swap places.
TEST_F(SmartReturnTest, ACardsLineReadsCashierThenCustomerInEnglish) {
    S().catalog->saveCustomer(
        data::Customer{.id = "c-ali", .name = "علي حسن", .phone = "01001234567", .creditLimit = 500000});
    sell({{"p-pepsi", 1000}}, true);
    // And in Arabic the same order, read from the right.
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        auto d = dialog();
        search(d.get(), QStringLiteral("6221000000011"));
        ASSERT_EQ(d->matches().size(), 1);
        const data::Sale& s = d->matches().first();
        ASSERT_FALSE(s.cashierName.isEmpty());
        ASSERT_FALSE(s.customerName.isEmpty());
        QString line;
        for (auto* l : d->findChildren<QLabel*>())
            if (l->text().contains(s.cashierName) && l->text().contains(s.customerName)) line = l->text();
        ASSERT_FALSE(line.isEmpty());
        const qreal cashier = middleOf(line, s.cashierName), customer = middleOf(line, s.customerName);
        if (lang == std::string_view("en"))
            EXPECT_LT(cashier, customer) << line.toStdString();
        else
            EXPECT_GT(cashier, customer) << line.toStdString();
    }
    i18n::setAppLang(QStringLiteral("ar"));
}

// At the counter's 1280x720 and on the Windows host's screen 640 high, in either language, the
// link for a customer without an invoice sits apart from the invoices' cards, and the dialog fits
// under the window's title bar: a click on the lower half of the last card chooses that card,
// never the return without invoice at today's price.
TEST_F(SmartReturnTest, TheNoInvoiceLinkCoversNoInvoiceCard) {
    signIn(QStringLiteral("owner"), {});
    // Sizes as the shop sees them: the application's look, its keys' and fields' heights included.
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("green", false));
    constexpr int kTitleBar = 40;
    for (int sales : {1, 2, 4, 15}) {
        while (int(stored().size()) < sales) sell({{"p-pepsi", 1000}});
        for (const char* lang : {"en", "ar"}) {
            i18n::setAppLang(QString::fromLatin1(lang));
            qApp->setLayoutDirection(i18n::appDirection());
            for (int screenHeight : {720, 640}) {
                SCOPED_TRACE(QStringLiteral("%1 sales, %2, %3 high").arg(sales).arg(lang).arg(screenHeight)
                                 .toStdString());
                QWidget window;
                window.resize(1280, screenHeight);
                window.show();
                if (!_shiftState->shift()) openShift();
                ui::SmartReturnDialog d(*_shop, *_shiftState->shift(), &window);
                d.show();
                QApplication::processEvents();
                search(&d, QStringLiteral("6221000000011"));
                QApplication::processEvents();
                ASSERT_EQ(d.matches().size(), sales);
                EXPECT_LE(d.height(), screenHeight - kTitleBar);
                // Grown after it was shown, it still stands within the window, its foot included.
                EXPECT_TRUE(window.frameGeometry().contains(d.frameGeometry()))
                    << "the dialog runs past the window: " << d.frameGeometry().bottom() << " of "
                    << window.frameGeometry().bottom();

                auto* list = uitest::child<QScrollArea>(&d, "matches");
                auto* link = uitest::child<QLabel>(&d, "noInvoiceButton");
                ASSERT_TRUE(list && link);
                const auto inDialog = [&d](const QWidget* w) {
                    return QRect(w->mapTo(&d, QPoint(0, 0)), w->size());
                };
                EXPECT_TRUE(d.rect().contains(inDialog(link))) << "the link is cut off";
                const QRect view = inDialog(list->viewport());
                for (int i = 0; i < sales; ++i) {
                    auto* card = uitest::child<QWidget>(&d, QStringLiteral("match%1").arg(i));
                    ASSERT_NE(card, nullptr);
                    const QRect shown = inDialog(card) & view;
                    EXPECT_FALSE(shown.intersects(inDialog(link))) << "the link covers card " << i;
                }
                // The last card, scrolled into view: a click at the middle of its lower half.
                auto* last = uitest::child<QWidget>(&d, QStringLiteral("match%1").arg(sales - 1));
                list->ensureWidgetVisible(last, 0, 0);
                QApplication::processEvents();
                const QPoint at = last->mapTo(&d, QPoint(last->width() / 2, last->height() * 3 / 4));
                QWidget* hit = d.childAt(at);
                ASSERT_NE(hit, nullptr);
                EXPECT_TRUE(hit == last || last->isAncestorOf(hit))
                    << "the click lands on " << hit->objectName().toStdString();
                QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&d, at));
                QApplication::processEvents();
                auto* chosen = qobject_cast<QDialog*>(uitest::topLevel("returnDialog"));
                EXPECT_NE(chosen, nullptr) << "the card's return did not open";
                EXPECT_EQ(uitest::topLevel("promptDialog"), nullptr) << "a return without invoice started";
                for (const char* name : {"returnDialog", "promptDialog", "approvalDialog"})
                    if (auto* open = qobject_cast<QDialog*>(uitest::topLevel(name))) open->reject();
                QApplication::processEvents();
            }
        }
    }
    i18n::setAppLang(QStringLiteral("ar"));
    qApp->setLayoutDirection(Qt::RightToLeft);
}

}  // namespace
