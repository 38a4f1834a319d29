#include "manager/views/kit/command_dialog.h"

namespace manager::views {

CommandDialog::CommandDialog(QWidget* parent) : QDialog(parent) {}

void CommandDialog::reject() {
    // Closing the window and Escape both come here; a dismissed wait would hide an order
    // that still runs.
    if (_settled) QDialog::reject();
}

}  // namespace manager::views
