/*
 * Converts a cashier shift to and from a value map through one field table. fromMap reads over a
 * default Shift, so any missing or unreadable key, the closing figures included, reads as 0 or an
 * empty text.
 */
#include "data/shift.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &Shift::id),
    field(u"deviceId", &Shift::deviceId),
    field(u"cashierId", &Shift::cashierId),
    field(u"cashierName", &Shift::cashierName),
    field(u"openedAt", &Shift::openedAt),
    field(u"openingCash", &Shift::openingCash),
    field(u"closedAt", &Shift::closedAt),
    field(u"countedCash", &Shift::countedCash),
    field(u"expectedCash", &Shift::expectedCash),
    field(u"variance", &Shift::variance),
    field(u"closeNote", &Shift::closeNote),
    field(u"closedBy", &Shift::closedBy),
};

}  // namespace

mireld::ValueMap Shift::toMap() const {
    return writeFields(*this, kFields);
}

Shift Shift::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
