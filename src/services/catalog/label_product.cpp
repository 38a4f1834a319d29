/*
 * Looks the picked product up by id at print time and returns the catalogue's current copy, or a
 * translated refusal naming it when it has since been deleted or deactivated.
 */
#include "services/catalog/label_product.h"

#include "core/i18n.h"
#include "services/catalog/catalog.h"

namespace services {

LabelProduct labelProductNow(const Catalog& catalog, const data::Product& picked) {
    // The lookup is by id alone, so a product renamed or repriced after it was picked still
    // matches, and its current name and price are what get printed.
    const data::Product* now = catalog.products().find(picked.id);
    if (!now)
        return {.refusal = i18n::trf(QStringLiteral("الصنف «{0}» اتمسح: مفيش ليبل ليه"), {picked.name})};
    if (!now->active)
        return {.refusal = i18n::trf(QStringLiteral("الصنف «{0}» موقوف: مفيش ليبل ليه"), {now->name})};
    return {.product = *now};
}

}  // namespace services
