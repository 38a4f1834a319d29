#pragma once
// A query: one filter. An operation given no finder takes every record.
#include "mireld/filter.h"

#include <QString>

namespace mireld {

class MireldFinder {
  public:
    // A finder always carries a filter; a null one is refused with ArgumentError.
    explicit MireldFinder(FilterPtr filter);

    const Filter& filter() const { return *_filter; }
    bool matchesRecord(const Value& key, const Value& value) const {
        return _filter->matchesRecord(key, value);
    }

    // "Finder({filter: " + the filter's text + "})"
    QString toString() const;

  private:
    FilterPtr _filter;
};

using Finder = MireldFinder;

}  // namespace mireld
