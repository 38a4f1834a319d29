// The shift held for this computer: opening on demand and following changes made elsewhere.
#include "ui/shift/shift_state.h"
#include "../shop_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using uitest::ShopTest;

class ShiftStateTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
        ASSERT_TRUE(auth().login(auth().users().first().id, QStringLiteral("9999")).user);
        // As the program wires it: this computer's shift in the posting engine, read again on
        // every change the engine reports.
        _state = std::make_unique<ui::ShiftState>(
            ui::ShiftBook{[this] { return engine().openShiftOf(QStringLiteral("P1")); },
                          [this](qint64 cash) { return engine().openShift(auth().actor(), cash); }});
        QObject::connect(&engine(), &services::Engine::changed, _state.get(),
                         &ui::ShiftState::refreshQuietly);
        _host.resize(600, 400);
        _host.show();
    }
    void TearDown() override {
        _state.reset();
        ShopTest::TearDown();
    }
    QDialog* prompt() {
        QApplication::processEvents();
        return dialog(QStringLiteral("promptDialog"));
    }

    QWidget _host;
    std::unique_ptr<ui::ShiftState> _state;
};

TEST_F(ShiftStateTest, EnsureOpenAsksForTheOpeningCashOnlyWithoutAShift) {
    // Cancelled: nothing opened.
    auto cancelled = _state->ensureOpen(&_host);
    QDialog* d = prompt();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("promptField"))->text(), QStringLiteral("0.00"));
    d->reject();
    EXPECT_FALSE(uitest::answer(cancelled));
    EXPECT_FALSE(engine().openShiftOf(QStringLiteral("P1")));
    // "0.00" as it stands opens a shift with no opening cash.
    QSignalSpy changed(_state.get(), &ui::ShiftState::changed);
    auto opened = _state->ensureOpen(&_host);
    prompt()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    const auto shift = uitest::answer(opened);
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->openingCash, 0);
    EXPECT_EQ(_state->shift(), shift);
    EXPECT_EQ(engine().openShiftOf(QStringLiteral("P1")), shift);
    EXPECT_GE(changed.count(), 1);
    // Held: answered at once, no dialog.
    auto again = _state->ensureOpen(&_host);
    EXPECT_FALSE(prompt());
    EXPECT_EQ(uitest::answer(again), shift);
    EXPECT_EQ(engine().allShifts().size(), 1);
}

// The opening-cash prompt cancelled again and again (Esc, then the cancel button) in either
// language: its caption stays whole each time and nothing is opened. The English caption is a
// text made at run time, the one a coroutine's temporaries could free twice.
TEST_F(ShiftStateTest, TheOpeningCashPromptCancelledRepeatedlyStaysWhole) {
    struct Case {
        const char* lang;
        const char16_t* hint;
    };
    const Case cases[] = {{"en", u"Opening drawer balance (EGP)"}, {"ar", u"رصيد الدرج الافتتاحي (جنيه)"}};
    for (const Case& c : cases) {
        i18n::setAppLang(QString::fromLatin1(c.lang));
        for (int i = 0; i < 5; ++i) {
            auto asked = _state->ensureOpen(&_host);
            QDialog* d = prompt();
            ASSERT_TRUE(d) << c.lang << i;
            auto* caption = d->findChild<QLabel*>(QStringLiteral("promptHint"));
            ASSERT_TRUE(caption) << c.lang << i;
            EXPECT_EQ(caption->text(), QString::fromUtf16(c.hint)) << c.lang << i;
            if (i % 2 == 0)
                QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("promptField")), Qt::Key_Escape);
            else
                d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            EXPECT_FALSE(uitest::answer(asked)) << c.lang << i;
        }
    }
    EXPECT_FALSE(engine().openShiftOf(QStringLiteral("P1")));
    EXPECT_FALSE(_state->shift());
}

// The held shift answered to one caller after another (the pay key, F8, a purchase) stays as it
// was stored: the header's pill keeps the cashier's name.
TEST_F(ShiftStateTest, AHeldShiftAnsweredAgainStaysWhole) {
    const data::Shift opened = engine().openShift(auth().actor(), 50000);
    ASSERT_EQ(_state->shift(), opened);
    for (int i = 0; i < 2; ++i) {
        auto held = _state->ensureOpen(&_host);
        EXPECT_EQ(uitest::answer(held), opened);
        EXPECT_FALSE(prompt());
    }
    ASSERT_TRUE(_state->shift());
    EXPECT_EQ(_state->shift()->cashierName, QStringLiteral("المالك"));
    EXPECT_EQ(_state->shift(), opened);
}

// A shift closed by another path (the phone, another screen) is dropped at once.
TEST_F(ShiftStateTest, AShiftClosedElsewhereIsDroppedAtOnce) {
    const data::Shift opened = engine().openShift(auth().actor(), 50000);
    ASSERT_TRUE(_state->shift());  // the engine's notice was enough
    QSignalSpy changed(_state.get(), &ui::ShiftState::changed);
    _state->refresh();  // nothing new: no notification
    EXPECT_EQ(changed.count(), 0);
    engine().closeShift(opened, 50000, auth().actor(), {});
    EXPECT_FALSE(_state->shift());
    EXPECT_EQ(changed.count(), 1);
    // A closed shift read back by an older reader counts as none.
    data::Shift closed = opened;
    closed.closedAt = 1;
    ui::ShiftState stale(ui::ShiftBook{[closed] { return std::optional<data::Shift>(closed); }, {}});
    stale.refresh();
    EXPECT_FALSE(stale.shift());
    // A read that fails keeps what is held; quietly it is only written to the console.
    ui::ShiftState failing(
        ui::ShiftBook{[]() -> std::optional<data::Shift> { throw std::runtime_error("disk"); }, {}});
    EXPECT_THROW(failing.refresh(), std::runtime_error);
    failing.refreshQuietly();
    EXPECT_FALSE(failing.shift());
}

}  // namespace
