#pragma once
// The real file system with every device flush left out, for the benchmarks: what a commit
// costs before its flush, and a quick way to write a generated shop (the records and files are
// the same as the shop's own, only the waits for the disk are gone; whoever needs the files on
// the device afterwards calls ::sync once).
#include "platform/file_system.h"

namespace benchsupport {

class NoFlushFileSystem final : public platform::FileSystem {
  public:
    explicit NoFlushFileSystem(platform::FileSystem& real = platform::FileSystem::standard()) : _real(real) {}

    std::unique_ptr<platform::AppendFile> openAppend(const QString& p) override {
        return std::make_unique<File>(_real.openAppend(p));
    }
    std::unique_ptr<platform::AppendFile> openTruncate(const QString& p) override {
        return std::make_unique<File>(_real.openTruncate(p));
    }
    std::unique_ptr<platform::ReadFile> openRead(const QString& p) override { return _real.openRead(p); }
    QByteArray readAll(const QString& p) override { return _real.readAll(p); }
    bool exists(const QString& p) override { return _real.exists(p); }
    bool isFile(const QString& p) override { return _real.isFile(p); }
    bool isDir(const QString& p) override { return _real.isDir(p); }
    qint64 fileSize(const QString& p) override { return _real.fileSize(p); }
    void makeDirs(const QString& p) override { _real.makeDirs(p); }
    bool remove(const QString& p) override { return _real.remove(p); }
    bool removeAll(const QString& p) override { return _real.removeAll(p); }
    void copyFile(const QString& from, const QString& to) override { _real.copyFile(from, to); }
    void replace(const QString& from, const QString& to) override { _real.replace(from, to); }
    void syncDir(const QString&) override {}
    QStringList list(const QString& p) override { return _real.list(p); }

  private:
    // Passes every call on but the flush.
    class File final : public platform::AppendFile {
      public:
        explicit File(std::unique_ptr<platform::AppendFile> real) : _file(std::move(real)) {}
        void append(QByteArrayView bytes) override { _file->append(bytes); }
        void sync() override {}
        qint64 size() override { return _file->size(); }
        void truncate(qint64 length) override { _file->truncate(length); }
        void close() override { _file->close(); }
        const QString& path() const override { return _file->path(); }

      private:
        std::unique_ptr<platform::AppendFile> _file;
    };

    platform::FileSystem& _real;
};

}  // namespace benchsupport
