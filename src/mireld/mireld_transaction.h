#pragma once
// One write transaction of a database. Its writes go to per-store overlays that only it sees;
// when its action returns they are written to the file and then applied to the stores at once.
#include <QString>
#include <memory>

namespace mireld {

class MireldDatabase;
class MireldStore;

class MireldTransaction : public std::enable_shared_from_this<MireldTransaction> {
  public:
    MireldTransaction(std::shared_ptr<MireldDatabase> database, qint64 number);
    MireldTransaction(const MireldTransaction&) = delete;
    MireldTransaction& operator=(const MireldTransaction&) = delete;

    MireldDatabase& database() const { return *_database; }
    // 1 for the first transaction of an opened database.
    qint64 number() const { return _number; }
    // True from the start of the action until the transaction has ended (committed or not).
    bool isActive() const { return _active; }
    // The store by name, as MireldDatabase::store gives it.
    MireldStore& store(const QString& name) const;

    // "txn 3", or "txn 3 completed" once ended.
    QString toString() const;

  private:
    friend class MireldDatabase;
    void end() { _active = false; }

    std::shared_ptr<MireldDatabase> _database;
    qint64 _number;
    bool _active = true;
};

}  // namespace mireld
