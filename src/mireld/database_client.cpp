/*
 * Resolves a store reference through the transaction, when one is held, else through the database.
 */
#include "mireld/database_client.h"

#include "mireld/mireld_store_ref.h"

namespace mireld {

MireldStore& DatabaseClient::store(const MireldStoreRef& ref) const {
    return _transaction ? _transaction->store(ref.name()) : _database->store(ref.name());
}

}  // namespace mireld
