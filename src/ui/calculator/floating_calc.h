#pragma once
// The calculator's panel: a title bar to drag it by, a display of the expression and its live
// value, and a keypad of twenty keys. It reads and writes no business data; a result leaves it
// only through the clipboard (Ctrl+C). Everything typed lives in the panel: closing it
// discards the expression and the history.
//
// The panel takes the keyboard while it has the focus and consumes every key press it gets,
// handled or not, so nothing typed into it reaches the page beneath (the checkout's code
// field among them); a scanner's code is refused there aloud, as in a field.
#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QLabel;
class QToolButton;

namespace ui {

class FloatingCalc final : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kHistory = 6;

    explicit FloatingCalc(QWidget* parent = nullptr);

    // What a key of the keypad does ("C", "⌫", "%", "÷", "×", "−", "+", "±", "=", ".", a digit).
    void press(const QString& key);
    // A key event as the panel reads it; answers whether it was handled.
    bool onKey(QKeyEvent* event);

    const QString& expr() const { return _expr; }
    const std::optional<QString>& last() const { return _last; }
    // (expression, result text), newest first.
    const QList<QPair<QString, QString>>& history() const { return _hist; }
    bool fresh() const { return _fresh; }
    std::optional<double> value() const;
    // The display's two lines as shown.
    QString upperLine() const;
    QString mainLine() const;
    // Picks a history entry as the history menu does.
    void recall(int index);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void redraw();
    // The main line: its text and colour (hint grey while the expression has no value).
    void fitMain();

    QString _expr;
    std::optional<QString> _last;
    QList<QPair<QString, QString>> _hist;
    bool _fresh = false;
    QWidget* _upper;
    QWidget* _main;
    QToolButton* _historyButton;
    bool _focusAsked = false;
};

}  // namespace ui
