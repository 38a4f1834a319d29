/*
 * Writes a cash movement record through the shared field table, the same way AppUser is stored.
 */
#include "data/cash_move.h"

#include "data/record_fields.h"

namespace data {

namespace {

// Each pair names the stored key for one CashMove member. A member left out of this table is not
// written.
constexpr std::tuple kFields{
    field(u"id", &CashMove::id),           field(u"ts", &CashMove::ts),
    field(u"shiftId", &CashMove::shiftId), field(u"type", &CashMove::type),
    field(u"amount", &CashMove::amount),   field(u"ref", &CashMove::ref),
    field(u"note", &CashMove::note),       field(u"userName", &CashMove::userName),
};

}  // namespace

mireld::ValueMap CashMove::toMap() const {
    return writeFields(*this, kFields);
}

}  // namespace data
