/*
 * Runs a stock count for one product. askCount builds the count dialog, checks the field on every
 * keystroke, and records the answer the moment the dialog is accepted. adjustDialog chains the
 * steps: approval for the stock permission, then the book level from the catalog, then askCount,
 * then the engine's adjustment, then a toast. After each wait it checks that the calling widget
 * still exists, because the screen can close while a dialog is up. Every posting failure becomes a
 * toast rather than an exception.
 */
#include "ui/stock/adjust_dialog.h"

#include "core/constants.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/quantity.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/posting_failure.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

namespace ui {

using i18n::trf;

namespace {

// The counted level typed, when it reads and lies within one line's most.
std::optional<qint64> countOf(const QString& text) {
    // Text that does not parse gives none, and so does a parsed quantity for which qtyRefusal
    // returns a non-empty message.
    const std::optional<qint64> counted = core::parseQty(text.trimmed());
    if (!counted || !core::qtyRefusal(*counted).isEmpty()) return std::nullopt;
    return counted;
}

}  // namespace

QCoro::Task<std::optional<CountAnswer>> askCount(QWidget* context, data::Product product, qint64 bookLevel) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("adjustDialog"),
                                    trf(QStringLiteral("تسوية {0}"), {product.name}), QStringLiteral("إلغاء"),
                                    QStringLiteral("تسجيل"));
    f.dialog->setFixedWidth(360);
    const bool weighed = product.weighted;
    f.content->addWidget(new KV(i18n::tr(QStringLiteral("الرصيد الدفتري")), core::fmtQty(bookLevel, weighed)));
    auto* label = new QLabel(i18n::tr(QStringLiteral("الرصيد الفعلي بعد الجرد")), f.dialog);
    setTone(label, QStringLiteral("muted"));
    f.content->addWidget(label);
    // The field starts at the book level, so accepting it untouched records a zero difference.
    auto* field = new QLineEdit(core::fmtQty(bookLevel, weighed), f.dialog);
    field->setObjectName(QStringLiteral("countField"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setLayoutDirection(Qt::LeftToRight);
    f.content->addWidget(field);
    auto* reasonLabel = new QLabel(i18n::tr(QStringLiteral("السبب")), f.dialog);
    setTone(reasonLabel, QStringLiteral("muted"));
    f.content->addWidget(reasonLabel);
    auto* reasons = new QComboBox(f.dialog);
    reasons->setObjectName(QStringLiteral("reasonBox"));
    // The answer keeps the shown text of the chosen reason, not an index.
    reasons->addItems(core::kAdjustReasons());
    f.content->addWidget(reasons);
    // The difference row is made again on every change of the count.
    auto* diffBox = new QWidget(f.dialog);
    auto* diffLayout = new QVBoxLayout(diffBox);
    diffLayout->setContentsMargins(0, 0, 0, 0);
    f.content->addWidget(diffBox);
    // A count past one line's most (a barcode typed into the field) is said and cannot be taken.
    auto* above = new QLabel(core::aboveLineQtyLimit(), f.dialog);
    above->setObjectName(QStringLiteral("countAboveLimit"));
    above->setWordWrap(true);
    setTone(above, QStringLiteral("error"));
    f.content->addWidget(above);
    // A field that parses but is refused is "too large", which shows the warning. Text that does
    // not parse at all hides the warning and only disables OK. With a book level of 5000
    // thousandths, a count of 3 gives a red -2. A count equal to the book gives a green 0.
    const auto update = [=] {
        const std::optional<qint64> counted = countOf(field->text());
        const bool tooLarge = core::parseQty(field->text().trimmed()) && !counted;
        above->setVisible(tooLarge);
        f.ok->setEnabled(counted.has_value());
        // The old difference row is deleted first so rows do not pile up. When none exists, the
        // lookup gives null and the delete does nothing.
        delete diffBox->findChild<KV*>(QStringLiteral("countDiff"), Qt::FindDirectChildrenOnly);
        if (!counted) return;
        const qint64 diff = *counted - bookLevel;
        auto* row = new KV(i18n::tr(QStringLiteral("الفرق")), core::fmtQty(diff, weighed), true,
                           diff < 0 ? colors::kRed : colors::kGreen, diffBox);
        row->setObjectName(QStringLiteral("countDiff"));
        diffLayout->addWidget(row);
    };
    QObject::connect(field, &QLineEdit::textChanged, f.dialog, update);
    // This runs once for the prefilled text, so OK and the difference row match it from the start.
    update();
    // The dialog is deleted as it closes: its answer is taken as it is accepted.
    auto answer = std::make_shared<std::optional<CountAnswer>>();
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog, [=] {
        if (const auto counted = countOf(field->text()))
            *answer = CountAnswer{*counted, reasons->currentText()};
    });
    f.dialog->open();
    field->setFocus();
    field->selectAll();
    const int result = co_await waitForDialog(f.dialog, context);
    // An accepted dialog whose field no longer reads as a count still answers none.
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

QCoro::Task<> adjustDialog(QWidget* context, ShopContext& shop, data::Product product) {
    // The guard turns null if the calling widget is destroyed while a dialog waits.
    QPointer<QWidget> guard(context);
    // Named first: a literal built inside a co_await expression trips the compiler's coroutines.
    const QString permission = services::perm::kStock;
    const QString reason = trf(QStringLiteral("تسوية مخزون {0}"), {product.name});
    const auto approver = co_await askApproval(context, shop.session, permission, reason);
    if (!approver || !guard) co_return;
    // Without a catalog the book level counts as 0.
    const qint64 book = shop.catalog ? shop.catalog->levelOf(product.id) : 0;
    const auto answer = co_await askCount(context, product, book);
    if (!answer || !guard) co_return;
    // Every failure is said, a full disk as much as a refusal: the dialog is gone by now.
    std::optional<PostingFailure> failure;
    try {
        shop.engine.adjustStock(shop.auth.actor(), product, answer->reason, std::nullopt, answer->counted);
    } catch (const std::exception& e) {
        failure = postingFailure(e);
    }
    if (!guard) co_return;
    // The toast is given the guarded widget, whose existence was checked just above.
    if (failure)
        toast(guard, failure->message, true);
    else
        toast(guard, trf(QStringLiteral("تم تعديل رصيد {0}"), {product.name}));
}

}  // namespace ui
