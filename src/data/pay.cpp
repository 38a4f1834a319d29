/*
 * Builds the payment-method table afresh on each call, pairing each method key with its label
 * passed through i18n::tr.
 */
#include "data/pay.h"

#include "core/i18n.h"

namespace data {

core::LabelMap Pay::labels() {
    return {
        {QStringLiteral("cash"), i18n::tr(QStringLiteral("نقدي"))},
        {QStringLiteral("card"), i18n::tr(QStringLiteral("كارت"))},
        {QStringLiteral("wallet"), i18n::tr(QStringLiteral("محفظة"))},
        {QStringLiteral("credit"), i18n::tr(QStringLiteral("آجل"))},
        {QStringLiteral("points"), i18n::tr(QStringLiteral("نقاط"))},
        {QStringLiteral("voucher"), i18n::tr(QStringLiteral("قسيمة"))},
    };
}

}  // namespace data
