// The shared dialogs' answers on each key, and what their fields let through.
#include "ui/dialogs/dialogs.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "../ui_fixture.h"
#include "../window_keys.h"
#include "core/quantity.h"
#include "ui/scanner/code_field.h"
#include "ui/scanner/scan_guard.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QVBoxLayout>
#include <optional>

#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>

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
    EXPECT_EQ(uitest::answer(task), 1250);  // a comma that groups no thousands is the point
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

// The quantity prompt holds to one line's most as the money prompt holds to the money limit: a
// barcode typed into it is said to be past the most, in core's words, and the dialog stays open.
TEST_F(DialogsTest, PromptQtyRefusesAQuantityPastOneLinesMost) {
    struct Case {
        QString typed;
        bool allowAny;
        std::optional<qint64> expected;  // none: refused in place, then cancelled
    };
    const Case cases[] = {
        {"1000000", false, 1'000'000'000},
        {"1000000.001", false, std::nullopt},
        {"6220000000003", false, std::nullopt},
        {u"٦٢٢٠٠٠٠٠٠٠٠٠٣"_qs, true, std::nullopt},
        {"1000000", true, 1'000'000'000},
    };
    uitest::WindowKeys keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto task = ui::promptQty(&_root, "الكمية", 1000, {.allowZeroOrNegative = c.allowAny});
        field()->selectAll();
        keys.type(c.typed, uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        keys.letGo();
        QApplication::processEvents();
        if (!c.expected) {
            QWidget* d = topLevel("promptDialog");
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(child<QLabel>(d, "promptError")->isVisibleTo(d));
            EXPECT_EQ(child<QLabel>(d, "promptError")->text(), core::aboveLineQtyLimit());
            keys.press(Qt::Key_Escape, uitest::WindowKeys::kPerson);
            keys.letGo();
        }
        EXPECT_EQ(uitest::answer(task), c.expected);
        QApplication::processEvents();
    }
}

TEST_F(DialogsTest, MoneyFieldDropsWhatAnAmountCannotHold) {
    ui::MoneyField f("السعر");
    std::optional<qint64> last;
    QObject::connect(&f, &ui::MoneyField::changedAmount, [&](std::optional<qint64> v) { last = v; });
    f.insert(u"-١٢,٥x"_qs);
    EXPECT_EQ(f.text(), u"١٢,٥"_qs);
    EXPECT_EQ(last, 1250);  // a comma that groups no thousands is the point, in money too
    EXPECT_EQ(f.amount(), 1250);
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
// error toast and the first key of the run is taken back; a person's keys, Enter and Escape
// work, also when a busy counter handles them late. Keys come as the window system sends them,
// stamped with their own time.
class ScanGuardTest : public DialogsTest {
  protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // The window hears the scanner from its start, as the shop's window does.
        ui::guardWindow(&_root);
    }
    int errorToasts(QWidget* dialog) {
        int n = 0;
        for (auto* bar : dialog->findChildren<QLabel*>("toast")) n += bar->property("error").toBool() ? 1 : 0;
        return n;
    }

    // The counter's field has the keyboard again, as when a dialog over it has closed.
    void backAtTheCounter(QLineEdit& counter) {
        _root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&_root));
        counter.clear();
        counter.setFocus();
    }
    // Whether the dialog called name was answered (one that swallowed a key stays open).
    static bool closes(const char* name) {
        return QTest::qWaitFor([name] { return topLevel(name) == nullptr; }, 2000);
    }

    uitest::WindowKeys _keys;
};

// The opening-cash prompt and a confirmation answer a person's Enter and Escape, at a calm
// pace and at the 40 ms a fast typist reaches; nothing is refused.
TEST_F(ScanGuardTest, APersonsEnterAndEscapeAnswerTheDialog) {
    // Answered: the dialog is gone (a key it swallowed would leave it open).
    auto closes = [](const char* name) { return QTest::qWaitFor([name] { return topLevel(name) == nullptr; }, 2000); };
    for (const int gap : {uitest::WindowKeys::kPerson, 40}) {
        SCOPED_TRACE(gap);
        auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
        ASSERT_NE(field(), nullptr);
        field()->selectAll();
        _keys.type("150", gap);
        _keys.press(Qt::Key_Return, gap);
        ASSERT_TRUE(closes("promptDialog")) << "Enter did not answer";
        EXPECT_EQ(uitest::answer(cash), 15000);

        auto cancelled = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
        _keys.type("15", gap);
        _keys.press(Qt::Key_Escape, gap);
        ASSERT_TRUE(closes("promptDialog")) << "Escape did not close";
        EXPECT_EQ(uitest::answer(cancelled), std::nullopt);

        auto yes = ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه");
        _keys.press(Qt::Key_Return, gap);
        ASSERT_TRUE(closes("confirmDialog")) << "Enter did not answer";
        EXPECT_TRUE(uitest::answer(yes));
        auto no = ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه");
        _keys.press(Qt::Key_Escape, gap);
        ASSERT_TRUE(closes("confirmDialog")) << "Escape did not close";
        EXPECT_FALSE(uitest::answer(no));
    }
}

