// What the checkout's cart keys do: the line actions (void, price, discount, quantity), the
// invoice discount, holding and resuming carts, clearing, and the cart's customer. The screen
// asks the person (dialogs, approvals); the checkout service says when a supervisor is needed,
// makes the change and writes its trace.
#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "ui/checkout/cart_panel.h"
#include "ui/checkout/cashier.h"
#include "ui/checkout/customer_picker.h"
#include "ui/checkout/held_carts_dialog.h"
#include "ui/checkout/invoice_discount_dialog.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/weight_dialog.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"

namespace ui {

using i18n::tr;
using i18n::trf;

// Connects each cart panel signal to the screen. The plain keys call the pos* entry points
// directly. Each line action is wrapped in a lambda that builds its task only when cartAction
// invokes it. That lambda copies the uid, quantity or sale it needs.
void PosScreen::connectCartKeys() {
    CartPanel* p = _cartPanel;
    connect(p, &CartPanel::pickCustomerPressed, this, [this] { posPickCustomer(); });
    connect(p, &CartPanel::heldPressed, this, [this] { posResume(); });
    connect(p, &CartPanel::catalogPressed, this, [this] { posOpenCatalog(); });
    connect(p, &CartPanel::invoiceDiscountPressed, this, [this] { posInvoiceDiscount(); });
    connect(p, &CartPanel::holdPressed, this, [this] { posHold(); });
    connect(p, &CartPanel::clearPressed, this, [this] { posClear(); });
    connect(p, &CartPanel::payPressed, this, [this] { posPay(); });
    // The reprint key reprints the sale handed over by the signal; the lambda copies the sale so
    // the queued action does not depend on the signal's argument.
    connect(p, &CartPanel::reprintPressed, this,
            [this](const data::Sale& sale) { cartAction([this, sale] { return _print(sale, true, true); }); });
    connect(p, &CartPanel::removeLinePressed, this,
            [this](const QString& uid) { cartAction([this, uid] { return _removeLine(uid); }); });
    connect(p, &CartPanel::pricePressed, this,
            [this](const QString& uid) { cartAction([this, uid] { return _editPrice(uid); }); });
    connect(p, &CartPanel::lineDiscountPressed, this,
            [this](const QString& uid) { cartAction([this, uid] { return _lineDiscount(uid); }); });
    connect(p, &CartPanel::qtyPressed, this,
            [this](const QString& uid) { cartAction([this, uid] { return _askLineQty(uid); }); });
    connect(p, &CartPanel::qtyStepped, this, [this](const QString& uid, qint64 qty) {
        cartAction([this, uid, qty] { return _setLineQty(uid, qty); });
    });
    connect(p, &CartPanel::quickEditPressed, this, [this](const QString& productId) {
        cartAction([this, productId] { return _quickEdit(productId, false); });
    });
    connect(p, &CartPanel::weightPressed, this, [this](const QString& uid) {
        cartAction([this, uid] {
            // An immediately invoked coroutine holds the screen as a QPointer, because the weight
            // dialog is awaited and the screen may close meanwhile. A line that is already gone
            // ends it quietly.
            return [](QPointer<PosScreen> self, QString id) -> QCoro::Task<> {
                const auto l = self->lineOf(id);
                if (!l) co_return;
                // The dialog starts from the line's current quantity. A cancelled dialog yields an
                // empty optional and changes nothing.
                const auto weight = co_await askWeight(self, l->product, l->qty);
                if (!weight || !self) co_return;
                co_await self->_setLineQty(id, *weight);
            }(this, uid);
        });
    });
}

// Turns a service result into feedback and reports whether the edit took effect; only Done returns
// true. Failed, Refused and TooLarge show the service's own message, and NeedsApproval shows a
// fixed one. Gone, Unchanged and NeedsVoid stay silent: callers either have nothing to add or
// handle them, as _setLineQty does with NeedsVoid.
bool PosScreen::showEdit(const services::EditResult& result) {
    switch (result.kind) {
        case services::EditResult::Done:
            return true;
        case services::EditResult::Failed:
        case services::EditResult::Refused:
        case services::EditResult::TooLarge:
            toast(this, result.message, true);
            break;
        case services::EditResult::NeedsApproval:
            // Still beyond what was approved (the cart changed under the approval): not done.
            toast(this, i18n::tr(QStringLiteral("محتاج موافقة مدير")), true);
            break;
        case services::EditResult::Gone:
        case services::EditResult::Unchanged:
        case services::EditResult::NeedsVoid:
            break;
    }
    return false;
}

// Asks the service whether the session's cashier lacks a permission for this action. When nothing
// is missing, the cashier comes back unchanged with no dialog. Otherwise the approval dialog opens
// over the given widget, or over the screen when none is given. The approver is stored on the
// returned cashier so the service can record who allowed it. An empty result means the approval
// was cancelled and the action must not run.
QCoro::Task<std::optional<services::Cashier>> PosScreen::_approved(services::CartAction action,
                                                                   QString reason, QWidget* over) {
    services::Cashier cashier = cashierOf(_session);
    const services::Need need = _checkout.needs(action, cashier);
    if (need.kind == services::Need::None) co_return cashier;
    const auto approver = co_await askApproval(over ? over : this, _session, need.permission, reason, true);
    if (!approver) co_return std::nullopt;
    cashier.approver = *approver;
    co_return cashier;
}

// Runs the edit once. Only when the service answers NeedsApproval with a discount request attached
// does it ask a supervisor for that discount and run the same edit again. The cashier is taken by
// reference, so the caller's copy keeps the discount approver. Any other first result is returned
// as is. An empty result means the supervisor dialog was cancelled or the screen closed.
QCoro::Task<std::optional<services::EditResult>> PosScreen::_coveringDiscounts(
    services::Cashier& cashier, std::function<services::EditResult(const services::Cashier&)> edit) {
    QPointer<PosScreen> self = this;
    const services::EditResult first = edit(cashier);
    if (first.kind != services::EditResult::NeedsApproval || !first.discount) co_return first;
    const services::perm::DiscountAsk ask = *first.discount;
    const auto supervisor = co_await askDiscountApproval(this, _session, first.message, ask);
    if (!supervisor || !self) co_return std::nullopt;
    cashier.discountApprover = *supervisor;
    // If the cart changed while the supervisor decided, this second run can still need approval,
    // and showEdit then reports it as not done.
    co_return edit(cashier);
}

QCoro::Task<> PosScreen::_removeLine(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    // The void right is checked first, with the product's name as the reason shown to the
    // approver. A refusal skips the edit but still returns focus to the code entry.
    auto cashier = co_await _approved(services::CartAction::VoidLine, line->product.name);
    if (!self) co_return;
    if (cashier) {
        // Passed as a function so _coveringDiscounts can rerun it with a discount approver added
        // when the service asks for one.
        const std::function<services::EditResult(const services::Cashier&)> edit =
            [this, uid](const services::Cashier& c) { return _checkout.voidLine(c, uid); };
        const auto voided = co_await _coveringDiscounts(*cashier, edit);
        if (!self) co_return;
        if (voided) showEdit(*voided);
    }
    focusCode();
}

QCoro::Task<> PosScreen::_setLineQty(QString uid, qint64 qty) {
    QPointer<PosScreen> self = this;
    // No permission is asked for a quantity change. Only a discount request from the service, if
    // any, is answered through _coveringDiscounts.
    services::Cashier cashier = cashierOf(_session);
    const std::function<services::EditResult(const services::Cashier&)> edit =
        [this, uid, qty](const services::Cashier& c) { return _checkout.setLineQty(c, uid, qty); };
    const auto set = co_await _coveringDiscounts(cashier, edit);
    if (!set || !self) co_return;
    if (set->kind == services::EditResult::NeedsVoid) {
        // Bringing a line to nothing is a void, with the void's approval and its trace.
        co_await _removeLine(uid);
        co_return;
    }
    showEdit(*set);
}

QCoro::Task<> PosScreen::_askLineQty(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    const QString title = trf(QStringLiteral("كمية {0}"), {line->product.name});
    PromptQtyOptions options;
    // Zero and negative entries are let through so that typing 0 reaches _setLineQty, where a
    // NeedsVoid answer sends the line through the void path.
    options.allowZeroOrNegative = true;
    const auto qty = co_await promptQty(this, title, line->qty, options);
    if (!qty || !self) co_return;
    co_await _setLineQty(uid, *qty);
    // Focus returns only if the screen outlived the nested edit, which may itself have awaited
    // dialogs.
    if (self) focusCode();
}

QCoro::Task<> PosScreen::_editPrice(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    const QString name = line->product.name;
    const QString reason = trf(QStringLiteral("تعديل سعر {0}"), {name});
    // Unlike the line discount, the price right is checked before the new price is typed. A
    // refusal ends here, with no price prompt and no focus change.
    auto cashier = co_await _approved(services::CartAction::OverridePrice, reason);
    if (!cashier || !self) co_return;
    const QString title = trf(QStringLiteral("سعر {0}"), {name});
    PromptMoneyOptions options;
    options.initial = line->unitPrice;
    const auto price = co_await promptMoney(this, title, options);
    if (!self) co_return;
    if (price) {
        const std::function<services::EditResult(const services::Cashier&)> edit =
            [this, uid, p = *price](const services::Cashier& c) {
                return _checkout.overridePrice(c, uid, p);
            };
        // The cashier carrying any approver is reused, and a discount request raised by the new
        // price is answered before the result is shown.
        const auto set = co_await _coveringDiscounts(*cashier, edit);
        if (!self) co_return;
        if (set) showEdit(*set);
    }
    focusCode();
}

QCoro::Task<> PosScreen::_lineDiscount(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    const QString name = line->product.name;
    // The figure is typed first: a supervisor approves the discount shown to them, never one not
    // yet known.
    const QString title = trf(QStringLiteral("خصم على {0} (مبلغ)"), {name});
    PromptMoneyOptions options;
    options.initial = line->discount;
    const auto answer = co_await promptMoney(this, title, options);
    // The line is looked up again after the dialog, since it may have been voided or the cart
    // changed while the dialog was open.
    if (!answer || !self || !lineOf(uid)) co_return;
    // The amount sent is never below zero; entering 0 takes the line's discount off.
    const qint64 amount = qMax<qint64>(0, *answer);
    const QString why = trf(QStringLiteral("خصم {0} على {1}"), {core::fmtMoney(amount), name});
    // Held as an optional so the else branch can replace it with _approved's result, which is
    // empty on refusal.
    std::optional<services::Cashier> cashier = cashierOf(_session);
    // A non-empty ask means this amount goes beyond what may be given without a supervisor. That
    // approval is then the only one asked, and the supervisor sees the exact amount in the reason.
    if (const auto ask = _checkout.lineDiscountApproval(*cashier, uid, amount)) {
        const auto supervisor = co_await askDiscountApproval(this, _session, why, *ask);
        if (!supervisor || !self || !lineOf(uid)) co_return;
        cashier->discountApprover = *supervisor;
    } else {
        // Nothing beyond anyone's share (a discount taken off): the right alone.
        cashier = co_await _approved(services::CartAction::DiscountLine, why);
        if (!cashier || !self || !lineOf(uid)) co_return;
    }
    // The result only drives feedback; focus returns to the code entry either way.
    showEdit(_checkout.discountLine(*cashier, uid, amount));
    focusCode();
}

QCoro::Task<> PosScreen::_invoiceDiscount() {
    QPointer<PosScreen> self = this;
    // An empty cart opens no dialog at all.
    if (_checkout.cart().isEmpty()) co_return;
    const auto choice = co_await InvoiceDiscountDialog::ask(this);
    if (!choice || !self) co_return;
    services::Cashier cashier = cashierOf(_session);
    // Removing the invoice discount asks no approval and ignores the service's result.
    if (choice->remove) {
        _checkout.discountInvoice(cashier, false, 0);
        focusCode();
        co_return;
    }
    // Negative entries become 0. In percent mode the value is shown with fmtBps, otherwise with
    // fmtMoney.
    const qint64 v = qMax<qint64>(0, choice->value);
    // A non-empty ask means the value is beyond this cashier's share; the supervisor is asked with
    // the formatted value as the reason.
    if (const auto ask = _checkout.invoiceDiscountApproval(cashier, choice->percent, v)) {
        const QString why = trf(QStringLiteral("خصم {0} على الفاتورة"),
                                {choice->percent ? core::fmtBps(v) : core::fmtMoney(v)});
        const auto supervisor = co_await askDiscountApproval(this, _session, why, *ask);
        if (!supervisor || !self) co_return;
        cashier.discountApprover = *supervisor;
    }
    // Focus returns only when the service applied the discount.
    if (showEdit(_checkout.discountInvoice(cashier, choice->percent, v))) focusCode();
}

void PosScreen::_hold() {
    // Nothing is shown when the service reports no hold. The toast shows the held count after this
    // hold, for example 3 when two carts were held before.
    if (!_checkout.hold()) return;
    toast(this, trf(QStringLiteral("اتعلّقت الفاتورة ({0})"), {_checkout.held().size()}));
    focusCode();
}

QCoro::Task<> PosScreen::_holdOrResume() {
    // One key serves both actions: an empty cart opens the held list, and a cart in progress is
    // held.
    if (_checkout.cart().isEmpty())
        co_await _resume();
    else
        _hold();
}

QCoro::Task<> PosScreen::_resume() {
    QPointer<PosScreen> self = this;
    // With nothing held there is no list to show, so only a notice appears.
    if (_checkout.held().isEmpty()) {
        toast(this, i18n::tr(QStringLiteral("مفيش فواتير معلّقة")));
        co_return;
    }
    auto* dialog = new HeldCartsDialog(_checkout.held(), window());
    // Each drop runs as its own guarded task while the list stays open. The dialog is passed as a
    // QPointer because the approval awaited inside may outlive it.
    connect(dialog, &HeldCartsDialog::dropAsked, this,
            [this, d = QPointer<QDialog>(dialog)](qint64 seq) { runGuarded(_dropHeld(d, seq)); });
    // The pick is stored when the dialog is accepted and read after waitForDialog; 0 stands for no
    // pick.
    auto chosen = std::make_shared<qint64>(0);
    connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->chosen(); });
    dialog->open();
    const int result = co_await waitForDialog(dialog, this);
    if (result != QDialog::Accepted || *chosen == 0 || !self) co_return;
    // A cart being built is held in the picked one's place.
    const bool heldCurrent = !_checkout.cart().isEmpty();
    // Worked example: two carts are held and one is picked while another is in progress. The toast
    // then shows 3, the count a hold of the current cart would have shown.
    const qsizetype heldWithIt = _checkout.held().size() + 1;  // as the toast of a hold counts
    // A resume the service refuses shows nothing and leaves focus as it is.
    if (!_checkout.resume(*chosen)) co_return;
    if (heldCurrent) toast(this, trf(QStringLiteral("اتعلّقت الفاتورة ({0})"), {heldWithIt}));
    focusCode();
}

