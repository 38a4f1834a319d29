#pragma once
// The first-run setup: the store's name and its owner with a PIN typed twice. Start stores the
// store name and this computer's default name in one settings write, creates the owner with
// every permission (only the PIN's salted hash is kept) and signs the owner in.
//
// Any failure of those three steps is caught: the form says what failed, is usable again, and
// a second start does not make a second owner (the owner already stored is saved again, with
// the name and PIN as typed now). The checks of what was typed run first and write nothing.
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace services {
class AppSettings;
class Auth;
}  // namespace services

namespace ui {

class SetupScreen final : public QWidget {
    Q_OBJECT

  public:
    SetupScreen(services::AppSettings& settings, services::Auth& auth, QWidget* parent = nullptr);

    // The first failing check of what was typed, or none: names, then the PIN, then its repeat.
    // Both PINs as typed (blanks around and Eastern digits allowed).
    static std::optional<QString> check(const QString& store, const QString& owner, const QString& pin,
                                        const QString& repeat);
    // The PIN as stored: trimmed, Eastern digits made Western.
    static QString normalPin(const QString& typed);

    bool busy() const { return _busy; }
    QString error() const;
    // Start, as the button and Enter in the repeat field do.
    void go();

  private:
    void setError(const QString& message);

    services::AppSettings& _settings;
    services::Auth& _auth;
    QLineEdit* _store;
    QLineEdit* _owner;
    QLineEdit* _pin;
    QLineEdit* _repeat;
    QLabel* _error;
    QPushButton* _start;
    bool _busy = false;
    bool _showDigits = false;
    QString _ownerId;  // the owner once stored: a retry saves it again instead of a new one
};

}  // namespace ui
