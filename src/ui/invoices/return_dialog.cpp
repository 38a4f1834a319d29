/*
 * Builds and runs the return dialog for one sale, plus the free functions that post a return and
 * report it. The constructor lays out one row per sale line, then the refund method chips, the
 * total and the commit button. Each edit goes into the ReturnPlan and then calls refresh, which
 * redraws the total and decides whether commit is enabled. commit checks every field, then posts
 * through postReturn, which turns the engine's answer or exception into a ReturnPosting.
 * showReturnDialog opens the dialog and reads posted() and waiting() when it finishes;
 * announceReturn then shows the outcome and prints the receipt.
 */
#include "ui/invoices/return_dialog.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "data/pay.h"
#include "services/errors/error_words.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/invoices/invoice_actor.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

// _sources reads sale and returned before _plan's initialiser moves them away. Members initialise
// in declaration order, not in this list's order, so _sources must stay declared before _plan in
// the class.
ReturnDialog::ReturnDialog(ShopContext& shop, data::Sale sale, services::SaleReturns returned,
                           data::Shift shift, const QString& preselect, QWidget* parent)
    : QDialog(parent),
      _shop(shop),
      _sources(services::RefundSources::left(sale, returned)),
      _plan(std::move(sale), std::move(returned)),
      _shift(std::move(shift)) {
    setObjectName(QStringLiteral("returnDialog"));
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("مرتجع")));
    resize(520, 440);
    std::optional<int> chosen;
    if (!preselect.isEmpty()) chosen = _plan.preselect(preselect);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 18, 22, 14);
    outer->setSpacing(10);
    auto* heading = new QLabel(i18n::tr(QStringLiteral("مرتجع")), this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    outer->addWidget(heading);

    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const data::Sale& s = _plan.sale();
    // The loop index i is the key shared by _fields, the plan's lines and the widget names. As a
    // result, _fields[i] always belongs to sale line i, which both lambdas and commit rely on.
    for (int i = 0; i < s.lines.size(); ++i) {
        const data::SaleLine& l = s.lines[i];
        const qint64 avail = _plan.avail(i);
        auto* row = new QFrame(list);
        row->setObjectName(QStringLiteral("returnLine%1").arg(i));
        // The selector names the frame's own object name, so the border is not inherited by the
        // labels and field inside the row.
        row->setStyleSheet(themed(QStringLiteral("QFrame#returnLine%1 { border: 1px solid {line}; border-radius: 10px; }")
                                      .arg(i)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 6, 10, 6);
        auto* text = new QVBoxLayout();
        text->setSpacing(1);
        auto* name = new QLabel(l.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* sub = new QLabel(trf(QStringLiteral("اتباع {0} · متاح للمرتجع {1}"),
                                   {core::fmtQty(l.qty, l.weighted), core::fmtQty(avail, l.weighted)}),
                               row);
        sub->setObjectName(QStringLiteral("availLabel"));
        sub->setProperty("tone", QStringLiteral("muted"));
        text->addWidget(name);
        text->addWidget(sub);
        h->addLayout(text, 1);
        auto* field = new QLineEdit(row);
        field->setObjectName(QStringLiteral("qty%1").arg(i));
        field->setPlaceholderText(QStringLiteral("0"));
        field->setAlignment(Qt::AlignCenter);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setFixedWidth(84);
        // With nothing left to return (avail 0), the field and its All button stay disabled.
        field->setEnabled(avail > 0);
        if (chosen && *chosen == i) field->setText(core::fmtQty(_plan.qty(i), l.weighted));
        auto* all = new QPushButton(i18n::tr(QStringLiteral("الكل")), row);
        all->setObjectName(QStringLiteral("all%1").arg(i));
        all->setAutoDefault(false);
        setButtonKind(all, QStringLiteral("text"));
        all->setEnabled(avail > 0);
        h->addWidget(field);
        h->addWidget(all);
        rows->addWidget(row);
        _fields.append(field);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            // What cannot be read counts as 0; more than is left counts as what is left.
            _plan.setQty(i, core::parseQty(t).value_or(0));
            refresh();
        });
        connect(all, &QPushButton::clicked, this, [this, i] {
            // fillAll puts the line's whole available quantity into the plan and answers it, so
            // the field shows exactly what the plan holds.
            const qint64 q = _plan.fillAll(i);
            _fields[i]->setText(core::fmtQty(q, _plan.sale().lines[i].weighted));
            refresh();
        });
    }
    rows->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("returnLines"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);

    // The chips wrap: "On the customer's account" is long in either language.
    auto* chipBox = new QWidget(this);
    auto* chips = new FlowLayout(chipBox, 6);
    const core::LabelMap labels = data::Pay::labels();
    QStringList methods{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("wallet")};
    // Credit goes to someone's account: only a sale with a customer has one. Points go back only
    // to a sale paid in them.
    if (!s.customerId.isEmpty()) methods.append(QStringLiteral("credit"));
    if (s.amountBy(QStringLiteral("points")) > 0) methods.append(QStringLiteral("points"));
    // If the method the sources start at is not offered, the first offered one is used instead.
    // For example, credit on a sale with no customer falls back to cash.
    _method = _sources.firstMethod(s);
    if (!methods.contains(_method)) _method = methods.first();
    for (const QString& m : methods) {
        const QString label = m == u"credit" ? i18n::tr(QStringLiteral("على حساب العميل"))
                                             : trf(QStringLiteral("رد {0}"), {labels.value(m, m)});
        // What the sale never took in money is never paid out in money.
        const bool takes = m == u"credit" || (m == u"points" ? _sources.points > 0 : _sources.money > 0);
        auto* chip = new QPushButton(label, chipBox);
        chip->setObjectName(QStringLiteral("method_") + m);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("method", m);
        chip->setEnabled(takes);
        setButtonKind(chip, QStringLiteral("outlined"));
        connect(chip, &QPushButton::clicked, this, [this, m] { chooseMethod(m); });
        chips->addWidget(chip);
        _methods.append(chip);
    }
    outer->addWidget(chipBox);

    auto* totalRow = new QHBoxLayout();
    auto* totalLabel = new QLabel(i18n::tr(QStringLiteral("إجمالي المرتجع")), this);
    totalLabel->setStyleSheet(QStringLiteral("font-weight: 800;"));
    _total = new QLabel(this);
    _total->setObjectName(QStringLiteral("returnTotal"));
    // Kept left to right so the amount's digits and currency keep their order inside a
    // right-to-left layout.
    _total->setLayoutDirection(Qt::LeftToRight);
    _total->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 18px;"));
    totalRow->addWidget(totalLabel, 1);
    totalRow->addWidget(_total);
    outer->addLayout(totalRow);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    setButtonKind(cancel, QStringLiteral("text"));
    _commit = new QPushButton(i18n::tr(QStringLiteral("تنفيذ المرتجع")), this);
    _commit->setObjectName(QStringLiteral("commitReturn"));
    _commit->setAutoDefault(false);
    setButtonKind(_commit, QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(_commit);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_commit, &QPushButton::clicked, this, &ReturnDialog::commit);
    scanGuard(this);
    // Selects the starting chip and runs the first refresh. This must come last, because refresh
    // dereferences _total and _commit, which are only created above.
    chooseMethod(_method);
}

