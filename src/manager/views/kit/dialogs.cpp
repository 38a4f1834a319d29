/*
 * Shared manager dialogs, all built in code and awaited as coroutines. runCmd sends a command
 * through the kept orders and hands that work to runCmdWith, which opens a dialog in its waiting
 * state, awaits the work and then redraws the same dialog with the outcome through showCmdState.
 * confirm and askText build small dialogs, open them and await ui::waitForDialog. snack lays a
 * coloured label over the context's window and removes it after four seconds.
 */
#include "manager/views/kit/dialogs.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/kit/command_dialog.h"
#include "manager/views/kit/icons.h"
#include "manager/views/kit/view_kit.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// The command is named by cloud::Cmd::label for its type, so the title follows the command
// vocabulary's wording.
QString waitingTitle(const QString& type) {
    return i18n::trf(QStringLiteral("بنبعت «{0}» للجهاز…"), {cloud::Cmd::label(type)});
}

// Fills the command dialog for its state: none while waiting.
void showCmdState(QDialog* dialog, const QString& type, const std::optional<CmdResult>& r) {
    // The old layout goes first because a widget holds only one layout, and the new
    // QVBoxLayout(dialog) needs the slot free. The child loop runs before any new widget exists,
    // so it removes only the previous state's widgets.
    delete dialog->layout();
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
    auto* col = new QVBoxLayout(dialog);
    col->setSpacing(12);
    // With no result yet the dialog shows no button, so the only way out is closing the window
    // itself.
    if (!r) {
        auto* spin = new QProgressBar(dialog);
        // A range of 0 to 0 makes the bar indeterminate, a moving busy strip with no percentage.
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        col->addWidget(spin);
        auto* t = plainLabel(waitingTitle(type), dialog, 13, true);
        t->setObjectName(QStringLiteral("cmdTitle"));
        t->setAlignment(Qt::AlignCenter);
        col->addWidget(t);
        auto* b = plainLabel(i18n::tr(QStringLiteral("مستنيين رد الكاشير")), dialog);
        b->setAlignment(Qt::AlignCenter);
        ui::setTone(b, QStringLiteral("muted"));
        col->addWidget(b);
        return;
    }
    // An order that may still be carried out is not called refused.
    const QString mark = r->ok ? QStringLiteral("check") : r->mayRun ? QStringLiteral("hourglass") : QStringLiteral("cross");
    const QColor colour = r->ok ? ui::colors::kGreen : r->mayRun ? ui::colors::kAmber : ui::colors::kRed;
    auto* icon = iconLabel(mark, colour, 40, dialog);
    col->addWidget(icon);
    // The title, like the mark and colour above, takes one of three cases: ok gives check and
    // green, not ok but mayRun gives hourglass and amber, otherwise cross and red.
    const QString title = r->ok ? i18n::tr(QStringLiteral("تمام"))
                          : r->mayRun ? i18n::tr(QStringLiteral("مش متأكدين إنه اتنفذ"))
                                      : i18n::tr(QStringLiteral("ماتنفذش"));
    auto* t = plainLabel(title, dialog, 14, true);
    t->setObjectName(QStringLiteral("cmdTitle"));
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    // Milliseconds become seconds with one decimal: an r->ms of 2345 shows as 2.3.
    auto* body = plainLabel(i18n::trf(QStringLiteral("{0}\n\nزمن الرد: {1} ثانية"),
                                      {r->msg, QString::number(double(r->ms) / 1000.0, 'f', 1)}),
                            dialog);
    body->setObjectName(QStringLiteral("cmdBody"));
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body);
    auto* ok = new QPushButton(i18n::tr(QStringLiteral("حسناً")), dialog);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ui::setButtonKind(ok, QStringLiteral("filled"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    col->addWidget(ok);
    // A window does not grow to its wrapped lines by itself: an answer of several lines (a sale's
    // till and invoice) would be cut off at the waiting state's height. Measured once the new
    // lines are shown, which the layout does in a later turn.
    QTimer::singleShot(0, dialog,
                       [dialog] { dialog->setMinimumHeight(dialog->heightForWidth(dialog->width())); });
}

}  // namespace

// dev, type and args are copied into the lambda, while kept is captured by reference, so the
// MgrData must outlive the awaited command.
QCoro::Task<CmdResult> runCmd(MgrData& mgr, QWidget* context, QString dev, QString type,
                              mireld::ValueMap args) {
    // Through the memory of unanswered orders: a close, a void or a quit sent again after a lost
    // answer keeps its id, and the computer answers it from its record instead of running it twice.
    KeptOrders& kept = mgr.keptOrders();
    // Each call of work sends the order once more through kept.send.
    std::function<QCoro::Task<CmdResult>()> work = [&kept, dev, type, args] { return kept.send(dev, type, args); };
    co_return co_await runCmdWith(context, type, work);
}

