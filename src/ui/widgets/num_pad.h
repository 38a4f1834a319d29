#pragma once
// The on-screen digit pad: four rows "1 2 3 / 4 5 6 / 7 8 9 / C 0 ⌫" in the reading direction.
// With hardware keys on, it also reads the physical keyboard while it is shown, for key
// presses addressed to its own window when no text field there has the focus: digits (also
// Arabic-Indic and Extended Arabic-Indic ones, read as Western), Backspace, Escape or Delete
// (clear; Escape perhaps only while there is something to clear) and Enter (submit, only when
// someone listens to submitted).
#include <QWidget>

#include <functional>

namespace ui {

class NumPad final : public QWidget {
    Q_OBJECT

  public:
    explicit NumPad(bool hardwareKeys, QWidget* parent = nullptr);
    ~NumPad() override;

    // Enter is handled only after this was set on; the approval dialog and login set it.
    void setSubmitEnabled(bool on) { _submit = on; }
    // Escape clears only while filled answers true; otherwise it is left to the window (a dialog
    // closes on it). Without one, Escape always clears.
    void setEscapeClearsWhile(std::function<bool()> filled) { _filled = std::move(filled); }

  signals:
    void digit(const QString& d);
    void backspace();
    void cleared();
    void submitted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool _hardwareKeys;
    bool _submit = false;
    std::function<bool()> _filled;
};

// The Western digit of a typed character (Western, Arabic-Indic or Extended Arabic-Indic), or
// the null character for anything else.
QChar westernDigit(QChar c);

}  // namespace ui
