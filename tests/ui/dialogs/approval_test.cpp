// Supervisor approval by PIN: who is asked, what the pad takes, the refusal after too many
// wrong PINs, and the audit line that must be written before the action goes ahead.
#include "ui/dialogs/approval.h"
#include "ui/widgets/num_pad.h"
#include "ui/widgets/pin_display.h"
#include "../ui_fixture.h"
#include "ui/scanner/scan_guard.h"
#include "ui_kit/theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

using uitest::child;
using uitest::FakeSession;
using uitest::topLevel;

class ApprovalTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _root.resize(800, 600);
        _root.show();
    }
    QWidget* dialog() { return topLevel("approvalDialog"); }
    ui::PinDisplay* pin() { return child<ui::PinDisplay>(dialog(), "pinDisplay"); }
    QString error() {
        auto* e = child<QLabel>(dialog(), "approvalError");
        return e && e->isVisible() ? e->text() : QString();
    }
    void type(const QString& keys) { uitest::typeText(dialog(), keys); }
    void enter() { QTest::keyClick(dialog(), Qt::Key_Return); }

    QWidget _root;
    FakeSession _session;
};

TEST_F(ApprovalTest, AHolderIsAnsweredAtOnceUnlessForced) {
    _session.user = data::AppUser{.id = "o", .name = "Owner", .role = "owner"};
    auto task = ui::askApproval(&_root, _session, "discount", "خصم كبير");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(uitest::answer(task)->id, "o");
    EXPECT_TRUE(_session.audits.isEmpty());

    auto forced = ui::askApproval(&_root, _session, "discount", "خصم كبير", true);
    ASSERT_NE(dialog(), nullptr);
    type("4321");
    enter();
    EXPECT_EQ(uitest::answer(forced)->name, "منى");
    EXPECT_EQ(_session.audits, QStringList{"approval: discount — منى — خصم كبير"});
}

TEST_F(ApprovalTest, PadTakesTwelveDigitsOfAnyScriptAndEnterSubmits) {
    auto task = ui::askApproval(&_root, _session, "void", "إلغاء فاتورة");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(child<QLabel>(dialog(), "approvalReason")->textFormat(), Qt::PlainText);
    enter();  // empty PIN: nothing happens
    EXPECT_TRUE(_session.tries.isEmpty());
    type(u"12345678901۷3"_qs);  // an Extended Arabic-Indic seven, then a 13th digit
    EXPECT_EQ(pin()->pin(), "123456789017");
    EXPECT_EQ(pin()->shownText(), QString(12, u'•'));
    QTest::keyClick(dialog(), Qt::Key_Backspace);
    EXPECT_EQ(pin()->pin(), "12345678901");
    QTest::keyClick(dialog(), Qt::Key_Escape);  // the pad's clear; the dialog stays
    EXPECT_EQ(pin()->pin(), "");
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(child<QPushButton>(dialog(), "padDigit4"), Qt::LeftButton);
    type(u"٣٢١"_qs);
    EXPECT_EQ(pin()->pin(), "4321");
    enter();
    EXPECT_EQ(uitest::answer(task)->id, "u2");
    // Nobody signed in: the line is written for the system actor by the session.
    EXPECT_EQ(_session.audits.size(), 1);
}

