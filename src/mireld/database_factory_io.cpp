/*
 * Keeps one open database object per normalised absolute path in a hash. An open answers the
 * registered object when there is one, and registers a new object only after its open succeeds.
 * openApart opens without touching the registry, and adopt registers that database later on the
 * factory's thread. The destructor clears the back pointer to the factory in each registered
 * database.
 */
#include "mireld/database_factory_io.h"

#include "mireld/mireld_database.h"
#include "platform/file_system.h"

#include <QDir>
#include <QFileInfo>

namespace mireld {

DatabaseFactoryIo::DatabaseFactoryIo(platform::FileSystem& fs) : _fs(fs) {}

DatabaseFactoryIo::~DatabaseFactoryIo() {
    for (const auto& database : std::as_const(_databases)) database->_factory = nullptr;
}

QString DatabaseFactoryIo::normalizedPath(const QString& path) {
    // Resolves a relative path against the current folder and removes "." and ".." parts and
    // doubled separators, so two spellings of one file share one key.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::shared_ptr<MireldDatabase> DatabaseFactoryIo::openDatabase(const QString& path) {
    return openDatabaseWithOptions(path, DatabaseOpenOptions{});
}

std::shared_ptr<MireldDatabase> DatabaseFactoryIo::openDatabaseWithOptions(
    const QString& path, const DatabaseOpenOptions& options) {
    const QString key = normalizedPath(path);
    // A database already registered is answered as it is, and the options of this call are not
    // applied to it.
    if (auto open = _databases.value(key)) return open;
    auto database = std::make_shared<MireldDatabase>(MireldDatabase::PrivateTag{}, this, _fs, key, options);
    try {
        database->open();
    } catch (...) {
        // Nothing of a failed open stays registered: the next open starts from the file again.
        database->_factory = nullptr;
        database->close();
        throw;
    }
    _databases.insert(key, database);
    return database;
}

std::shared_ptr<MireldDatabase> DatabaseFactoryIo::openApart(const QString& path) {
    auto database = std::make_shared<MireldDatabase>(MireldDatabase::PrivateTag{}, this, _fs, normalizedPath(path),
                                                     DatabaseOpenOptions{});
    try {
        database->open();
    } catch (...) {
        database->_factory = nullptr;
        database->close();
        throw;
    }
    return database;
}

std::shared_ptr<MireldDatabase> DatabaseFactoryIo::adopt(std::shared_ptr<MireldDatabase> database) {
    // A different object at the same path wins. Adopting the registered object itself only inserts
    // it again.
    if (auto open = _databases.value(database->path()); open && open != database) {
        database->close();
        return open;
    }
    _databases.insert(database->path(), database);
    return database;
}

std::shared_ptr<MireldDatabase> DatabaseFactoryIo::openedDatabase(const QString& path) const {
    return _databases.value(normalizedPath(path));
}

void DatabaseFactoryIo::removeDatabase(const QString& path, const MireldDatabase* database) {
    const auto it = _databases.constFind(path);
    // The entry is erased only when it is this very object, so a stale database leaves alone
    // another one registered under its path.
    if (it != _databases.cend() && it.value().get() == database) _databases.erase(it);
}

DatabaseFactoryIo& databaseFactoryIo() {
    static DatabaseFactoryIo factory(platform::FileSystem::standard());
    return factory;
}

}  // namespace mireld
