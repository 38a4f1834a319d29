#include "mireld/background_compaction.h"

#include "mireld/errors.h"
#include "mireld/record_line.h"

namespace mireld {
namespace {

// The file gets its lines in batches of about this many bytes.
constexpr qsizetype kBatchBytes = 4 << 20;

}  // namespace

qint64 writeCompaction(const CompactionSnapshot& snapshot, ReplaceWriter& file,
                       const std::atomic<bool>* cancel) {
    auto checkCancel = [cancel] {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw StateError(QStringLiteral("compaction given up"));
    };
    qint64 lines = 1;
    QByteArray batch;
    batch.reserve(kBatchBytes + (64 << 10));
    batch.append(snapshot.metaLine);
    for (const CompactionSnapshot::Store& store : snapshot.stores) {
        const QByteArray member = storeMember(store.name);
        store.records.forEach([&](const ImmutableMireldRecord& record) {
            appendRecordLine(batch, member, record);
            ++lines;
            if (batch.size() > kBatchBytes) {
                checkCancel();
                file.write(batch);
                batch.truncate(0);  // keeps the buffer for the next batch
            }
        });
    }
    checkCancel();
    file.write(batch);
    file.flush();
    return lines;
}

BackgroundCompaction::BackgroundCompaction(platform::FileSystem& fs, QString tmpPath,
                                           CompactionSnapshot snapshot, std::function<void()> whenDone)
    : _snapshot(std::move(snapshot)) {
    _thread = std::thread([this, &fs, tmpPath = std::move(tmpPath), whenDone = std::move(whenDone)] {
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
        _lines = writeCompaction(_snapshot, *_file, &_cancel);
    } catch (...) {
        _error = std::current_exception();
    }
    // The records go here, not on the owning thread, which may have dropped its own arrays.
    _snapshot = CompactionSnapshot{};
    _done.store(true, std::memory_order_release);
    if (whenDone) whenDone();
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