TEST_F(ApprovalTest, AWrongPinEmptiesThePinAndSaysSoEachTime) {
    auto task = ui::askApproval(&_root, _session, "void", "سبب");
    for (int i = 0; i < 2; ++i) {
        type("999");
        enter();
        EXPECT_EQ(error(), "الرقم السري غلط أو مفيش صلاحية");
        EXPECT_EQ(pin()->pin(), "");
    }
    QTest::mouseClick(child<QPushButton>(dialog(), "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(uitest::answer(task), std::nullopt);
    EXPECT_TRUE(_session.audits.isEmpty());
}

TEST_F(ApprovalTest, RefusedApprovalsLockThePadUntilTheRefusalEnds) {
    _session.lockAfterFive = true;
    auto task = ui::askApproval(&_root, _session, "void", "سبب");
    for (int i = 0; i < 5; ++i) {
        type("1111");
        enter();
    }
    EXPECT_EQ(error(), _session.refusal);
    auto* pad = child<ui::NumPad>(dialog(), "numPad");
    auto* ok = child<QPushButton>(dialog(), "okButton");
    EXPECT_FALSE(pad->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    // Neither keys nor the pad reach the PIN while it lasts, the right PIN included.
    type("4321");
    QTest::mouseClick(child<QPushButton>(dialog(), "padDigit4"), Qt::LeftButton);
    enter();
    EXPECT_EQ(pin()->pin(), "");
    EXPECT_EQ(_session.tries.size(), 5);

    _clock.advance(300000);
    // The dialog looks again each second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pad->isEnabled(); }, 60000));
    EXPECT_TRUE(ok->isEnabled());
    type("4321");
    enter();
    EXPECT_EQ(uitest::answer(task)->id, "u2");
}

TEST_F(ApprovalTest, AFailedAuditStopsTheApprovedActionWithAnErrorToast) {
    _session.failAudit = true;
    auto task = ui::askApproval(&_root, _session, "void", "سبب");
    type("4321");
    enter();
    EXPECT_EQ(uitest::answer(task), std::nullopt);
    const auto bars = _root.findChildren<QLabel*>("toast");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars.front()->property("error").toBool());
}

// The screen that asked can be gone before the approval is answered: a failed audit then shows
// its message on the window that is still there.
TEST_F(ApprovalTest, AFailedAuditAfterTheAskingScreenWentShowsOnTheWindow) {
    _session.failAudit = true;
    auto* asker = new QWidget(&_root);
    asker->show();
    auto task = ui::askApproval(asker, _session, "void", "سبب");
    delete asker;
    type("4321");
    enter();
    EXPECT_EQ(uitest::answer(task), std::nullopt);
    const auto bars = _root.findChildren<QLabel*>("toast");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars.front()->property("error").toBool());
}

TEST_F(ApprovalTest, PadIgnoresTheKeyboardWhileATextFieldHasTheFocus) {
    QWidget host;
    auto* pad = new ui::NumPad(true, &host);
    auto* field = new QLineEdit(&host);
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(pad);
    layout->addWidget(field);
    host.show();
    QStringList got;
    QObject::connect(pad, &ui::NumPad::digit, [&](const QString& d) { got.append(d); });
    QApplication::setActiveWindow(&host);
    field->setFocus();
    uitest::typeText(field, "12");
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(field->text(), "12");
    field->clearFocus();
    uitest::typeText(&host, "7");
    EXPECT_EQ(got, QStringList{"7"});
}

// Escape first takes back a typed PIN, as the pad's clear key does; on an empty PIN it closes the
// dialog with no approver, in either language.
TEST_F(ApprovalTest, EscapeClearsTheTypedPinThenCloses) {
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        uitest::WindowKeys keys;
        auto task = ui::askApproval(&_root, _session, "void", "سبب");
        ASSERT_NE(dialog(), nullptr);
        keys.type("12", uitest::WindowKeys::kPerson);
        ASSERT_EQ(pin()->pin(), "12");
        keys.press(Qt::Key_Escape, uitest::WindowKeys::kPerson);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(pin()->pin(), "");
        keys.press(Qt::Key_Escape, uitest::WindowKeys::kPerson);
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }, 2000)) << "Escape did not close";
        EXPECT_EQ(uitest::answer(task), std::nullopt);
        EXPECT_TRUE(_session.tries.isEmpty());
    }
}

// Over a window of 1280 x 720 the whole pad is in the dialog and the dialog on the screen, also
// once a wrong PIN's message takes a line of its own.
TEST_F(ApprovalTest, ThePadsBottomRowIsInViewAt720) {
    // Sizes as the shop sees them: the application's look, its fonts and keys included.
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("green", false));
    const auto shownWhole = [](QWidget* d) {
        EXPECT_LE(d->frameGeometry().height(), 720);
        for (const char* key : {"padClear", "padDigit0", "padBackspace", "okButton"}) {
            QWidget* w = child<QWidget>(d, key);
            ASSERT_NE(w, nullptr) << key;
            // Not cut by the pad, nor the pad by the dialog.
            const QRect whole(w->mapTo(d, QPoint(0, 0)), w->size());
            QRect shown = whole;
            for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
                shown &= QRect(p->mapTo(d, QPoint(0, 0)), p->size());
                if (p == d) break;
            }
            EXPECT_EQ(shown, whole) << key;
        }
    };
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        QWidget window;
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto task = ui::askApproval(&window, _session, "void", "إلغاء فاتورة");
        QWidget* d = dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        shownWhole(d);
        type("1111");
        enter();
        ASSERT_FALSE(error().isEmpty());
        QApplication::processEvents();
        shownWhole(d);
        child<QPushButton>(d, "cancelButton")->click();
        EXPECT_EQ(uitest::answer(task), std::nullopt);
    }
}

// A scan into the PIN pad is not typed, at any scanner's pace: its digits are never checked as
// a PIN, its end key submits nothing, and the digits that got in before the scan showed, before
// and after a late key, are taken back.
TEST_F(ApprovalTest, AScannersBurstIsNeverTakenAsAPin) {
    uitest::WindowKeys keys;
    auto task = ui::askApproval(&_root, _session, "void", "سبب");
    keys.type("12", uitest::WindowKeys::kPerson);
    for (const uitest::ScannerPace& pace : uitest::scannerPaces()) {
        SCOPED_TRACE(pace.name);
        const int before = ui::scanGuard(static_cast<QDialog*>(dialog()))->refused();
        keys.scan("6221234567890", pace);  // a while later the scanner sends a whole code
        EXPECT_EQ(ui::scanGuard(static_cast<QDialog*>(dialog()))->refused(), before + 1) << "refused once";
        EXPECT_EQ(pin()->pin(), "12");
        EXPECT_EQ(_session.failed, 0);
        EXPECT_TRUE(_session.tries.isEmpty());
        EXPECT_TRUE(error().isEmpty());
        ASSERT_NE(dialog(), nullptr);
    }
    EXPECT_EQ(ui::scanGuard(static_cast<QDialog*>(dialog()))->refused(), int(uitest::scannerPaces().size()));
    child<QPushButton>(dialog(), "cancelButton")->click();
    EXPECT_EQ(uitest::answer(task), std::nullopt);
}

