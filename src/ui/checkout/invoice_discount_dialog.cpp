/*
 * Builds and runs the invoice discount dialog as a coroutine. Inside a frame with cancel and apply
 * keys, it places a pair of mode keys (percent or amount), one figure field, percent chips and a
 * remove key. The choice lives in a shared object that the remove and apply handlers fill before
 * accepting, because the dialog deletes itself on close. Apply is rewired to read and check the
 * figure first. ask then awaits the dialog and returns the choice only when it was accepted.
 */
#include "ui/checkout/invoice_discount_dialog.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace ui {

QCoro::Task<std::optional<InvoiceDiscountChoice>> InvoiceDiscountDialog::ask(QWidget* context) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("invoiceDiscountDialog"),
                                    i18n::tr(QStringLiteral("خصم على الفاتورة")), QStringLiteral("إلغاء"),
                                    QStringLiteral("تطبيق"));
    auto* modes = new QHBoxLayout();
    auto* percentMode = new QPushButton(i18n::tr(QStringLiteral("نسبة %")), f.dialog);
    percentMode->setObjectName(QStringLiteral("percentMode"));
    auto* amountMode = new QPushButton(i18n::tr(QStringLiteral("مبلغ")), f.dialog);
    amountMode->setObjectName(QStringLiteral("amountMode"));
    // The group makes the two checkable mode keys exclusive, so exactly one is checked, starting
    // with percent.
    auto* group = new QButtonGroup(f.dialog);
    for (QPushButton* b : {percentMode, amountMode}) {
        b->setCheckable(true);
        // Not auto-default, so Enter typed in the field does not press a mode key.
        b->setAutoDefault(false);
        group->addButton(b);
        modes->addWidget(b);
    }
    percentMode->setChecked(true);
    f.content->addLayout(modes);
    auto* label = new QLabel(i18n::tr(QStringLiteral("النسبة %")), f.dialog);
    f.content->addWidget(label);
    auto* field = new MoneyField({}, f.dialog);
    field->setObjectName(QStringLiteral("discountField"));
    field->setLayoutDirection(Qt::LeftToRight);
    f.content->addWidget(field);
    auto* chipsBox = new QWidget(f.dialog);
    auto* chips = new QHBoxLayout(chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    for (int p : {5, 10, 15, 20}) {
        auto* chip = new QPushButton(QStringLiteral("%1%").arg(p), chipsBox);
        chip->setObjectName(QStringLiteral("discountChip%1").arg(p));
        chip->setAutoDefault(false);
        // A chip writes the bare number, for example 10, which the percent reader then turns into
        // a rate. The chips are hidden in amount mode.
        connect(chip, &QPushButton::clicked, field, [field, p] { field->setText(QString::number(p)); });
        chips->addWidget(chip);
    }
    f.content->addWidget(chipsBox);
    // The copied widget pointers stay valid as long as the dialog, their parent, lives.
    connect(group, &QButtonGroup::buttonClicked, f.dialog, [=] {
        const bool percent = percentMode->isChecked();
        label->setText(percent ? i18n::tr(QStringLiteral("النسبة %")) : i18n::tr(QStringLiteral("المبلغ")));
        chipsBox->setVisible(percent);
        field->setFocus();
    });
    auto* remove = new QPushButton(i18n::tr(QStringLiteral("إلغاء الخصم")), f.dialog);
    remove->setObjectName(QStringLiteral("removeDiscount"));
    remove->setAutoDefault(false);
    setButtonKind(remove, QStringLiteral("text"));
    f.content->addWidget(remove);
    // The dialog deletes itself on closing: the choice is read as it is accepted.
    auto choice = std::make_shared<InvoiceDiscountChoice>();
    connect(remove, &QPushButton::clicked, f.dialog, [=] {
        choice->remove = true;
        f.dialog->accept();
    });
    // A percent is read as a rate and an amount as money; a figure that does not read is said
    // and the dialog stays open with it.
    QObject::disconnect(f.ok, &QPushButton::clicked, f.dialog, &QDialog::accept);
    connect(f.ok, &QPushButton::clicked, f.dialog, [=] {
        const bool percent = percentMode->isChecked();
        const core::FieldFigure read = core::readField(percent ? core::Reader::Percent : core::Reader::Money,
                                                       field->text(), label->text());
        // On a refusal the choice is left untouched and the dialog stays open for correction.
        if (!read.refusal.isEmpty()) return toast(f.dialog, read.refusal, true);
        choice->percent = percent;
        choice->value = read.value;
        f.dialog->accept();
    });
    f.dialog->open();
    field->setFocus();
    // Resumes when the dialog finishes. The shared choice outlives the dialog's own deletion.
    const int result = co_await waitForDialog(f.dialog, context);
    // Cancel or closing gives nullopt. Remove gives a choice with remove set, percent still true
    // and value 0.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *choice;
}

}  // namespace ui