TEST_F(ScanGuardTest, ABurstNeitherConfirmsNorTypesIntoADialog) {
    // "Clear the cart?" is not answered by a scan.
    auto confirm = ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه");
    QWidget* d = topLevel("confirmDialog");
    ASSERT_NE(d, nullptr);
    _keys.scan("6221234567890");
    ASSERT_EQ(topLevel("confirmDialog"), d) << "the scan's Enter answered the dialog";
    EXPECT_EQ(errorToasts(d), 1);
    _keys.press(Qt::Key_Return, 1000);  // the cashier's own Enter
    EXPECT_TRUE(uitest::answer(confirm));

    // A scan into the opening-cash prompt leaves the field as it was and opens nothing.
    auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
    QLineEdit* f = field();
    ASSERT_NE(f, nullptr);
    _keys.press(Qt::Key_End, 1000);
    _keys.scan("6221234567890");
    ASSERT_NE(topLevel("promptDialog"), nullptr);
    EXPECT_EQ(f->text(), "0.00");
    EXPECT_EQ(errorToasts(topLevel("promptDialog")), 1);
    f->selectAll();
    _keys.type("150", uitest::WindowKeys::kPerson);
    _keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    EXPECT_EQ(uitest::answer(cash), 15000);
}

// The opening-cash prompt takes nothing of a scan at any real scanner's pace (keys held 8-22 ms,
// stalls of 53 to 300 ms, the doubled digits of a code each let go in the millisecond the next
// goes down): the field keeps its amount, the scan is refused once, and the cashier's own amount
// opens the shift.
TEST_F(ScanGuardTest, TheOpeningCashTakesNothingOfAScanAtAnyPace) {
    for (const uitest::ScannerPace& pace : uitest::scannerPaces()) {
        SCOPED_TRACE(pace.name);
        auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
        QLineEdit* f = field();
        ASSERT_NE(f, nullptr);
        (void)QTest::qWaitForWindowActive(topLevel("promptDialog"));
        f->selectAll();  // as the payment shows its total, for the next key to replace
        _keys.scan("6221234567800", pace);
        ASSERT_NE(topLevel("promptDialog"), nullptr) << "the scan answered the prompt";
        EXPECT_EQ(f->text(), "0.00");
        EXPECT_EQ(errorToasts(topLevel("promptDialog")), 1);
        _keys.type("150", uitest::WindowKeys::kPerson);
        _keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        ASSERT_TRUE(closes("promptDialog"));
        EXPECT_EQ(uitest::answer(cash), 15000);
    }
}

// The keys queued behind the scan whose Enter opened a dialog arrive within moments of it:
// they are a burst too, down to the first of them.
TEST_F(ScanGuardTest, KeysRightAfterTheKeyThatOpenedTheDialogAreTheScanQueuedBehindIt) {
    QLineEdit opener(&_root);
    opener.show();
    _root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&_root));
    opener.setFocus();
    std::optional<QCoro::Task<std::optional<qint64>>> task;
    QObject::connect(&opener, &QLineEdit::returnPressed, [&] { task.emplace(ui::promptMoney(&_root, "المبلغ")); });
    _keys.scan("123");
    ASSERT_TRUE(task.has_value());
    ASSERT_NE(field(), nullptr);
    _keys.type("62212", uitest::WindowKeys::kScanner);
    EXPECT_EQ(field()->text(), "");
    // The person's key after the scan's keys is held back until its hold shows it a person's.
    _keys.type("7", 1000);
    _keys.letGo();
    EXPECT_EQ(field()->text(), "7");
    _keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    ASSERT_TRUE(QTest::qWaitFor([] { return topLevel("promptDialog") == nullptr; }, 2000));
    EXPECT_EQ(uitest::answer(*task), 700);
}

