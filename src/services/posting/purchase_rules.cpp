#include "services/posting/purchase_rules.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "services/errors/engine_error.h"

namespace services {

qint64 purchaseLineAmount(const data::PurchaseLine& line) {
    // A line of nothing (an emptied field) or less receives no goods: filed, it would be a
    // receipt of nothing, or one that takes goods out and off what the supplier is owed. Goods
    // are never bought at less than nothing either: such a line would take off what the supplier
    // is owed for the other lines.
    refuseWith(core::qtyRefusal(line.qty, core::Least::AboveZero, line.name));
    refuseWith(core::unitCostRefusal(line.unitCost, line.name));
    // Within the bounds the product fits (at most 10^18).
    return core::lineGross(line.unitCost, line.qty);
}

qint64 purchaseTotal(const QList<data::PurchaseLine>& lines) {
    qint64 total = 0;
    for (const data::PurchaseLine& line : lines) {
        // A receipt's total is owed to its supplier: held to the money limit, as balances are.
        const std::optional<qint64> sum = core::addAmounts(total, purchaseLineAmount(line));
        if (!sum || !core::withinMoneyLimit(*sum))
            throw EngineError(i18n::tr(QStringLiteral("إجمالي الإذن أكبر من المسموح")));
        total = *sum;
    }
    return total;
}

std::optional<data::PurchaseLine> implausibleLine(const QList<data::PurchaseLine>& lines) {
    for (const data::PurchaseLine& line : lines)
        if (line.qty > kPlausibleReceiptQty) return line;
    return std::nullopt;
}

void checkPurchase(const QList<data::PurchaseLine>& lines, qint64 paid) {
    if (lines.isEmpty()) throw EngineError(i18n::tr(QStringLiteral("مفيش أصناف في إذن الاستلام")));
    checkCountedAmount(paid);
    if (purchaseTotal(lines) < paid) throw EngineError(i18n::tr(QStringLiteral("المدفوع أكبر من إجمالي الفاتورة")));
}

void checkCountedAmount(qint64 amount) {
    refuseWith(core::moneyRefusal(amount, core::Least::Zero));
}

void checkPaymentAmount(qint64 amount) {
    refuseWith(core::moneyRefusal(amount, core::Least::AboveZero));
}

}  // namespace services
