// Pages pushed inside a destination: the bar, the back button and Escape, the page that keeps
// Escape for itself, closing from the middle, and when the closing callback runs.
#include "ui/widgets/pushed_pages.h"
#include "../ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using uitest::child;

// The fixture window stacks a rail label above a PushedPages whose root is a plain label. page()
// builds a widget holding a line edit named after it.
class PushedPagesTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The rail stays outside the stack, so tests can check that the surroundings stay visible
        // and that Escape outside the stack changes nothing.
        auto* column = new QVBoxLayout(&_window);
        _rail = new QLabel(QStringLiteral("rail"), &_window);
        column->addWidget(_rail);
        _stack = new ui::PushedPages(new QLabel(QStringLiteral("root")), &_window);
        column->addWidget(_stack);
        _window.resize(800, 600);
        _window.show();
        // The window is activated so that key clicks reach a window that has the keyboard.
        _window.activateWindow();
    }
    // A page with a text field, named name.
    QWidget* page(const QString& name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        auto* field = new QLineEdit(w);
        field->setObjectName(name + "Field");
        new QVBoxLayout(w);
        w->layout()->addWidget(field);
        return w;
    }
    QWidget _window;
    QLabel* _rail = nullptr;
    ui::PushedPages* _stack = nullptr;
};

// After a and b are pushed, Escape in b's field closes only b, and the back button on a's bar
// closes a. Each onClosed runs once, in that order.
TEST_F(PushedPagesTest, BackButtonAndEscapeCloseTheTopPageOnly) {
    QStringList closed;
    QWidget* a = page("a");
    QWidget* b = page("b");
    // push() returns the page's bar; barOf() finds the same bar again from the page.
    ui::PageBar* barA = _stack->push(a, QStringLiteral("المورد"), {.onClosed = [&] { closed << "a"; }});
    _stack->push(b, QStringLiteral("<b>تفاصيل</b>"), {.onClosed = [&] { closed << "b"; }});
    EXPECT_EQ(_stack->depth(), 2);
    EXPECT_EQ(_stack->top(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(_rail->isVisible());  // the destination's surroundings stay
    // The title is shown as plain text, so the markup in b's title appears literally rather than
    // in bold.
    EXPECT_EQ(child<QLabel>(_stack->barOf(b), "pageTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(barA->title(), "المورد");

    // The QPointer turns null once b is deleted. The deletion is deferred, so DeferredDelete
    // events are flushed before the check.
    QPointer<QWidget> gone(b);
    QTest::keyClick(child<QLineEdit>(b, "bField"), Qt::Key_Escape);
    EXPECT_EQ(closed, QStringList{"b"});
    EXPECT_EQ(_stack->top(), a);
    EXPECT_TRUE(a->isVisible());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    QTest::mouseClick(barA->backButton(), Qt::LeftButton);
    EXPECT_EQ(closed, (QStringList{"b", "a"}));
    // Closing the last pushed page brings the depth to 0 and makes the root the current widget.
    EXPECT_EQ(_stack->depth(), 0);
    EXPECT_EQ(_stack->currentWidget(), _stack->root());
    // With only the root, Escape and pop do nothing.
    QTest::keyClick(_stack->root(), Qt::Key_Escape);
    _stack->pop();
    EXPECT_EQ(_stack->currentWidget(), _stack->root());
}

// With escapeGoesBack false the page keeps Escape: the key reaches its focused field and the page
// stays. Only the back button closes it.
TEST_F(PushedPagesTest, APageThatKeepsEscapeGetsTheKeyAndStays) {
    int closedCount = 0;
    QWidget* p = page("receipt");
    _stack->push(p, QStringLiteral("إذن"), {.escapeGoesBack = false, .onClosed = [&] { ++closedCount; }});
    auto* field = child<QLineEdit>(p, "receiptField");
    int seen = 0;
    // The spy counts Escape presses that reach the field and returns false, so each key still goes
    // on to the field.
    struct Spy : QObject {
        int* n;
        explicit Spy(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++*n;
            return false;
        }
    } spy(&seen);
    field->installEventFilter(&spy);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(_stack->depth(), 1);
    EXPECT_EQ(closedCount, 0);
    // Its back button still leaves.
    QTest::mouseClick(_stack->barOf(p)->backButton(), Qt::LeftButton);
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(_stack->depth(), 0);
}

// Escape closes the top page only while the stack is visible and no modal dialog is open. Once
// both are cleared, Escape in the page's field closes it exactly once.
TEST_F(PushedPagesTest, EscapeIsLeftAloneWhileTheStackIsHiddenOrADialogIsOpen) {
    int closedCount = 0;
    QWidget* p = page("detail");
    _stack->push(p, QStringLiteral("مورد"), {.onClosed = [&] { ++closedCount; }});
    // Another destination shows: the stack is hidden.
    _stack->hide();
    QTest::keyClick(_rail, Qt::Key_Escape);
    EXPECT_EQ(_stack->depth(), 1);
    _stack->show();
    // A modal dialog over the window gets its own Escape.
    auto* dialog = new QDialog(&_window);
    dialog->setModal(true);
    dialog->show();
    // The dialog takes this Escape and hides itself, while the stack keeps depth 1.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(_stack->depth(), 1);
    // The dialog is deleted so nothing modal is left over the window before the last Escape.
    delete dialog;
    QTest::keyClick(child<QLineEdit>(p, "detailField"), Qt::Key_Escape);
    EXPECT_EQ(closedCount, 1);
}

// Closing a with b and c above it closes c, then b, then a, newest first. depthChanged fires once,
// with 0, rather than once per page.
TEST_F(PushedPagesTest, ClosingAMiddlePageClosesThoseAboveItNewestFirst) {
    QStringList closed;
    QWidget* a = page("a");
    _stack->push(a, "a", {.onClosed = [&] { closed << "a"; }});
    _stack->push(page("b"), "b", {.onClosed = [&] { closed << "b"; }});
    _stack->push(page("c"), "c", {.onClosed = [&] { closed << "c"; }});
    QList<int> depths;
    QObject::connect(_stack, &ui::PushedPages::depthChanged, [&](int d) { depths << d; });
    _stack->close(a);
    EXPECT_EQ(closed, (QStringList{"c", "b", "a"}));
    EXPECT_EQ(depths, QList<int>{0});
    // of() finds the stack from any widget inside it, the root included; a widget outside it, such
    // as the rail, gives null.
    EXPECT_EQ(ui::PushedPages::of(_stack->root()), _stack);
    EXPECT_EQ(ui::PushedPages::of(_rail), nullptr);
}

// onClosed runs only when a page is closed, never when the stack is destroyed with pages still
// pushed.
TEST_F(PushedPagesTest, DestroyingTheStackRunsNoClosingCallback) {
    int closedCount = 0;
    _stack->push(page("a"), "a", {.onClosed = [&] { ++closedCount; }});
    delete _stack;
    EXPECT_EQ(closedCount, 0);
}

}  // namespace
