#pragma once
// The cart the cashier is building: lines in the order they were added, the chosen customer and
// one invoice discount, given as an amount or as a percentage (setting one clears the other).
// Each discount keeps its approval beyond the limit of the one who gave it (who approved it, and
// the share they were shown), for the checkout's rules to judge it again on the cart as it stands.
// Every change emits changed() once, except a change aimed at a line that is not in the cart,
// which changes nothing and says nothing. Line uids ("L1", "L2", ...) are never reused within one
// cart, not even after clear(), so a screen holding an old uid can never hit a new line.
//
// Nothing here tests quantities or prices: the checkout refuses what it must before adding.
#include "data/app_user.h"
#include "data/customer.h"
#include "data/product.h"
#include "data/promo.h"
#include "services/pricing/cart.h"

#include <QList>
#include <QObject>
#include <optional>

namespace services {

class AppSettings;

class CartState : public QObject {
    Q_OBJECT

  public:
    explicit CartState(QObject* parent = nullptr);

    const QList<CartLine>& lines() const { return _lines; }
    const std::optional<data::Customer>& customer() const { return _customer; }
    qint64 invoiceDiscountAmount() const { return _invoiceDiscountAmount; }
    qint64 invoiceDiscountPercent() const { return _invoiceDiscountPercent; }
    // The approval of the invoice discount beyond the giver's limit; none when given within it.
    const std::optional<DiscountApproval>& invoiceApproval() const { return _invoiceApproval; }
    qint64 uidCounter() const { return _uidCounter; }
    bool isEmpty() const { return _lines.isEmpty(); }

    // Adds qty of product: onto the first line of the same product at the product's current price
    // and without a manual discount when mergeSame is on and the product is not weighed, else as
    // a new line at the product's price.
    void add(const data::Product& product, qint64 qty, bool mergeSame = true);
    // Removes the line with that uid (nothing to remove still notifies).
    void remove(const QString& uid);
    // Above 0 sets the quantity; 0 or below removes the line.
    void setQty(const QString& uid, qint64 qty);
    void setPrice(const QString& uid, qint64 price);
    // A negative amount counts as 0; approval: of it beyond the giver's limit.
    void setLineDiscount(const QString& uid, qint64 amount,
                         const std::optional<DiscountApproval>& approval = std::nullopt);
    void setCustomer(const std::optional<data::Customer>& customer);
    // Each sets its own field (negative as 0) and clears the other; approval: of it beyond the
    // giver's limit.
    void setInvoiceDiscountAmount(qint64 amount, const std::optional<DiscountApproval>& approval = std::nullopt);
    void setInvoiceDiscountPercent(qint64 bps, const std::optional<DiscountApproval>& approval = std::nullopt);
    // Records approval as the discount of the line uid's (empty uid: the invoice's) as it stands.
    // Nothing shown changes, so nothing is notified.
    void recordDiscountApproval(const QString& uid, const DiscountApproval& approval);
    // No lines, no customer, no invoice discount; the uid counter stays.
    void clear();
    // Puts back a cart set aside earlier: its lines (with the uids this cart gave them, which
    // it never gives again), customer and invoice discount with its approval replace the
    // current ones; notifies.
    void restore(const QList<CartLine>& lines, const std::optional<data::Customer>& customer,
                 qint64 discountAmount, qint64 discountPercent,
                 const std::optional<DiscountApproval>& discountApproval = std::nullopt);

    // The cart's money with the invoice discount resolved.
    CartTotals totals(const AppSettings& settings, const PromosAt& promos) const;
    // The typed amount, or the percentage of the lines' sum after their line discounts.
    qint64 resolveInvoiceDiscount(const AppSettings& settings, const PromosAt& promos) const;

  signals:
    void changed();

  private:
    QString _nextUid();
    CartLine* find(const QString& uid);

    QList<CartLine> _lines;
    std::optional<data::Customer> _customer;
    qint64 _invoiceDiscountAmount = 0;
    qint64 _invoiceDiscountPercent = 0;
    std::optional<DiscountApproval> _invoiceApproval;
    qint64 _uidCounter = 0;
};

}  // namespace services
