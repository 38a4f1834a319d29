#include "ui/checkout/payment_dialog.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/rounding.h"
#include "data/pay.h"
#include "services/checkout/checkout.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/discard_later.h"
#include "ui/login/session.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <limits>

namespace ui {
namespace {

using i18n::tr;
using i18n::trf;

// Money as the dialog writes it into a field: no thousands commas.
QString plain(qint64 amount) {
    return core::fmtMoney(amount).remove(u',');
}

constexpr qint64 kChips[] = {5000, 10000, 20000, 50000, 100000, 200000};

// Room a window's title bar and frame take above the dialog.
constexpr int kWindowFrame = 40;
// The methods' part shows at least the chips and one method however small the screen.
constexpr int kLeastMethodsHeight = 120;

}  // namespace

PaymentDialog::PaymentDialog(services::PaymentTerms terms, QWidget* parent)
    : QDialog(parent), _terms(std::move(terms)), _methods(services::offeredMethods(_terms)) {
    setObjectName(QStringLiteral("paymentDialog"));
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("الدفع")));
    setMaximumWidth(560);
    setMinimumWidth(520);

    // One column sized to its content, so no figure is ever squeezed under another; on a screen
    // too low for all of it the chips and methods scroll, and the due amount, the sums and the
    // confirm key stay in view.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 12, 22, 12);
    col->setSpacing(8);

    auto* head = new QHBoxLayout();
    auto* title = new QLabel(i18n::tr(QStringLiteral("الدفع")), this);
    title->setFont(QFont(kFontFamily, 20, QFont::ExtraBold));
    auto* close = new QPushButton(style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString(), this);
    close->setObjectName(QStringLiteral("paymentClose"));
    close->setAutoDefault(false);
    close->setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the amounts, where Enter pays
    setButtonKind(close, QStringLiteral("text"));
    close->setStyleSheet(QStringLiteral("min-height: 0; padding: 6px;"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(title);
    head->addStretch();
    head->addWidget(close);
    col->addLayout(head);

    auto* due = new QFrame(this);
    due->setObjectName(QStringLiteral("paymentDue"));
    due->setStyleSheet(
        themed(QStringLiteral("#paymentDue { background: {ink}; border-radius: 14px; } QLabel { color: white; }")));
    auto* dueCol = new QVBoxLayout(due);
    dueCol->setContentsMargins(18, 8, 18, 8);
    dueCol->setSpacing(0);
    auto* dueLabel = new QLabel(i18n::tr(QStringLiteral("المطلوب")), due);
    dueLabel->setStyleSheet(themed(QStringLiteral("color: {inkText};")));
    auto* dueAmount = new QLabel(core::fmtMoney(_terms.total) + u' ' + _terms.currency, due);
    dueAmount->setObjectName(QStringLiteral("paymentTotal"));
    dueAmount->setStyleSheet(QStringLiteral("color: white; font-size: 34pt; font-weight: 800;"));
    dueAmount->setMinimumHeight(QFontMetrics(QFont(kFontFamily, 34, QFont::ExtraBold)).height() + 4);
    dueCol->addWidget(dueLabel);
    dueCol->addWidget(dueAmount);
    if (_terms.customer) {
        auto* who = new QLabel(trf(QStringLiteral("العميل: {0}"), {_terms.customer->name}), due);
        who->setTextFormat(Qt::PlainText);
        who->setStyleSheet(themed(QStringLiteral("color: {highlight};")));
        dueCol->addWidget(who);
    }
    col->addWidget(due);

    auto* body = new QWidget();
    auto* methodsCol = new QVBoxLayout(body);
    methodsCol->setContentsMargins(0, 0, 0, 0);
    methodsCol->setSpacing(6);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    auto addChip = [&](const QString& label, qint64 amount, const QString& name) {
        auto* chip = new QPushButton(label, body);
        chip->setObjectName(name);
        chip->setAutoDefault(false);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(QStringLiteral("min-width: 0; min-height: 30px; padding: 0 10px;"));
        connect(chip, &QPushButton::clicked, this, [this, amount] { setOnly(amount); });
        chips->addWidget(chip);
    };
    // The sum paid exactly: in English not the drawer's "balanced" of the same word.
    addChip(i18n::trFor(u"payment", QStringLiteral("مضبوط")), _terms.total, QStringLiteral("chipExact"));
    for (qint64 a : kChips)
        addChip(QLocale(QLocale::English).toString(a / 100), a, QStringLiteral("chip%1").arg(a / 100));
    chips->addStretch();
    methodsCol->addLayout(chips);

    // One grid for the methods: each label and "change here" key beside its field, a method's
    // line (credit's balance and limit, the points' worth) right under its field.
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    const core::LabelMap labels = data::Pay::labels();
    int at = 0;
    for (const QString& m : std::as_const(_methods)) {
        auto* label = new QLabel(labels.value(m, m), body);
        label->setFixedWidth(84);
        label->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* f = new MoneyField({}, body);
        f->setObjectName(QStringLiteral("pay_") + m);
        f->setPlaceholderText(QStringLiteral("0.00"));
        f->setLayoutDirection(Qt::LeftToRight);
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        f->setFont(QFont(kFontFamily, 20, QFont::Bold));
        f->setStyleSheet(QStringLiteral("padding: 0 12px;"));
        _fields.insert(m, f);
        auto* rest = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QString(), body);
        rest->setObjectName(QStringLiteral("rest_") + m);
        rest->setToolTip(i18n::tr(QStringLiteral("الباقي هنا")));
        rest->setAutoDefault(false);
        rest->setFocusPolicy(Qt::NoFocus);
        rest->setStyleSheet(QStringLiteral("min-width: 0; min-height: 30px; padding: 0 6px;"));
        connect(rest, &QPushButton::clicked, this, [this, m] { fillRemaining(m); });
        grid->addWidget(label, at, 0);
        grid->addWidget(f, at, 1);
        grid->addWidget(rest, at, 2);
        QString underField;
        if (m == u"credit")
            underField = trf(QStringLiteral("رصيد {0} · حد {1}"),
                             {core::fmtMoney(_terms.balance), core::fmtMoney(_terms.customer->creditLimit)});
        else if (m == u"points")
            underField = trf(QStringLiteral("{0} نقطة = {1}"),
                             {_terms.points,
                              core::fmtMoney(core::pointsWorth(_terms.points, _terms.pointValue))});
        if (!underField.isEmpty()) {
            auto* note = new QLabel(underField, body);
            note->setObjectName(m + QStringLiteral("Line"));
            note->setStyleSheet(themed(QStringLiteral("color: {muted};")));
            grid->addWidget(note, at + 1, 1);
        }
        at += 2;
        connect(f, &QLineEdit::textChanged, this, [this] { redraw(); });
    }
    // A method the user's rights keep back is shown greyed with the reason, so the cashier
    // knows why the customer's credit is not there.
    for (const services::WithheldMethod& w : services::withheldMethods(_terms)) {
        auto* label = new QLabel(labels.value(w.method, w.method), body);
        label->setFixedWidth(84);
        label->setStyleSheet(QStringLiteral("font-weight: 700;"));
        label->setEnabled(false);
        auto* f = new MoneyField({}, body);
        f->setObjectName(QStringLiteral("withheld_") + w.method);
        f->setFont(QFont(kFontFamily, 20, QFont::Bold));
        f->setStyleSheet(QStringLiteral("padding: 0 12px;"));
        f->setEnabled(false);
        auto* why = new QLabel(w.why, body);
        why->setObjectName(w.method + QStringLiteral("WithheldLine"));
        why->setTextFormat(Qt::PlainText);
        why->setWordWrap(true);
        setTone(why, QStringLiteral("error"));
        grid->addWidget(label, at, 0);
        grid->addWidget(f, at, 1);
        grid->addWidget(why, at + 1, 1);
        at += 2;
    }
    methodsCol->addLayout(grid);

    methodsCol->addStretch(1);
    auto* methods = new QScrollArea(this);
    methods->setObjectName(QStringLiteral("paymentMethods"));
    // A click on a method's arrow or name leaves the keyboard in the field it was in.
    methods->setFocusPolicy(Qt::NoFocus);
    methods->setWidget(body);
    methods->setWidgetResizable(true);
    methods->setFrameShape(QFrame::NoFrame);
    methods->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    methods->setMinimumHeight(kLeastMethodsHeight);
    // As wide as the chips and fields need beside the scroll bar: nothing is cut at its edge.
    body->ensurePolished();
    methods->setMinimumWidth(body->minimumSizeHint().width() +
                             methods->verticalScrollBar()->sizeHint().width());
    col->addWidget(methods, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    _sums = new QVBoxLayout();
    _sums->setSpacing(0);
    col->addLayout(_sums);

    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("paymentConfirm"));
    _confirm->setAutoDefault(false);
    _confirm->setMinimumHeight(48);
    setButtonKind(_confirm, QStringLiteral("filled"));
    connect(_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    col->addWidget(_confirm);

    // Never taller than the screen it opens on, under a window's title bar.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setMaximumHeight(
            qMax(minimumSizeHint().height(), screen->availableGeometry().height() - kWindowFrame));

    // The whole total in cash, selected, so Enter pays it exactly and typing replaces it.
    MoneyField* cash = _fields.value(QStringLiteral("cash"));
    cash->setText(plain(_terms.total));
    cash->selectAll();
    redraw();
    // As tall as all of it, up to the screen: a window sized when shown would take at most two
    // thirds of the screen, and scroll methods that fit.
    ensurePolished();
    resize(sizeHint().boundedTo(maximumSize()).expandedTo(minimumSizeHint()));
    QTimer::singleShot(0, cash, [cash] {
        cash->setFocus();
        cash->selectAll();
    });
}

