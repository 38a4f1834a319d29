/*
 * Wraps a real file system so that each call first passes check(), which counts the call and fires
 * any planned fault that matches it. Opened files are wrapped as well, so their appends, syncs,
 * truncates, closes and reads go through the same check. A fired fault either throws an IoError,
 * ends the process, writes part of an append first, or holds the thread until release(). The plan
 * and the counts share one mutex with the held threads.
 */
#include "platform/fault_injecting_file_system.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace platform {
namespace {

QString opName(FileOp op) {
    // Indexed by FileOp, so the order must follow the enum; Sync and SyncDir both read "flush".
    static const char* const names[] = {"open",   "append", "flush",  "truncate", "close", "read", "mkdir",
                                        "remove", "copy",   "rename", "flush",    "list",  "chmod"};
    return QString::fromLatin1(names[size_t(op)]);
}

class FaultAppendFile final : public AppendFile {
  public:
    FaultAppendFile(FaultInjectingFileSystem& fs, std::unique_ptr<AppendFile> real)
        : _fs(fs), _real(std::move(real)) {}

    void append(QByteArrayView bytes) override {
        // A torn fault comes back instead of being thrown; any other due fault has already thrown
        // inside check.
        if (const std::optional<Fault> torn = _fs.check(FileOp::Append, path())) {
            const Fault fault = *torn;
            // The kept part is clamped to the call's length: keeping 10 bytes of a 4-byte append
            // writes all 4 bytes and still fails.
            _real->append(bytes.first(qBound<qint64>(0, fault.tornBytes, bytes.size())));
            // raise never returns, so the full append below runs only when no fault was due.
            _fs.raise(fault, FileOp::Append, path());
        }
        _real->append(bytes);
    }
    void sync() override {
        _fs.check(FileOp::Sync, path());
        _real->sync();
    }
    void startWriteback(qint64 offset, qint64 length) override { _real->startWriteback(offset, length); }
    qint64 size() override { return _real->size(); }
    void truncate(qint64 length) override {
        _fs.check(FileOp::Truncate, path());
        _real->truncate(length);
    }
    void close() override {
        _fs.check(FileOp::Close, path());
        _real->close();
    }
    const QString& path() const override { return _real->path(); }

  private:
    FaultInjectingFileSystem& _fs;
    std::unique_ptr<AppendFile> _real;
};

class FaultReadFile final : public ReadFile {
  public:
    FaultReadFile(FaultInjectingFileSystem& fs, std::unique_ptr<ReadFile> real)
        : _fs(fs), _real(std::move(real)) {}
    qint64 read(char* buffer, qint64 maxBytes) override {
        _fs.check(FileOp::Read, path());
        return _real->read(buffer, maxBytes);
    }
    qint64 size() override { return _real->size(); }
    const QString& path() const override { return _real->path(); }

  private:
    FaultInjectingFileSystem& _fs;
    std::unique_ptr<ReadFile> _real;
};

}  // namespace

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& real) : _real(real) {}

void FaultInjectingFileSystem::add(const Fault& fault) {
    const std::lock_guard lock(_mutex);
    // An nth of 0 or less counts as 1, so the fault fires on the next matching call.
    _faults.push_back({fault, qMax(1, fault.nth)});
}

void FaultInjectingFileSystem::clear() {
    const std::lock_guard lock(_mutex);
    _faults.clear();
}

bool FaultInjectingFileSystem::waitUntilHeld(int timeoutMs) {
    std::unique_lock lock(_mutex);
    return _heldChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return _held > 0; });
}

void FaultInjectingFileSystem::release() {
    const std::lock_guard lock(_mutex);
    // Each held thread waits for this count to move from the value it saw, so one call frees all
    // of them.
    ++_releases;
    _heldChanged.notify_all();
}

int FaultInjectingFileSystem::calls(FileOp op) const {
    const std::lock_guard lock(_mutex);
    return _calls[size_t(op)];
}

int FaultInjectingFileSystem::injected() const {
    const std::lock_guard lock(_mutex);
    return _injected;
}

