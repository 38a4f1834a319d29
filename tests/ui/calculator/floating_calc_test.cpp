/*
 * Tests the floating calculator at three levels: FloatingCalc's keys, history, typed input and
 * clipboard; calcPlacement, which keeps a position inside a host; and CalcLayer, which shows a
 * panel over a host widget as the shared calc() controller opens and closes it. The controller is
 * process-wide, so each test starts and ends with it closed and its place reset to {-1, -1}, which
 * placement treats as the default place.
 */
#include "../ui_fixture.h"
#include "ui/calculator/calc_controller.h"
#include "ui/calculator/calc_layer.h"
#include "ui/calculator/floating_calc.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

using ui::calc;
using ui::FloatingCalc;

class CalcTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // calc() outlives each test; closing it and resetting its place here keeps one test's
        // panel or position from reaching the next.
        calc().close();
        calc().setPos({-1, -1});
    }
    void TearDown() override {
        calc().close();
        calc().setPos({-1, -1});
        UiTest::TearDown();
    }
    // Presses keys of the panel in turn; "⌫" and the others as their labels.
    static void press(FloatingCalc& panel, const QStringList& keys) {
        for (const QString& k : keys) panel.press(k);
    }
};

TEST_F(CalcTest, KeySequences) {
    struct Case {
        QStringList keys;
        QString expr, main;
    };
    // In these cases a second operator replaces the first, and a digit after "=" starts afresh
    // while an operator continues from the result. The main line shows the grouped value, or the
    // raw text when there is none, as with 8÷0.
    const Case cases[] = {
        {{"5", "+", "−"}, "5−", "5"},
        {{"5", "+", "%"}, "5+%", "5"},
        {{"."}, "0.", "0"},
        {{"1", ".", "5", "."}, "1.5", "1.5"},
        {{"2", "+", "3", "±"}, "-5", "-5"},
        {{"5", "+", "=", "3"}, "3", "3"},
        {{"5", "+", "=", "+"}, "5+", "5"},
        {{"1", "2", "⌫"}, "1", "1"},
        {{"1", "2", "C"}, "", "0"},
        {{"8", "÷", "0"}, "8÷0", "8÷0"},
        {{"1", "2", "3", "4", "×", "1", "0", "0", "0"}, "1234×1000", "1,234,000"},
        {{"±"}, "", "0"},
    };
    for (const Case& c : cases) {
        FloatingCalc panel;
        // Each case gets a fresh panel, so no history or expression carries over.
        press(panel, c.keys);
        EXPECT_EQ(panel.expr(), c.expr) << c.keys.join(' ').toStdString();
        EXPECT_EQ(panel.mainLine(), c.main) << c.keys.join(' ').toStdString();
    }
}

TEST_F(CalcTest, EqualsKeepsHistoryAndTheUpperLine) {
    FloatingCalc panel;
    press(panel, {"5", "+", "="});
    EXPECT_EQ(panel.expr(), "5");
    EXPECT_EQ(panel.upperLine(), "5+ =");
    ASSERT_EQ(panel.history().size(), 1);
    EXPECT_EQ(panel.history()[0], qMakePair(QStringLiteral("5+"), QStringLiteral("5")));
    // Typing a new calculation keeps the last line until the next "=".
    press(panel, {"7", "×", "2"});
    EXPECT_EQ(panel.upperLine(), "5+ =");
    EXPECT_EQ(panel.mainLine(), "14");
    // "=" on a text without a value changes nothing at all.
    press(panel, {"C", "8", "÷", "0", "="});
    EXPECT_EQ(panel.expr(), "8÷0");
    EXPECT_EQ(panel.history().size(), 1);
    // Thousands leave the expression without separators; the seventh "=" drops the oldest.
    for (int i = 1; i <= 6; ++i) press(panel, {"C", "1", "0", "0", "0", "×", QString::number(i), "="});
    EXPECT_EQ(panel.history().size(), FloatingCalc::kHistory);
    // history() holds the newest entry first, so last() is the oldest still kept and "5+" has
    // gone.
    EXPECT_EQ(panel.history().last().first, "1000×1");
    EXPECT_EQ(panel.history().first(), qMakePair(QStringLiteral("1000×6"), QStringLiteral("6,000")));
    EXPECT_EQ(panel.expr(), "6000");
    // Index 1 is the second newest entry, 1000×5, whose result 5000 becomes the expression.
    panel.recall(1);
    EXPECT_EQ(panel.expr(), "5000");
    EXPECT_TRUE(panel.fresh());
}

