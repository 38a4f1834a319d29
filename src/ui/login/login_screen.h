#pragma once
// The PIN login: the user's chip, the PIN typed on the keyboard or the on-screen pad, and the
// users service's answer under it. The screen keeps no PIN rule of its own: Auth checks the PIN,
// counts failures and locks the account; a refusal shows as the error line, never a toast.
//
// Keys reach the screen while it is the current screen: Enter submits, Backspace removes a
// digit, Escape and Delete clear, and a digit of any form the core knows (Western, Arabic-Indic,
// Persian) is appended as its Western digit, up to 12. A scanner's code (the idle lock fell in
// the middle of a basket) is no PIN: it is refused aloud, with the scanner's error beep and a
// toast to sign in and scan again, and the PIN stays as it was (scan_guard.h). "New user" asks a supervisor's approval
// and opens the user editor. When the start left a posting pending (the disk refused it), the
// screen says why sales wait, that they are tried again, and offers to try now.
#include "data/app_user.h"

#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QKeyEvent;

namespace ui {

class ChipRowLayout;
class PinDisplay;
struct ShopContext;

class LoginScreen final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxPin = 12;
    static constexpr int kWideFrom = 821;

    explicit LoginScreen(ShopContext& shop, QWidget* parent = nullptr);

    const std::optional<data::AppUser>& selected() const { return _selected; }
    const QString& pin() const { return _pin; }
    const QString& error() const { return _error; }
    bool busy() const { return _busy; }
    bool wide() const;

    // Chooses a user's chip.
    void select(const QString& userId);
    void submit();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool onKey(QKeyEvent* event, QWidget* target);
    void rebuildChips();
    void refresh();
    void append(const QString& digit);
    void newUser();
    // Shows why postings a crash cut short still wait, when they do.
    void refreshRecovery();
    void retryRecovery();

    ShopContext& _shop;
    std::optional<data::AppUser> _selected;
    QString _pin;
    QString _error;
    bool _busy = false;

    QWidget* _form;
    QWidget* _brand;
    QWidget* _narrowLogo;
    QWidget* _chipsBox;
    ChipRowLayout* _chips;
    PinDisplay* _display;
    QLabel* _errorLine;
    QWidget* _recovery;
    QLabel* _recoveryText;
    QPushButton* _signIn;
};

}  // namespace ui
