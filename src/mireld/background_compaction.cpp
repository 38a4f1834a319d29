#include "mireld/background_compaction.h"

#include "mireld/errors.h"
#include "mireld/record_line.h"
#include "mireld/usable_cores.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

namespace mireld {
namespace {

// The file gets its lines in batches of about this many bytes when one thread does it all.
constexpr qsizetype kBatchBytes = 4 << 20;
// Records encoded as one piece: a few hundred kilobytes of a main file, a megabyte or two of
// a ledger's sale documents.
constexpr std::size_t kPieceRecords = 2048;
// The worker copies the appends held since the snapshot until a round finds less than this
// (a few dozen sales' lines), or for this many rounds while commits come faster than it copies.
constexpr qsizetype kCaughtUpBytes = 16 << 10;
constexpr int kCatchUpRoundsAtMost = 16;

std::atomic<int> g_compactionThreads{0};

// A run of one store's records, as positions in the gathered list.
struct Piece {
    const QByteArray* member;
    std::size_t begin;
    std::size_t end;
};

// The records of a snapshot in file order, cut into pieces.
struct Gathered {
    std::vector<QByteArray> members;
    std::vector<const ImmutableMireldRecord*> records;
    std::vector<Piece> pieces;

    explicit Gathered(const CompactionSnapshot& snapshot) {
        members.reserve(snapshot.stores.size());
        for (const CompactionSnapshot::Store& store : snapshot.stores)
            members.push_back(storeMember(store.name));
        std::size_t count = 0;
        for (const CompactionSnapshot::Store& store : snapshot.stores)
            count += store.records.base->size() + store.records.changes->size();
        records.reserve(count);
        for (std::size_t s = 0; s < snapshot.stores.size(); ++s) {
            const std::size_t first = records.size();
            snapshot.stores[s].records.forEach(
                [&](const ImmutableMireldRecord& record) { records.push_back(&record); });
            for (std::size_t at = first; at < records.size(); at += kPieceRecords)
                pieces.push_back({&members[s], at, std::min(at + kPieceRecords, records.size())});
        }
    }

    void encode(const Piece& piece, QByteArray& out) const {
        for (std::size_t i = piece.begin; i < piece.end; ++i)
            appendRecordLine(out, *piece.member, *records[i]);
    }
};

void checkCancel(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw StateError(QStringLiteral("compaction given up"));
}

// Between pieces: while the owning thread commits, the compaction leaves it the processor
// (and the device) for a moment, at most a few milliseconds a piece so that it still ends.
void giveWayToCommits(const std::atomic<int>* commits) {
    constexpr auto kPause = std::chrono::microseconds(250);
    constexpr int kPausesAtMost = 20;
    for (int i = 0; commits && i < kPausesAtMost && commits->load(std::memory_order_relaxed) > 0; ++i)
        std::this_thread::sleep_for(kPause);
}

// Everything on this thread: batches of a few megabytes.
void writeInline(const Gathered& gathered, QByteArray& batch, ReplaceWriter& file,
                 const std::atomic<bool>* cancel, const std::atomic<int>* commits) {
    batch.reserve(kBatchBytes + (1 << 20));
    for (const Piece& piece : gathered.pieces) {
        giveWayToCommits(commits);
        gathered.encode(piece, batch);
        if (batch.size() > kBatchBytes) {
            checkCancel(cancel);
            file.write(batch);
            batch.truncate(0);  // keeps the buffer for the next batch
        }
    }
}

// Encoding threads that take pieces in order, each into one of a ring of slots; this thread
// writes the slots in order and hands each back. A piece is taken only when its slot is free,
// so at most `ring` pieces wait in memory.
class PieceEncoders {
  public:
    PieceEncoders(const Gathered& gathered, int threads, const std::atomic<int>* commits)
        : _gathered(gathered), _slots(std::size_t(threads) * 2 + 2), _commits(commits) {
        // Room first: past the first thread, only a thread's own start may fail here, which
        // leaves fewer threads rather than running ones that nothing would join.
        _threads.reserve(std::size_t(threads));
        for (int i = 0; i < threads; ++i) {
            try {
                _threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer threads; none at all is handled by the caller
            }
        }
    }
    ~PieceEncoders() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        for (std::thread& t : _threads) t.join();
    }
    PieceEncoders(const PieceEncoders&) = delete;
    PieceEncoders& operator=(const PieceEncoders&) = delete;

    bool started() const { return !_threads.empty(); }

