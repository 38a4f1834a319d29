#pragma once
// A file system that passes every call on to another one, for layers that change one thing
// about files and leave the rest alone (a benchmark's file system without device flushes, a
// test's recorder of writeback hints): such a layer derives from these and overrides only
// what it changes. Errors are the wrapped file system's, unchanged.
#include "platform/file_system.h"

#include <memory>

namespace platform {

// An open file passing every call on to the file it wraps.
class ForwardingAppendFile : public AppendFile {
  public:
    explicit ForwardingAppendFile(std::unique_ptr<AppendFile> file) : _file(std::move(file)) {}
    void append(QByteArrayView bytes) override { _file->append(bytes); }
    void sync() override { _file->sync(); }
    void startWriteback(qint64 offset, qint64 length) override { _file->startWriteback(offset, length); }
    qint64 size() override { return _file->size(); }
    void truncate(qint64 length) override { _file->truncate(length); }
    void close() override { _file->close(); }
    const QString& path() const override { return _file->path(); }

  protected:
    AppendFile& wrapped() { return *_file; }

  private:
    std::unique_ptr<AppendFile> _file;
};

class ForwardingFileSystem : public FileSystem {
  public:
    explicit ForwardingFileSystem(FileSystem& real = FileSystem::standard()) : _real(real) {}

    std::unique_ptr<AppendFile> openAppend(const QString& p) override { return _real.openAppend(p); }
    std::unique_ptr<AppendFile> openTruncate(const QString& p) override { return _real.openTruncate(p); }
    std::unique_ptr<ReadFile> openRead(const QString& p) override { return _real.openRead(p); }
    QByteArray readAll(const QString& p) override { return _real.readAll(p); }
    bool exists(const QString& p) override { return _real.exists(p); }
    bool isFile(const QString& p) override { return _real.isFile(p); }
    bool isDir(const QString& p) override { return _real.isDir(p); }
    qint64 fileSize(const QString& p) override { return _real.fileSize(p); }
    EntryKind entryKind(const QString& p) override { return _real.entryKind(p); }
    void restrictToOwner(const QString& p) override { _real.restrictToOwner(p); }
    void makeDirs(const QString& p) override { _real.makeDirs(p); }
    bool remove(const QString& p) override { return _real.remove(p); }
    bool removeAll(const QString& p) override { return _real.removeAll(p); }
    void copyFile(const QString& from, const QString& to) override { _real.copyFile(from, to); }
    void replace(const QString& from, const QString& to) override { _real.replace(from, to); }
    void syncDir(const QString& p) override { _real.syncDir(p); }
    QStringList list(const QString& p) override { return _real.list(p); }
    std::unique_ptr<FileLock> lockExclusive(const QString& p) override { return _real.lockExclusive(p); }

  protected:
    FileSystem& real() { return _real; }

  private:
    FileSystem& _real;
};

}  // namespace platform
