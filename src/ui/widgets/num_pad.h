#pragma once
// The on-screen digit pad: four rows "1 2 3 / 4 5 6 / 7 8 9 / C 0 ⌫" in the reading direction.
// With hardware keys on, it also reads the physical keyboard while it is shown, for key
// presses addressed to its own window when no text field there has the focus: digits (also
// Arabic-Indic and Extended Arabic-Indic ones, read as Western), Backspace, Escape or Delete
// (clear) and Enter (submit, only when someone listens to submitted).
#include <QWidget>

namespace ui {

class NumPad final : public QWidget {
    Q_OBJECT

  public:
    explicit NumPad(bool hardwareKeys, QWidget* parent = nullptr);
    ~NumPad() override;

    // Enter is handled only after this was set on; the approval dialog and login set it.
    void setSubmitEnabled(bool on) { _submit = on; }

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
};

// The Western digit of a typed character (Western, Arabic-Indic or Extended Arabic-Indic), or
// the null character for anything else.
QChar westernDigit(QChar c);

}  // namespace ui