    void writeAll(ReplaceWriter& file, const std::atomic<bool>* cancel) {
        const std::size_t count = _gathered.pieces.size();
        for (std::size_t i = 0; i < count; ++i) {
            Slot& slot = _slots[i % _slots.size()];
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [&] { return slot.ready; });
            }
            if (slot.error) std::rethrow_exception(slot.error);
            checkCancel(cancel);
            file.write(slot.bytes);
            slot.bytes.truncate(0);
            {
                std::lock_guard lock(_mutex);
                slot.ready = false;
                _written = i + 1;
            }
            _wake.notify_all();
        }
    }

  private:
    struct Slot {
        QByteArray bytes;
        std::exception_ptr error;
        bool ready = false;
    };

    void work() {
        lowerThisThreadPriority();
        const std::size_t count = _gathered.pieces.size();
        for (;;) {
            giveWayToCommits(_commits);
            std::size_t i;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stop || _next >= count || _next < _written + _slots.size(); });
                if (_stop || _next >= count) return;
                i = _next++;
            }
            Slot& slot = _slots[i % _slots.size()];
            try {
                _gathered.encode(_gathered.pieces[i], slot.bytes);
            } catch (...) {
                slot.error = std::current_exception();
            }
            {
                std::lock_guard lock(_mutex);
                slot.ready = true;
                if (slot.error) _stop = true;  // the writer stops at this piece
            }
            _ready.notify_all();
        }
    }

    const Gathered& _gathered;
    std::vector<Slot> _slots;
    const std::atomic<int>* _commits;
    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _wake;   // workers: a slot came free, or stop
    std::condition_variable _ready;  // the writer: a piece is encoded
    std::size_t _next = 0;
    std::size_t _written = 0;
    bool _stop = false;
};

}  // namespace

int compactionThreadCount() {
    const int set = g_compactionThreads.load(std::memory_order_relaxed);
    if (set != 0) return std::max(set, 0);
    // One core is left to the thread that commits and one to the thread writing the file.
    return std::clamp(usableCores() - 2, 0, 4);
}

void setCompactionThreadCount(int threads) {
    g_compactionThreads.store(threads, std::memory_order_relaxed);
}

qint64 writeCompaction(const CompactionSnapshot& snapshot, ReplaceWriter& file,
                       const std::atomic<bool>* cancel, const std::atomic<int>* commits) {
    const Gathered gathered(snapshot);
    QByteArray batch = snapshot.metaLine;
    const int threads = compactionThreadCount();
    std::optional<PieceEncoders> encoders;
    if (threads > 0 && gathered.pieces.size() > 1) encoders.emplace(gathered, threads, commits);
    if (encoders && encoders->started()) {
        file.write(batch);
        batch = QByteArray();
        encoders->writeAll(file, cancel);
        encoders.reset();
    } else {
        encoders.reset();
        writeInline(gathered, batch, file, cancel, commits);
    }
    checkCancel(cancel);
    if (!batch.isEmpty()) file.write(batch);
    file.endRewrite();
    file.flush();
    return 1 + qint64(gathered.records.size());
}

BackgroundCompaction::BackgroundCompaction(platform::FileSystem& fs, QString tmpPath,
                                           CompactionSnapshot snapshot, std::shared_ptr<HeldAppends> held,
                                           std::function<void()> whenDone)
    : _snapshot(std::move(snapshot)), _held(std::move(held)) {
    _thread = std::thread([this, &fs, tmpPath = std::move(tmpPath), whenDone = std::move(whenDone)] {
        lowerThisThreadPriority();
        run(fs, tmpPath, whenDone);
    });
}

BackgroundCompaction::~BackgroundCompaction() {
    cancel();
}

void BackgroundCompaction::run(platform::FileSystem& fs, const QString& tmpPath,
                               const std::function<void()>& whenDone) {
    try {
        _file = std::make_unique<ReplaceWriter>(fs, tmpPath);
        _lines = writeCompaction(_snapshot, *_file, &_cancel, &_commits);
        // The records go here, not on the owning thread, which may have dropped its own arrays.
        _snapshot = CompactionSnapshot{};
        catchUp();
#if !defined(_WIN32)
        // On Windows the owning thread renames, after closing its handle on the old file: a
        // rename over a file another handle still appends to is not to be relied on there.
        _file->putInPlace(fs, *_held, _cancel);
#endif
    } catch (...) {
        _error = std::current_exception();
    }
    _snapshot = CompactionSnapshot{};
    _done.store(true, std::memory_order_release);
    if (whenDone) whenDone();
}

// Each round copies and forces what was committed during the one before, so the rounds shrink
// towards the few commits that the swap copies itself.
void BackgroundCompaction::catchUp() {
    for (int round = 0; round < kCatchUpRoundsAtMost; ++round) {
        giveWayToCommits(&_commits);
        checkCancel(&_cancel);
        if (_file->catchUp(*_held) < kCaughtUpBytes) return;
    }
}

void BackgroundCompaction::wait() {
    if (_thread.joinable()) _thread.join();
}

void BackgroundCompaction::cancel() {
    _cancel.store(true, std::memory_order_relaxed);
    wait();
}

ReplaceWriter& BackgroundCompaction::file() {
    wait();
    if (_error) std::rethrow_exception(_error);
    return *_file;
}

}  // namespace mireld
