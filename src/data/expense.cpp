#include "data/expense.h"

#include "core/i18n.h"
#include "data/lenient.h"

namespace data {

mireld::ValueMap Expense::toMap() const {
    return {
        {"id", id},     {"ts", ts},           {"category", category},     {"amount", amount},
        {"note", note}, {"shiftId", shiftId}, {"fromDrawer", fromDrawer}, {"userName", userName},
    };
}

Expense Expense::fromMap(const mireld::ValueMap& m) {
    return Expense{
        .id = _s(m[u"id"]),
        .ts = _i(m[u"ts"]),
        .category = _s(m[u"category"], i18n::tr(QStringLiteral("أخرى"))),
        .amount = _i(m[u"amount"]),
        .note = _s(m[u"note"]),
        .shiftId = _s(m[u"shiftId"]),
        .fromDrawer = _b(m[u"fromDrawer"], true),
        .userName = _s(m[u"userName"]),
    };
}

}  // namespace data
