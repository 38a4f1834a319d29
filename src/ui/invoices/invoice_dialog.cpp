/*
 * Builds and runs the invoice dialog. The constructor sets the frame and the outer layout, and
 * rebuild draws the whole body from the shared sale object, so a change to that object shows once
 * rebuild runs again. The action buttons start reprint, share, voidSale and returnGoods through
 * runGuarded, so each runs on with nobody waiting and an escaping error is logged. The void and
 * return flows share _busy and check a QPointer after every await, so work stops if the dialog was
 * deleted meanwhile. showInvoice creates the dialog, has it deleted on close and waits for it.
 */
#include "ui/invoices/invoice_dialog.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "data/pay.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/posting_failure.h"
#include "ui/guarded.h"
#include "ui/invoices/invoice_actor.h"
#include "ui/invoices/return_dialog.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

// Wraps the text in a left-to-right isolate (U+2066 … U+2069), so numbers, invoice numbers and
// quantity expressions keep their order inside the surrounding right-to-left text.
QString invoiceLtr(const QString& s) {
    return QStringLiteral("\u2066") + s + QStringLiteral("\u2069");
}

// Plain text format, so markup inside a product, customer or cashier name is shown as typed rather
// than rendered; an empty style leaves the label's stylesheet untouched.
QLabel* invoicePlain(const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

}  // namespace

// _outer must exist before rebuild, which adds the body to it; the window title is the sale's
// number.
InvoiceDialog::InvoiceDialog(ShopContext& shop, ShiftState& shift, SaleRef sale, QWidget* parent)
    : QDialog(parent), _shop(shop), _shift(shift), _sale(std::move(sale)) {
    setObjectName(QStringLiteral("invoiceDialog"));
    setModal(true);
    setWindowTitle(_sale->no);
    setMaximumSize(620, 720);
    resize(620, 640);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(22, 16, 22, 14);
    rebuild();
}

