#include "ui/shell/no_printer_question.h"

#include "core/i18n.h"
#include "services/print/doc_labels.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui_kit/dialog_wait.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace ui {

QCoro::Task<print::NoPrinterChoice> askNoPrinter(QWidget* context, QString kind) {
    const QString title = print::Doc::title(kind);
    DialogFrame f = makeDialogFrame(context, QStringLiteral("noPrinterQuestion"),
                                    i18n::tr(QStringLiteral("مفيش طابعة متظبطة")),
                                    QStringLiteral("افتح إعدادات الطباعة"), QStringLiteral("اطبع من نافذة النظام"));
    auto* body = new QLabel(
        i18n::trf(QStringLiteral("لسه مفيش طابعة لـ«{0}»، فالطباعة هتفتح نافذة النظام كل مرة. "
                                 "اختار الطابعات من إعدادات الطباعة (فيها إعداد تلقائي)، أو اطبع دلوقتي من نافذة النظام."),
                  {title}),
        f.dialog);
    body->setObjectName(QStringLiteral("noPrinterBody"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMinimumWidth(420);
    f.content->addWidget(body);
    auto* keep = new QCheckBox(i18n::trf(QStringLiteral("افتكر الطابعة اللي هختارها لـ«{0}»"), {title}), f.dialog);
    keep->setObjectName(QStringLiteral("keepPrinter"));
    f.content->addWidget(keep);

    // The settings button is a choice of its own: Escape still means "print as before".
    constexpr int kOpenSettings = 2;
    QObject::disconnect(f.cancel, nullptr, f.dialog, nullptr);
    QObject::connect(f.cancel, &QPushButton::clicked, f.dialog, [dialog = f.dialog] { dialog->done(kOpenSettings); });
    auto kept = std::make_shared<bool>(false);
    QObject::connect(f.dialog, &QDialog::finished, f.dialog, [keep, kept] { *kept = keep->isChecked(); });
    f.dialog->open();
    f.ok->setFocus();
    const int result = co_await waitForDialog(f.dialog);
    if (result == kOpenSettings) co_return print::NoPrinterChoice::openSettings;
    if (result == QDialog::Accepted && *kept) co_return print::NoPrinterChoice::printAndRemember;
    co_return print::NoPrinterChoice::printOnce;
}

}  // namespace ui
