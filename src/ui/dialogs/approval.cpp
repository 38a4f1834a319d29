#include "ui/dialogs/approval.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui_kit/dialog_wait.h"
#include "ui/widgets/num_pad.h"
#include "ui/widgets/pin_display.h"
#include "ui/retranslate.h"
#include "ui/login/session.h"
#include "ui/scanner/scan_guard.h"
#include "ui_kit/theme.h"
#include "ui/widgets/toast.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace ui {
namespace {

using i18n::tr;

constexpr int kMaxPin = 12;

// At least the whole content's height at the dialog's width, a wrapped line and the error's line
// included: a fixed width keeps the layout from setting a minimum height, and a window is first
// sized to at most two thirds of the screen, which cut the pad's last row on a 720-px screen.
void fitHeight(QDialog* dialog) {
    dialog->ensurePolished();
    dialog->setMinimumHeight(dialog->heightForWidth(dialog->width()));
}

}  // namespace

namespace {

// The PIN dialog itself. Whose PIN answers is the users service's rule: any active holder of the
// permission, the signed-in user included when it holds it; for a discount, one who may approve it.
QCoro::Task<std::optional<data::AppUser>> askPin(QWidget* context, Session& session, QString permission,
                                                 QString reason,
                                                 std::optional<services::perm::DiscountAsk> discount) {
    // The screen that asked may be gone by the time the dialog is answered; its window may not.
    const QPointer<QWidget> asker(context);
    const QPointer<QWidget> window(context ? context->window() : nullptr);

    DialogFrame f =
        makeDialogFrame(context, QStringLiteral("approvalDialog"), tr(QStringLiteral("محتاج موافقة مدير")),
                        QStringLiteral("إلغاء"), QStringLiteral("موافقة (Enter)"));
    QDialog* dialog = f.dialog;
    dialog->setFixedWidth(360);
    auto* why = new QLabel(reason, dialog);
    why->setObjectName(QStringLiteral("approvalReason"));
    why->setTextFormat(Qt::PlainText);
    why->setWordWrap(true);
    setTone(why, QStringLiteral("muted"));
    auto* display = new PinDisplay(28, dialog);
    auto* hint = new QLabel(dialog);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    setTone(hint, QStringLiteral("muted"));
    hint->setStyleSheet(QStringLiteral("font-size: 12px;"));
    auto* error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("approvalError"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    setTone(error, QStringLiteral("error"));
    error->hide();
    auto* pad = new NumPad(true, dialog);
    pad->setSubmitEnabled(true);
    f.content->addWidget(why);
    f.content->addSpacing(12);
    f.content->addWidget(display);
    f.content->addSpacing(4);
    f.content->addWidget(hint);
    f.content->addWidget(error);
    f.content->addSpacing(8);
    f.content->addWidget(pad);
    onLanguageChange(dialog, [dialog, hint] {
        dialog->setWindowTitle(tr(QStringLiteral("محتاج موافقة مدير")));
        hint->setText(tr(QStringLiteral("اكتب الرقم السري بالكيبورد أو بالأزرار واضغط Enter")));
        fitHeight(dialog);
    });
    onLanguageChange(f.title, [title = f.title] { title->setText(tr(QStringLiteral("محتاج موافقة مدير"))); });

    auto approver = std::make_shared<std::optional<data::AppUser>>();
    QPushButton* approve = f.ok;
    // Locks the pad while approvals are refused; the timer lifts the lock when the time is up.
    auto* unlockTimer = new QTimer(dialog);
    unlockTimer->setObjectName(QStringLiteral("approvalUnlockTimer"));
    unlockTimer->setInterval(1000);
    auto applyLock = [&session, pad, approve, unlockTimer] {
        const bool locked = platform::Clock::instance().nowMs() < session.approvalsLockedUntil();
        pad->setEnabled(!locked);
        approve->setEnabled(!locked);
        if (locked)
            unlockTimer->start();
        else
            unlockTimer->stop();
    };
    QObject::connect(unlockTimer, &QTimer::timeout, dialog, applyLock);
    auto setPin = [display](const QString& pin) { display->setPin(pin); };
    QObject::connect(pad, &NumPad::digit, dialog, [display, setPin](const QString& d) {
        if (display->pin().size() < kMaxPin) setPin(display->pin() + d);
    });
    QObject::connect(pad, &NumPad::backspace, dialog, [display, setPin] {
        setPin(display->pin().chopped(qMin(1, int(display->pin().size()))));
    });
    QObject::connect(pad, &NumPad::cleared, dialog, [setPin] { setPin(QString()); });
    auto submit = [&session, dialog, pad, display, error, permission, discount, approver, applyLock, setPin] {
        if (display->pin().isEmpty() || !pad->isEnabled()) return;
        if (platform::Clock::instance().nowMs() < session.approvalsLockedUntil()) return applyLock();
        const ApprovalAnswer answer = session.approve(permission, display->pin(), discount);
        if (answer.approver) {
            *approver = answer.approver;
            dialog->accept();
            return;
        }
        error->setText(answer.refusal.isEmpty() ? tr(QStringLiteral("الرقم السري غلط أو مفيش صلاحية"))
                                                : answer.refusal);
        error->show();
        fitHeight(dialog);
        setPin(QString());
        applyLock();
    };
    QObject::disconnect(approve, nullptr, dialog, nullptr);
    QObject::connect(approve, &QPushButton::clicked, dialog, submit);
    QObject::connect(pad, &NumPad::submitted, dialog, submit);
    // Escape takes back a typed PIN first, as the pad's clear key does; then it closes.
    pad->setEscapeClearsWhile([display] { return !display->pin().isEmpty(); });
    applyLock();
    // A burst's first digit is taken back; no digit of a scan is ever checked as a PIN.
    scanGuard(dialog)->setUndo([display] { return QVariant(display->pin()); },
                               [setPin](const QVariant& pin) { setPin(pin.toString()); });
    fitHeight(dialog);
    dialog->open();

    const int result = co_await waitForDialog(dialog, context);
    if (result != QDialog::Accepted || !*approver) co_return std::nullopt;
    const data::AppUser user = **approver;
    try {
        session.audit(QStringLiteral("approval"),
                      permission + QStringLiteral(" — ") + user.name + QStringLiteral(" — ") + reason);
    } catch (const std::exception& e) {
        // Without its audit line the approval does not count.
        qWarning() << "approval audit failed:" << e.what();
        if (QWidget* shown = asker ? asker.data() : window.data())
            toast(shown, tr(QStringLiteral("الموافقة متسجلتش، العملية اتلغت")), true);
        co_return std::nullopt;
    }
    co_return user;
}

}  // namespace

QCoro::Task<std::optional<data::AppUser>> askApproval(QWidget* context, Session& session, QString permission,
                                                      QString reason, bool force) {
    if (!force && session.current() && session.can(permission)) co_return *session.current();
    co_return co_await askPin(context, session, std::move(permission), std::move(reason), std::nullopt);
}

QCoro::Task<std::optional<data::AppUser>> askDiscountApproval(QWidget* context, Session& session,
                                                              QString reason,
                                                              services::perm::DiscountAsk discount) {
    co_return co_await askPin(context, session, services::perm::kDiscount, std::move(reason), discount);
}

QCoro::Task<std::optional<data::AppUser>> askPinConfirmation(QWidget* context, Session& session, QString permission,
                                                             QString reason) {
    co_return co_await askPin(context, session, std::move(permission), std::move(reason), std::nullopt);
}

}  // namespace ui