qint64 PaymentDialog::amount(const QString& method) const {
    const MoneyField* f = _fields.value(method);
    if (!f) return 0;
    return f->amount().value_or(0);
}

qint64 PaymentDialog::paidSum() const {
    // Held at the largest amount instead of wrapping around: past the limit nothing is paid
    // (validate says so), but the sum shown is never a small wrong one.
    qint64 sum = 0;
    for (const QString& m : _methods)
        sum = core::addAmounts(sum, amount(m)).value_or(std::numeric_limits<qint64>::max());
    return sum;
}

bool PaymentDialog::withinLimit() const {
    QList<data::Payment> typed;
    for (const QString& m : _methods) typed.append(data::Payment{m, amount(m), {}});
    return services::paymentSum(typed).has_value();
}

qint64 PaymentDialog::remaining() const {
    return _terms.total - paidSum();
}

qint64 PaymentDialog::change() const {
    if (!withinLimit()) return 0;
    const qint64 paid = paidSum();
    return paid > _terms.total ? paid - _terms.total : 0;
}

std::optional<QString> PaymentDialog::validate() const {
    // An amount that does not read is said, never paid as nothing nor as another amount.
    const core::LabelMap labels = data::Pay::labels();
    for (const QString& m : _methods)
        if (const core::FieldFigure read =
                core::readField(core::Reader::Money, _fields.value(m)->text(), labels.value(m, m));
            !read.refusal.isEmpty())
            return read.refusal;
    QList<data::Payment> typed;
    for (const QString& m : _methods) typed.append(data::Payment{m, amount(m), {}});
    return services::paymentProblem(_terms, typed);
}