// A dialog may open while a scan is under way (the checkout's pay key runs its action a moment
// later, and the scan's keys keep coming): what is left of the burst reaches the new dialog,
// perhaps only its Enter, and is refused as a burst all the same. The opening-cash prompt
// stays open with "0.00"; only a person's Enter answers it.
TEST_F(ScanGuardTest, TheRestOfABurstUnderWayWhenADialogOpensIsRefused) {
    QLineEdit counter(&_root);
    ui::takesCodes(&counter);  // the counter's code field
    counter.show();
    const QString code = QStringLiteral("P1-000123");
    // How many of the scan's keys the counter took before the prompt opened.
    for (const qsizetype before : {code.size(), code.size() - 1, qsizetype(3)}) {
        SCOPED_TRACE(before);
        backAtTheCounter(counter);
        // A scan, long after any other key, each key let go at once.
        _keys.scan(code.left(before), uitest::ScannerPace{"5 ms, no end key", {5}, -1, 0, Qt::Key_unknown});
        EXPECT_EQ(counter.text(), code.left(before));
        auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
        QWidget* d = topLevel("promptDialog");
        ASSERT_NE(d, nullptr);
        _keys.type(code.mid(before), uitest::WindowKeys::kScanner);
        _keys.press(Qt::Key_Return, uitest::WindowKeys::kScanner);
        ASSERT_EQ(topLevel("promptDialog"), d) << "the scan's Enter answered the prompt";
        EXPECT_EQ(field()->text(), "0.00");
        EXPECT_EQ(errorToasts(d), 1);
        _keys.press(Qt::Key_Return, 1000);  // the cashier's own Enter
        ASSERT_TRUE(QTest::qWaitFor([] { return topLevel("promptDialog") == nullptr; }, 2000));
        EXPECT_EQ(uitest::answer(cash), 0);
    }
}

// A scanner may send its Enter a moment after the code (one that sends it late, or a second
// command), letting it go at once as it does every key: that Enter is the scan's all the same,
// whether the burst began before the prompt opened, in its middle, or into the open prompt. The
// prompt stays open with "0.00"; a person's Enter answers it.
TEST_F(ScanGuardTest, AScansLateEnterIsTheScansWhereverTheBurstBegan) {
    QLineEdit counter(&_root);
    ui::takesCodes(&counter);  // the counter's code field
    counter.show();
    const QString code = QStringLiteral("6221234567890");
    // A scan's keys, the first firstGapMs after the key before them.
    auto scanKeys = [this](const QString& keys, int firstGapMs) {
        if (keys.isEmpty()) return;
        _keys.scan(keys, uitest::ScannerPace{"5 ms, no end key", {5}, -1, 0, Qt::Key_unknown}, firstGapMs);
    };
    // How many of the scan's keys the counter took before the prompt opened, and how long after
    // the last of them the Enter came (the late ones a second command sends, then a busy
    // machine's).
    for (const qsizetype before : {code.size(), qsizetype(5), qsizetype(0)}) {
        for (const int enterGap : {58, 76, 200, 400, 1000}) {
            SCOPED_TRACE(testing::Message() << before << " keys before the prompt, Enter " << enterGap << " ms late");
            backAtTheCounter(counter);
            scanKeys(code.left(before), 1000);
            EXPECT_EQ(counter.text(), code.left(before));
            auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
            QWidget* d = topLevel("promptDialog");
            ASSERT_NE(d, nullptr);
            scanKeys(code.mid(before), before == 0 ? 1000 : uitest::WindowKeys::kScanner);
            _keys.tap(Qt::Key_Return, enterGap);
            ASSERT_EQ(topLevel("promptDialog"), d) << "the scan's Enter answered the prompt";
            EXPECT_EQ(field()->text(), "0.00");
            EXPECT_EQ(errorToasts(d), 1);
            _keys.press(Qt::Key_Return, 300);  // the cashier's own Enter
            ASSERT_TRUE(QTest::qWaitFor([] { return topLevel("promptDialog") == nullptr; }, 2000));
            EXPECT_EQ(uitest::answer(cash), 0);
        }
    }
}