QCoro::Task<> PosScreen::_dropHeld(QPointer<QDialog> dialog, qint64 seq) {
    QPointer<PosScreen> self = this;
    // While the held list is open, the approval dialog is placed over it so it appears on top;
    // otherwise it goes over the screen.
    QWidget* over = dialog ? static_cast<QWidget*>(dialog) : this;
    const QString why = i18n::tr(QStringLiteral("مسح الفاتورة"));
    const auto cashier = co_await _approved(services::CartAction::DropHeld, why, over);
    if (!cashier || !self) co_return;
    // A refused or failed drop leaves the list open for another try.
    if (!showEdit(_checkout.dropHeld(*cashier, seq))) co_return;
    // Rejecting the list ends the waiting _resume without resuming anything. The rebuild then
    // refreshes the held button's count.
    if (dialog) dialog->reject();
    if (self) rebuildCart();
}

QCoro::Task<> PosScreen::_clear() {
    QPointer<PosScreen> self = this;
    if (_checkout.cart().isEmpty()) co_return;
    ConfirmOptions danger;
    danger.danger = true;
    danger.keyboardOnNo = true;  // an Enter given before reading it never empties the cart
    const bool yes = co_await confirmDialog(this, i18n::tr(QStringLiteral("مسح الفاتورة")),
                                            i18n::tr(QStringLiteral("هتمسح كل الأصناف من الفاتورة الحالية؟")),
                                            QStringLiteral("امسح"), danger);
    if (!yes || !self) co_return;
    // The confirmation comes first, so the approval dialog opens only for a clear the cashier has
    // already confirmed.
    const auto cashier =
        co_await _approved(services::CartAction::ClearCart, i18n::tr(QStringLiteral("مسح الفاتورة")));
    if (!cashier || !self) co_return;
    // The outcome is reported through showEdit, and focus returns even when the clear failed.
    showEdit(_checkout.clearCart(*cashier));
    focusCode();
}

QCoro::Task<> PosScreen::_pickCustomer() {
    QPointer<PosScreen> self = this;
    const auto c = co_await showCustomerPicker(this, _catalog, _links.customers);
    if (!self) co_return;
    // A cancelled picker leaves the customer as it was. A customer with an empty id clears it,
    // matching the test rebuildCart uses to show the placeholder text.
    if (c) _checkout.cart().setCustomer(c->id.isEmpty() ? std::nullopt : std::optional<data::Customer>(*c));
    focusCode();
}

}  // namespace ui
