/*
 * Holds the cart as plain members that only the mutators below change: each one finds its line
 * through find(), edits it in place or drops it, then emits changed(). Totals are never stored;
 * totals() and resolveInvoiceDiscount() recompute them through calcCart on every call, from the
 * current lines, settings and promotions.
 */
#include "services/checkout/cart_state.h"

#include "core/rounding.h"

namespace services {

CartState::CartState(QObject* parent) : QObject(parent) {}

// Incremented before formatting, so the first uid is "L1"; restore() leaves the counter alone,
// just as clear() does.
QString CartState::_nextUid() {
    ++_uidCounter;
    return QStringLiteral("L") + QString::number(_uidCounter);
}

// The pointer points into _lines and is only good until the list next changes.
CartLine* CartState::find(const QString& uid) {
    for (CartLine& line : _lines)
        if (line.uid == uid) return &line;
    return nullptr;
}

void CartState::add(const data::Product& product, qint64 qty, bool mergeSame) {
    if (mergeSame && !product.weighted) {
        for (CartLine& line : _lines) {
            // A line with an overridden price or a discount is never merged into: after
            // setPrice(uid, 450) on a product priced 500, the next scan of it makes a new line.
            if (line.product.id == product.id && line.unitPrice == product.price && line.discount == 0) {
                line.qty += qty;
                emit changed();
                return;
            }
        }
    }
    _lines.append(CartLine{_nextUid(), product, qty, product.price, 0});
    emit changed();
}

void CartState::remove(const QString& uid) {
    // Removes every line carrying the uid and emits even when none matched, unlike the setters
    // below, which return early.
    _lines.removeIf([&uid](const CartLine& line) { return line.uid == uid; });
    emit changed();
}

void CartState::setQty(const QString& uid, qint64 qty) {
    CartLine* line = find(uid);
    if (line == nullptr) return;
    if (qty > 0)
        line->qty = qty;
    else
        _lines.removeIf([&uid](const CartLine& l) { return l.uid == uid; });
    emit changed();
}

void CartState::setPrice(const QString& uid, qint64 price) {
    CartLine* line = find(uid);
    if (line == nullptr) return;
    line->unitPrice = price;
    emit changed();
}

void CartState::setLineDiscount(const QString& uid, qint64 amount,
                                const std::optional<DiscountApproval>& approval) {
    CartLine* line = find(uid);
    if (line == nullptr) return;
    line->discount = qMax<qint64>(0, amount);
    line->discountApproval = approval;
    emit changed();
}

void CartState::setCustomer(const std::optional<data::Customer>& customer) {
    _customer = customer;
    emit changed();
}

void CartState::setInvoiceDiscountAmount(qint64 amount, const std::optional<DiscountApproval>& approval) {
    _invoiceDiscountAmount = qMax<qint64>(0, amount);
    _invoiceDiscountPercent = 0;
    _invoiceApproval = approval;
    emit changed();
}

void CartState::setInvoiceDiscountPercent(qint64 bps, const std::optional<DiscountApproval>& approval) {
    _invoiceDiscountPercent = qMax<qint64>(0, bps);
    _invoiceDiscountAmount = 0;
    _invoiceApproval = approval;
    emit changed();
}

void CartState::recordDiscountApproval(const QString& uid, const DiscountApproval& approval) {
    if (uid.isEmpty()) {
        _invoiceApproval = approval;
    } else if (CartLine* line = find(uid)) {
        line->discountApproval = approval;
    }
}

void CartState::clear() {
    _lines.clear();
    _customer.reset();
    _invoiceDiscountAmount = 0;
    _invoiceDiscountPercent = 0;
    _invoiceApproval.reset();
    emit changed();
}

void CartState::restore(const QList<CartLine>& lines, const std::optional<data::Customer>& customer,
                        qint64 discountAmount, qint64 discountPercent,
                        const std::optional<DiscountApproval>& discountApproval) {
    _lines = lines;
    _customer = customer;
    _invoiceDiscountAmount = qMax<qint64>(0, discountAmount);
    // Should both be positive, the amount wins and the percent is dropped: amount 500 with 1000
    // bps restores as 500 and 0, as the setters never leave both set.
    _invoiceDiscountPercent = discountAmount > 0 ? 0 : qMax<qint64>(0, discountPercent);
    _invoiceApproval = discountApproval;
    emit changed();
}

qint64 CartState::resolveInvoiceDiscount(const AppSettings& settings, const PromosAt& promos) const {
    // Below 1 bps the cart is in amount mode; with neither set this returns 0.
    if (_invoiceDiscountPercent < 1) return _invoiceDiscountAmount;
    // Called without an invoice discount, so the percentage is taken of the sum before any invoice
    // discount.
    const CartTotals t = calcCart(_lines, settings, promos);
    // More than the whole sum is the whole sum, as the calculation caps it: no larger product.
    return core::roundHalfUp(t.afterLineDiscounts() * qMin<qint64>(_invoiceDiscountPercent, 10000), 10000);
}

CartTotals CartState::totals(const AppSettings& settings, const PromosAt& promos) const {
    // In percent mode calcCart runs twice: once to size the discount, once with it applied.
    return calcCart(_lines, settings, promos, resolveInvoiceDiscount(settings, promos));
}

}  // namespace services