void ReturnDialog::chooseMethod(const QString& method) {
    _method = method;
    for (QPushButton* chip : std::as_const(_methods)) {
        const bool chosen = chip->property("method").toString() == method;
        chip->setChecked(chosen);
        setButtonKind(chip, chosen ? QStringLiteral("filled") : QStringLiteral("outlined"));
    }
    refresh();
}

void ReturnDialog::refresh() {
    // U+2066 and U+2069 isolate the amount as a left-to-right run inside the surrounding text.
    _total->setText(QStringLiteral("\u2066") + core::fmtMoney(_plan.total()) + QStringLiteral("\u2069"));
    // Enabled only when nothing is in flight, nothing is posted yet, and the total is positive. A
    // total of 0, such as every field empty, leaves the button disabled.
    _commit->setEnabled(!_posting && !_posted && _plan.total() > 0);
}

void ReturnDialog::commit() {
    // Blocks re-entry while a post is in flight and after a return has been posted.
    if (_posting || _posted) return;
    // A quantity that does not read is said on its line, never returned as none.
    for (qsizetype i = 0; i < _fields.size(); ++i)
        if (const QString why =
                core::readField(core::Reader::Qty, _fields[i]->text(), _plan.sale().lines[i].name).refusal;
            !why.isEmpty()) {
            toast(this, why, true);
            _fields[i]->setFocus();
            return;
        }
    // Rechecked here because commit is public and can be called without the button.
    const qint64 total = _plan.total();
    if (total <= 0) return;
    // _posting is set and shown before the engine call, so the button stays disabled for as long
    // as the call runs.
    _posting = true;
    refresh();
    const ReturnPosting answer = postReturn([&] {
        // route divides the total among the sale's sources, with the chosen method taking the
        // remainder.
        return _shop.engine.commitReturn(actorOf(_shop), _plan.lines(), _sources.route(total, _method), _shift, {},
                                         _plan.sale());
    });
    // Cleared before both branches, so each refresh below shows the final state.
    _posting = false;
    if (answer.posted) {
        // Also a return stored whose effects wait: the dialog closes with it, so it cannot be
        // posted twice, and its caller says it and prints its receipt.
        _posted = answer.posted->sale;
        _waiting = answer.posted->waiting;
        refresh();
        accept();
        return;
    }
    refresh();
    const PostingFailure& failure = *answer.failure;
    // When the failure still stored the return, the dialog rejects itself. The toast therefore
    // goes on the parent, which outlives the dialog. Otherwise it shows over the dialog, which
    // stays open with its quantities.
    QWidget* shown = failure.stored && parentWidget() ? parentWidget() : this;
    toast(shown, failure.message, true);
    if (failure.stored) reject();
}

