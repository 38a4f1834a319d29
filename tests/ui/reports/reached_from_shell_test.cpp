// The reports and labels pages are the shell's destinations, and the calculator opens over the
// whole shell from its header button, Ctrl+K and the calculator key.
#include "reports_fixture.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "ui/calculator/calc_controller.h"
#include "ui/calculator/calc_layer.h"
#include "ui/checkout/pos_screen.h"
#include "ui/labels/labels_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/retranslate.h"
#include "ui/shell/shell.h"
#include "ui/shift/shift_state.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace reportstest {
namespace {

// Puts a real shell over the reports shop. It signs in with selling and report rights and wires
// the calculator toggle as start-up does. The shell is shown at 1280×720, so position and width
// checks run against a fixed size.
class ReachedFromShellTest : public ReportsShopTest {
  protected:
    void SetUp() override {
        ReportsShopTest::SetUp();
        // ui::calc() is shared across tests, so it is closed first and each test starts with the
        // calculator shut, whatever the previous test left open.
        ui::calc().close();
        // This replaces the base fixture's rights and adds "sell" to the two report rights.
        signIn({"sell", "viewReports", "viewCost"});
        // As start-up wires it.
        _shop->actions.toggleCalculator = [](QWidget*) { ui::calc().toggle(); };
        _shift = std::make_unique<ui::ShiftState>(ui::ShiftBook{});
        _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
        _shell->resize(1280, 720);
        _shell->show();
        // Lets the newly shown shell finish its layout before any test reads positions or sizes.
        QApplication::processEvents();
    }
    // The shell was built over *_shift, so it is reset before the shift state it refers to.
    void TearDown() override {
        ui::calc().close();
        _shell.reset();
        _shift.reset();
        ReportsShopTest::TearDown();
    }
    // Tests read a null result as the calculator being closed.
    ui::FloatingCalc* panel() { return _shell->findChild<ui::CalcLayer*>()->panel(); }

    std::unique_ptr<ui::ShiftState> _shift;
    std::unique_ptr<ui::Shell> _shell;
};

TEST_F(ReachedFromShellTest, TheRailOpensReportsAndLabels) {
    ASSERT_TRUE(_shell->goTo("التقارير"));
    EXPECT_TRUE(qobject_cast<ui::ReportsScreen*>(_shell->page(_shell->current())));
    ASSERT_TRUE(_shell->goTo("ليبل الميزان"));
    EXPECT_TRUE(qobject_cast<ui::LabelsScreen*>(_shell->page(_shell->current())));
}

// Ctrl+K is sent once to the shell and once to the panel, so the shortcut toggles wherever the
// keyboard is. The calculator key and the header button toggle the same calculator.
TEST_F(ReachedFromShellTest, TheCalculatorTogglesOverTheShell) {
    QTest::keyClick(_shell.get(), Qt::Key_K, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(ui::calc().open());
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->parentWidget(), _shell.get());
    EXPECT_EQ(panel()->pos(), QPoint(16, 198));
    QTest::keyClick(panel(), Qt::Key_K, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(ui::calc().open());
    EXPECT_FALSE(panel());
    // sendEvent delivers at once, so no event processing is needed before the check.
    QKeyEvent calculatorKey(QEvent::KeyPress, Qt::Key_Calculator, Qt::NoModifier);
    QApplication::sendEvent(_shell.get(), &calculatorKey);
    EXPECT_TRUE(ui::calc().open());
    _shell->findChild<QToolButton*>("shellCalc")->click();
    EXPECT_FALSE(ui::calc().open());
}

TEST_F(ReachedFromShellTest, KeysTypedIntoTheCalculatorStayOutOfTheCodeField) {
    auto* checkout = qobject_cast<ui::PosScreen*>(_shell->page(_shell->current()));
    ASSERT_TRUE(checkout);
    checkout->codeField()->setFocus();
    QTest::keyClick(checkout->codeField(), Qt::Key_K, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->hasFocus());
    uitest::typeText(QApplication::focusWidget(), "12x3a");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The upper line shows "12×3 =": the typed x appears as ×, and the a does not show. Nothing
    // reached the code field or the cart.
    EXPECT_EQ(panel()->upperLine(), "12×3 =");
    EXPECT_EQ(checkout->codeField()->text(), "");
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    // Escape closes it and the code field has the keyboard again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(ui::calc().open());
    EXPECT_TRUE(checkout->codeField()->hasFocus());
}

// At 1280 pixels a figure is never cut: a sub-line too long for its tile wraps, whole words on
// each line ("1,654.20" once showed as "654.20").
TEST_F(ReachedFromShellTest, TileFiguresShowWholeAt1280) {
    // Twelve sales of 165420 each, one minute apart, give an average of 165420, shown in
    // hundredths as "1,654.20".
    for (int i = 0; i < 12; ++i) sale(uitest::cairo("2026-03-05T09:00:00") + i * 60000, 165420);
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        // Sent after setAppLang so the shell that is already built takes up the new language.
        ui::broadcastLanguageChange();
        ASSERT_TRUE(_shell->goTo("التقارير"));
        QApplication::processEvents();
        auto* tiles = _shell->findChild<QWidget*>("reportTiles");
        ASSERT_TRUE(tiles);
        QTRY_VERIFY(tiles->isVisible());
        bool sawAverage = false;
        for (QLabel* label : tiles->findChildren<QLabel*>()) {
            // Only text a reader can see is measured.
            if (label->text().isEmpty() || !label->isVisible()) continue;
            sawAverage = sawAverage || label->text().contains("1,654.20");
            const QFontMetrics fm(label->font());
            // A wrapping label must be tall enough for its wrapped text. Each space-separated word
            // must fit its width on its own, because a word is never split.
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
                for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts))
                    EXPECT_LE(fm.horizontalAdvance(word), label->width()) << word.toStdString();
            } else {
                EXPECT_LE(fm.horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
            }
        }
        // Proves the figure under test was actually among the labels checked, so the loop cannot
        // pass with nothing to measure.
        EXPECT_TRUE(sawAverage);
    }
}

}  // namespace
}  // namespace reportstest
