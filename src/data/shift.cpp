#include "data/shift.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap Shift::toMap() const {
    return {
        {"id", id},
        {"deviceId", deviceId},
        {"cashierId", cashierId},
        {"cashierName", cashierName},
        {"openedAt", openedAt},
        {"openingCash", openingCash},
        {"closedAt", closedAt},
        {"countedCash", countedCash},
        {"expectedCash", expectedCash},
        {"variance", variance},
        {"closeNote", closeNote},
        {"closedBy", closedBy},
    };
}

Shift Shift::fromMap(const mireld::ValueMap& m) {
    return Shift{
        .id = _s(m[u"id"]),
        .deviceId = _s(m[u"deviceId"]),
        .cashierId = _s(m[u"cashierId"]),
        .cashierName = _s(m[u"cashierName"]),
        .openedAt = _i(m[u"openedAt"]),
        .openingCash = _i(m[u"openingCash"]),
        .closedAt = _i(m[u"closedAt"]),
        .countedCash = _i(m[u"countedCash"]),
        .expectedCash = _i(m[u"expectedCash"]),
        .variance = _i(m[u"variance"]),
        .closeNote = _s(m[u"closeNote"]),
        .closedBy = _s(m[u"closedBy"]),
    };
}

}  // namespace data
