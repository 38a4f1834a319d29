#pragma once
// The process-wide way to open databases: one open database object per file path.
#include "mireld/database_open_options.h"

#include <QHash>
#include <QString>
#include <memory>

namespace platform {
class FileSystem;
}

namespace mireld {

class MireldDatabase;

class DatabaseFactoryIo {
  public:
    // A factory over the given file system (tests pass one that fails on demand).
    explicit DatabaseFactoryIo(platform::FileSystem& fs);
    ~DatabaseFactoryIo();
    DatabaseFactoryIo(const DatabaseFactoryIo&) = delete;
    DatabaseFactoryIo& operator=(const DatabaseFactoryIo&) = delete;

    // Opens (or returns the already open) database at path, relative to the current folder
    // when not absolute; missing folders are created. Default options: mode neverFails.
    // Throws DatabaseException on failure; nothing stays registered then. Among its kErrIo
    // failures: another program has the database open for writing (ioKind() FileInUse; this
    // program holds it from its open to its close, see FsDatabaseStorage::hold), or something
    // other than a regular file is at the path (ioKind() Other). A file that cannot be
    // compacted at its open (a full disk) still opens; its commits then fail with the disk's kind.
    std::shared_ptr<MireldDatabase> openDatabase(const QString& path);
    std::shared_ptr<MireldDatabase> openDatabaseWithOptions(const QString& path,
                                                            const DatabaseOpenOptions& options);

    // Opens the database at path as openDatabase() does, on a thread other than the factory's:
    // the database stays unknown to the factory, whose registry is not shared between threads,
    // until the factory's thread hands it to adopt(). Throws as openDatabase().
    std::shared_ptr<MireldDatabase> openApart(const QString& path);
    // Registers a database openApart() opened and answers it; when the path was opened
    // meanwhile, that database is answered and this one closed.
    std::shared_ptr<MireldDatabase> adopt(std::shared_ptr<MireldDatabase> database);

    // The open database at path, or nullptr.
    std::shared_ptr<MireldDatabase> openedDatabase(const QString& path) const;

    platform::FileSystem& fileSystem() const { return _fs; }

    // The absolute, normalised form of a path, as databases are keyed by.
    static QString normalizedPath(const QString& path);

  private:
    friend class MireldDatabase;
    void removeDatabase(const QString& path, const MireldDatabase* database);

    platform::FileSystem& _fs;
    QHash<QString, std::shared_ptr<MireldDatabase>> _databases;
};

// The factory over this machine's file system, created on first use, alive until the end.
DatabaseFactoryIo& databaseFactoryIo();

}  // namespace mireld
