#pragma once
// Linking a shop computer from the phone: the code the computer shows is typed (or its QR text
// handed in), its offer looked up and shown, and the owner names the computer and its branch
// before confirming. Closes itself after the success dialog.
#include "manager/logic/hub/hub.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace manager::views {

class PairScreen : public QWidget {
    Q_OBJECT

  public:
    explicit PairScreen(MgrData& mgr, QWidget* parent = nullptr);

    // Looks the code (or QR text) up; ignored while one runs or an offer is shown.
    QCoro::Task<> lookup(QString text);
    // Links the shown offer under the typed name and branch.
    QCoro::Task<> confirm();
    // Back to the code view; the typed code stays.
    void scanAnother();

    bool busy() const { return _busy; }
    bool confirming() const { return _confirming; }
    const std::optional<PairInfo>& info() const { return _info; }
    const MaybeText& error() const { return _error; }

  signals:
    // The computer is linked and the owner has closed the success dialog.
    void finished();

  private:
    void _showCode();
    void _buildConfirm();
    void _refresh();

    MgrData& _mgr;
    bool _busy = false;
    bool _confirming = false;
    MaybeText _error;
    std::optional<PairInfo> _info;
    QStackedWidget* _views;
    QLineEdit* _codeField;
    QPushButton* _linkButton;
    QLabel* _codeError;
    QWidget* _confirmView = nullptr;
    QLineEdit* _nameField = nullptr;
    QLineEdit* _branchField = nullptr;
    QLabel* _confirmError = nullptr;
    QPushButton* _confirmButton = nullptr;
};

// Opens the pairing screen as a page over from; it closes itself when done.
void openPairScreen(MgrData& mgr, QWidget* from);

}  // namespace manager::views
