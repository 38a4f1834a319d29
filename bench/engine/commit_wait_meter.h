#pragma once
// Where a slow commit spends its time: the real file system, timing the write and the device
// flush of the files opened for appending (the database file and nothing else a commit writes),
// and the committing thread's wait for a processor as the kernel counts it. The benchmark reads
// the three before and after each commit; what is left is the engine's own work. Beside them, the
// longest device flush of a file written afresh (a compaction's, on its worker), and what the
// committing thread spends putting a compaction's file in place: its flush there, the rename and
// the folder's flush.
#include "platform/forwarding_file_system.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace enginebench {

struct CommitWaits {
    double write = 0;     // seconds inside write()
    double flush = 0;     // seconds inside the device flush
    double runQueue = 0;  // seconds the thread was ready to run but had no processor
    // Putting a finished compaction in place, on the committing thread.
    double tailFlush = 0;    // the device flush of the compaction's file
    double rename = 0;       // the rename over the database file
    double folderFlush = 0;  // the folder's device flush

    CommitWaits operator-(const CommitWaits& o) const {
        return {write - o.write,         flush - o.flush,   runQueue - o.runQueue,
                tailFlush - o.tailFlush, rename - o.rename, folderFlush - o.folderFlush};
    }
};

class CommitWaitMeter final : public platform::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    std::unique_ptr<platform::AppendFile> openAppend(const QString& p) override {
        return std::make_unique<File>(real().openAppend(p), _totals);
    }
    std::unique_ptr<platform::AppendFile> openTruncate(const QString& p) override {
        return std::make_unique<RewrittenFile>(real().openTruncate(p), _longestRewriteFlushNs, _totals, _owner);
    }
    void replace(const QString& from, const QString& to) override {
        _totals.rename += timed([&] { real().replace(from, to); });
    }
    // The folder's flush after a swap may run on a thread of its own: only the committing
    // thread's are counted.
    void syncDir(const QString& p) override {
        const double t = timed([&] { real().syncDir(p); });
        if (std::this_thread::get_id() == _owner) _totals.folderFlush += t;
    }

    // The longest flush of a file written afresh since the last call; starts anew.
    double takeLongestRewriteFlush() { return double(_longestRewriteFlushNs.exchange(0)) * 1e-9; }

    // The totals so far, for the calling thread's processor wait (Linux: its schedstat).
    CommitWaits now() const {
        CommitWaits w = _totals;
        if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long onCpu = 0, waited = 0;
            if (std::fscanf(f, "%llu %llu", &onCpu, &waited) == 2) w.runQueue = double(waited) * 1e-9;
            std::fclose(f);
        }
        return w;
    }

  private:
    class File final : public platform::ForwardingAppendFile {
      public:
        File(std::unique_ptr<platform::AppendFile> file, CommitWaits& totals)
            : ForwardingAppendFile(std::move(file)), _totals(totals) {}
        void append(QByteArrayView bytes) override { _totals.write += timed([&] { wrapped().append(bytes); }); }
        void sync() override { _totals.flush += timed([&] { wrapped().sync(); }); }

      private:
        CommitWaits& _totals;
    };

    class RewrittenFile final : public platform::ForwardingAppendFile {
      public:
        RewrittenFile(std::unique_ptr<platform::AppendFile> file, std::atomic<qint64>& longestNs,
                      CommitWaits& totals, std::thread::id owner)
            : ForwardingAppendFile(std::move(file)), _longestNs(longestNs), _totals(totals), _owner(owner) {}
        void sync() override {
            const double t = timed([&] { wrapped().sync(); });
            if (std::this_thread::get_id() == _owner) _totals.tailFlush += t;
            const auto ns = qint64(t * 1e9);
            for (qint64 was = _longestNs.load(); ns > was && !_longestNs.compare_exchange_weak(was, ns);) {
            }
        }

      private:
        std::atomic<qint64>& _longestNs;
        CommitWaits& _totals;
        std::thread::id _owner;
    };

    template <typename F>
    static double timed(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Only the owning thread's calls are summed: plain sums are enough.
    CommitWaits _totals;
    std::thread::id _owner = std::this_thread::get_id();
    std::atomic<qint64> _longestRewriteFlushNs{0};
};

}  // namespace enginebench
