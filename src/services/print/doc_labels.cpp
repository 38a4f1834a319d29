/*
 * Builds the table of document kinds, each key paired with a title passed through i18n::tr at the
 * moment labels() runs; title() finds a key by walking that same table in order, so both always
 * agree on keys and wording.
 */
#include "services/print/doc_labels.h"

#include "core/i18n.h"

namespace print {

QList<DocKind> Doc::labels() {
    using i18n::tr;
    return {
        {QStringLiteral("receipt"), tr(QStringLiteral("فاتورة العميل"))},
        {QStringLiteral("returnReceipt"), tr(QStringLiteral("فاتورة مرتجع"))},
        {QStringLiteral("shiftClose"), tr(QStringLiteral("تقفيل الوردية (Z)"))},
        {QStringLiteral("xReport"), tr(QStringLiteral("تقرير الوردية الجاري (X)"))},
        {QStringLiteral("dayReport"), tr(QStringLiteral("تقرير اليوم"))},
        {QStringLiteral("custPayment"), tr(QStringLiteral("سند قبض من عميل"))},
        {QStringLiteral("debtStatement"), tr(QStringLiteral("كشف مديونية"))},
        {QStringLiteral("supPayment"), tr(QStringLiteral("سند صرف لمورد"))},
        {QStringLiteral("expenseVoucher"), tr(QStringLiteral("سند مصروف"))},
        {QStringLiteral("cashMove"), tr(QStringLiteral("إيداع / سحب نقدية"))},
        {QStringLiteral("purchase"), tr(QStringLiteral("إذن استلام مشتريات"))},
        {QStringLiteral("stockAdjust"), tr(QStringLiteral("تسوية مخزون"))},
        {QStringLiteral("label"), tr(QStringLiteral("ليبل منتج موزون"))},
        {QStringLiteral("shelfLabel"), tr(QStringLiteral("ليبل رف"))},
        {QStringLiteral("test"), tr(QStringLiteral("صفحة اختبار"))},
    };
}

QString Doc::title(QStringView kind) {
    // The whole list is rebuilt and translated on each call, so a title follows whatever language
    // is active then.
    for (const DocKind& k : labels()) {
        if (k.key == kind) return k.title;
    }
    // A key outside the table comes back as itself rather than as an empty title, so such a print
    // job still has a name.
    return kind.toString();
}

}  // namespace print