// Throws away the body and draws a new one from *_sale. It runs from the constructor and again
// after a void, so the pill, the void reason and the offered buttons always follow the sale's
// current status.
void InvoiceDialog::rebuild() {
    if (_body) {
        // Out of the tree at once (nothing finds its old buttons), deleted once its events ran.
        _outer->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    // A reference into the shared sale, so every figure below is read from the same object the
    // journal row shows.
    const data::Sale& s = *_sale;
    const bool voided = s.status == u"void";
    const bool isReturn = s.kind == u"return";
    _body = new QWidget(this);
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* head = new QHBoxLayout();
    auto* no = invoicePlain(s.no, QStringLiteral("font-size: 22px; font-weight: 800;"), _body);
    no->setObjectName(QStringLiteral("invoiceNo"));
    no->setWordWrap(false);
    no->setLayoutDirection(Qt::LeftToRight);
    head->addWidget(no);
    // A void sale gets only the red pill, even when it is also a return; the amber pill is for
    // live returns.
    if (voided) {
        QWidget* p = pill(i18n::tr(QStringLiteral("ملغية")), colors::kRed, {}, _body);
        p->setObjectName(QStringLiteral("voidPill"));
        head->addWidget(p);
    } else if (isReturn) {
        QWidget* p = pill(i18n::tr(QStringLiteral("مرتجع")), QColor(0xD9, 0x77, 0x06), {}, _body);
        p->setObjectName(QStringLiteral("returnPill"));
        head->addWidget(p);
    }
    head->addStretch(1);
    // Only this label is not translated through i18n::tr.
    auto* close = new QPushButton(QStringLiteral("✕"), _body);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    setButtonKind(close, QStringLiteral("text"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    col->addLayout(head);

    // Date and time with milliseconds, cashier and customer go on one muted line.
    const QString meta = core::isolatedLine({core::fmtDateTimeMs(s.ts), s.cashierName, s.customerName});
    col->addWidget(invoicePlain(meta, themed(QStringLiteral("color: {muted};")), _body));
    // The reference line appears only when the sale names another invoice; that number is isolated
    // left to right inside the phrase.
    if (!s.refSaleNo.isEmpty()) {
        auto* ref = invoicePlain(trf(QStringLiteral("عن فاتورة {0}"), {invoiceLtr(s.refSaleNo)}), {}, _body);
        ref->setObjectName(QStringLiteral("refLine"));
        col->addWidget(ref);
    }
    if (voided) {
        auto* reason = invoicePlain(trf(QStringLiteral("سبب الإلغاء: {0}"), {s.voidReason}),
                             QStringLiteral("color: %1; font-weight: 700;").arg(colors::kRed.name()), _body);
        reason->setObjectName(QStringLiteral("voidReason"));
        col->addWidget(reason);
    }

    // Created without a parent: setWidget below hands it to the scroll area, and the row labels
    // are parented to it.
    auto* lines = new QWidget();
    auto* lineCol = new QVBoxLayout(lines);
    lineCol->setContentsMargins(0, 0, 0, 0);
    lineCol->setSpacing(4);
    for (const data::SaleLine& l : s.lines) {
        auto* row = new QHBoxLayout();
        auto* left = new QVBoxLayout();
        left->setSpacing(0);
        left->addWidget(invoicePlain(l.name, QStringLiteral("font-weight: 700;"), lines));
        // The quantity (formatted by whether the line is weighted) times the unit price, isolated
        // as one left-to-right expression; the right-hand column shows the line's net.
        auto* qty = invoicePlain(invoiceLtr(core::fmtQty(l.qty, l.weighted) + QStringLiteral(" × ") + core::fmtMoney(l.unitPrice)),
                          themed(QStringLiteral("color: {muted};")), lines);
        left->addWidget(qty);
        row->addLayout(left, 1);
        row->addWidget(invoicePlain(invoiceLtr(core::fmtMoney(l.net)), QStringLiteral("font-weight: 700;"), lines));
        lineCol->addLayout(row);
    }
    // Keeps a short list of lines at the top instead of spreading the rows over the height.
    lineCol->addStretch(1);
    auto* scroll = new QScrollArea(_body);
    scroll->setObjectName(QStringLiteral("invoiceLines"));
    lines->setObjectName(QStringLiteral("invoiceLinesBody"));
    // Transparent backgrounds on the inner widget, the viewport and the scroll area let the
    // dialog's own background show behind the lines.
    lines->setStyleSheet(QStringLiteral("QWidget#invoiceLinesBody { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(lines);
    // Resizable, so the lines follow the viewport's width and long names wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Stretch 1: the lines take the spare height, while the totals and buttons keep their natural
    // size.
    col->addWidget(scroll, 1);

    // Each figure row gets its own object name, so a row can be found by name.
    auto addKv = [&](const QString& name, const QString& label, const QString& value, bool bold = false,
                     const QColor& color = {}) {
        auto* kv = new KV(label, value, bold, color, _body);
        kv->setObjectName(name);
        col->addWidget(kv);
    };
    addKv(QStringLiteral("kvTotal"), i18n::tr(QStringLiteral("الإجمالي")), core::fmtMoney(s.subtotal));
    // The discount shows only when positive, as a green negative; the tax shows only when
    // positive.
    if (s.invoiceDiscount > 0)
        addKv(QStringLiteral("kvDiscount"), i18n::tr(QStringLiteral("الخصم")),
              QStringLiteral("-") + core::fmtMoney(s.invoiceDiscount), false, colors::kGreen);
    if (s.tax > 0) addKv(QStringLiteral("kvTax"), i18n::tr(QStringLiteral("الضريبة")), core::fmtMoney(s.tax));
    // Rounding shows whenever it is non-zero, of either sign.
    if (s.rounding != 0)
        addKv(QStringLiteral("kvRounding"), i18n::tr(QStringLiteral("التقريب")), core::fmtMoney(s.rounding, true));
    addKv(QStringLiteral("kvNet"), i18n::tr(QStringLiteral("الصافي")), core::fmtMoney(s.total), true);
    // A payment method without a label shows its raw key; each payment adds its own row, so two
    // payments of one method give two rows.
    const core::LabelMap labels = data::Pay::labels();
    for (const data::Payment& p : s.payments)
        addKv(QStringLiteral("kvPay_") + p.method, labels.value(p.method, p.method), core::fmtMoney(p.amount));
    if (s.change > 0) addKv(QStringLiteral("kvChange"), i18n::tr(QStringLiteral("الباقي")), core::fmtMoney(s.change));
    // Cost and profit need the view-cost permission. Profit is the total less tax and cost: a
    // total of 11500 with tax 1500 and cost 6000 shows 4000.
    if (_shop.session.can(services::perm::kViewCost)) {
        addKv(QStringLiteral("kvCost"), i18n::tr(QStringLiteral("تكلفة البضاعة")), core::fmtMoney(s.cost));
        addKv(QStringLiteral("kvProfit"), i18n::tr(QStringLiteral("الربح")), core::fmtMoney(s.total - s.tax - s.cost), false,
              colors::kGreen);
    }

    auto* buttons = new QHBoxLayout();
    auto addButton = [&](const QString& label, const QString& name, const QString& kind) {
        auto* b = new QPushButton(i18n::tr(label), _body);
        b->setObjectName(name);
        b->setAutoDefault(false);
        setButtonKind(b, kind);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* printButton = addButton(QStringLiteral("طباعة"), QStringLiteral("printButton"), QStringLiteral("outlined"));
    // The print runs on by itself; the button does not wait for it.
    connect(printButton, &QPushButton::clicked, this, [this] { runGuarded(reprint()); });
    QPushButton* shareButton = addButton(QStringLiteral("مشاركة"), QStringLiteral("shareButton"), QStringLiteral("outlined"));
    connect(shareButton, &QPushButton::clicked, this, &InvoiceDialog::share);
    // Return and void are offered only for a live sale that is not itself a return, so once a void
    // redraws the body these two buttons are gone.
    if (!voided && !isReturn) {
        QPushButton* ret = addButton(QStringLiteral("مرتجع"), QStringLiteral("returnButton"), QStringLiteral("outlined"));
        connect(ret, &QPushButton::clicked, this, [this] { runGuarded(returnGoods()); });
        // Named for the void: "إلغاء" alone is the word that closes a dialog.
        QPushButton* voidKey =
            addButton(QStringLiteral("إلغاء الفاتورة"), QStringLiteral("voidButton"), QStringLiteral("danger"));
        connect(voidKey, &QPushButton::clicked, this, [this] { runGuarded(voidSale()); });
    }
    buttons->addStretch(1);
    col->addLayout(buttons);
    _outer->addWidget(_body);
}

QCoro::Task<> InvoiceDialog::reprint() {
    // Taken before the wait: the dialog can be closed and deleted while the printer answers.
    QPointer<InvoiceDialog> self(this);
    if (!_shop.print) co_return;
    std::optional<qint64> balance;
    // The customer's balance is passed only when the sale has a customer and a catalog is present;
    // otherwise it stays empty.
    if (!_sale->customerId.isEmpty() && _shop.catalog) balance = _shop.catalog->balanceOf(_sale->customerId);
    const print::PrintResult r = co_await _shop.print->printReceipt(*_sale, balance, true, true);
    // The toasts below need a live dialog.
    if (!self) co_return;
    // A failed result shows its own message, styled as an error only when isError says so.
    if (r.ok())
        toast(this, i18n::tr(QStringLiteral("اتبعتت للطابعة")));
    else
        toast(this, r.message, r.isError());
}

void InvoiceDialog::share() {
    if (!_shop.print) return;
    // Nobody waits for the share sheet; its outcome is the system's to show.
    runGuarded(_shop.print->shareReceipt(*_sale));
}

// Does nothing while a void or return is under way.
QCoro::Task<> InvoiceDialog::voidSale() {
    if (_busy) co_return;
    _busy = true;
    QPointer<InvoiceDialog> self(this);
    // A copy of the shared pointer keeps the sale alive across the waits below, even if the dialog
    // goes.
    const SaleRef sale = _sale;
    // Texts made before each wait: GCC cannot keep a literal's array inside an awaited call.
    const QString permission = services::perm::kVoidSale;
    const QString why = trf(QStringLiteral("إلغاء فاتورة {0}"), {sale->no});
    const std::optional<data::AppUser> approver = co_await askApproval(this, _shop.session, permission, why);
    // If the dialog was deleted during the wait, the flow stops at once.
    if (!self) co_return;
    // A declined or dismissed approval clears _busy and ends the flow.
    if (!approver) {
        _busy = false;
        co_return;
    }
    PromptTextOptions options;
    options.hint = i18n::tr(QStringLiteral("مطلوب"));
    options.ok = QStringLiteral("إلغاء الفاتورة");
    const QString title = i18n::tr(QStringLiteral("سبب الإلغاء"));
    const std::optional<QString> reason = co_await promptText(this, title, options);
    if (!self) co_return;
    // _busy clears once the last prompt has answered, before the engine is called; an empty or
    // blank reason ends the flow silently.
    _busy = false;
    if (!reason || reason->trimmed().isEmpty()) co_return;
    // A void gives the sale's cash back out of the drawer that is open now; none is opened here.
    const std::optional<data::Shift> shift = _shift.shift();
    if (!shift) {
        toast(this, i18n::tr(QStringLiteral("مفيش وردية مفتوحة")), true);
        co_return;
    }
    try {
        // Posting is synchronous; any failure is turned into a message by postingFailure.
        _shop.engine.voidSale(*sale, reason->trimmed(), actorOf(_shop), *shift);
    } catch (const std::exception& e) {
        const PostingFailure failure = postingFailure(e);
        toast(this, failure.message, true);
        // A void stored whose effects complete by themselves: the sale is shown as the ledger
        // holds it, void, so the void is not offered again.
        if (failure.stored) {
            // The stored sale is read back by id and time and copied into the shared object, so
            // the journal row changes too; if it is not found, the old object is kept and redrawn.
            if (const std::optional<data::Sale> stored = _shop.engine.getSaleById(sale->id, sale->ts))
                *sale = *stored;
            rebuild();
        }
        co_return;
    }
    // The redraw shows the shared sale as it now stands.
    toast(this, i18n::tr(QStringLiteral("اتلغت الفاتورة وارتجع المخزون")));
    rebuild();
}

QCoro::Task<> InvoiceDialog::returnGoods() {
    if (_busy) co_return;
    _busy = true;
    QPointer<InvoiceDialog> self(this);
    const SaleRef sale = _sale;
    const QString permission = services::perm::kRefund;
    const QString why = trf(QStringLiteral("مرتجع من فاتورة {0}"), {sale->no});
    // The same approval step as the void, but for the refund permission.
    const std::optional<data::AppUser> approver = co_await askApproval(this, _shop.session, permission, why);
    if (!self) co_return;
    if (!approver) {
        _busy = false;
        co_return;
    }
    // Unlike a void, a return may open a shift: ensureOpen asks for one and answers with none if
    // the user declines.
    const std::optional<data::Shift> shift = co_await _shift.ensureOpen(this);
    if (!self) co_return;
    if (!shift) {
        _busy = false;
        co_return;
    }
    // The sale's earlier returns go to the return dialog with the sale.
    const services::SaleReturns returned = _shop.engine.returnsOf(*sale);
    const std::optional<PostedReturn> posted =
        co_await showReturnDialog(this, _shop, *sale, returned, *shift);
    if (!self) co_return;
    _busy = false;
    // A cancelled return dialog ends the flow and leaves the invoice open.
    if (!posted) co_return;
    // The toasts go to the window behind: this dialog closes right after.
    QWidget* behind = parentWidget() ? parentWidget() : this;
    const QString done = trf(QStringLiteral("تم المرتجع {0}"), {core::fmtMoney(posted->sale.total)});
    // Awaited before accept, so the announcement finishes first; by then the dialog may be gone,
    // hence the check.
    co_await announceReturn(behind, _shop, *posted, done);
    if (self) accept();
}

QCoro::Task<> showInvoice(QWidget* context, ShopContext& shop, ShiftState& shift, SaleRef sale) {
    // Parented to the context's top-level window, so the dialog sits over it and is deleted with
    // it; with no context it has no parent.
    auto* dialog = new InvoiceDialog(shop, shift, std::move(sale), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog modally without blocking; waitForDialog answers when it closes.
    dialog->open();
    co_await waitForDialog(dialog, context);
}

}  // namespace ui
