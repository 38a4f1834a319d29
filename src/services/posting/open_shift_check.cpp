#include "services/posting/open_shift_check.h"

#include "core/i18n.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/shift.h"
#include "mireld/mireld_database.h"
#include "services/errors/engine_error.h"
#include "services/store_names.h"

namespace services {

void requireOpenShift(data::Db& db, const data::Shift* shift) {
    const QString refusal = i18n::tr(QStringLiteral("افتح وردية الأول"));
    if (!shift || shift->id.isEmpty() || shift->closedAt != 0) throw EngineError(refusal);
    // The stored record decides, as closing does: a screen's copy may be stale or made up, and
    // money taken against a shift that is closed or missing falls in no drawer's count.
    const auto stored = data::dbGet(db.main(), data::st(stores::kShifts), shift->id);
    if (!stored || data::Shift::fromMap(*stored).closedAt != 0) throw EngineError(refusal);
}

}  // namespace services
