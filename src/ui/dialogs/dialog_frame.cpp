/*
 * Builds the frame every shared dialog starts from: a modal QDialog over the context's window that
 * deletes itself on close, with a wrapped plain-text heading, an empty content column for the
 * caller to fill, and a row holding the cancel and ok buttons. Cancel rejects and ok accepts;
 * their texts are translated again on each language change. acceptWithinMoneyLimit, called on a
 * finished frame, replaces ok's plain accept with a money-field check that keeps the dialog open
 * on a problem.
 */
#include "ui/dialogs/dialog_frame.h"

#include "core/i18n.h"
#include "ui/retranslate.h"
#include "ui/scanner/scan_guard.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ui {

DialogFrame makeDialogFrame(QWidget* context, const QString& objectName, const QString& title,
                            const QString& cancelText, const QString& okText, const QString& okKind) {
    // The parent is the context's top-level window, not the context itself, so the dialog stays
    // parented to that window even when the screen that asked is replaced; a null context makes
    // the dialog top-level.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(objectName);
    // Because the dialog deletes itself once closed, every widget in the returned frame is gone
    // after it closes, and a caller must read its fields before or on acceptance.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    outer->addWidget(heading);
    auto* content = new QVBoxLayout();
    content->setSpacing(8);
    outer->addLayout(content);
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, QStringLiteral("text"));
    // With auto-default off, putting the keyboard on cancel does not make it answer Enter; only a
    // button made default explicitly does, as ok is just below.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    setButtonKind(ok, okKind);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    outer->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The texts are captured untranslated and translated inside the callback, so each language
    // change shows them in the current language rather than the one the dialog opened in.
    onLanguageChange(dialog, [cancel, ok, cancelText, okText] {
        cancel->setText(i18n::tr(cancelText));
        ok->setText(i18n::tr(okText));
    });
    // A scanner's keys never type into or answer a dialog over the counter.
    scanGuard(dialog);
    return {dialog, heading, content, cancel, ok};
}

void acceptWithinMoneyLimit(const DialogFrame& frame, const MoneyField* amount) {
    QDialog* dialog = frame.dialog;
    // Only the accept connection is removed, so any other handler on ok keeps working; calling
    // this twice would leave two check handlers connected.
    QObject::disconnect(frame.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(frame.ok, &QPushButton::clicked, dialog, [dialog, amount] {
        // A non-empty problem from the field is shown as an error toast and the dialog stays open;
        // only an empty problem lets it accept.
        if (const QString why = amount->problem(); !why.isEmpty()) return toast(dialog, why, true);
        dialog->accept();
    });
}

}  // namespace ui
