#include "services/checkout/checkout.h"

#include "platform/clock.h"
#include "services/app_settings.h"
#include "services/beep.h"
#include "services/catalog.h"
#include "services/checkout/code_grammar.h"
#include "services/engine.h"

#include <QDebug>

namespace services {

Checkout::Checkout(const AppSettings& settings, Catalog& catalog, Engine& engine, QObject* parent)
    : QObject(parent), _settings(settings), _catalog(catalog), _engine(engine) {}

CartTotals Checkout::totals() const {
    return _cart.totals(_settings, _catalog.livePromos());
}

AddResult Checkout::add(const data::Product& product, qint64 qty) {
    if (product.price <= 0) return {AddResult::ZeroPrice};
    qint64 already = 0;
    for (const CartLine& l : _cart.lines())
        if (l.product.id == product.id) already += l.qty;
    if (qty <= 0 || !lineFits(already, qty, product.price)) return {AddResult::BadQty};
    _cart.add(product, qty);
    // The shortfall counts everything of this product the cart now holds, not just this scan.
    const bool short_ =
        !_settings.allowNegativeStock() && _catalog.levelOf(product.id) - (already + qty) < 0;
    return {AddResult::Added, short_};
}

void Checkout::beep(bool accepted) const {
    if (!_settings.flag(u"scanBeep", true)) return;
    if (accepted)
        Beep::ok();
    else
        Beep::error();
}

bool Checkout::hold() {
    if (_cart.isEmpty()) return false;
    _held.append(HeldCart{++_heldSeq, platform::Clock::instance().nowMs(), _cart.lines(), _cart.customer(),
                          _cart.invoiceDiscountAmount(), _cart.invoiceDiscountPercent()});
    _cart.clear();
    emit heldChanged();
    return true;
}

bool Checkout::resume(qint64 seq) {
    const auto it = std::find_if(_held.cbegin(), _held.cend(), [&](const HeldCart& c) { return c.seq == seq; });
    if (it == _held.cend()) return false;
    const HeldCart pick = *it;
    _held.erase(it);
    hold();
    _cart.restore(pick.lines, pick.customer, pick.discountAmount, pick.discountPercent);
    emit heldChanged();
    return true;
}

bool Checkout::dropHeld(qint64 seq) {
    if (_held.removeIf([seq](const HeldCart& c) { return c.seq == seq; }) == 0) return false;
    emit heldChanged();
    return true;
}

std::optional<data::Sale> Checkout::findPosted(const data::Shift& shift, const CartTotals& totals,
                                               qint64 since) const {
    const qint64 now = platform::Clock::instance().nowMs();
    // Only this till posts sales into its shift, one at a time: a sale of the shift stamped
    // since the payment began, for this total, is the one that payment wrote.
    for (const data::Sale& sale : _engine.salesBetween(since, qMax(since, now), false))
        if (sale.shiftId == shift.id && sale.kind == u"sale" && sale.deviceId == _settings.deviceId() &&
            sale.total == totals.total && sale.lines.size() == totals.lines.size())
            return sale;
    return std::nullopt;
}

SettleResult Checkout::settle() {
    if (!_unsettled) return {SettleResult::Nothing};
    try {
        const auto stored = findPosted(_unsettled->shift, _unsettled->totals, _unsettled->since);
        _unsettled.reset();
        if (!stored) return {SettleResult::Clear};
        _cart.clear();
        return {SettleResult::Posted, stored};
    } catch (const std::exception& e) {
        return {SettleResult::Unknown, std::nullopt, QString::fromUtf8(e.what())};
    }
}

PayResult Checkout::pay(const Actor& actor, const CartTotals& asked, const QList<data::Payment>& payments,
                        const data::Shift& shift, const std::optional<data::Customer>& customer) {
    if (_cart.isEmpty()) return {PayResult::Changed};
    // The cart may have changed while the payment was asked (a scan, a function key): what is
    // posted is what the payment was asked to take, or nothing.
    const CartTotals now = totals();
    if (now.total != asked.total || now.lines != asked.lines) return {PayResult::Changed};

    const qint64 since = platform::Clock::instance().nowMs();
    PayResult out;
    try {
        out.sale = _engine.commitSale(actor, asked, payments, shift, QString(), customer);
    } catch (const EngineError& e) {
        return {PayResult::Refused, std::nullopt, e.message()};
    } catch (const std::exception& e) {
        // A storage failure: the posting journal knows what was written.
        const QString why = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("Sale not posted cleanly: ") + why;
        try {
            out.sale = findPosted(shift, asked, since);
        } catch (const std::exception& unknown) {
            // Not even the ledger can be read: the cart stays, and the next payment asks first.
            _unsettled = Unsettled{shift, asked, since};
            qWarning().noquote() << QStringLiteral("Ledger not readable: ") + QString::fromUtf8(unknown.what());
            return {PayResult::Unknown, std::nullopt, why};
        }
        if (!out.sale) return {PayResult::NotPosted, std::nullopt, why};
        try {
            _engine.recoverPending();
        } catch (const std::exception& again) {
            qWarning().noquote() << QStringLiteral("Pending sale left for the next start: ") +
                                        QString::fromUtf8(again.what());
            out.trouble = why;
        }
    }
    _cart.clear();
    out.kind = PayResult::Posted;
    return out;
}

}  // namespace services
