#include "ui/login/session.h"

#include "data/db.h"
#include "data/db_helpers.h"

#include <stdexcept>

namespace ui {

bool StoredSession::hasUsers() const {
    return data::dbCount(_db.main(), data::st(QStringLiteral("users"))) > 0;
}

bool StoredSession::hasBusinessData() const {
    // Sales live in the month ledgers; a ledger file exists once anything was posted.
    return data::dbCount(_db.main(), data::st(QStringLiteral("products"))) > 0 || !_db.months().isEmpty();
}

void StoredSession::audit(const QString&, const QString&) {
    throw std::logic_error("no audit trail without the users service");
}

QString StoredSession::dataDir() const {
    return _db.dir();
}

}  // namespace ui
