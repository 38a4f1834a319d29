#pragma once
// The shared one-question dialogs. Each is modal over the window of its context and answers
// when it closes; a dialog that is cancelled, dismissed or closed with Escape answers none
// (a confirmation answers false). Titles, bodies and hints come translated from the caller
// and are shown as plain text; button texts are translated here.
//
// Options are handed over in a named variable, never built inside a co_await's arguments, and
// their defaults come from the overloads without options rather than from default arguments:
// GCC 12 destroys twice what is made inside a co_await's full statement when it is an aggregate
// with a non-trivial member, an aggregate default argument, or a lambda holding a copy of a
// non-trivial object (a copy or init capture of a QString, say); a text of it, freed twice,
// corrupts the heap. Such a value is named before the wait. A lambda holding only trivial
// values or references, and a plain QString made in the arguments, are destroyed once.
//
// How a screen waits for these answers, and outlives none of them: ui_kit/dialog_wait.h.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

struct ConfirmOptions {
    bool danger = false;                   // the confirming button in red
    QString no = QStringLiteral("إلغاء");  // the refusing button, translated here
    bool keyboardOnNo = false;             // the keyboard starts on the refusing button
};

// True only when the ok button was pressed (or Enter while the keyboard is on it, where it
// starts unless keyboardOnNo: then an Enter refuses).
QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString body, QString ok,
                                ConfirmOptions options);
QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString body, QString ok);

struct PromptTextOptions {
    QString hint{};
    QString initial{};
    QString ok = QStringLiteral("حفظ");
    Qt::InputMethodHints type = Qt::ImhNone;
};

// The text exactly as typed (blanks kept, an empty text is an answer), or none.
QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString title, PromptTextOptions options);
QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString title);

struct PromptMoneyOptions {
    QString hint = QStringLiteral("المبلغ");
    std::optional<qint64> initial{};  // piasters
    QString ok = QStringLiteral("تأكيد");
    bool allowSign = false;  // a "-" may be typed and a negative amount answered
};

// The amount in piasters, or none for a cancelled dialog or an empty field. The field takes
// only what the money field takes; a text that cannot be read as an amount, an amount above
// core::kMaxAmount and, unless allowSign, a negative one are refused in the dialog (it stays
// open with a message).
QCoro::Task<std::optional<qint64>> promptMoney(QWidget* context, QString title, PromptMoneyOptions options);
QCoro::Task<std::optional<qint64>> promptMoney(QWidget* context, QString title);

struct PromptQtyOptions {
    bool allowZeroOrNegative = false;
};

// The quantity in thousandths ("," is a decimal comma), or none for a cancelled dialog or a
// text that is not a quantity. A quantity past one line's most (core::kMaxLineQty), and zero
// unless allowed, are refused in the dialog (it stays open with a message).
QCoro::Task<std::optional<qint64>> promptQty(QWidget* context, QString title, qint64 initial,
                                             PromptQtyOptions options);
QCoro::Task<std::optional<qint64>> promptQty(QWidget* context, QString title, qint64 initial);

}  // namespace ui
