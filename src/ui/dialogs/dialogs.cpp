#include "ui/dialogs/dialogs.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui_kit/dialog_wait.h"
#include "ui/retranslate.h"
#include "ui_kit/theme.h"
#include "ui/widgets/money_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace ui {
namespace {

using i18n::tr;

// A one-field dialog whose answer is read by parse; refuse names why a readable value is not
// taken (empty: taken). Empty text answers none, as a cancel does; text that cannot be read
// as a number (letters, too many digits for a number) says so and the dialog stays open.
QCoro::Task<std::optional<qint64>> numberPrompt(QWidget* context, QString title, QString hint,
                                                QString initial, QString ok, bool allowSign,
                                                std::function<std::optional<qint64>(QStringView)> parse,
                                                std::function<QString(qint64)> refuse) {
    DialogFrame f =
        makeDialogFrame(context, QStringLiteral("promptDialog"), title, QStringLiteral("إلغاء"), ok);
    // A filled-in field ("0.00") hides its placeholder: the hint is said above it too.
    if (!hint.isEmpty()) {
        auto* caption = new QLabel(hint, f.dialog);
        caption->setObjectName(QStringLiteral("promptHint"));
        caption->setTextFormat(Qt::PlainText);
        setTone(caption, QStringLiteral("muted"));
        f.content->addWidget(caption);
    }
    auto* field = new QLineEdit(initial, f.dialog);
    field->setObjectName(QStringLiteral("promptField"));
    field->setPlaceholderText(hint);
    field->setValidator(new MoneyCharsValidator(allowSign, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setMinimumWidth(380);
    auto* error = new QLabel(f.dialog);
    error->setObjectName(QStringLiteral("promptError"));
    error->setTextFormat(Qt::PlainText);
    setTone(error, QStringLiteral("error"));
    error->hide();
    f.content->addWidget(field);
    f.content->addWidget(error);
    auto answer = std::make_shared<std::optional<qint64>>();
    QObject::disconnect(f.ok, nullptr, f.dialog, nullptr);
    QObject::connect(f.ok, &QPushButton::clicked, f.dialog, [=] {
        const auto value = parse(field->text());
        if (!value && !field->text().trimmed().isEmpty()) {
            error->setText(core::unreadFigure());
            error->show();
            return;
        }
        if (value) {
            const QString why = refuse(*value);
            if (!why.isEmpty()) {
                error->setText(why);
                error->show();
                return;  // stays open for another value
            }
        }
        *answer = value;
        f.dialog->accept();
    });
    f.dialog->open();
    field->setFocus();
    field->selectAll();
    const int result = co_await waitForDialog(f.dialog, context);
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

}  // namespace

QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString body, QString ok,
                                ConfirmOptions options) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("confirmDialog"), title, options.no, ok,
                                    options.danger ? QStringLiteral("danger") : QStringLiteral("filled"));
    auto* text = new QLabel(body, f.dialog);
    text->setObjectName(QStringLiteral("confirmBody"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    f.content->addWidget(text);
    // Enter presses the button the keyboard is on, and a question whose yes loses work starts
    // on its no: an Enter given before reading it loses nothing.
    QPushButton* first = options.keyboardOnNo ? f.cancel : f.ok;
    first->setDefault(true);
    f.dialog->open();
    first->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    co_return result == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString title, PromptTextOptions options) {
    DialogFrame f =
        makeDialogFrame(context, QStringLiteral("promptDialog"), title, QStringLiteral("إلغاء"), options.ok);
    auto* field = new QLineEdit(options.initial, f.dialog);
    field->setObjectName(QStringLiteral("promptField"));
    field->setPlaceholderText(options.hint);
    field->setInputMethodHints(options.type);
    field->setMinimumWidth(380);
    f.content->addWidget(field);
    auto answer = std::make_shared<QString>();
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog, [field, answer] { *answer = field->text(); });
    f.dialog->open();
    field->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    co_return result == QDialog::Accepted ? std::optional<QString>(*answer) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> promptMoney(QWidget* context, QString title, PromptMoneyOptions options) {
    const QString initial = options.initial ? core::fmtMoney(*options.initial).remove(u',') : QString();
    const bool allowSign = options.allowSign;
    co_return co_await numberPrompt(
        context, title, tr(options.hint), initial, options.ok, allowSign,
        [](QStringView text) { return core::parseMoney(text); },
        // No drawer, payment or opening balance comes near the limit; a scan's digits do.
        [allowSign](qint64 v) { return core::moneyRefusal(v, allowSign ? core::Least::Any : core::Least::Zero); });
}

QCoro::Task<std::optional<qint64>> promptQty(QWidget* context, QString title, qint64 initial,
                                             PromptQtyOptions options) {
    const bool allowAny = options.allowZeroOrNegative;
    co_return co_await numberPrompt(
        context, title, tr(QStringLiteral("الكمية")), core::fmtQty(initial), QStringLiteral("تأكيد"),
        allowAny, [](QStringView text) { return core::parseQty(text); },
        // No line holds more than its most; a scan's digits typed into the field come far past it.
        [allowAny](qint64 v) { return core::qtyRefusal(v, allowAny ? core::Least::Any : core::Least::AboveZero); });
}

// The defaults, made here: not a coroutine, so no co_await holds them (see the header).
QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString body, QString ok) {
    return confirmDialog(context, std::move(title), std::move(body), std::move(ok), ConfirmOptions{});
}

QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString title) {
    return promptText(context, std::move(title), PromptTextOptions{});
}

QCoro::Task<std::optional<qint64>> promptMoney(QWidget* context, QString title) {
    return promptMoney(context, std::move(title), PromptMoneyOptions{});
}

QCoro::Task<std::optional<qint64>> promptQty(QWidget* context, QString title, qint64 initial) {
    return promptQty(context, std::move(title), initial, PromptQtyOptions{});
}

}  // namespace ui
