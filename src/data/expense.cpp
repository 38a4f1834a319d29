#include "data/expense.h"

#include "core/i18n.h"
#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &Expense::id),
    field(u"ts", &Expense::ts),
    field(u"category", &Expense::category),
    field(u"amount", &Expense::amount),
    field(u"note", &Expense::note),
    field(u"shiftId", &Expense::shiftId),
    field(u"fromDrawer", &Expense::fromDrawer),
    field(u"userName", &Expense::userName),
};

}  // namespace

mireld::ValueMap Expense::toMap() const {
    return writeFields(*this, kFields);
}

Expense Expense::fromMap(const mireld::ValueMap& m) {
    // A new expense has no category until one is chosen; a stored one without reads as "other".
    return readFields(m, kFields, Expense{.category = i18n::tr(QStringLiteral("أخرى"))});
}

}  // namespace data
