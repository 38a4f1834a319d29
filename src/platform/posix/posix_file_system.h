/*
 * Declares the FileSystem implementation on POSIX file descriptors; FileSystem::standard() hands
 * out one shared instance of it.
 */
#pragma once
// The file layer over POSIX file descriptors (Linux, macOS).
#include "platform/file_system.h"

namespace platform {

class PosixFileSystem final : public FileSystem {
  public:
    std::unique_ptr<AppendFile> openAppend(const QString& path) override;
    std::unique_ptr<AppendFile> openTruncate(const QString& path) override;
    std::unique_ptr<ReadFile> openRead(const QString& path) override;
    bool exists(const QString& path) override;
    bool isFile(const QString& path) override;
    bool isDir(const QString& path) override;
    qint64 fileSize(const QString& path) override;
    EntryKind entryKind(const QString& path) override;
    void restrictToOwner(const QString& path) override;
    void makeDirs(const QString& path) override;
    bool remove(const QString& path) override;
    // Works through lstat, so a link is removed itself and a folder it points to is never emptied.
    bool removeAll(const QString& path) override;
    void replace(const QString& from, const QString& to) override;
    void syncDir(const QString& path) override;
    QStringList list(const QString& path) override;
    // Does not wait: a lock held elsewhere throws a FileInUse error, and the lock lasts until the
    // returned object is destroyed.
    std::unique_ptr<FileLock> lockExclusive(const QString& path) override;
};

}  // namespace platform
