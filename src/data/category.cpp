#include "data/category.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap Category::toMap() const {
    return {
        {"id", id},
        {"name", name},
        {"color", color},
        {"sort", sort},
    };
}

Category Category::fromMap(const mireld::ValueMap& m) {
    return Category{
        .id = _s(m[u"id"]),
        .name = _s(m[u"name"]),
        .color = _i(m[u"color"], 0xFF0F766E),
        .sort = _i(m[u"sort"]),
    };
}

}  // namespace data
