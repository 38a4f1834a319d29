#pragma once
// A file system for tests that passes every call to a real one and fails chosen calls on demand:
// the Nth write, flush, rename or folder creation, every call of a kind, or a write cut short.
// Calls may come from several threads (the database compacts on a worker of its own): the plan
// and the counts are kept under a lock.
#include "platform/file_system.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

enum class FileOp {
    Open,      // openAppend, openTruncate, openRead
    Append,    // AppendFile::append
    Sync,      // AppendFile::sync, and the device flush inside copyFile
    Truncate,  // AppendFile::truncate
    Close,     // AppendFile::close
    Read,      // readAll, ReadFile::read
    MakeDirs,
    Remove,  // remove, removeAll
    Copy,
    Replace,
    SyncDir,
    List,
    Restrict,  // restrictToOwner
};

// One planned failure.
struct Fault {
    FileOp op = FileOp::Append;
    int nth = 1;            // fails the nth matching call counted from when it was added
    bool always = false;    // fails every matching call from the nth on, until cleared
    QString pathContains;   // only calls whose path holds this text count; empty: all
    QString pathEndsWith;   // only calls whose path ends with this text count; empty: all
    qint64 tornBytes = -1;  // Append only: write this many bytes of the call first, then fail
    int osError = 5;        // EIO; the error's kind is mapped from it as on POSIX
    // Ends the process at once (as a kill would) instead of failing: crash tests. With
    // tornBytes, the part is written first.
    bool crash = false;
    // Neither fails nor crashes: the calling thread waits at the call until release(), then
    // the call goes on. For a test to catch a worker thread in the middle of its work.
    bool hold = false;
};

class FaultInjectingFileSystem final : public FileSystem {
  public:
    explicit FaultInjectingFileSystem(FileSystem& real = FileSystem::standard());

    void add(const Fault& fault);
    // The nth call of op from now fails once.
    void failNth(FileOp op, int nth = 1) {
        Fault f;
        f.op = op;
        f.nth = nth;
        add(f);
    }
    // Every call of op from now fails.
    void failAll(FileOp op) {
        Fault f;
        f.op = op;
        f.always = true;
        add(f);
    }
    // The next append writes only its first keepBytes bytes, then fails.
    void tearNextAppend(qint64 keepBytes) {
        Fault f;
        f.op = FileOp::Append;
        f.tornBytes = keepBytes;
        add(f);
    }
    // A full disk: every write that adds bytes (an append, a copy) fails with "no space left"
    // until clear(). Opening, cutting a file back, removing and renaming still work, as they do
    // on a full disk.
    void fillDisk() {
        for (FileOp op : {FileOp::Append, FileOp::Copy}) {
            Fault f;
            f.op = op;
            f.always = true;
            f.osError = ENOSPC;
            add(f);
        }
    }
    // Drops every planned failure; the counts stay.
    void clear();
    // Waits until a thread is held at a call (Fault::hold), at most timeoutMs; answers whether.
    bool waitUntilHeld(int timeoutMs = 10000);
    // Lets every held thread go on.
    void release();

    int calls(FileOp op) const;
    int injected() const;

    std::unique_ptr<AppendFile> openAppend(const QString& path) override;
    std::unique_ptr<AppendFile> openTruncate(const QString& path) override;
    std::unique_ptr<ReadFile> openRead(const QString& path) override;
    QByteArray readAll(const QString& path) override;
    bool exists(const QString& path) override { return _real.exists(path); }
    bool isFile(const QString& path) override { return _real.isFile(path); }
    bool isDir(const QString& path) override { return _real.isDir(path); }
    qint64 fileSize(const QString& path) override { return _real.fileSize(path); }
    EntryKind entryKind(const QString& path) override { return _real.entryKind(path); }
    void restrictToOwner(const QString& path) override;
    void makeDirs(const QString& path) override;
    bool remove(const QString& path) override;
    bool removeAll(const QString& path) override;
    void copyFile(const QString& from, const QString& to) override;
    void replace(const QString& from, const QString& to) override;
    void syncDir(const QString& path) override;
    QStringList list(const QString& path) override;
    std::unique_ptr<FileLock> lockExclusive(const QString& path) override { return _real.lockExclusive(path); }

    // Counts the call and throws when a planned failure is due. With tornBytes set, the fault is
    // returned instead of thrown, for the append to write its part first. For the file wrappers.
    std::optional<Fault> check(FileOp op, const QString& path);
    [[noreturn]] void raise(const Fault& fault, FileOp op, const QString& path);

  private:
    struct Armed {
        Fault fault;
        int countdown;
    };
    FileSystem& _real;
    mutable std::mutex _mutex;
    std::condition_variable _heldChanged;
    int _held = 0;
    int _releases = 0;
    std::vector<Armed> _faults;
    int _calls[size_t(FileOp::Restrict) + 1] = {};
    int _injected = 0;
};

}  // namespace platform