TEST_F(CalcTest, TypedKeysAndCopy) {
    FloatingCalc panel;
    panel.show();
    // Typed keys are mapped: the Arabic-Indic digit to 5 and x to ×; then / to ÷, - to −, and a
    // comma to a point that starts as "0.".
    uitest::typeText(&panel, QStringLiteral("٥x3"));
    EXPECT_EQ(panel.expr(), "5×3");
    uitest::typeText(&panel, QStringLiteral("/-,"));
    EXPECT_EQ(panel.expr(), "5×3−0.");
    // Three backspaces take off ".", "0" and "−", leaving 5×3; typing 000 then makes 5×3000, whose
    // value Ctrl+C copies without separators.
    QTest::keyClick(&panel, Qt::Key_Backspace);
    QTest::keyClick(&panel, Qt::Key_Backspace);
    QTest::keyClick(&panel, Qt::Key_Backspace);
    uitest::typeText(&panel, QStringLiteral("000"));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "15000");
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(panel.upperLine(), "5×3000 =");
    // Ctrl+C on a text without a value leaves the clipboard as it was.
    uitest::typeText(&panel, QStringLiteral("÷"));
    panel.press(QStringLiteral("÷"));
    press(panel, {"C", "8", "÷", "0"});
    QTest::keyClick(&panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "15000");
    // Delete empties the expression, here "8÷0".
    QTest::keyClick(&panel, Qt::Key_Delete);
    EXPECT_EQ(panel.expr(), "");
    // The controller has to be open for Escape on the panel to have something to close.
    calc().toggle();
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(calc().open());
}

TEST_F(CalcTest, PlacementKeepsThePanelReachable) {
    struct Case {
        QPoint pos;
        QSize host;
        QPoint placed;
    };
    // The default place is 16 from the left, and 198 down on a 720-high host but 0 on a 400-high
    // one. Past the right edge x stops at the host width less 300 (980 on 1280, 700 on 1000), and
    // a host smaller than the panel gives 0,0.
    const Case cases[] = {
        {{-1, -1}, {1280, 720}, {16, 198}},
        {{2000, 100}, {1280, 720}, {980, 100}},
        {{-50 + 100, -40}, {1280, 720}, {50, 0}},
        {{100, 900}, {1280, 720}, {100, 660}},
        {{100, 100}, {250, 50}, {0, 0}},
        {{-1, -1}, {800, 400}, {16, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::calcPlacement(c.pos, c.host), c.placed) << c.pos.x() << "," << c.pos.y();
}

TEST_F(CalcTest, LayerOpensClosesAndRemembersThePlace) {
    QWidget host;
    host.resize(1280, 720);
    auto* field = new QLineEdit(&host);
    field->setObjectName(QStringLiteral("codeField"));
    auto* layer = new ui::CalcLayer(&host);
    host.show();
    field->setFocus();
    QApplication::processEvents();
    QSignalSpy notices(&calc(), &ui::CalcController::changed);
    // Closing what is already closed must not emit changed.
    calc().close();  // already closed: no notice
    EXPECT_EQ(notices.size(), 0);
    calc().toggle();
    QApplication::processEvents();
    ASSERT_TRUE(layer->panel());
    EXPECT_EQ(layer->panel()->pos(), QPoint(16, 198));
    EXPECT_TRUE(layer->panel()->hasFocus());
    // Keys typed into the calculator never reach the field beneath.
    uitest::typeText(QApplication::focusWidget(), QStringLiteral("12+3a"));
    EXPECT_EQ(layer->panel()->expr(), "12+3");
    EXPECT_EQ(field->text(), "");
    // Dragged off the right edge, pulled back at the next placement.
    calc().setPos({5000, 300});
    // A new position is clamped and applied to the shown panel at once.
    EXPECT_EQ(layer->panel()->pos(), QPoint(980, 300));
    host.resize(1000, 720);
    QApplication::processEvents();
    // Resizing the host places the panel again, pulling it inside the new width.
    EXPECT_EQ(layer->panel()->pos(), QPoint(700, 300));
    // Closing forgets the expression and gives the keyboard back; the place stays.
    layer->panel()->findChild<QToolButton*>(QStringLiteral("calcClose"))->click();
    QApplication::processEvents();
    EXPECT_FALSE(layer->panel());
    EXPECT_TRUE(field->hasFocus());
    calc().toggle();
    QApplication::processEvents();
    ASSERT_TRUE(layer->panel());
    EXPECT_EQ(layer->panel()->expr(), "");
    EXPECT_TRUE(layer->panel()->history().isEmpty());
    EXPECT_EQ(layer->panel()->pos(), QPoint(700, 300));
    // A keypad key leaves the keyboard with the panel.
    layer->panel()->findChild<QPushButton*>(QStringLiteral("calcKey_7"))->click();
    EXPECT_EQ(layer->panel()->expr(), "7");
    EXPECT_TRUE(layer->panel()->hasFocus());
}

}  // namespace
