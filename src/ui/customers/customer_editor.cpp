/*
 * Builds the customer form in a dialog frame and returns, from a coroutine, the customer as saved.
 * The OK button's plain accept is swapped for a handler that checks the name and the credit limit,
 * copies the form over the starting customer, saves through the catalogue and accepts the dialog
 * only when the save succeeds; every refusal shows an error toast and leaves the dialog open. The
 * handler puts the saved customer in a shared slot, which the coroutine reads once waitForDialog
 * reports Accepted.
 */
#include "ui/customers/customer_editor.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/errors/error_words.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <memory>

namespace ui {

using i18n::tr;

QCoro::Task<std::optional<data::Customer>> editCustomer(QWidget* context, services::Catalog& catalog,
                                                         std::optional<data::Customer> customer) {
    const bool isNew = !customer;
    DialogFrame f = makeDialogFrame(context, QStringLiteral("customerEditor"),
                                    i18n::tr(isNew ? QStringLiteral("عميل جديد") : QStringLiteral("تعديل عميل")),
                                    QStringLiteral("إلغاء"), QStringLiteral("حفظ"));
    f.dialog->setMinimumWidth(400);
    // Every save starts from this copy, so fields the form does not show (the id and createdAt of
    // an edited customer, and any others) carry over unchanged.
    const data::Customer base = customer.value_or(data::Customer{});
    // Adds a muted caption and then its line edit to the content column, so the order of the calls
    // below is the order of the form; the label is translated here, the text is shown as given.
    auto line = [&](const QString& objectName, const QString& label, const QString& text,
                    Qt::InputMethodHints hints = Qt::ImhNone) {
        auto* caption = new QLabel(i18n::tr(label), f.dialog);
        setTone(caption, QStringLiteral("muted"));
        caption->setStyleSheet(QStringLiteral("font-size: 12px;"));
        f.content->addWidget(caption);
        auto* e = new QLineEdit(text, f.dialog);
        e->setObjectName(objectName);
        e->setInputMethodHints(hints);
        f.content->addWidget(e);
        return e;
    };
    QLineEdit* name = line(QStringLiteral("customerName"), QStringLiteral("الاسم"), base.name);
    QLineEdit* phone = line(QStringLiteral("customerPhone"), QStringLiteral("التليفون"), base.phone, Qt::ImhDialableCharactersOnly);
    QLineEdit* address = line(QStringLiteral("customerAddress"), QStringLiteral("العنوان"), base.address);
    // A zero limit starts as an empty field rather than a formatted 0; any other limit shows its
    // formatted amount with the thousands commas removed, e.g. 1,500 becomes 1500.
    QLineEdit* limit = line(QStringLiteral("customerLimit"), QStringLiteral("حد الآجل (جنيه) — 0 = مفيش آجل"),
                            base.creditLimit ? core::fmtMoney(base.creditLimit).remove(QLatin1Char(',')) : QString(),
                            Qt::ImhFormattedNumbersOnly);
    limit->setValidator(new MoneyCharsValidator(true, limit));
    QLineEdit* note = line(QStringLiteral("customerNote"), QStringLiteral("ملاحظات"), base.note);
    auto* active = new QCheckBox(i18n::tr(QStringLiteral("نشط")), f.dialog);
    active->setObjectName(QStringLiteral("customerActive"));
    active->setChecked(base.active);
    f.content->addWidget(active);

    // Held through a shared pointer because the click handler keeps its own copy, so the handler
    // and the coroutine write and read the same slot whichever of them ends first.
    auto saved = std::make_shared<std::optional<data::Customer>>();
    QDialog* dialog = f.dialog;
    // Save checks and stores while the dialog is open, so a refusal keeps everything typed.
    QObject::disconnect(f.ok, &QPushButton::clicked, f.dialog, &QDialog::accept);
    // Widget pointers, base and isNew are copied into the handler, while the catalogue is captured
    // by reference and must outlive the dialog.
    QObject::connect(f.ok, &QPushButton::clicked, f.dialog, [=, &catalog] {
        const QString typedName = name->text().trimmed();
        if (typedName.isEmpty()) {
            toast(dialog, i18n::tr(QStringLiteral("اكتب اسم العميل")), true);
            return;
        }
        const QString limitLabel = i18n::tr(QStringLiteral("حد الآجل (جنيه) — 0 = مفيش آجل"));
        if (const QString why = moneyFieldProblem(limit->text(), limitLabel); !why.isEmpty())
            return toast(dialog, why, true);
        data::Customer c = base;
        // Only a new customer takes an id and a creation time from newCustomer(); an edited one
        // keeps those it came in with.
        if (isNew) {
            const data::Customer fresh = catalog.newCustomer();
            c.id = fresh.id;
            c.createdAt = fresh.createdAt;
        }
        c.name = typedName;
        c.phone = phone->text().trimmed();
        c.address = address->text().trimmed();
        c.note = note->text().trimmed();
        // Reached only after moneyFieldProblem found nothing wrong with the same text and label,
        // so the reading is taken as valid; an empty field gives 0.
        c.creditLimit = core::readField(core::Reader::Money, limit->text(), limitLabel).value;
        c.active = active->isChecked();
        // An EngineError shows its own message; any other std::exception is logged and shown as a
        // general sentence. Either way the handler returns before the slot is filled, so the
        // dialog stays open.
        try {
            catalog.saveCustomer(c);
        } catch (const services::EngineError& e) {
            toast(dialog, e.message(), true);
            return;
        } catch (const std::exception& e) {
            qWarning().noquote() << "Saving a customer failed:" << QString::fromUtf8(e.what());
            toast(dialog, services::errorSentence(e), true);
            return;
        }
        *saved = c;
        dialog->accept();
    });
    f.dialog->show();
    name->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    // A cancelled or dismissed dialog gives none; Accepted is reached only through the handler,
    // which fills the slot first.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *saved;
}

}  // namespace ui
