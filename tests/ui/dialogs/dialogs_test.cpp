// The shared dialogs' answers on each key, and what their fields let through.
#include "ui/dialogs/dialogs.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "../ui_fixture.h"
#include "ui/scan_guard.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using uitest::child;
using uitest::topLevel;

class DialogsTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _root.resize(800, 600);
        _root.show();
    }
    QLineEdit* field() { return child<QLineEdit>(topLevel("promptDialog"), "promptField"); }
    // Types text into the open prompt's field and presses a key there.
    void typeAndPress(const QString& text, Qt::Key key) {
        QLineEdit* f = field();
        ASSERT_NE(f, nullptr);
        f->clear();
        uitest::typeText(f, text);
        QTest::keyClick(f, key);
    }

    QWidget _root;
};

enum class Close { Enter, Escape, CancelButton, OkButton, WindowClose };

TEST_F(DialogsTest, ConfirmAnswersTrueOnlyForItsOkButton) {
    const std::pair<Close, bool> cases[] = {{Close::Enter, true},
                                            {Close::OkButton, true},
                                            {Close::Escape, false},
                                            {Close::CancelButton, false},
                                            {Close::WindowClose, false}};
    for (const auto& [how, expected] : cases) {
        auto task = ui::confirmDialog(&_root, "حذف؟", "هيتحذف <b>الصنف</b>", "حذف", {.danger = true});
        QWidget* d = topLevel("confirmDialog");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(child<QLabel>(d, "confirmBody")->textFormat(), Qt::PlainText);
        EXPECT_EQ(child<QPushButton>(d, "okButton")->property("kind").toString(), "danger");
        switch (how) {
            case Close::Enter:
                QTest::keyClick(child<QPushButton>(d, "okButton"), Qt::Key_Return);
                break;
            case Close::Escape:
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            case Close::CancelButton:
                QTest::mouseClick(child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
                break;
            case Close::OkButton:
                QTest::mouseClick(child<QPushButton>(d, "okButton"), Qt::LeftButton);
                break;
            case Close::WindowClose:
                d->close();
                break;
        }
        EXPECT_EQ(uitest::answer(task), expected) << int(how);
        QApplication::processEvents();
    }
}

TEST_F(DialogsTest, PromptTextGivesTheTextAsTypedOrNone) {
    auto task = ui::promptText(&_root, "اسم", {.initial = "قديم"});
    EXPECT_EQ(field()->text(), "قديم");
    typeAndPress("  شاي  ", Qt::Key_Return);
    EXPECT_EQ(uitest::answer(task), std::optional<QString>("  شاي  "));

    auto empty = ui::promptText(&_root, "اسم");
    typeAndPress("", Qt::Key_Return);
    EXPECT_EQ(uitest::answer(empty), std::optional<QString>(""));

    auto cancelled = ui::promptText(&_root, "اسم");
    typeAndPress("x", Qt::Key_Escape);
    EXPECT_EQ(uitest::answer(cancelled), std::nullopt);
}

TEST_F(DialogsTest, PromptMoneyReadsAmountsAndRefusesNegativesUnlessAsked) {
    auto shown = ui::promptMoney(&_root, "المبلغ", {.initial = 123456});
    EXPECT_EQ(field()->text(), "1234.56");
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(uitest::answer(shown), std::nullopt);

    auto none = ui::promptMoney(&_root, "المبلغ");
    EXPECT_EQ(field()->text(), "");
    QTest::keyClick(field(), Qt::Key_Escape);
    uitest::answer(none);

    struct Case {
        QString typed;
        bool allowSign;
        QString kept;  // what the field holds after typing
        std::optional<qint64> expected;
        bool refused = false;  // Enter leaves the dialog open with a message
    };
    const Case cases[] = {
        {"12.5", false, "12.5", 1250},
        {u"١٢٫٥"_qs, false, u"١٢٫٥"_qs, 1250},
        {"1,250", false, "1,250", 125000},
        {"abc", false, "", std::nullopt},  // letters are dropped; empty is not an amount
        {"-5", false, "5", 500},           // no sign can be typed
        {"-5", true, "-5", -500},
        {"1.2.3", false, "1.2.3", std::nullopt, true},  // not an amount: said, not taken as a cancel
        {"10000000", false, "10000000", 1'000'000'000},  // the largest amount taken
        {"10000000.01", false, "10000000.01", std::nullopt, true},
        {"-10000000.01", true, "-10000000.01", std::nullopt, true},
        {"62212345678901234567", false, "62212345678901234567", std::nullopt, true},  // too long to read
    };
    for (const Case& c : cases) {
        auto task = ui::promptMoney(&_root, "المبلغ", {.allowSign = c.allowSign});
        uitest::typeText(field(), c.typed);
        EXPECT_EQ(field()->text(), c.kept) << c.typed.toStdString();
        QTest::keyClick(field(), Qt::Key_Return);
        if (c.refused) {
            QApplication::processEvents();
            ASSERT_NE(topLevel("promptDialog"), nullptr) << c.typed.toStdString();
            EXPECT_TRUE(child<QLabel>(topLevel("promptDialog"), "promptError")->isVisibleTo(topLevel("promptDialog")))
                << c.typed.toStdString();
            QTest::keyClick(field(), Qt::Key_Escape);
        }
        EXPECT_EQ(uitest::answer(task), c.expected) << c.typed.toStdString();
        QApplication::processEvents();
    }
}

TEST_F(DialogsTest, PromptMoneyKeepsThePastedSignOutAndAnswersAPositiveAmount) {
    auto task = ui::promptMoney(&_root, "المبلغ");
    field()->insert("-12,5");  // as a paste
    EXPECT_EQ(field()->text(), "12,5");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(uitest::answer(task), 12500);
}

TEST_F(DialogsTest, PromptQtyReadsACommaAsDecimalAndRefusesZero) {
    auto initial = ui::promptQty(&_root, "الكمية", 2500);
    EXPECT_EQ(field()->text(), "2.5");
    typeAndPress("1,5", Qt::Key_Return);
    EXPECT_EQ(uitest::answer(initial), 1500);

    auto zero = ui::promptQty(&_root, "الكمية", 1000);
    typeAndPress("0", Qt::Key_Return);
    // Refused in place: the dialog stays open and says why.
    QWidget* d = topLevel("promptDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(child<QLabel>(d, "promptError")->isVisible());
    typeAndPress("3", Qt::Key_Return);
    EXPECT_EQ(uitest::answer(zero), 3000);

    auto allowed = ui::promptQty(&_root, "الكمية", 1000, {.allowZeroOrNegative = true});
    typeAndPress("0", Qt::Key_Return);
    EXPECT_EQ(uitest::answer(allowed), 0);

    auto cancelled = ui::promptQty(&_root, "الكمية", 1000);
    typeAndPress("0", Qt::Key_Return);
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(uitest::answer(cancelled), std::nullopt);
}

TEST_F(DialogsTest, MoneyFieldDropsWhatAnAmountCannotHold) {
    ui::MoneyField f("السعر");
    std::optional<qint64> last;
    QObject::connect(&f, &ui::MoneyField::changedAmount, [&](std::optional<qint64> v) { last = v; });
    f.insert(u"-١٢,٥x"_qs);
    EXPECT_EQ(f.text(), u"١٢,٥"_qs);
    EXPECT_EQ(last, 12500);  // for money the comma groups thousands
    EXPECT_EQ(f.amount(), 12500);
}

TEST_F(DialogsTest, ASecondToastReplacesTheFirst) {
    ui::toast(&_root, "أول");
    ui::toast(&_root, "<b>تاني</b>", true);
    const auto bars = _root.findChildren<QLabel*>("toast");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.front()->text(), "<b>تاني</b>");
    EXPECT_EQ(bars.front()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(bars.front()->property("error").toBool());
    ui::toast(nullptr, "لا شيء");  // no host: nothing, no crash
}

// A scanner's burst never types into or answers a dialog: keys 5 ms apart are swallowed with one
// error toast, the first key of the run is taken back, and a person's keys still work after it.
class ScanGuardTest : public DialogsTest {
  protected:
    void SetUp() override {
        DialogsTest::SetUp();
        _before = ui::ScanGuard::setClock([this] { return _now += _step; });
    }
    void TearDown() override {
        ui::ScanGuard::setClock(std::move(_before));
        DialogsTest::TearDown();
    }
    // Keys as a scanner sends them: a code and its Enter, a few milliseconds apart.
    void scan(QWidget* target, const QString& code) {
        _now += 1000;  // a while after the last key: the scan's first key looks typed
        _step = 5;
        uitest::typeText(target, code);
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
        _step = 1000;
    }
    int errorToasts(QWidget* dialog) {
        int n = 0;
        for (auto* bar : dialog->findChildren<QLabel*>("toast")) n += bar->property("error").toBool() ? 1 : 0;
        return n;
    }

    qint64 _now = 0;
    qint64 _step = 1000;
    ui::ScanGuard::MonotonicMs _before;
};

TEST_F(ScanGuardTest, ABurstNeitherConfirmsNorTypesIntoADialog) {
    // "Clear the cart?" is not answered by a scan.
    auto confirm = ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه");
    QWidget* d = topLevel("confirmDialog");
    ASSERT_NE(d, nullptr);
    scan(child<QPushButton>(d, "okButton"), "6221234567890");
    ASSERT_EQ(topLevel("confirmDialog"), d) << "the scan's Enter answered the dialog";
    EXPECT_EQ(errorToasts(d), 1);
    QTest::keyClick(child<QPushButton>(d, "okButton"), Qt::Key_Return);  // the cashier's own Enter
    EXPECT_TRUE(uitest::answer(confirm));

    // A scan into the opening-cash prompt leaves the field as it was and opens nothing.
    auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
    QLineEdit* f = field();
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key_End);
    scan(f, "6221234567890");
    ASSERT_NE(topLevel("promptDialog"), nullptr);
    EXPECT_EQ(f->text(), "0.00");
    EXPECT_EQ(errorToasts(topLevel("promptDialog")), 1);
    f->selectAll();
    uitest::typeText(f, "150");
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_EQ(uitest::answer(cash), 15000);
}

// The keys queued behind the scan that opened a dialog arrive within moments of its opening:
// they are a burst too.
TEST_F(ScanGuardTest, KeysRightAfterTheDialogOpensAreTheScansQueuedBehindIt) {
    auto task = ui::promptMoney(&_root, "المبلغ");
    _step = 5;
    uitest::typeText(field(), "62212");
    _step = 1000;
    EXPECT_EQ(field()->text(), "");
    uitest::typeText(field(), "7");
    EXPECT_EQ(field()->text(), "7");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(uitest::answer(task), 700);
}

}  // namespace