std::optional<Fault> FaultInjectingFileSystem::check(FileOp op, const QString& path) {
    std::unique_lock lock(_mutex);
    // Every call is counted, whether or not a fault fires.
    ++_calls[size_t(op)];
    for (size_t i = 0; i < _faults.size(); ++i) {
        Armed& armed = _faults[i];
        if (armed.fault.op != op ||
            (!armed.fault.pathContains.isEmpty() && !path.contains(armed.fault.pathContains)) ||
            (!armed.fault.pathEndsWith.isEmpty() && !path.endsWith(armed.fault.pathEndsWith)))
            continue;
        // With nth 3 the countdown starts at 3: the first two matching calls bring it to 1 and the
        // third fires. An always fault stays at 1 and fires every time.
        if (armed.countdown > 1) {
            --armed.countdown;
            continue;
        }
        const Fault fault = armed.fault;
        // A one-shot fault is erased before it acts; the loop then ends by return or throw.
        if (!fault.always) _faults.erase(_faults.begin() + qsizetype(i));
        if (fault.hold) {
            ++_held;
            _heldChanged.notify_all();
            const int releases = _releases;
            // The wait lets the mutex go, so release() and other calls can run meanwhile. After
            // release the call goes on as if nothing were planned.
            _heldChanged.wait(lock, [&] { return _releases != releases; });
            --_held;
            return std::nullopt;
        }
        // Unlocked before raise, which takes the same non-recursive mutex to count the fault.
        lock.unlock();
        if (op == FileOp::Append && fault.tornBytes >= 0) return fault;
        raise(fault, op, path);
    }
    return std::nullopt;
}

void FaultInjectingFileSystem::raise(const Fault& fault, FileOp op, const QString& path) {
    {
        const std::lock_guard lock(_mutex);
        ++_injected;
    }
    if (fault.crash) {
#ifndef _WIN32
        ::raise(SIGKILL);
#endif
        // Also the path on Windows, which has no SIGKILL. It ends the process without destructors
        // or exit handlers.
        std::_Exit(137);
    }
    throw IoError(opName(op), path, fault.osError, QStringLiteral("injected fault"),
                  ioErrorKindFromErrno(fault.osError));
}

std::unique_ptr<AppendFile> FaultInjectingFileSystem::openAppend(const QString& path) {
    // Checked before the real open, so a fault here leaves nothing open.
    check(FileOp::Open, path);
    return std::make_unique<FaultAppendFile>(*this, _real.openAppend(path));
}

std::unique_ptr<AppendFile> FaultInjectingFileSystem::openTruncate(const QString& path) {
    check(FileOp::Open, path);
    return std::make_unique<FaultAppendFile>(*this, _real.openTruncate(path));
}

std::unique_ptr<ReadFile> FaultInjectingFileSystem::openRead(const QString& path) {
    check(FileOp::Open, path);
    return std::make_unique<FaultReadFile>(*this, _real.openRead(path));
}

QByteArray FaultInjectingFileSystem::readAll(const QString& path) {
    check(FileOp::Read, path);
    return _real.readAll(path);
}

void FaultInjectingFileSystem::restrictToOwner(const QString& path) {
    check(FileOp::Restrict, path);
    _real.restrictToOwner(path);
}

void FaultInjectingFileSystem::makeDirs(const QString& path) {
    check(FileOp::MakeDirs, path);
    _real.makeDirs(path);
}

bool FaultInjectingFileSystem::remove(const QString& path) {
    check(FileOp::Remove, path);
    return _real.remove(path);
}

bool FaultInjectingFileSystem::removeAll(const QString& path) {
    check(FileOp::Remove, path);
    return _real.removeAll(path);
}

void FaultInjectingFileSystem::copyFile(const QString& from, const QString& to) {
    // The real copyFile makes its own file calls without this wrapper, so its flush is counted
    // here, before any byte is copied.
    check(FileOp::Copy, to);
    check(FileOp::Sync, to);
    _real.copyFile(from, to);
}

void FaultInjectingFileSystem::replace(const QString& from, const QString& to) {
    // One text holds both paths, so pathContains can match either name and pathEndsWith matches
    // the target.
    check(FileOp::Replace, from + QStringLiteral(" -> ") + to);
    _real.replace(from, to);
}

void FaultInjectingFileSystem::syncDir(const QString& path) {
    check(FileOp::SyncDir, path);
    _real.syncDir(path);
}

QStringList FaultInjectingFileSystem::list(const QString& path) {
    check(FileOp::List, path);
    return _real.list(path);
}

}  // namespace platform
