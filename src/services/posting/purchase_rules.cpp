#include "services/posting/purchase_rules.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "services/errors/engine_error.h"

namespace services {

qint64 purchaseLineAmount(const data::PurchaseLine& line) {
    if (!core::withinLineQty(line.qty))
        throw EngineError(i18n::trf(QStringLiteral("الكمية في «{0}» أكبر من المسموح ({1})"),
                                    {line.name, core::fmtQty(core::kMaxLineQty)}));
    // A line of nothing (an emptied field) or less receives no goods: filed, it would be a
    // receipt of nothing, or one that takes goods out and off what the supplier is owed.
    if (line.qty <= 0)
        throw EngineError(i18n::trf(QStringLiteral("الكمية في «{0}» لازم تكون أكبر من صفر"), {line.name}));
    // Goods are never bought at less than nothing: such a line would take off what the supplier
    // is owed for the other lines.
    if (line.unitCost < 0)
        throw EngineError(
            i18n::trf(QStringLiteral("تكلفة الوحدة في «{0}» مينفعش تكون بالسالب"), {line.name}));
    if (line.unitCost > core::kMaxAmount)
        throw EngineError(i18n::trf(QStringLiteral("تكلفة الوحدة في «{0}» أكبر من المسموح ({1})"),
                                    {line.name, core::fmtMoney(core::kMaxAmount)}));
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
    if (amount < 0) throw EngineError(i18n::tr(QStringLiteral("المبلغ مينفعش يكون بالسالب")));
    if (amount > core::kMaxAmount) throw EngineError(core::aboveMoneyLimit());
}

void checkPaymentAmount(qint64 amount) {
    if (amount < 1) throw EngineError(i18n::tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر")));
    if (amount > core::kMaxAmount) throw EngineError(core::aboveMoneyLimit());
}

}  // namespace services
