/*
 * Accepts only the mode "off", answering none; any other mode, empty included, returns a
 * translated refusal text for the caller to show.
 */
#include "manager/mgr_notify.h"

#include "core/i18n.h"

namespace manager {

std::optional<QString> MgrNotify::apply(const QString& mode, const mireld::ValueMap&) {
    if (mode == QStringLiteral("off")) return std::nullopt;
    return i18n::tr(QStringLiteral("الإشعارات مش موجودة في النسخة دي"));
}

}  // namespace manager
