// The payment dialog: the methods offered, the amounts typed and what they give (paid,
// remaining, change), the chips and "change here", the rules it refuses with, and its answer.
#include "ui/checkout/payment_dialog.h"
#include "../ui_fixture.h"
#include "../window_keys.h"
#include "core/figure_refusal.h"
#include "data/pay.h"
#include "services/people/auth.h"
#include "ui/widgets/money_field.h"
#include "ui_kit/theme.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using ui::PaymentDialog;
using services::PaymentTerms;

class PaymentDialogTest : public uitest::UiTest {
  protected:
    PaymentDialog* make(PaymentTerms t) {
        _dialog = std::make_unique<PaymentDialog>(std::move(t));
        _dialog->show();
        QApplication::processEvents();
        return _dialog.get();
    }
    void type(const QString& method, const QString& text) { _dialog->field(method)->setText(text); }
    QString confirmText() { return _dialog->findChild<QPushButton*>("paymentConfirm")->text(); }
    data::Customer ali{.id = "c1", .name = "علي", .creditLimit = 50000};
    std::unique_ptr<PaymentDialog> _dialog;
};

// The methods offered, and those kept back from a user without their right (credit, with its
// reason, wherever the customer takes credit).
TEST_F(PaymentDialogTest, MethodsOffered) {
    const QStringList credit = {"credit"};
    struct Case {
        const char* name;
        PaymentTerms terms;
        QStringList methods;
        QStringList withheld = {};
    } cases[] = {
        {"walk-in", {.total = 100}, {"cash", "card", "wallet"}},
        {"credit customer",
         {.total = 100, .customer = ali, .canCredit = true},
         {"cash", "card", "wallet", "credit"}},
        {"no credit right", {.total = 100, .customer = ali, .canCredit = false}, {"cash", "card", "wallet"}, credit},
        {"limit 0",
         {.total = 100, .customer = data::Customer{.id = "c2"}, .canCredit = true},
         {"cash", "card", "wallet"}},
        {"limit 0, no credit right", {.total = 100, .customer = data::Customer{.id = "c2"}}, {"cash", "card", "wallet"}},
        {"points",
         {.total = 100, .customer = ali, .pointsEnabled = true, .points = 30},
         {"cash", "card", "wallet", "points"},
         credit},
        {"points off",
         {.total = 100, .customer = ali, .pointsEnabled = false, .points = 30},
         {"cash", "card", "wallet"},
         credit},
        {"no points",
         {.total = 100, .customer = ali, .pointsEnabled = true, .points = 0},
         {"cash", "card", "wallet"},
         credit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(services::offeredMethods(c.terms), c.methods) << c.name;
        QStringList withheld;
        for (const services::WithheldMethod& w : services::withheldMethods(c.terms)) {
            withheld.append(w.method);
            EXPECT_EQ(w.why, services::perm::refusalText(services::perm::kCredit)) << c.name;
        }
        EXPECT_EQ(withheld, c.withheld) << c.name;
    }
}

TEST_F(PaymentDialogTest, OpensWithTheTotalInCashAndEnterPaysIt) {
    make({.total = 123456});
    auto* cash = _dialog->field("cash");
    EXPECT_EQ(cash->text(), "1234.56");
    EXPECT_EQ(cash->selectedText(), "1234.56");
    QTest::keyClick(cash, Qt::Key_Return);
    EXPECT_EQ(_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(_dialog->payments(), (QList<data::Payment>{{"cash", 123456, {}}}));
}

TEST_F(PaymentDialogTest, AmountsRulesAndAnswers) {
    struct Case {
        const char* name;
        PaymentTerms terms;
        QList<QPair<QString, QString>> typed;
        std::optional<QString> refusal;
        QList<data::Payment> answer;
        qint64 change = 0;
    } cases[] = {
        {"cash with change", {.total = 18750}, {{"cash", "200"}}, {}, {{"cash", 20000, {}}}, 1250},
        {"split within the cash",
         {.total = 18000},
         {{"cash", "50"}, {"card", "150"}},
         {},
         {{"cash", 5000, {}}, {"card", 15000, {}}},
         2000},
        {"change without cash",
         {.total = 18000},
         {{"cash", ""}, {"card", "190"}},
         u"الباقي أكبر من النقدي"_qs,
         {},
         1000},
        {"missing", {.total = 18000}, {{"cash", "100"}}, u"لسه ناقص 80.00"_qs, {}, 0},
        {"unreadable is said", {.total = 18000}, {{"cash", "1.2.3"}}, core::unreadFigure(u"نقدي"_qs), {}, 0},
        {"unreadable beside enough",
         {.total = 5000},
         {{"cash", "50"}, {"card", "1,2,3"}},
         core::unreadFigure(u"كارت"_qs),
         {},
         0},
        {"zero total", {.total = 0}, {{"cash", ""}}, {}, {}, 0},
        {"credit over the limit",
         {.total = 6000, .customer = ali, .canCredit = true, .balance = 45000},
         {{"cash", ""}, {"credit", "60"}},
         u"تجاوز حد الآجل (500.00)"_qs,
         {},
         0},
        {"credit to the limit",
         {.total = 5000, .customer = ali, .canCredit = true, .balance = 45000},
         {{"cash", ""}, {"credit", "50"}},
         {},
         {{"credit", 5000, {}}},
         0},
        {"points within",
         {.total = 300, .customer = ali, .pointsEnabled = true, .points = 30, .pointValue = 10},
         {{"cash", ""}, {"points", "3"}},
         {},
         {{"points", 300, {}}},
         0},
        {"points beyond",
         {.total = 301, .customer = ali, .pointsEnabled = true, .points = 30, .pointValue = 10},
         {{"cash", ""}, {"points", "3.01"}},
         u"نقاط العميل مش كفاية"_qs,
         {},
         0},
        {"part of a point",
         {.total = 305, .customer = ali, .pointsEnabled = true, .points = 31, .pointValue = 10},
         {{"cash", "0.10"}, {"points", "2.95"}},
         u"النقاط بتتدفع بالنقطة الكاملة (النقطة بـ 0.10)"_qs,
         {},
         0},
        {"Arabic-Indic digits", {.total = 5000}, {{"cash", u"٥٠"_qs}}, {}, {{"cash", 5000, {}}}, 0},
        // A scan's digits in the fields: two amounts of 90,000,000,000,000,000.00 and a third that
        // brings their sum, wrapped past 2^64, back to the total.
        {"sums that wrap around to the total",
         {.total = 10000},
         {{"cash", "90000000000000000"}, {"card", "90000000000000000"}, {"wallet", "4467440737095616.16"}},
         u"المبلغ أكبر من المسموح (10,000,000.00)"_qs,
         {},
         0},
        {"one field past the limit",
         {.total = 10000},
         {{"cash", "10000000.01"}},
         u"المبلغ أكبر من المسموح (10,000,000.00)"_qs,
         {},
         0},
    };
    for (const Case& c : cases) {
        make(c.terms);
        for (const auto& [method, text] : c.typed) type(method, text);
        EXPECT_EQ(_dialog->validate(), c.refusal) << c.name;
        EXPECT_EQ(_dialog->change(), c.change) << c.name;
        auto* confirm = _dialog->findChild<QPushButton*>("paymentConfirm");
        EXPECT_EQ(confirm->isEnabled(), !c.refusal) << c.name;
        if (c.refusal) {
            EXPECT_TRUE(confirmText().contains(*c.refusal)) << c.name;
            // Enter shows the rule and keeps the dialog open.
            QTest::keyClick(_dialog->field("cash"), Qt::Key_Return);
            EXPECT_TRUE(_dialog->isVisible()) << c.name;
            auto* toast = _dialog->findChild<QLabel*>("toast");
            ASSERT_NE(toast, nullptr) << c.name;
            EXPECT_EQ(toast->text(), *c.refusal) << c.name;
        } else {
            EXPECT_EQ(_dialog->payments(), c.answer) << c.name;
            QTest::mouseClick(confirm, Qt::LeftButton);
            EXPECT_EQ(_dialog->result(), QDialog::Accepted) << c.name;
        }
    }
}

TEST_F(PaymentDialogTest, RowsShowPaidRemainingAndChange) {
    make({.total = 18750});
    type("cash", "200");
    EXPECT_NE(_dialog->findChild<QWidget*>("changeRow"), nullptr);
    EXPECT_EQ(_dialog->findChild<QWidget*>("remainingRow"), nullptr);
    type("cash", "100");
    EXPECT_EQ(_dialog->findChild<QWidget*>("changeRow"), nullptr);
    EXPECT_NE(_dialog->findChild<QWidget*>("remainingRow"), nullptr);
    EXPECT_EQ(_dialog->remaining(), 8750);
}

TEST_F(PaymentDialogTest, ChangeHereAndChips) {
    make({.total = 18000, .customer = ali, .canCredit = true});
    type("cash", "100");
    QTest::mouseClick(_dialog->findChild<QPushButton*>("rest_card"), Qt::LeftButton);
    EXPECT_EQ(_dialog->field("card")->text(), "80.00");
    type("cash", "200");
    QTest::mouseClick(_dialog->findChild<QPushButton*>("rest_wallet"), Qt::LeftButton);
    EXPECT_EQ(_dialog->field("wallet")->text(), "");  // the others already cover the total

    type("credit", "10");
    QTest::mouseClick(_dialog->findChild<QPushButton*>("chip500"), Qt::LeftButton);
    EXPECT_EQ(_dialog->field("cash")->text(), "500.00");
    for (const char* m : {"card", "wallet", "credit"}) EXPECT_EQ(_dialog->field(m)->text(), "") << m;
    QTest::mouseClick(_dialog->findChild<QPushButton*>("chipExact"), Qt::LeftButton);
    EXPECT_EQ(_dialog->field("cash")->text(), "180.00");
    EXPECT_EQ(_dialog->findChild<QPushButton*>("chip1000")->text(), "1,000");
}

// With a customer who may pay on credit and with points, five methods: on a counter's 1280x720
// screen, less a window's title bar, the confirm key and the change stay whole in view in either
// language; the dialog is never wider than 560.
TEST_F(PaymentDialogTest, ConfirmAndTheChangeStayInViewOnA720PixelScreen) {
    constexpr int kUnderTheTitleBar = 720 - 40;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        make({.total = 18000,
              .customer = ali,
              .canCredit = true,
              .pointsEnabled = true,
              .balance = 1000,
              .points = 30});
        ASSERT_EQ(_dialog->methods().size(), 5);
        // It opens as tall as all of it, up to what its screen gives.
        EXPECT_EQ(_dialog->height(), qMin(_dialog->sizeHint().height(), _dialog->maximumHeight()));
        type("cash", "200");
        EXPECT_LE(_dialog->minimumHeight(), kUnderTheTitleBar);
        // Never taller than the screen it opens on.
        EXPECT_LE(_dialog->maximumHeight(), _dialog->screen()->availableGeometry().height());
        EXPECT_LE(_dialog->width(), 560);
        _dialog->resize(_dialog->width(), kUnderTheTitleBar);
        QApplication::processEvents();
        EXPECT_LE(_dialog->height(), kUnderTheTitleBar);
        for (const char* name : {"paymentConfirm", "changeRow", "paidRow"}) {
            auto* w = _dialog->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            const QRect inDialog(w->mapTo(_dialog.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(_dialog->rect().contains(inDialog)) << name;
            EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << name;
        }
        // The last method is reached by scrolling.
        auto* methods = _dialog->findChild<QScrollArea*>("paymentMethods");
        ASSERT_NE(methods, nullptr);
        methods->ensureWidgetVisible(_dialog->field("points"));
        QApplication::processEvents();
        EXPECT_FALSE(_dialog->field("points")->visibleRegion().isEmpty());
    }
}

// At the counter's 1280x720 the dialog opens, under a window's title bar, with everything the
// cashier decides on in view and nothing to scroll to, in either language: the chips, every
// method with its field and its "change here" key, credit with its balance and limit, points
// with their worth, the sums and the confirm key.
TEST_F(PaymentDialogTest, EveryChoiceIsInViewWithoutScrollingAt1280By720) {
    constexpr int kUnderTheTitleBar = 720 - 40;
    const PaymentTerms credit{.total = 41600, .customer = ali, .canCredit = true, .balance = 12000};
    PaymentTerms creditAndPoints = credit;
    creditAndPoints.pointsEnabled = true;
    creditAndPoints.points = 30;
    // Sizes as the shop sees them: the application's look, its fields' and keys' heights included.
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("green", false));
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        for (const PaymentTerms& terms : {credit, creditAndPoints}) {
            make(terms);
            SCOPED_TRACE(std::string(lang) + " " + _dialog->methods().join(' ').toStdString());
            // As it opens on a screen 720 high, the total in cash.
            _dialog->setMaximumHeight(kUnderTheTitleBar);
            _dialog->resize(_dialog->width(), qMin(_dialog->sizeHint().height(), kUnderTheTitleBar));
            QApplication::processEvents();
            // A change to hand back: its row shows too, and the dialog makes room for it.
            type("cash", "300");
            type("card", "150");
            QApplication::processEvents();
            auto* methods = _dialog->findChild<QScrollArea*>("paymentMethods");
            ASSERT_NE(methods, nullptr);
            QWidget* view = methods->viewport();
            EXPECT_EQ(methods->verticalScrollBar()->maximum(), 0) << "a part is below the fold";
            QList<QWidget*> inView;
            for (QPushButton* chip : methods->findChildren<QPushButton*>(QRegularExpression("^chip")))
                inView.append(chip);
            for (const QString& m : _dialog->methods()) {
                inView.append(_dialog->field(m));
                inView.append(_dialog->findChild<QWidget*>("rest_" + m));
            }
            // The methods' names, and the lines under credit and points.
            QStringList texts = {i18n::trf(u"رصيد {0} · حد {1}"_qs, {"120.00", "500.00"}),
                                 i18n::trf(u"{0} نقطة = {1}"_qs, {30, "3.00"})};
            for (const QString& m : _dialog->methods()) texts.append(data::Pay::labels().value(m));
            for (QLabel* label : methods->findChildren<QLabel*>())
                if (texts.contains(label->text())) inView.append(label);
            const qsizetype offered = _dialog->methods().size();
            ASSERT_EQ(inView.size(), 7 + 3 * offered + (offered - 3));
            for (QWidget* w : inView) {
                const QRect shown(w->mapTo(view, QPoint(0, 0)), w->size());
                EXPECT_TRUE(view->rect().contains(shown))
                    << w->objectName().toStdString() << " at " << shown.y() << "-" << shown.bottom()
                    << " of a view " << view->height() << " high";
            }
            for (const char* name : {"paidRow", "changeRow", "paymentConfirm"}) {
                auto* w = _dialog->findChild<QWidget*>(name);
                ASSERT_NE(w, nullptr) << name;
                EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << name;
            }
        }
    }
}

// A customer who buys on credit, a cashier without the right: credit shows greyed, takes
// nothing, and says why; with the right, or for a customer without a limit, no such line.
TEST_F(PaymentDialogTest, CreditWithoutTheRightShowsGreyedWithTheReason) {
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("green", false));
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        make({.total = 18000, .customer = ali, .canCredit = false});
        EXPECT_EQ(_dialog->field("credit"), nullptr);
        auto* greyed = _dialog->findChild<QLineEdit*>("withheld_credit");
        auto* why = _dialog->findChild<QLabel*>("creditWithheldLine");
        ASSERT_NE(greyed, nullptr);
        ASSERT_NE(why, nullptr);
        EXPECT_FALSE(greyed->isEnabled());
        EXPECT_EQ(why->text(), services::perm::refusalText(services::perm::kCredit));
        // In view as the dialog opens, whole.
        auto* view = _dialog->findChild<QScrollArea*>("paymentMethods")->viewport();
        for (QWidget* w : {static_cast<QWidget*>(greyed), static_cast<QWidget*>(why)}) {
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_TRUE(view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        }
        EXPECT_LE(why->sizeHint().width(), why->width());
        // Nothing typed reaches it, and the sale is paid as before.
        QTest::keyClicks(greyed, "50");
        EXPECT_EQ(greyed->text(), "");
        EXPECT_EQ(_dialog->validate(), std::nullopt);
    }
    i18n::setAppLang(QStringLiteral("ar"));
    for (const PaymentTerms& terms : {PaymentTerms{.total = 100, .customer = ali, .canCredit = true},
                                      PaymentTerms{.total = 100, .customer = data::Customer{.id = "c2"}},
                                      PaymentTerms{.total = 100}}) {
        make(terms);
        EXPECT_EQ(_dialog->findChild<QWidget*>("withheld_credit"), nullptr);
        EXPECT_EQ(_dialog->findChild<QWidget*>("creditWithheldLine"), nullptr);
    }
}

