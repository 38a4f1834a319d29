#pragma once
// What every record and store operation is given: the database itself, whose reads see the
// committed records and whose writes each run in a transaction of their own, or one of its
// running transactions, whose reads see its own writes and whose writes join it.
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace mireld {

class MireldStore;
class MireldStoreRef;

class DatabaseClient {
  public:
    DatabaseClient(MireldDatabase& database) : _database(&database) {}
    DatabaseClient(const std::shared_ptr<MireldDatabase>& database) : _database(database.get()) {}
    DatabaseClient(MireldTransaction& transaction)
        : _database(&transaction.database()), _transaction(&transaction) {}

    MireldDatabase& database() const { return *_database; }
    // The transaction whose writes reads consult: none for the database.
    MireldTransaction* transaction() const { return _transaction; }

    // The store the reference names, created empty on first use. Throws DatabaseException code 3
    // when the database is closed.
    MireldStore& store(const MireldStoreRef& ref) const;

    // Runs action(transaction): in a new write transaction for the database, at once in the
    // transaction itself for a transaction (so the operation joins it).
    template <typename Action>
    auto inTransaction(Action&& action) const
        -> std::remove_cvref_t<std::invoke_result_t<Action&, MireldTransaction&>> {
        if (_transaction) return action(*_transaction);
        return _database->transaction(std::forward<Action>(action));
    }

  private:
    MireldDatabase* _database;
    MireldTransaction* _transaction = nullptr;
};

}  // namespace mireld
