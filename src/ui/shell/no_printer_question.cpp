/*
 * Builds the no-printer dialog over the window of context and waits for it without blocking the
 * event loop. It then turns the way the dialog closed into a NoPrinterChoice. The dialog frame
 * supplies the ok and cancel buttons, and a third text button ends the dialog with its own result
 * code. The check box is read when the dialog finishes, so the coroutine can use its state after
 * the wait.
 */
#include "ui/shell/no_printer_question.h"

#include "core/i18n.h"
#include "services/print/doc_labels.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace ui {

QCoro::Task<print::NoPrinterChoice> askNoPrinter(QWidget* context, QString kind) {
    const QString title = print::Doc::title(kind);
    DialogFrame f = makeDialogFrame(context, QStringLiteral("noPrinterQuestion"),
                                    i18n::tr(QStringLiteral("مفيش طابعة متظبطة")), QStringLiteral("متطبعش"),
                                    QStringLiteral("اطبع من نافذة النظام"));
    // Renamed so tests and style sheets can find the cancel button by what it does here.
    f.cancel->setObjectName(QStringLiteral("dontPrint"));
    auto* body = new QLabel(
        i18n::trf(QStringLiteral("لسه مفيش طابعة لـ«{0}». لما مايبقاش فيه طابعة، الفواتير والتقارير والليبل "
                                 "تتطبع من نافذة النظام ولا ماتتطبعش؟ إجابتك بتتحفظ لكل المستندات، وتقدر "
                                 "تغيّرها أو تختار الطابعات من إعدادات الطباعة."),
                  {title}),
        f.dialog);
    body->setObjectName(QStringLiteral("noPrinterBody"));
    // Plain text, so a kind's title is never read as markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMinimumWidth(420);
    f.content->addWidget(body);
    auto* keep = new QCheckBox(i18n::trf(QStringLiteral("افتكر الطابعة اللي هختارها لـ«{0}»"), {title}), f.dialog);
    keep->setObjectName(QStringLiteral("keepPrinter"));
    f.content->addWidget(keep);
    // The settings are a way out of its own, beside the two answers.
    auto* settings = new QPushButton(i18n::tr(QStringLiteral("افتح إعدادات الطباعة")), f.dialog);
    settings->setObjectName(QStringLiteral("openSettings"));
    // Not auto-default, so Enter still goes to the ok button and never to this one.
    settings->setAutoDefault(false);
    setButtonKind(settings, QStringLiteral("text"));
    f.content->addWidget(settings, 0, Qt::AlignLeading);

    // Escape and "don't print" reject: nothing is printed.
    constexpr int kOpenSettings = 2;
    // done(2) lies outside Accepted (1) and Rejected (0), so the result below can tell the
    // settings apart from both answers.
    QObject::connect(settings, &QPushButton::clicked, f.dialog,
                     [dialog = f.dialog] { dialog->done(kOpenSettings); });
    // The box's state is copied into this shared flag when the dialog finishes, so the coroutine
    // reads the flag after co_await rather than the check box.
    auto kept = std::make_shared<bool>(false);
    QObject::connect(f.dialog, &QDialog::finished, f.dialog, [keep, kept] { *kept = keep->isChecked(); });
    f.dialog->open();
    // Focus on ok, so Enter answers "print through the system dialog".
    f.ok->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    if (result == kOpenSettings) co_return print::NoPrinterChoice::openSettings;
    // Rejected covers Escape, closing the window and the don't-print button.
    if (result != QDialog::Accepted) co_return print::NoPrinterChoice::dontPrint;
    co_return *kept ? print::NoPrinterChoice::printAndRemember : print::NoPrinterChoice::printWithDialog;
}

}  // namespace ui
