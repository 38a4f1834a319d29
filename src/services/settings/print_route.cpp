/*
 * Converts a print route to and from its stored map, one map per document kind under AppSettings's
 * "routes"; reading lays each well-typed stored field over a default route.
 */
#include "services/settings/print_route.h"

namespace services {

PrintRoute PrintRoute::fromMap(const mireld::ValueMap& map, const PrintRoute& fallback) {
    PrintRoute route = fallback;
    if (const mireld::Value v = map.value(u"enabled"); v.isBool()) route.enabled = v.asBool();
    if (const mireld::Value v = map.value(u"printer"); v.isText()) route.printer = v.asText();
    // A real or text under copies is ignored, so the fallback's count stays.
    if (const mireld::Value v = map.value(u"copies"); v.isInt()) route.copies = v.asInt();
    if (const mireld::Value v = map.value(u"paper"); v.isText()) route.paper = v.asText();
    return route;
}

mireld::ValueMap PrintRoute::toMap() const {
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("printer"), printer},
        {QStringLiteral("copies"), copies},
        {QStringLiteral("paper"), paper},
    };
}

}  // namespace services
