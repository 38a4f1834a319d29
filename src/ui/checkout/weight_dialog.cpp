/*
 * askWeight builds a frame dialog with the kilo price, a kilogram field, gram chips and a price
 * label refreshed on every edit. OK's stock accept is replaced by handlers that store the parsed
 * weight before accepting, and the coroutine then awaits the dialog and answers that weight or
 * nothing.
 */
#include "ui/checkout/weight_dialog.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "core/weighed_line.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/widgets/money_field.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

using i18n::tr;
using i18n::trf;

QCoro::Task<std::optional<qint64>> askWeight(QWidget* context, data::Product product,
                                             std::optional<qint64> initial) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("weightDialog"), product.name,
                                    QStringLiteral("إلغاء"), QStringLiteral("إضافة"));
    auto* kilo = new QLabel(trf(QStringLiteral("سعر الكيلو {0}"), {core::fmtMoney(product.price)}), f.dialog);
    f.content->addWidget(kilo);
    auto* label = new QLabel(i18n::tr(QStringLiteral("الوزن بالكيلو (مثال 0.250)")), f.dialog);
    f.content->addWidget(label);
    auto* row = new QHBoxLayout();
    // The initial weight is in thousandths and is shown through fmtQty, so a prefilled 250 reads
    // the same as the 250 g chip sets it.
    auto* field = new QLineEdit(initial ? core::fmtQty(*initial, true) : QString(), f.dialog);
    field->setObjectName(QStringLiteral("weightField"));
    field->setValidator(new MoneyCharsValidator(false, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setStyleSheet(QStringLiteral("font: 700 22pt '%1';").arg(kFontFamily));
    row->addWidget(field, 1);
    row->addWidget(new QLabel(i18n::tr(QStringLiteral("كجم")), f.dialog));
    f.content->addLayout(row);
    auto* chips = new QHBoxLayout();
    // Chip values are thousandths of a kilo: 250 shows as grams and fills the field with
    // fmtQty(250), while 1000 shows as 1 kilo.
    for (qint64 grams : {100, 250, 500, 1000}) {
        const QString text = grams < 1000 ? trf(QStringLiteral("{0} جم"), {grams})
                                          : trf(QStringLiteral("{0} كجم"), {grams / 1000});
        auto* chip = new QPushButton(text, f.dialog);
        chip->setObjectName(QStringLiteral("weightChip%1").arg(grams));
        chip->setAutoDefault(false);
        QObject::connect(chip, &QPushButton::clicked, field,
                         [field, grams] { field->setText(core::fmtQty(grams, true)); });
        chips->addWidget(chip);
    }
    f.content->addLayout(chips);
    auto* price = new QLabel(f.dialog);
    price->setObjectName(QStringLiteral("weightPrice"));
    price->setStyleSheet(QStringLiteral("font: 800 18pt '%1';").arg(kFontFamily));
    f.content->addWidget(price);

    // Unreadable text counts as a weight of 0, so a weight of 0 is not refused by the check that
    // follows.
    auto weight = [field] { return core::parseQty(field->text()).value_or(0); };
    const qint64 unitPrice = product.price;
    // The read refusal comes first; only text that reads is checked against the line and money
    // limits for this unit price. A blank field shows the price of zero instead of any refusal,
    // but OK still follows whether a refusal came.
    auto refresh = [=] {
        const qint64 w = weight();
        // A weight that does not read, past what a line holds, or priced past the money limit, is
        // said in place of its price; an empty field says nothing yet.
        const QString unread = core::readField(core::Reader::Qty, field->text(), {}).refusal;
        const QString refused = unread.isEmpty() ? core::weighedLineRefusal(unitPrice, w) : unread;
        const bool typed = !field->text().trimmed().isEmpty();
        price->setText(refused.isEmpty() || !typed
                           ? trf(QStringLiteral("السعر = {0}"),
                                 {core::fmtMoney(refused.isEmpty() ? core::lineGross(unitPrice, w) : 0)})
                           : refused);
        f.ok->setEnabled(refused.isEmpty());
    };
    QObject::connect(field, &QLineEdit::textChanged, f.dialog, refresh);
    refresh();
    auto answer = std::make_shared<qint64>(0);
    // Every OK-to-dialog connection is removed so the frame's own accept cannot close the dialog
    // before the weight is stored.
    QObject::disconnect(f.ok, nullptr, f.dialog, nullptr);
    QObject::connect(f.ok, &QPushButton::clicked, f.dialog, [=] {
        // Both handlers check OK's state, because returnPressed fires even while OK is disabled.
        if (!f.ok->isEnabled()) return;
        *answer = weight();
        f.dialog->accept();
    });
    QObject::connect(field, &QLineEdit::returnPressed, f.dialog, [=] {
        if (!f.ok->isEnabled()) return;
        *answer = weight();
        f.dialog->accept();
    });
    // OK is neither default nor auto-default so Enter in the field closes through returnPressed
    // once, not also through a default button.
    f.ok->setDefault(false);
    f.ok->setAutoDefault(false);
    f.dialog->open();
    field->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    // An accepted weight of zero or less still answers none, for example an empty field that no
    // refusal blocked.
    if (result != QDialog::Accepted || *answer <= 0) co_return std::nullopt;
    co_return *answer;
}

}  // namespace ui