// The widgets of a window that act on a key without taking typing (a list whose Enter opens its
// row, a menu) refuse a scan aloud, once, and its Enter acts on nothing, at
// every scanner's pace; a person's Enter still acts. A code field takes scans ending in Tab one
// after another, the keyboard kept in it.
TEST_F(ScanGuardTest, WidgetsThatActOnKeysRefuseAScan) {
    auto* list = new QListWidget(&_root);
    list->addItems({"1", "2", "3"});
    auto* button = new QPushButton("...", &_root);
    auto* menu = new QMenu(button);
    int opened = 0;
    QObject::connect(list, &QListWidget::itemActivated, [&opened] { ++opened; });
    QObject::connect(menu->addAction("أول"), &QAction::triggered, [&opened] { ++opened; });
    auto* layout = new QVBoxLayout(&_root);
    layout->addWidget(list);
    layout->addWidget(button);
    ui::ScanGuard* guard = _root.findChild<ui::ScanGuard*>("typingGuard");
    ASSERT_NE(guard, nullptr);
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"a list", [&] { list->setFocus(); list->setCurrentRow(1); }, [] {}},
        {"a menu", [&] { menu->popup(button->mapToGlobal(QPoint())); menu->setActiveAction(menu->actions().first()); },
         [&] { menu->close(); }},
    };
    const uitest::ScannerPace paces[] = {
        {"5 ms, Enter", {5}},
        {"28 ms, a 400 ms stall before the last key, Enter", {28}, 12, 400},
        {"28 ms, Enter a second late", {28}, 13, 1000},
    };
    _root.show();
    _root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&_root));
    for (const Case& c : cases)
        for (const uitest::ScannerPace& pace : paces) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << pace.name);
            c.open();
            QApplication::processEvents();
            const int refused = guard->refused();
            _keys.scan("6221234567890", pace);
            _keys.rest(300);
            QApplication::processEvents();
            EXPECT_EQ(opened, 0) << "the scan's Enter acted";
            EXPECT_EQ(guard->refused(), refused + 1);
            _keys.press(Qt::Key_Return, 1000);  // a person's Enter acts
            _keys.letGo();
            QApplication::processEvents();
            EXPECT_EQ(opened, 1) << "a person's Enter did nothing";
            opened = 0;
            c.close();
        }

    // Codes ending in Tab into a code field of the window: each is that field's Enter.
    auto* code = new QLineEdit(&_root);
    layout->addWidget(code);
    ui::takesCodes(code);
    QStringList codes;
    QObject::connect(code, &QLineEdit::returnPressed, [&] {
        codes.append(code->text());
        code->clear();
    });
    code->setFocus();
    const uitest::ScannerPace tab{"28 ms, Tab", {28}, -1, 0, Qt::Key_Tab};
    _keys.scan("6221234567890", tab);
    _keys.scan("6220000000017", tab, 60);
    EXPECT_EQ(codes, (QStringList{"6221234567890", "6220000000017"}));
    EXPECT_EQ(QApplication::focusWidget(), code);
}

// A field made for codes takes the scan, and the scan's Enter acts in that field alone: the
// dialog's default button is not pressed by it. The money field beside it still refuses.
TEST_F(ScanGuardTest, ACodeFieldTakesABurstWhoseEnterStaysInTheField) {
    QDialog d(&_root);
    auto* code = new QLineEdit(&d);
    auto* money = new ui::MoneyField("المبلغ", &d);
    auto* ok = new QPushButton("OK", &d);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    auto* layout = new QVBoxLayout(&d);
    for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(money), static_cast<QWidget*>(ok)})
        layout->addWidget(w);
    ui::takesCodes(code);
    int entered = 0;
    QObject::connect(code, &QLineEdit::returnPressed, [&] { ++entered; });
    d.open();
    QTRY_VERIFY(QApplication::activeModalWidget() == &d);
    code->setFocus();

    // The scan's Enter right behind its keys, and a moment later.
    for (const int enterGap : {uitest::WindowKeys::kScanner, 76}) {
        SCOPED_TRACE(enterGap);
        code->clear();
        entered = 0;
        _keys.scan("TOVRA|P1-000002", enterGap);
        EXPECT_EQ(code->text(), "TOVRA|P1-000002");
        EXPECT_EQ(entered, 1);
        EXPECT_TRUE(d.isVisible()) << "the scan's Enter pressed the default button";
        EXPECT_EQ(errorToasts(&d), 0);
    }

    money->setFocus();
    _keys.scan("6221234567890");
    EXPECT_EQ(money->text(), "");
    EXPECT_EQ(errorToasts(&d), 1);
    EXPECT_TRUE(d.isVisible());

    // A person's Enter in the code field still answers the dialog.
    code->setFocus();
    _keys.press(Qt::Key_Return, 1000);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A person's first key comes a moment after the key before it is let go: the function key that