// The cash cleared and the card filled by its arrow, as a person does it, with the keyboard
// and the mouse: Enter pays, whatever in the methods was clicked last; an Enter while the
// amounts fall short pays nothing.
TEST_F(PaymentDialogTest, EnterPaysOnceTheAmountsCoverTheTotalWhateverWasClicked) {
    struct Case {
        const char* name;
        bool thenTheLabel;  // the card's name clicked after its arrow
        Qt::Key enter;
    } cases[] = {
        {"the card's arrow, Enter", false, Qt::Key_Return},
        {"the card's arrow, keypad Enter", false, Qt::Key_Enter},
        {"the card's arrow, then its name, Enter", true, Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({.total = 18000});
        _dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_dialog.get()));
        uitest::WindowKeys keys;
        keys.press(Qt::Key_Backspace, 1000);  // the total, selected, cleared
        keys.press(c.enter, 400);
        keys.letGo();
        EXPECT_EQ(_dialog->field("cash")->text(), "");
        EXPECT_TRUE(_dialog->isVisible()) << "paid with nothing";
        QTest::mouseClick(_dialog->findChild<QPushButton*>("rest_card"), Qt::LeftButton);
        if (c.thenTheLabel) {
            QLabel* name = nullptr;
            for (QLabel* l : _dialog->findChildren<QLabel*>())
                if (l->text() == data::Pay::labels().value(u"card")) name = l;
            ASSERT_NE(name, nullptr);
            QTest::mouseClick(name, Qt::LeftButton);
        }
        EXPECT_EQ(_dialog->field("card")->text(), "180.00");
        keys.press(c.enter, 600);
        keys.letGo();
        EXPECT_FALSE(_dialog->isVisible());
        EXPECT_EQ(_dialog->result(), QDialog::Accepted);
        EXPECT_EQ(_dialog->payments(), (QList<data::Payment>{{"card", 18000, {}}}));
    }
}

