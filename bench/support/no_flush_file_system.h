#pragma once
// The real file system with every device flush left out, for the benchmarks: what a commit
// costs before its flush, and a quick way to write a generated shop (the records and files are
// the same as the shop's own, only the waits for the disk are gone; whoever needs the files on
// the device afterwards calls ::sync once).
#include "platform/forwarding_file_system.h"

namespace benchsupport {

class NoFlushFileSystem final : public platform::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    std::unique_ptr<platform::AppendFile> openAppend(const QString& p) override {
        return std::make_unique<File>(real().openAppend(p));
    }
    std::unique_ptr<platform::AppendFile> openTruncate(const QString& p) override {
        return std::make_unique<File>(real().openTruncate(p));
    }
    void syncDir(const QString&) override {}

  private:
    // Passes every call on but the flush and its writeback hint.
    class File final : public platform::ForwardingAppendFile {
      public:
        using ForwardingAppendFile::ForwardingAppendFile;
        void sync() override {}
        void startWriteback(qint64, qint64) override {}
    };
};

}  // namespace benchsupport
