// The goods-received note of a purchase: what came in, at what cost, and what is still owed.
#include "core/i18n.h"
#include "core/money.h"
#include "data/purchase.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"

namespace print {

using namespace docs;
using i18n::tr;

Blocks DocBuilder::purchaseNote(const data::Purchase& purchase) const {
    // Everything inside runs in the receipt language, so each tr() text prints in it while the
    // supplier and line names print as stored.
    return i18n::inReceiptLang([&] {
        Blocks doc = _head(tr(QStringLiteral("إذن استلام مشتريات")));
        addRow(doc, tr(QStringLiteral("رقم الإذن")), purchase.no, 22, true);
        addRow(doc, tr(QStringLiteral("التاريخ")), core::fmtDateTimeMs(purchase.ts), 22);
        // A purchase with no supplier name shows a dash instead of an empty value.
        addRow(doc, tr(QStringLiteral("المورد")),
               purchase.supplierName.isEmpty() ? QStringLiteral("—") : purchase.supplierName, 22);
        addDivider(doc, true);
        add<ColsBlock>(doc,
                       QStringList{tr(QStringLiteral("الصنف")), tr(QStringLiteral("الكمية")),
                                   tr(QStringLiteral("التكلفة")), tr(QStringLiteral("الإجمالي"))},
                       kItemWeights, kItemAligns, 19.0, true);
        // One row per line in stored order; the line total is worked out here by core::lineGross
        // from unit cost and quantity rather than read from the purchase.
        for (const data::PurchaseLine& line : purchase.lines) {
            add<ColsBlock>(doc,
                           QStringList{line.name, core::fmtQty(line.qty), core::fmtMoney(line.unitCost),
                                       core::fmtMoney(core::lineGross(line.unitCost, line.qty))},
                           kItemWeights, kItemAligns, 20.0);
        }
        addDivider(doc, true);
        addRow(doc, tr(QStringLiteral("الإجمالي")), core::fmtMoney(purchase.total), 22, true);
        addRow(doc, tr(QStringLiteral("المدفوع")), core::fmtMoney(purchase.paid), 22);
        // The amount still owed is total minus paid as stored, e.g. 500.00 total and 300.00 paid
        // prints 200.00; paid above total prints a negative amount.
        addRow(doc, tr(QStringLiteral("المتبقي")), core::fmtMoney(purchase.total - purchase.paid), 22, true);
        // forCustomers is false, so the shop's thanks line is left off this note and only the
        // brand line closes it.
        append(doc, _footer(false));
        return doc;
    });
}

}  // namespace print
