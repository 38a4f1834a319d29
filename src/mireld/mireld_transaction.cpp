/*
 * Holds a transaction's database, number and active flag; store lookups go straight to the
 * database, and only the database, as a friend, ends the transaction.
 */
#include "mireld/mireld_transaction.h"

#include "mireld/mireld_database.h"

namespace mireld {

MireldTransaction::MireldTransaction(std::shared_ptr<MireldDatabase> database, qint64 number)
    : _database(std::move(database)), _number(number) {}

MireldStore& MireldTransaction::store(const QString& name) const {
    return _database->store(name);
}

QString MireldTransaction::toString() const {
    QString text = QStringLiteral("txn ") + QString::number(_number);
    if (!_active) text += QStringLiteral(" completed");
    return text;
}

}  // namespace mireld
