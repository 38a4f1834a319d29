#include "services/back_office/shop_state.h"

#include "data/db.h"
#include "data/db_helpers.h"
#include "services/store_names.h"

namespace services {

bool hasBusinessData(data::Db& db) {
    // Sales live in the month ledgers; a ledger file exists once anything was posted.
    return data::dbCount(db.main(), data::st(stores::kProducts)) > 0 || !db.months().isEmpty();
}

}  // namespace services