QCoro::Task<CmdResult> runCmdWith(QWidget* context, QString type,
                                  std::function<QCoro::Task<CmdResult>()> work) {
    // The dialog deletes itself when closed, so it may vanish while work runs; the QPointer turns
    // null then and the result is still returned.
    QPointer<CommandDialog> dialog = new CommandDialog(context);
    dialog->setObjectName(QStringLiteral("cmdDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(300);
    // The waiting state is filled before open so the first frame shown already has its content.
    showCmdState(dialog, type, std::nullopt);
    // open returns at once, leaving the coroutine free to await the work while the dialog is on
    // screen.
    dialog->open();
    CmdResult r = co_await work();
    if (dialog) {
        dialog->settle();
        showCmdState(dialog, type, r);
    }
    // The caller gets the result whether or not the dialog survived to show it.
    co_return r;
}

QCoro::Task<bool> confirm(QWidget* context, QString title, QString body, QString ok, bool danger) {
    auto* dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(plainLabel(title, dialog, 14, true));
    col->addWidget(plainLabel(body, dialog));
    auto* row = new QHBoxLayout();
    auto* no = new QPushButton(i18n::tr(QStringLiteral("لأ")), dialog);
    no->setObjectName(QStringLiteral("confirmNo"));
    ui::setButtonKind(no, QStringLiteral("text"));
    // The ok label goes through i18n::tr, so the default confirmation label is translated like the
    // fixed texts.
    auto* yes = new QPushButton(i18n::tr(ok), dialog);
    yes->setObjectName(QStringLiteral("confirmYes"));
    ui::setButtonKind(yes, danger ? QStringLiteral("danger") : QStringLiteral("filled"));
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addStretch();
    row->addWidget(no);
    row->addWidget(yes);
    col->addLayout(row);
    dialog->open();
    // Escape or closing the window rejects the dialog, so only the yes button gives true.
    const int result = co_await ui::waitForDialog(dialog, context);
    co_return result == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> askText(QWidget* context, QString title, QString hint, QString initial,
                                            int maxLines) {
    // Unlike the other dialogs this one does not delete itself on close: the field must still
    // exist after accept so its text can be read, and the dialog is deleted explicitly once the
    // answer is taken.
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("askTextDialog"));
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(plainLabel(title, dialog, 14, true));
    QLineEdit* line = nullptr;
    QPlainTextEdit* area = nullptr;
    // A maxLines of 1 or less, including zero or a negative value, gives a single-line field.
    if (maxLines <= 1) {
        line = new QLineEdit(initial, dialog);
        line->setObjectName(QStringLiteral("askTextField"));
        line->setPlaceholderText(hint);
        col->addWidget(line);
    } else {
        area = new QPlainTextEdit(initial, dialog);
        area->setObjectName(QStringLiteral("askTextField"));
        area->setPlaceholderText(hint);
        // Height fits maxLines lines plus 16 px of frame: with a line spacing of 20 and maxLines 3
        // the area is 76 px tall.
        area->setFixedHeight(area->fontMetrics().lineSpacing() * maxLines + 16);
        col->addWidget(area);
    }
    auto* row = new QHBoxLayout();
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), dialog);
    ui::setButtonKind(cancel, QStringLiteral("text"));
    auto* ok = new QPushButton(i18n::tr(QStringLiteral("تمام")), dialog);
    ok->setObjectName(QStringLiteral("askTextOk"));
    ui::setButtonKind(ok, QStringLiteral("filled"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    dialog->open();
    // Focus is set after open so it lands in the shown dialog's field.
    if (line) line->setFocus();
    if (area) area->setFocus();
    const int result = co_await ui::waitForDialog(dialog, context);
    std::optional<QString> answer;
    // A null dialog, deleted with its parent while waiting, yields none; an accepted but blank
    // field yields an empty string, not none.
    if (result == QDialog::Accepted && dialog)
        answer = (line ? line->text() : area->toPlainText()).trimmed();
    if (dialog) dialog->deleteLater();
    co_return answer;
}

void snack(QWidget* context, const QString& text, bool ok) {
    QWidget* top = context ? context->window() : nullptr;
    if (!top) return;
    // Any earlier bar on the same window is removed, so only the newest message shows.
    for (QLabel* old : top->findChildren<QLabel*>(QStringLiteral("mgrSnack"))) old->deleteLater();
    auto* bar = plainLabel((ok ? QStringLiteral("✔  ") : QStringLiteral("✖  ")) + text, top, 0, true);
    bar->setObjectName(QStringLiteral("mgrSnack"));
    bar->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 12px; border-radius: 8px;")
                           .arg((ok ? ui::colors::kGreen : ui::colors::kRed).name()));
    // The bar spans the window less 24 px, 12 on each side, matching the x offset of 12 below.
    bar->setFixedWidth(top->width() - 24);
    bar->adjustSize();
    // The bar sits 80 px above the window's bottom edge.
    bar->move(12, top->height() - bar->height() - 80);
    bar->show();
    bar->raise();
    // The bar is the timer's context, so a bar already removed by a newer snack cancels its own
    // timer.
    QTimer::singleShot(4000, bar, &QObject::deleteLater);
}

QString money(qint64 piasters) { return core::fmtMoneyShort(piasters); }

}  // namespace manager::views
