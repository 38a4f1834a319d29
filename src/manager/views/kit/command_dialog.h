#pragma once
// The progress dialog of one remote command. While the order is on its way only its answer
// ends the wait: Escape and the window's close button are ignored, so the screen that sent the
// order is not left behind it. Once the answer is shown, the dialog closes as any other does.
#include <QDialog>

namespace manager::views {

class CommandDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CommandDialog(QWidget* parent);
    // The answer is shown: Escape and the close button close the dialog from now on.
    void settle() { _settled = true; }
    bool settled() const { return _settled; }
    void reject() override;

  private:
    bool _settled = false;
};

}  // namespace manager::views
