/*
 * Holds the customer payment dialog and the customer page. The page keeps one LedgerView across
 * rebuilds, shows a progress bar first and reads the ledger in load() on the next turn of the
 * event loop; rebuild() replaces the body above the ledger with a missing, loading or figures
 * view. Catalog changes poke a StalePage that rebuilds the page. The actions pay, adjust, edit and
 * printStatement are coroutines that watch the page through a QPointer, read the customer again
 * after their waits and reload when an entry may have been stored.
 */
#include "ui/customers/customer_detail.h"

#include "core/i18n.h"
#include "core/money.h"
#include "data/pay.h"
#include "services/back_office/customer_adjustment.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/doc_builder.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/customers/customer_editor.h"
#include "ui/customers/ledger_view.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/posting_failure.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/pushed_pages.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace ui {

using i18n::tr;

// Answers the amount and the method key, one of cash, card or wallet, or nothing when cancelled.
// Cash starts checked and the group is exclusive, so one method is checked when OK is pressed.
QCoro::Task<std::optional<std::pair<qint64, QString>>> askCustomerPayment(QWidget* context, qint64 balance) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("customerPaymentDialog"),
                                    i18n::tr(QStringLiteral("سداد من العميل")), QStringLiteral("إلغاء"),
                                    QStringLiteral("تسجيل السداد"));
    f.dialog->setFixedWidth(360);
    auto* debt = new KV(i18n::tr(QStringLiteral("المديونية الحالية")), core::fmtMoney(balance), true, {}, f.dialog);
    debt->setObjectName(QStringLiteral("currentDebt"));
    f.content->addWidget(debt);
    auto* amount = new MoneyField(i18n::tr(QStringLiteral("المبلغ المسدد")), f.dialog);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    f.content->addWidget(amount);
    auto* chips = new QHBoxLayout();
    auto* group = new QButtonGroup(f.dialog);
    const core::LabelMap labels = data::Pay::labels();
    for (const QString& method : {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("wallet")}) {
        auto* chip = new QPushButton(labels.value(method, method), f.dialog);
        chip->setObjectName(QStringLiteral("method_") + method);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("method", method);
        chip->setChecked(method == QStringLiteral("cash"));
        chip->setStyleSheet(themed(QStringLiteral("QPushButton:checked { color: {onDark}; background: {primary}; "
                                                  "border-color: {primary}; font-weight: 800; }")));
        group->addButton(chip);
        chips->addWidget(chip);
    }
    group->setExclusive(true);
    chips->addStretch();
    f.content->addLayout(chips);
    // Offered only while the customer owes something; the thousands separators are removed from
    // the formatted balance so the money field reads the figure back.
    if (balance > 0) {
        auto* full = new QPushButton(i18n::tr(QStringLiteral("سداد كامل المديونية")), f.dialog);
        full->setObjectName(QStringLiteral("payFullDebt"));
        setButtonKind(full, QStringLiteral("text"));
        full->setAutoDefault(false);
        QObject::connect(full, &QPushButton::clicked, amount,
                         [amount, balance] { amount->setText(core::fmtMoney(balance).remove(QLatin1Char(','))); });
        f.content->addWidget(full, 0, Qt::AlignLeading);
    }
    auto answer = std::make_shared<std::optional<std::pair<qint64, QString>>>();
    QDialog* dialog = f.dialog;
    // Only the frame's accept connection is removed, and it is replaced by one that validates
    // before closing.
    QObject::disconnect(f.ok, &QPushButton::clicked, f.dialog, &QDialog::accept);
    QObject::connect(f.ok, &QPushButton::clicked, f.dialog, [=] {
        // A field problem is toasted and the dialog stays open; an amount of zero or none does
        // nothing at all.
        if (const QString why = amount->problem(); !why.isEmpty()) return toast(dialog, why, true);
        const qint64 paid = amount->amount().value_or(0);
        if (paid <= 0) return;
        *answer = std::pair{paid, group->checkedButton()->property("method").toString()};
        dialog->accept();
    });
    f.dialog->show();
    amount->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *answer;
}