// opened the dialog, or a combination (Ctrl+A) in it. Neither a release, nor a function key,
// nor a combination is a scanner's key, so that first key is typed: "150" stays 150.00, however
// soon after the release it comes.
TEST_F(ScanGuardTest, APersonsFirstKeyIsTypedHoweverSoonAfterAKeyIsLetGo) {
    // F12 opens the opening-cash prompt, as the checkout's pay key does.
    std::optional<QCoro::Task<std::optional<qint64>>> cash;
    QShortcut pay(QKeySequence(Qt::Key_F12), &_root);
    QObject::connect(&pay, &QShortcut::activated,
                     [&] { cash.emplace(ui::promptMoney(&_root, "فتح وردية", {.initial = 2500})); });
    // One case; a refused Enter ends its case alone.
    const auto typed = [&](bool selectAll, int afterRelease) {
        _root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&_root));
        cash.reset();
        _keys.press(Qt::Key_F12, 1000);
        ASSERT_TRUE(cash.has_value());
        ASSERT_NE(field(), nullptr);
        if (selectAll) {
            _keys.letGo();
            _keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        }
        _keys.letGo();
        _keys.press(Qt::Key_1, afterRelease, QStringLiteral("1"));
        _keys.type("50", uitest::WindowKeys::kPerson);
        EXPECT_EQ(field()->text(), "150");
        EXPECT_EQ(errorToasts(topLevel("promptDialog")), 0);
        _keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        ASSERT_TRUE(closes("promptDialog")) << "Enter did not answer";
        EXPECT_EQ(uitest::answer(*cash), 15000);
    };
    for (const bool selectAll : {false, true}) {
        for (const int afterRelease : {19, 25, 29}) {
            SCOPED_TRACE(testing::Message() << (selectAll ? "Ctrl+A, then " : "F12, then ") << afterRelease);
            typed(selectAll, afterRelease);
            if (QWidget* left = topLevel("promptDialog")) static_cast<QDialog*>(left)->reject();
        }
    }
}

// Two or three keys at once are not a scan: a keypad's "00" and "000" keys send their zeros
// 2 ms apart, and a quick person's Enter may go down 21 ms after the last digit, before that
// digit is let go. Each is typed, and the Enter answers with every digit.
TEST_F(ScanGuardTest, TwoOrThreeKeysAtOnceAreAPersons) {
    struct Case {
        const char* name;
        const char* first;  // typed at a person's pace
        const char* zeros;  // a keypad's zeros key, its zeros 2 ms apart
        int enterGap;
        qint64 amount;
    } cases[] = {
        {"00 key", "1", "00", uitest::WindowKeys::kPerson, 10000},
        {"000 key", "1", "000", uitest::WindowKeys::kPerson, 100000},
        {"Enter rolled over the last digit", "150", "", 21, 15000},
        {"00 key, then Enter rolled over", "1", "00", 21, 10000},
    };
    // One case; a refused Enter ends its case alone.
    const auto typed = [this](const Case& c) {
        auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
        ASSERT_NE(field(), nullptr);
        _keys.rest(1000);
        _keys.type(c.first, uitest::WindowKeys::kPerson);
        _keys.type(c.zeros, 2);
        EXPECT_EQ(field()->text(), QString::fromLatin1(c.first) + QString::fromLatin1(c.zeros));
        _keys.press(Qt::Key_Return, c.enterGap);
        ASSERT_TRUE(closes("promptDialog")) << "Enter did not answer";
        EXPECT_EQ(uitest::answer(cash), c.amount);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typed(c);
        if (QWidget* left = topLevel("promptDialog")) static_cast<QDialog*>(left)->reject();
    }
}

