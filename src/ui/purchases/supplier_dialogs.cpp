/*
 * Builds two dialogs on a shared dialog frame and awaits each one as a coroutine. The supplier
 * editor stores through the catalogue from its save button and answers the stored supplier. The
 * payment dialog answers the typed amount and the drawer switch. Each dialog keeps its answer in a
 * shared pointer that its button handlers fill and the coroutine reads once waitForDialog returns
 * Accepted.
 */
#include "ui/purchases/supplier_dialogs.h"

#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QLineEdit>
#include <memory>

namespace ui {


QCoro::Task<std::optional<data::Supplier>> editSupplier(QWidget* context, ShopContext& shop,
                                                        std::optional<data::Supplier> supplier) {
    const bool isNew = !supplier.has_value();
    DialogFrame f = makeDialogFrame(context, QStringLiteral("supplierEditor"),
                                    i18n::tr(isNew ? QStringLiteral("مورد جديد") : QStringLiteral("تعديل مورد")),
                                    QStringLiteral("إلغاء"), QStringLiteral("حفظ"));
    // Each field is added to the frame's content in call order, so name, phone and address appear
    // in that order.
    auto field = [&](const char* name, const QString& hint, const QString& text) {
        auto* e = new QLineEdit(text, f.dialog);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(i18n::tr(hint));
        e->setMinimumWidth(360);
        f.content->addWidget(e);
        return e;
    };
    QLineEdit* name = field("supplierName", QStringLiteral("اسم المورد"), supplier ? supplier->name : QString());
    QLineEdit* phone = field("supplierPhone", QStringLiteral("التليفون"), supplier ? supplier->phone : QString());
    QLineEdit* address = field("supplierAddress", QStringLiteral("العنوان"), supplier ? supplier->address : QString());
    // The phone is laid out left to right whatever the interface direction.
    phone->setLayoutDirection(Qt::LeftToRight);
    auto answer = std::make_shared<std::optional<data::Supplier>>();
    // Whatever the frame connected from the save button to the dialog is dropped, so the handler
    // below alone decides when the dialog accepts.
    QObject::disconnect(f.ok, nullptr, f.dialog, nullptr);
    QObject::connect(f.ok, &QPushButton::clicked, f.dialog, [=, &shop] {
        if (name->text().trimmed().isEmpty()) return;  // stays open, no message
        data::Supplier s = supplier.value_or(data::Supplier{});
        if (isNew) {
            // With no catalogue the id comes from uuidV7 and nothing is stored below, yet the
            // supplier is still answered.
            s.id = shop.catalog ? shop.catalog->newId() : core::uuidV7();
            s.active = true;
            s.note.clear();
        }
        s.name = name->text().trimmed();
        s.phone = phone->text().trimmed();
        s.address = address->text().trimmed();
        try {
            if (shop.catalog) shop.catalog->saveSupplier(s);
        } catch (const std::exception& e) {
            qWarning().noquote() << "supplier: not saved -" << e.what();
            toast(f.dialog, services::errorSentence(e), true);
            return;
        }
        *answer = s;
        f.dialog->accept();
    });
    f.dialog->open();
    name->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

QCoro::Task<std::optional<SupplierPaymentInput>> askSupplierPayment(QWidget* context, qint64 balance) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("supplierPayment"), i18n::tr(QStringLiteral("دفع لمورد")),
                                    QStringLiteral("إلغاء"), QStringLiteral("تسجيل"));
    f.content->addWidget(new KV(i18n::tr(QStringLiteral("المستحق للمورد")), core::fmtMoney(balance), true));
    auto* amount = new MoneyField(i18n::tr(QStringLiteral("المبلغ")), f.dialog);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    amount->setMinimumWidth(360);
    f.content->addWidget(amount);
    auto* drawer = new QCheckBox(i18n::tr(QStringLiteral("من الدرج")), f.dialog);
    drawer->setObjectName(QStringLiteral("paymentDrawer"));
    // The drawer switch starts on, so a payment leaves the drawer unless it is turned off.
    drawer->setChecked(true);
    f.content->addWidget(drawer);
    acceptWithinMoneyLimit(f, amount);
    auto answer = std::make_shared<SupplierPaymentInput>();
    // The answer is captured on accepted, while the widgets still exist, and is read after the
    // wait.
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog,
                     [=] { *answer = SupplierPaymentInput{amount->text(), drawer->isChecked()}; });
    f.dialog->open();
    amount->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    co_return result == QDialog::Accepted ? std::optional<SupplierPaymentInput>(*answer) : std::nullopt;
}

}  // namespace ui