CustomerDetail::CustomerDetail(ShopContext& shop, ShiftState& shift, QString customerId, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift), _id(std::move(customerId)) {
    setObjectName(QStringLiteral("customerDetail"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 12);
    // Kept across refreshes of the figures, so the list keeps its scroll position.
    _ledger = new LedgerView(this);
    _ledger->setContentsMargins(18, 0, 18, 0);
    _ledger->hide();
    _column->addWidget(_ledger, 1);
    // On a catalog change the page rebuilds its figures and title; the ledger entries are only
    // read again by load().
    _follower = new StalePage(this, [this] { rebuild(); });
    connect(_shop.catalog, &services::Catalog::changed, _follower, &StalePage::poke);
    onLanguageChange(this, [this] {
        _ledger->list()->setEmptyState(new EmptyState(QStringLiteral("مفيش حركات")));
        rebuild();
    });
    // The page shows at once with its progress; the entries of every month follow.
    QTimer::singleShot(0, this, [this] {
        if (_loading) load();
    });
}

std::optional<data::Customer> CustomerDetail::customer() const {
    if (const data::Customer* c = _shop.catalog->customers().find(_id)) return *c;
    return std::nullopt;
}

void CustomerDetail::load() {
    try {
        // On failure the entries keep what they held before, empty on the first load, and the
        // reason is toasted.
        _entries = _shop.engine.customerLedger(_id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Reading the customer's account failed:" << QString::fromUtf8(e.what());
        toast(this, services::errorSentence(e), true);
    }
    // Cleared even after a failure, so the page does not show its progress bar indefinitely.
    _loading = false;
    _ledger->setEntries(_entries);
    rebuild();
}

void CustomerDetail::rebuild() {
    // The old body and all its buttons are deleted on every rebuild; the ledger is a separate
    // child and survives.
    delete _body;
    _body = new QWidget(this);
    _column->insertWidget(0, _body);
    // While the ledger is hidden, the body takes the height. Only the full view at the end gives
    // the stretch back to the ledger and shows it; the early returns leave it hidden.
    _column->setStretchFactor(_body, 1);
    _ledger->hide();
    auto* v = new QVBoxLayout(_body);
    v->setContentsMargins(18, 12, 18, 12);
    v->setSpacing(10);

    const std::optional<data::Customer> c = customer();
    if (PushedPages* pages = PushedPages::of(this)) {
        if (PageBar* bar = pages->barOf(this)) bar->setTitle(c ? c->name : QString());
    }

    if (!c) {
        auto* none = new EmptyState(QStringLiteral("العميل مش موجود"), {}, _body);
        none->setObjectName(QStringLiteral("customerMissing"));
        v->addWidget(none, 1);
        return;
    }
    if (_loading) {
        auto* busy = new QProgressBar(_body);
        busy->setObjectName(QStringLiteral("ledgerLoading"));
        busy->setRange(0, 0);
        v->addWidget(busy, 0, Qt::AlignCenter);
        v->addStretch();
        return;
    }

    const qint64 balance = _shop.catalog->balanceOf(_id);
    auto* figures = new QHBoxLayout();
    figures->setSpacing(12);
    // A credit limit below 1 means no credit is allowed; otherwise the limit is shown under the
    // balance.
    const QString sub = c->creditLimit < 1
                            ? i18n::tr(QStringLiteral("الآجل غير مسموح"))
                            : i18n::trf(QStringLiteral("حد الآجل {0}"), {core::fmtMoney(c->creditLimit)});
    // A positive balance is what the customer owes and shows red; zero or credit shows green.
    const QColor balanceColor = balance > 0 ? colors::kRed : colors::kGreen;
    auto* balanceTile = new KpiTile(QStringLiteral("الرصيد"), core::fmtMoney(balance),
                                    drawerIcon(balanceColor, 24), balanceColor, sub, _body);
    balanceTile->setObjectName(QStringLiteral("balanceTile"));
    setTone(balanceTile->valueLabel(), balance > 0 ? QStringLiteral("error") : QStringLiteral("success"));
    figures->addWidget(balanceTile, 1);
    if (_shop.settings.pointsEnabled()) {
        auto* points = new KpiTile(QStringLiteral("النقاط"), QString::number(_shop.catalog->pointsOf(_id)),
                                   salesIcon(colors::kAmber, 24), colors::kAmber, {}, _body);
        points->setObjectName(QStringLiteral("pointsTile"));
        figures->addWidget(points, 1);
    }
    v->addLayout(figures);

    auto* buttons = new QHBoxLayout();
    auto* pay = new QPushButton(i18n::tr(QStringLiteral("تسجيل سداد")), _body);
    pay->setObjectName(QStringLiteral("recordPayment"));
    setButtonKind(pay, QStringLiteral("filled"));
    connect(pay, &QPushButton::clicked, this, [this] { runGuarded(this->pay()); });
    auto* adjust = new QPushButton(i18n::tr(QStringLiteral("تسوية")), _body);
    adjust->setObjectName(QStringLiteral("adjustBalance"));
    connect(adjust, &QPushButton::clicked, this, [this] { runGuarded(this->adjust()); });
    buttons->addWidget(pay, 1);
    buttons->addWidget(adjust, 1);
    v->addLayout(buttons);

    v->addWidget(new SectionTitle(i18n::tr(QStringLiteral("حركة الحساب")), _body));
    _column->setStretchFactor(_body, 0);
    _ledger->show();
}

QCoro::Task<> CustomerDetail::edit() {
    QPointer<CustomerDetail> self(this);
    const std::optional<data::Customer> c = customer();
    if (!c) co_return;
    co_await editCustomer(this, *_shop.catalog, *c);
    if (self) self->rebuild();
}

QCoro::Task<> CustomerDetail::pay() {
    QPointer<CustomerDetail> self(this);
    if (!customer()) co_return;
    // The offered full payment is the balance at the time the dialog opens.
    const auto typed = co_await askCustomerPayment(this, _shop.catalog->balanceOf(_id));
    if (!typed || !self) co_return;
    ShopContext& shop = _shop;
    const auto [amount, method] = *typed;
    try {
        std::optional<data::Shift> shift;
        // Only cash needs an open shift, since it goes into the drawer; card and wallet payments
        // are posted with no shift.
        if (method == QStringLiteral("cash")) {
            shift = co_await _shift.ensureOpen(this);
            if (!shift || !self) co_return;
        }
        // Read after every wait: the customer may have been edited meanwhile.
        const std::optional<data::Customer> c = customer();
        if (!c) co_return;
        const data::LedgerEntry entry = shop.engine.customerPayment(shop.auth.actor(), *c, amount, method, shift);
        const qint64 after = shop.catalog->balanceOf(c->id);
        toast(this, i18n::trf(QStringLiteral("تم تسجيل السداد {0}"), {core::fmtMoney(amount)}));
        if (shop.print) {
            // The voucher's outcome is not shown: the payment is recorded either way.
            co_await shop.print->printDoc(QStringLiteral("custPayment"),
                                          print::DocBuilder(shop.settings).custPayment(entry, *c, after, method));
        }
        // A payment reloads the ledger even when printing failed, because the entry is already
        // stored.
        if (self) self->load();
    } catch (const std::exception& e) {
        // A refusal, a disk's failure, or a payment stored whose balance completes by itself:
        // each is said, so that none is entered a second time unseen; a stored one is listed.
        const PostingFailure failure = postingFailure(e);
        if (self) toast(self, failure.message, true);
        if (self && failure.stored) self->load();
    }
}

QCoro::Task<> CustomerDetail::adjust() {
    QPointer<CustomerDetail> self(this);
    const std::optional<data::Customer> c = customer();
    if (!c) co_return;
    PromptMoneyOptions options;
    options.hint = QStringLiteral("المبلغ");
    options.allowSign = true;
    const std::optional<qint64> amount = co_await promptMoney(
        this, i18n::tr(QStringLiteral("تسوية / رصيد سابق (موجب = عليه، سالب = له)")), options);
    // A cancel, a zero amount or a closed page ends the adjustment before any PIN is asked.
    if (!amount || *amount == 0 || !self) co_return;
    // Confirmed by PIN every time; whose PIN is the service's rule.
    services::CustomerAdjustment rule(_shop.auth, _shop.engine);
    const QString reason = i18n::trf(QStringLiteral("تسوية رصيد {0}"), {c->name});
    const QString right = services::perm::kCustomers;
    std::optional<data::AppUser> approver;
    // An OwnPin rule asks the acting user's PIN; any other rule goes to askApproval with the same
    // right and reason.
    if (rule.confirmation() == services::CustomerAdjustment::Confirmation::OwnPin)
        approver = co_await askPinConfirmation(this, _shop.session, right, reason);
    else
        approver = co_await askApproval(this, _shop.session, right, reason, true);
    if (!approver || !self) co_return;
    // The customer is read again after the approval wait, so the adjustment applies to the record
    // as it stands now.
    const std::optional<data::Customer> now = customer();
    if (!now) co_return;
    const services::AdjustmentResult r = rule.adjust(*now, *amount, *approver);
    if (r.kind == services::AdjustmentResult::Kind::Refused) {
        toast(this, r.message, true);
        co_return;
    }
    // Stored with its balance waiting: said, so it is not entered again, and listed.
    if (r.kind == services::AdjustmentResult::Kind::Stored) toast(this, r.message, true);
    load();
}

QCoro::Task<> CustomerDetail::printStatement() {
    QPointer<CustomerDetail> self(this);
    if (!_shop.print) co_return;
    // The entries as they stand now, so the lines add up to the due printed under them.
    load();
    const std::optional<data::Customer> c = customer();
    if (!c) co_return;
    const qint64 due = _shop.catalog->balanceOf(_id);
    const print::PrintResult r = co_await _shop.print->printDoc(
        QStringLiteral("debtStatement"), print::DocBuilder(_shop.settings).debtStatement(*c, _entries, due),
        std::nullopt, true);
    // A successful print, or a closed page, ends quietly. Any other result is toasted, styled as
    // an error only when it is one.
    if (!self || r.ok()) co_return;
    toast(self, r.message, r.isError());
}

}  // namespace ui
