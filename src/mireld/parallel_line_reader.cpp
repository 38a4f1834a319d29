#include "mireld/parallel_line_reader.h"

#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/value_slab.h"
#include "platform/huge_pages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace mireld {
namespace {

std::atomic<int> g_openThreads{0};

// The parsed lines of one chunk live from its parsing on a worker to its loading here. On pages
// of their own: from the heap, the workers would put the values of later chunks in between
// the freed batches, and those holes stayed resident after the open.
template <typename T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        void* p = platform::memory::allocatePages(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept { platform::memory::freePages(p, n * sizeof(T)); }
    bool operator==(const PageAllocator&) const noexcept { return true; }
};
using LineBatch = std::vector<ParsedLine, PageAllocator<ParsedLine>>;

// Chunks of about this many bytes: small enough that the workers keep busy to the end and the
// parsed lines waiting for the loading thread stay few, large enough to cost little to hand out.
constexpr qsizetype kChunkBytes = 1 << 20;

}  // namespace

ParsedLine parseRecordLine(JsonReader& reader, QByteArrayView line, const char* bufferEnd) {
    ParsedLine out;
    out.line = line;
    JsonReader::LineMembers members;
    try {
        out.json =
            reader.readLinePadded(line.data(), size_t(line.size()), size_t(bufferEnd - line.data()), members);
    } catch (const FormatError&) {
        out.json.reset();
        return out;
    }
    if (out.json) return out;  // not a record line
    try {
        out.record.emplace(ImmutableMireldRecord::fromLineMembers(std::move(members.key), members.store,
                                                                  members.deleted, std::move(members.value)));
    } catch (const MireldError&) {
        out.recordFailed = true;
    }
    return out;
}

int openThreadCount() {
    // The machine's threads (at most 8) unless set: loading a parsed line is now only its
    // place in an array, so the parsing is the bound and spreads well (85 MB main-like file:
    // 2.4 s on one thread, 1.7 s on two, 1.4 s on eight; 287 MB ledger: 9.4, 7.0, 5.3 s).
    const int set = g_openThreads.load(std::memory_order_relaxed);
    if (set > 0) return set;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void setOpenThreadCount(int threads) {
    g_openThreads.store(std::max(threads, 0), std::memory_order_relaxed);
}

void parseLinesInParallel(QByteArrayView bytes, const char* bufferEnd, int threads,
                          const std::function<bool(ParsedLine&)>& apply) {
    struct Chunk {
        QByteArrayView bytes;
        LineBatch lines;
        std::exception_ptr error;
        bool ready = false;
    };
    std::vector<Chunk> chunks;
    for (const char* p = bytes.data(); p < bytes.end();) {
        const char* stop = p + std::min<qsizetype>(kChunkBytes, bytes.end() - p);
        if (stop < bytes.end()) {
            const void* lf = std::memchr(stop, '\n', size_t(bytes.end() - stop));
            stop = lf ? static_cast<const char*>(lf) + 1 : bytes.end();
        }
        chunks.push_back(Chunk{QByteArrayView(p, stop - p), {}, {}, false});
        p = stop;
    }
    // No more workers than chunks: each worker keeps a block of values' memory in use.
    const int workers = int(std::clamp<std::size_t>(std::size_t(std::max(1, threads - 1)), 1, chunks.size()));
    // Workers run at most this many chunks ahead of the loading, so parsed lines never pile up.
    const std::size_t ahead = std::size_t(workers) * 4;

    std::mutex mutex;
    std::condition_variable changed;
    // Batches the loading is done with, for the workers to fill again: their pages are then
    // written once per open instead of fresh (and zeroed by the system) for every chunk.
    std::vector<LineBatch> spare;
    std::size_t next = 0;     // the next chunk a worker takes
    std::size_t applied = 0;  // chunks loaded so far
    bool stop = false;

    auto work = [&] {
        const JsonEncodableCodec& codec = mireldDefaultJsonEncodableCodec();
        JsonReader reader(&codec, true);
        const ValueSlabScope slab;
        std::size_t lastLines = 0;  // the previous chunk's, to size the next one's room once
        for (;;) {
            std::size_t k;
            LineBatch lines;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= chunks.size() || next < applied + ahead; });
                if (stop || next >= chunks.size()) return;
                k = next++;
                if (!spare.empty()) {
                    lines = std::move(spare.back());
                    spare.pop_back();
                }
            }
            Chunk& chunk = chunks[k];
            // The first chunk's room from its size (lines of 64 bytes), later ones from the last.
            lines.reserve(lastLines > 0 ? lastLines + lastLines / 8
                                        : std::size_t(chunk.bytes.size() / 64) + 16);
            std::exception_ptr error;
            try {
                FsDatabaseStorage::readLines(chunk.bytes, [&](QByteArrayView line) {
                    lines.push_back(parseRecordLine(reader, line, bufferEnd));
                    return true;
                });
            } catch (...) {
                error = std::current_exception();
            }
            lastLines = lines.size();
            const std::lock_guard lock(mutex);
            chunk.lines = std::move(lines);
            chunk.error = error;
            chunk.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(workers));
    auto finish = [&] {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& t : pool) t.join();
    };
    try {
        for (int i = 0; i < workers; ++i) pool.emplace_back(work);
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            LineBatch lines;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return chunks[k].ready; });
                if (chunks[k].error) std::rethrow_exception(chunks[k].error);
                lines = std::move(chunks[k].lines);
            }
            bool go = true;
            for (ParsedLine& line : lines) {
                if (!apply(line)) {
                    go = false;
                    break;
                }
            }
            lines.clear();
            {
                const std::lock_guard lock(mutex);
                applied = k + 1;
                spare.push_back(std::move(lines));
            }
            changed.notify_all();
            if (!go) break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace mireld
