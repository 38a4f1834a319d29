#include "services/history/shift_summary.h"

#include "core/i18n.h"

namespace services {

QList<DrawerLine> ShiftSummary::drawerLines() const {
    // Every type the posting engine writes to a shift's drawer: a kind left out here would make
    // the lines no longer add up to the expected cash.
    static const struct {
        const char16_t* type;
        const char16_t* label;
    } kinds[] = {
        {u"opening", u"رصيد افتتاحي"},
        {u"sale", u"مبيعات نقدية (صافي)"},
        {u"refund", u"مرتجع نقدي"},
        {u"void", u"إلغاء فواتير"},
        {u"cust_payment", u"تحصيل من عملاء"},
        {u"deposit", u"إيداع"},
        {u"withdraw", u"سحب"},
        {u"drop", u"توريد للخزنة"},
        {u"expense", u"مصروفات"},
        {u"sup_payment", u"دفع لموردين"},
    };
    QList<DrawerLine> lines;
    for (const auto& [type, label] : kinds) {
        const QString key = QString::fromUtf16(type);
        lines.append(
            {key, i18n::tr(QString::fromUtf16(label)), cashOf(key), key == u"opening" || key == u"sale"});
    }
    return lines;
}

}  // namespace services
