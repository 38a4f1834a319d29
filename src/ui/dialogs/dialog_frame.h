#pragma once
// The common frame of the shared dialogs: a modal dialog over the context's window, deleted
// when it closes, with a bold title, a content column and two buttons in this order: the
// refusing text button (rejects) and the confirming one (accepts, the default for Enter).
// Button texts are given in Arabic and follow the language while the dialog is open. Every
// frame has its ScanGuard (scan_guard.h): a scanner's burst neither types into nor answers it.
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

class QLabel;

namespace ui {

class MoneyField;

struct DialogFrame {
    QDialog* dialog;
    QLabel* title;
    QVBoxLayout* content;
    QPushButton* cancel;
    QPushButton* ok;
};

// title is shown unchanged; cancelText and okText are translated; okKind is the look of the
// confirming button ("filled" or "danger").
DialogFrame makeDialogFrame(QWidget* context, const QString& objectName, const QString& title,
                            const QString& cancelText, const QString& okText,
                            const QString& okKind = QStringLiteral("filled"));

// The confirming button accepts only while amount reads and holds no amount beyond the money
// limit; else the dialog stays open and says so (MoneyField::problem).
void acceptWithinMoneyLimit(const DialogFrame& frame, const MoneyField* amount);

}  // namespace ui