// Cash typed key by key with a comma for the point, as an Arabic keyboard gives it: "12,5" handed
// over for 10.00 is 12.50 and its change 2.50; a comma that can be no point is said, not paid.
TEST_F(PaymentDialogTest, CashTypedWithACommaForThePointGivesItsChange) {
    make({.total = 1000});
    _dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_dialog.get()));
    uitest::WindowKeys keys;
    const auto typeCash = [&](const QString& text) {
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.type(text, uitest::WindowKeys::kPerson);
        keys.letGo();
    };
    typeCash(u"12,5"_qs);
    EXPECT_EQ(_dialog->field("cash")->text(), u"12,5"_qs);
    EXPECT_EQ(_dialog->change(), 250);
    QApplication::processEvents();  // the rows of earlier keys go
    const auto rows = _dialog->findChildren<QWidget*>("changeRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first()->findChild<QLabel*>("kvValue")->text().contains(u"2.50"_qs));
    typeCash(u"1,2,3"_qs);
    EXPECT_EQ(confirmText(), core::unreadFigure(u"نقدي"_qs));
    keys.press(Qt::Key_Return, 300);
    keys.letGo();
    EXPECT_TRUE(_dialog->isVisible()) << "paid with a figure that does not read";
    typeCash(u"١٢,٥"_qs);
    keys.press(Qt::Key_Return, 300);
    keys.letGo();
    EXPECT_EQ(_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(_dialog->payments(), (QList<data::Payment>{{"cash", 1250, {}}}));
}

TEST_F(PaymentDialogTest, TheCloseButtonAnswersNothing) {
    make({.total = 5000});
    type("cash", "50");
    QTest::mouseClick(_dialog->findChild<QPushButton*>("paymentClose"), Qt::LeftButton);
    EXPECT_EQ(_dialog->result(), QDialog::Rejected);
}


// "مضبوط" says two things: on the payment's first chip the sum paid exactly, on the shift's count
// a drawer that balances. Each reads right in English, and the chip still fills the total in cash.
TEST_F(PaymentDialogTest, TheExactChipReadsExactAndTheDrawerStillBalances) {
    struct Case {
        const char* lang;
        QString chip;
        QString drawer;  // as the shift page's log says a drawer that balanced
    } cases[] = {
        {"ar", u"مضبوط"_qs, u"مضبوط"_qs},
        {"en", u"Exact"_qs, u"Balanced"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        i18n::setAppLang(QString::fromLatin1(c.lang));
        make({.total = 18000});
        auto* chip = _dialog->findChild<QPushButton*>("chipExact");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), c.chip);
        EXPECT_EQ(i18n::tr(u"مضبوط"_qs), c.drawer);
        type("cash", "50");
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(_dialog->field("cash")->text(), "180.00");
    }
    i18n::setAppLang(QStringLiteral("ar"));
}

}  // namespace