QList<data::Payment> PaymentDialog::payments() const {
    QList<data::Payment> out;
    for (const QString& m : _methods)
        if (const qint64 a = amount(m); a > 0) out.append(data::Payment{m, a, {}});
    return out;
}

void PaymentDialog::fillRemaining(const QString& method) {
    qint64 others = 0;
    for (const QString& m : std::as_const(_methods))
        if (m != method) others += amount(m);
    const qint64 rest = _terms.total - others;
    if (MoneyField* f = _fields.value(method)) f->setText(rest > 0 ? plain(rest) : QString());
    redraw();
}

void PaymentDialog::setOnly(qint64 amount) {
    for (const QString& m : std::as_const(_methods))
        _fields.value(m)->setText(m == u"cash" && amount != 0 ? plain(amount) : QString());
    redraw();
}

void PaymentDialog::keyPressEvent(QKeyEvent* event) {
    // Enter pays from wherever the keyboard is in the dialog: a field hands its Enter on here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PaymentDialog::confirm() {
    if (const auto why = validate()) {
        toast(this, *why, true);
        return;
    }
    accept();
}

void PaymentDialog::redraw() {
    while (QLayoutItem* item = _sums->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    auto* paid = new KV(i18n::tr(QStringLiteral("المدفوع")), core::fmtMoney(paidSum()));
    paid->setObjectName(QStringLiteral("paidRow"));
    _sums->addWidget(paid);
    if (remaining() > 0) {
        auto* r =
            new KV(i18n::tr(QStringLiteral("المتبقي")), core::fmtMoney(remaining()), true, colors::kRed);
        r->setObjectName(QStringLiteral("remainingRow"));
        _sums->addWidget(r);
    }
    if (change() > 0) {
        auto* c =
            new KV(i18n::tr(QStringLiteral("الباقي للعميل")), core::fmtMoney(change()), true, colors::kGreen);
        c->setObjectName(QStringLiteral("changeRow"));
        _sums->addWidget(c);
    }
    const auto why = validate();
    _confirm->setEnabled(!why);
    _confirm->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    _confirm->setText(why ? *why : i18n::tr(QStringLiteral("تأكيد الدفع")));
    // A row that appears takes room from the methods, which scroll; the dialog grows back to
    // its whole height as far as the screen allows. Before it shows, showing sizes it.
    if (isVisible()) {
        // The new rows count once shown: a layout leaves out a row that is still to show.
        for (int i = 0; i < _sums->count(); ++i) _sums->itemAt(i)->widget()->show();
        const int wanted = qMin(sizeHint().height(), maximumHeight());
        if (height() < wanted) resize(width(), wanted);
    }
}

services::PaymentTerms paymentTerms(ShopContext& shop, std::optional<data::Customer> customer, qint64 total) {
    return shop.checkout->paymentTerms(std::move(customer), total, shop.session.can(services::perm::kCredit));
}

QCoro::Task<std::optional<QList<data::Payment>>> showPaymentDialog(QWidget* context, ShopContext& shop,
                                                                   std::optional<data::Customer> customer,
                                                                   qint64 total) {
    auto* dialog = new PaymentDialog(paymentTerms(shop, std::move(customer), total),
                                     context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A scan into the open payment never becomes the cash tendered, and its Enter pays nothing.
    scanGuard(dialog)->setRefusal(QStringLiteral("كمّل الدفع الأول — القارئ مش بيكتب هنا"));
    auto answer = std::make_shared<QList<data::Payment>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, answer] { *answer = dialog->payments(); });
    dialog->open();
    const int result = co_await waitForDialog(dialog, context);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *answer;
}

}  // namespace ui