ReturnPosting postReturn(const std::function<data::Sale()>& post) {
    try {
        // A return that completed at once has an empty waiting text.
        return {PostedReturn{post()}, std::nullopt};
    } catch (const services::PostingIncomplete& e) {
        // Stored: the return the ledger holds, completing by itself, is the customer's refund.
        if (e.sale()) return {PostedReturn{*e.sale(), services::storedPostingWords(e)}, std::nullopt};
        return {std::nullopt, postingFailure(e)};
    } catch (const std::exception& e) {
        return {std::nullopt, postingFailure(e)};
    }
}

QCoro::Task<> announceReturn(QWidget* where, ShopContext& shop, PostedReturn posted, QString done) {
    // where may be destroyed while the print is awaited. The guard lets the error toast after the
    // await run only if where still exists.
    QPointer<QWidget> guard = where;
    const bool waits = !posted.waiting.isEmpty();
    // The waiting words are shown with the error tone; the done words use the normal tone.
    toast(where, waits ? posted.waiting : done, waits);
    // With no print service, only the toast is shown.
    if (!shop.print) co_return;
    const print::PrintResult r = co_await shop.print->printReceipt(posted.sale);
    if (guard && r.isError()) toast(where, r.message, true);
}

QCoro::Task<std::optional<PostedReturn>> showReturnDialog(QWidget* context, ShopContext& shop,
                                                          data::Sale sale, services::SaleReturns returned,
                                                          data::Shift shift, QString preselect) {
    auto* dialog = new ReturnDialog(shop, std::move(sale), std::move(returned), std::move(shift), preselect,
                                    context ? context->window() : nullptr);
    // The dialog deletes itself on close, so the answer lives in a shared pointer that outlives
    // it. The finished lambda holds one copy, and this coroutine holds the other.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is taken as the dialog finishes; deleted without finishing, it answers none.
    auto answer = std::make_shared<std::optional<PostedReturn>>();
    // finished fires on both accept and reject. posted() is set only on the accepted path, so a
    // cancelled dialog leaves the answer empty.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer] {
        if (dialog->posted()) *answer = PostedReturn{*dialog->posted(), dialog->waiting()};
    });
    dialog->open();
    co_await waitForDialog(dialog, context);
    // Answers the PostedReturn captured at finish, or nullopt when the dialog was cancelled or
    // closed without a posted return.
    co_return *answer;
}

}  // namespace ui
