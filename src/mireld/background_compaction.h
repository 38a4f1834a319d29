#pragma once
// A compaction's "~" file written from a snapshot of the stores, inline or on a worker thread.
//
// The snapshot holds the meta line and each store's records as they were at one moment. Records and values
// are immutable and shared with atomic counts, so the worker reads them while the owning thread goes on
// committing (a frozen store leaves its records alone and keeps later changes aside until the run ends). The
// worker (and the threads it encodes lines on, which only read the snapshot) touches nothing of the database
// but its own "~" file, until it renames that file over the database file between two appends
// (ReplaceWriter::putInPlace); the owning thread takes the new file over (FsDatabaseStorage::swapIn).
#include "mireld/fs_database_storage.h"
#include "mireld/immutable_record.h"
#include "mireld/internal_only.h"
#include "mireld/mireld_store.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace platform {
class FileSystem;
}

namespace mireld {

struct CompactionSnapshot {
    struct Store {
        QString name;
        MireldStore::Snapshot records;
    };
    QByteArray metaLine;  // with its line feed
    std::vector<Store> stores;
};

// Writes the meta line and then every store's records in key order, ends the rewrite
// (ReplaceWriter::endRewrite), and forces the file to the device. The lines are encoded in
// pieces of a few thousand records on compactionThreadCount() threads and written in order as
// they come, so the file is the same bytes whatever the count.
// Answers the number of lines. Throws DatabaseException (kErrIo), the encoder's ArgumentError,
// or StateError when cancel becomes true; the encoding threads have ended by then. While
// commits (when given) is above 0 a commit is under way, and each piece waits a moment first.
// The encoding threads run below the others' priority.
qint64 writeCompaction(const CompactionSnapshot& snapshot, ReplaceWriter& file,
                       const std::atomic<bool>* cancel = nullptr, const std::atomic<int>* commits = nullptr);

// Threads that encode a compaction's lines beside the one writing them: the cores this process
// may use less two (the committing thread's and the writing one's), at most 4, unless set (0
// goes back to that; -1 encodes on the writing thread itself).
int compactionThreadCount();
void setCompactionThreadCount(int threads);

// One run of writeCompaction on a thread of its own, which then copies the appends held since
// the snapshot after it (FsDatabaseStorage::replaceStart) until little is left, and puts the
// file in place between two appends and forces the folder (ReplaceWriter::putInPlace), unless
// the owning thread keeps that to itself (always on Windows).
class BackgroundCompaction {
  public:
    // Starts the worker at once. whenDone, when given, is called on the worker as its last step
    // (to queue a call to the owning thread).
    BackgroundCompaction(platform::FileSystem& fs, QString tmpPath, CompactionSnapshot snapshot,
                         std::shared_ptr<HeldAppends> held, std::function<void()> whenDone = {});
    // Asks the worker to stop and waits for it.
    ~BackgroundCompaction();
    BackgroundCompaction(const BackgroundCompaction&) = delete;
    BackgroundCompaction& operator=(const BackgroundCompaction&) = delete;

    // Whether the worker has finished, well or not; never waits.
    bool done() const { return _done.load(std::memory_order_acquire); }
    // Waits for the worker to finish.
    void wait();
    // Asks the worker to stop at its next batch and waits for it.
    void cancel();
    // After wait(): the written and flushed file, already in place or with the appends held
    // since then still to copy, or the worker's error thrown again.
    ReplaceWriter& file();
    // Lines written (after a successful run).
    qint64 lineCount() const { return _lines; }
    // Called by the owning thread around each commit while the worker runs: the worker, which
    // runs below the owning thread's priority, also gives way between pieces meanwhile.
    void commitStarts() { _commits.fetch_add(1, std::memory_order_relaxed); }
    void commitEnds() { _commits.fetch_sub(1, std::memory_order_relaxed); }

  private:
    void run(platform::FileSystem& fs, const QString& tmpPath, const std::function<void()>& whenDone);
    void catchUp();

    CompactionSnapshot _snapshot;
    std::shared_ptr<HeldAppends> _held;
    std::unique_ptr<ReplaceWriter> _file;
    qint64 _lines = 0;
    std::exception_ptr _error;
    std::atomic<bool> _cancel{false};
    std::atomic<bool> _done{false};
    std::atomic<int> _commits{0};
    std::thread _thread;
};

}  // namespace mireld