// A scanner that sends no Enter leaves its code at the counter (which takes it 140 ms after its
// last key) or refused in the open dialog; the person's own Enter a moment later, 150 to 280 ms
// after that last key (or sooner still), is held as a person holds a key: it is the person's
// and answers the dialog.
TEST_F(ScanGuardTest, APersonsEnterSoonAfterAScanWithoutEnterAnswers) {
    QLineEdit counter(&_root);
    ui::takesCodes(&counter);  // the counter's code field
    counter.show();
    // One case; a refused Enter ends its case alone.
    const auto answers = [&](bool intoTheDialog, int enterGap) {
        backAtTheCounter(counter);
        std::optional<QCoro::Task<bool>> yes;
        // As a scanned product that asks something opens its dialog, when the code is taken.
        if (intoTheDialog) yes.emplace(ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه"));
        _keys.scan(QStringLiteral("6221234567890"), uitest::ScannerPace{"5 ms, no end key", {5}, -1, 0, Qt::Key_unknown});
        if (!intoTheDialog) yes.emplace(ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه"));
        QWidget* d = topLevel("confirmDialog");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(errorToasts(d), intoTheDialog ? 1 : 0);
        _keys.press(Qt::Key_Return, enterGap);
        ASSERT_TRUE(closes("confirmDialog")) << "the person's Enter was refused";
        EXPECT_TRUE(uitest::answer(*yes));
    };
    for (const bool intoTheDialog : {false, true}) {
        for (const int enterGap : {60, 150, 200, 280}) {
            SCOPED_TRACE(testing::Message()
                         << (intoTheDialog ? "scan into the dialog, " : "scan at the counter, ") << "Enter "
                         << enterGap << " ms after it");
            answers(intoTheDialog, enterGap);
            if (QWidget* left = topLevel("confirmDialog")) static_cast<QDialog*>(left)->reject();
        }
    }
}

// The Enter that opens a dialog may be held a little long (the opening cash answered, the
// payment opening behind it): the keyboard repeats it into the new dialog, marked as repeats or,
// from a busy window system, not, and those repeats answer nothing there. The person's next
// Enter does; a key held down in the dialog itself repeats there as ever.
TEST_F(ScanGuardTest, AHeldKeysRepeatsNeverAnswerTheDialogItOpened) {
    QLineEdit opener(&_root);
    opener.show();
    std::optional<QCoro::Task<bool>> yes;
    QObject::connect(&opener, &QLineEdit::returnPressed,
                     [&] { yes.emplace(ui::confirmDialog(&_root, "نفضي السلة؟", "", "أيوه")); });
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked as repeats" : "not marked");
        _root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&_root));
        opener.setFocus();
        yes.reset();
        _keys.hold(Qt::Key_Return, 1000, 900, marked);  // repeats from 660 ms on
        ASSERT_TRUE(yes.has_value());
        ASSERT_NE(topLevel("confirmDialog"), nullptr) << "a repeat of the Enter that opened it answered it";
        _keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        ASSERT_TRUE(closes("confirmDialog"));
        EXPECT_TRUE(uitest::answer(*yes));
    }
    // Backspace held in the prompt's field deletes on with every repeat.
    auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
    ASSERT_NE(field(), nullptr);
    _keys.type("123456", uitest::WindowKeys::kPerson);
    _keys.hold(Qt::Key_Backspace, uitest::WindowKeys::kPerson, 800, false);  // four repeats
    EXPECT_EQ(field()->text(), "1");
    _keys.press(Qt::Key_Escape, uitest::WindowKeys::kPerson);
    EXPECT_EQ(uitest::answer(cash), std::nullopt);
}

// An Enter soon after a scan is held back until it is let go. A person's is delivered then, in
// its place: before a key pressed after it while it was still down, or at last when its release
// never reaches the dialog (the keyboard went to another window).
TEST_F(ScanGuardTest, APersonsWithheldEnterIsDeliveredInItsPlace) {
    for (const bool nextKeyFirst : {true, false}) {
        SCOPED_TRACE(nextKeyFirst ? "another key before its release" : "no release seen");
        auto cash = ui::promptMoney(&_root, "فتح وردية", {.initial = 0});
        ASSERT_NE(field(), nullptr);
        _keys.type("150", uitest::WindowKeys::kPerson);
        _keys.rest(1000);
        _keys.type("6221234567890", uitest::WindowKeys::kScanner);  // no Enter of its own
        EXPECT_EQ(field()->text(), "150");
        _keys.press(Qt::Key_Return, 150);
        if (nextKeyFirst)
            _keys.press(Qt::Key_7, 40, QStringLiteral("7"));  // rolled over the Enter
        else
            QTest::qWait(700);
        ASSERT_TRUE(closes("promptDialog")) << "the person's Enter was refused";
        EXPECT_EQ(uitest::answer(cash), 15000);
        _keys.rest(1000);
    }
}

}  // namespace
