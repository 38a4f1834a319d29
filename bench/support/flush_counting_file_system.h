#pragma once
// The real file system, counting the device flushes asked of it (files and folders): what a
// benchmark's durable work costs in waits for the disk.
#include "platform/forwarding_file_system.h"

#include <atomic>

namespace benchsupport {

class FlushCountingFileSystem final : public platform::ForwardingFileSystem {
  public:
    FlushCountingFileSystem() : ForwardingFileSystem(platform::FileSystem::standard()) {}

    std::unique_ptr<platform::AppendFile> openAppend(const QString& p) override {
        return std::make_unique<File>(real().openAppend(p), _flushes);
    }
    std::unique_ptr<platform::AppendFile> openTruncate(const QString& p) override {
        return std::make_unique<File>(real().openTruncate(p), _flushes);
    }
    void syncDir(const QString& p) override {
        ++_flushes;
        real().syncDir(p);
    }
    qint64 flushes() const { return _flushes.load(); }

  private:
    class File final : public platform::ForwardingAppendFile {
      public:
        File(std::unique_ptr<platform::AppendFile> file, std::atomic<qint64>& flushes)
            : ForwardingAppendFile(std::move(file)), _flushes(flushes) {}
        void sync() override {
            ++_flushes;
            ForwardingAppendFile::sync();
        }

      private:
        std::atomic<qint64>& _flushes;
    };
    std::atomic<qint64> _flushes = 0;
};

}  // namespace benchsupport
