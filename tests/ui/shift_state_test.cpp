// The shift held for this computer: opening on demand and following changes made elsewhere.
#include "ui/shift_state.h"
#include "shop_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using uitest::ShopTest;

class ShiftStateTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        // The shift book of a till: what is stored, and an open that answers the open shift.
        _state = std::make_unique<ui::ShiftState>(ui::ShiftBook{
            [this] { return _stored; },
            [this](qint64 cash) {
                ++_opens;
                if (!_stored || _stored->closedAt != 0)
                    _stored = data::Shift{.id = QStringLiteral("s%1").arg(_opens), .deviceId = "P1", .openingCash = cash};
                return *_stored;
            }});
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

    std::optional<data::Shift> _stored;
    int _opens = 0;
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
    EXPECT_EQ(_opens, 0);
    // "0.00" as it stands opens a shift with no opening cash.
    QSignalSpy changed(_state.get(), &ui::ShiftState::changed);
    auto opened = _state->ensureOpen(&_host);
    prompt()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    const auto shift = uitest::answer(opened);
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->openingCash, 0);
    EXPECT_EQ(_state->shift(), shift);
    EXPECT_EQ(changed.count(), 1);
    // Held: answered at once, no dialog.
    auto again = _state->ensureOpen(&_host);
    EXPECT_FALSE(prompt());
    EXPECT_EQ(uitest::answer(again), shift);
    EXPECT_EQ(_opens, 1);
}

// A shift closed elsewhere is dropped on the next read; a closed one read back counts as none.
TEST_F(ShiftStateTest, AShiftClosedElsewhereIsNoneAfterRefresh) {
    _stored = data::Shift{.id = "s1", .deviceId = "P1", .openedAt = 1000};
    _state->refresh();
    ASSERT_TRUE(_state->shift());
    QSignalSpy changed(_state.get(), &ui::ShiftState::changed);
    _state->refresh();  // nothing new: no notification
    EXPECT_EQ(changed.count(), 0);
    _stored->closedAt = 2000;
    _state->refresh();
    EXPECT_FALSE(_state->shift());
    EXPECT_EQ(changed.count(), 1);
    // A read that fails keeps what is held and is only written to the console when quiet.
    _stored = data::Shift{.id = "s2", .deviceId = "P1", .openedAt = 3000};
    ui::ShiftState failing(ui::ShiftBook{[]() -> std::optional<data::Shift> { throw std::runtime_error("disk"); }, {}});
    EXPECT_THROW(failing.refresh(), std::runtime_error);
    failing.refreshQuietly();
    EXPECT_FALSE(failing.shift());
}

}  // namespace