// A scanner's radio may stall longer than a code's keys are joined over: the keys after the stall,
// at the scanner's pace and each let go at once, are the scanner's all the same, no digit of
// them a PIN try, and what got in before the stall is taken back. The supervisor's PIN typed
// right after is taken as typed, whether the scan ended with its Enter or with nothing (its
// first digit, maybe the scan's code going on, is held back until its hold shows a person's).
TEST_F(ApprovalTest, APinTypedRightAfterALongStalledScanIsTaken) {
    static const std::vector<int> held = {8, 22, 15, 11, 19, 13, 22, 9, 17, 20, 12, 14, 21};
    const uitest::ScannerPace withEnter{"28 ms, a 1 s stall right after the first key, Enter", {28}, 1, 1000};
    const uitest::ScannerPace withNothing{
        "5 ms, held 8-22 ms, a 400 ms stall before the last four, no end key", {5}, 9, 400, Qt::Key_unknown, held};
    const struct {
        const uitest::ScannerPace& pace;
        int firstDigitAfter;  // ms from the scan's last key
    } cases[] = {{withEnter, 100}, {withNothing, 100}, {withNothing, 500}};
    for (const auto& [pace, firstDigitAfter] : cases) {
        SCOPED_TRACE(testing::Message() << pace.name << ", the PIN " << firstDigitAfter << " ms after");
        _session.tries.clear();
        uitest::WindowKeys keys;
        auto task = ui::askApproval(&_root, _session, "void", "سبب");
        ASSERT_NE(dialog(), nullptr);
        (void)QTest::qWaitForWindowActive(dialog());
        keys.scan("6221234567890", pace);
        EXPECT_EQ(pin()->pin(), "");
        EXPECT_TRUE(_session.tries.isEmpty());
        EXPECT_EQ(ui::scanGuard(static_cast<QDialog*>(dialog()))->refused(), 1);
        keys.press(Qt::Key_4, firstDigitAfter, QStringLiteral("4"));
        keys.type("321", uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        EXPECT_EQ(_session.tries, QStringList{"void/4321"});
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }, 2000)) << "the PIN was not taken";
        const auto approver = uitest::answer(task);
        ASSERT_TRUE(approver.has_value());
        EXPECT_EQ(approver->name, "منى");
    }
}

// A person's PIN is checked whole, as typed: its first digit may come a moment after the key
// that opened the dialog is let go, and its Enter may go down before the last digit is let go.
// Neither is a scanner's burst.
TEST_F(ApprovalTest, APersonsPinIsCheckedWhole) {
    struct Case {
        const char* name;
        int firstAfterRelease;  // ms from the opening key's release to the first digit
        int enterGap;           // ms from the last digit's press to Enter's
    } cases[] = {
        {"first digit 20 ms after the opening key is let go", 20, uitest::WindowKeys::kPerson},
        {"Enter rolled over the last digit", uitest::WindowKeys::kPerson, 21},
    };
    // F4 asks for the approval, as the checkout's discount key does.
    std::optional<QCoro::Task<std::optional<data::AppUser>>> task;
    QShortcut ask(QKeySequence(Qt::Key_F4), &_root);
    QObject::connect(&ask, &QShortcut::activated,
                     [&] { task.emplace(ui::askApproval(&_root, _session, "void", "سبب")); });
    // One case; a PIN not taken ends its case alone.
    const auto checkedWhole = [&](const Case& c) {
        _session.tries.clear();
        task.reset();
        _root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&_root));
        uitest::WindowKeys keys;
        keys.press(Qt::Key_F4, 1000);
        ASSERT_TRUE(task.has_value());
        ASSERT_NE(dialog(), nullptr);
        keys.letGo();
        keys.press(Qt::Key_4, c.firstAfterRelease, QStringLiteral("4"));
        keys.type("321", uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Return, c.enterGap);
        EXPECT_EQ(_session.tries, QStringList{"void/4321"});
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() == nullptr; }, 2000)) << "the PIN was not taken";
        const auto approver = uitest::answer(*task);
        ASSERT_TRUE(approver.has_value());
        EXPECT_EQ(approver->name, "منى");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checkedWhole(c);
        if (QWidget* left = dialog()) static_cast<QDialog*>(left)->reject();
    }
}

}  // namespace
