/*
 * Wraps one filter, refuses a null one, and builds the finder's text from the filter's own text.
 */
#include "mireld/mireld_finder.h"

#include "mireld/errors.h"

namespace mireld {

MireldFinder::MireldFinder(FilterPtr filter) : _filter(std::move(filter)) {
    if (!_filter) throw ArgumentError(QStringLiteral("a finder needs a filter"), QStringLiteral("filter"));
}

QString MireldFinder::toString() const {
    return QStringLiteral("Finder({filter: ") + _filter->toString() + QStringLiteral("})");
}

}  // namespace mireld
