#include "mireld/closed_database_file.h"

#include "mireld/fs_database_storage.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/last_byte.h"
#include "mireld/parallel_line_reader.h"
#include "mireld/record_key.h"
#include "mireld/record_line.h"
#include "platform/file_system.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace mireld {

namespace {

// A record line in the very form the engine writes it, with a plain key: {"key":"k","deleted":
// true,"store":"s"} or {"key":"k","store":"s","value":...}. Answers the key as JSON and whether
// the record is put, without parsing its value; none for any other line (the parser decides).
std::optional<std::pair<QByteArrayView, bool>> readEngineLine(QByteArrayView line,
                                                              QByteArrayView storeMember) {
    constexpr QByteArrayView head("{\"key\":\"");
    if (!line.startsWith(head)) return std::nullopt;
    qsizetype q = head.size();
    for (; q < line.size() && line[q] != '"'; ++q)
        if (line[q] == '\\' || uchar(line[q]) < 0x20 || uchar(line[q]) > 0x7e) return std::nullopt;
    if (q >= line.size()) return std::nullopt;
    const QByteArrayView key = line.sliced(head.size() - 1, q - head.size() + 2);
    const QByteArrayView rest = line.sliced(q + 1);
    constexpr QByteArrayView deleted(",\"deleted\":true");
    if (rest.startsWith(deleted) && rest.sliced(deleted.size()).startsWith(storeMember) &&
        rest.size() == deleted.size() + storeMember.size() + 1 && rest.endsWith("}"))
        return std::pair{key, false};
    if (rest.startsWith(storeMember) && rest.sliced(storeMember.size()).startsWith(",\"value\":"))
        return std::pair{key, true};
    return std::nullopt;
}

// The line (without its end) that holds the byte at `at`, lines ending at LF or CR. Lines of
// record values run to kilobytes: the ends are looked for with the library's vector search.
std::pair<qsizetype, qsizetype> lineAround(const char* data, qsizetype at, qsizetype end) {
    const auto* lf = lastByte(data, '\n', std::size_t(at));
    qsizetype start = lf ? lf - data + 1 : 0;
    if (const char* cr = lastByte(data + start, '\r', std::size_t(at - start))) start = cr - data + 1;
    const auto* nl = static_cast<const char*>(::memchr(data + at, '\n', std::size_t(end - at)));
    qsizetype stop = nl ? nl - data : end;
    if (const void* cr = ::memchr(data + at, '\r', std::size_t(stop - at)))
        stop = static_cast<const char*>(cr) - data;
    return {start, stop};
}

// Where the last line of each live key of store lies in bytes (from..end), in file order,
// looking only at the lines that name the store: the engine's own lines are told apart without
// parsing, any other line is parsed. None when a line cannot be read (an open repairs it).
// Keys are held as views of the file's bytes: a month has tens of thousands of them.
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> lastLinesOf(const QByteArray& bytes,
                                                                        qsizetype from, qsizetype end,
                                                                        const QString& store) {
    const char* const data = bytes.constData();
    const std::size_t readable = std::size_t(bytes.capacity());
    const QByteArray needle = '"' + store.toUtf8() + '"';
    const QByteArray member = storeMember(store);
    QHash<QByteArrayView, std::pair<qsizetype, qsizetype>> last;
    std::vector<QByteArray> writtenKeys;  // keys of parsed lines, in the form the fast path sees
    JsonReader keyReader;
    while (from < end) {
        const void* hit = ::memmem(data + from, std::size_t(end - from), needle.constData(), needle.size());
        if (!hit) break;
        const qsizetype at = static_cast<const char*>(hit) - data;
        const auto [start, stop] = lineAround(data, at, end);
        from = stop + 1;
        const QByteArrayView text(data + start, stop - start);
        if (const auto known = readEngineLine(text, member)) {
            if (known->second)
                last.insert(known->first, {start, stop});
            else
                last.remove(known->first);
            continue;
        }
        JsonReader::LineMembers line;
        try {
            if (keyReader.readLinePadded(data + start, std::size_t(stop - start),
                                         readable - std::size_t(start), line))
                continue;  // not a record line
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!line.store.isText() || line.store.asText() != store) continue;
        // The view stays valid: moving a QByteArray keeps its bytes where they are.
        writtenKeys.push_back(JsonWriter::write(line.key));
        const QByteArrayView key(writtenKeys.back());
        if (line.deleted.isBool() && line.deleted.asBool())
            last.remove(key);
        else
            last.insert(key, {start, stop});
    }
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    lines.reserve(std::size_t(last.size()));
    for (const auto& range : std::as_const(last)) lines.push_back(range);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The live records of one store in the bytes of a file (up to end, where a commit a crash cut
// short begins): only the lines naming the store are looked at, only the last line of each key
// is parsed, on several threads, and nothing is kept but the records that pass. None when only
// an open can tell (a codec, a line that does not read as a record of the store).
std::optional<ClosedDatabaseFile::KeyedRecords> scanRecords(const QByteArray& bytes, qsizetype end,
                                                            const QString& store, const Filter& filter,
                                                            QByteArrayView lineHolds,
                                                            const ClosedDatabaseFile::LineSkip& skip) {
    const char* const data = bytes.constData();
    const std::size_t readable = std::size_t(bytes.capacity());
    qsizetype firstEnd = 0;
    while (firstEnd < end && data[firstEnd] != '\n' && data[firstEnd] != '\r') ++firstEnd;
    if (QByteArrayView(data, firstEnd).contains("\"codec\"")) return std::nullopt;

    // A file with neither the text nor an escape that could spell it has no line holding it: a
    // month's tens of thousands of stock moves need not be looked at to find no adjustment.
    if (!lineHolds.isEmpty() && firstEnd < end) {
        const std::size_t n = std::size_t(end - firstEnd);
        if (!::memmem(data + firstEnd, n, lineHolds.data(), std::size_t(lineHolds.size())) &&
            !::memchr(data + firstEnd, '\\', n))
            return ClosedDatabaseFile::KeyedRecords();
    }
    auto last = lastLinesOf(bytes, firstEnd, end, store);
    if (!last) return std::nullopt;
    std::vector<std::pair<qsizetype, qsizetype>> lines = std::move(*last);
    if (!lineHolds.isEmpty()) {
        // The library's vector searches: a month's lines of a store run to tens of megabytes.
        const auto holds = [&](qsizetype start, qsizetype stop) {
            const std::size_t n = std::size_t(stop - start);
            return ::memmem(data + start, n, lineHolds.data(), std::size_t(lineHolds.size())) != nullptr ||
                   ::memchr(data + start, '\\', n) != nullptr;
        };
        std::erase_if(lines, [&](const auto& line) { return !holds(line.first, line.second); });
    }
    if (skip)
        std::erase_if(lines, [&](const auto& line) {
            return skip(QByteArrayView(data + line.first, line.second - line.first));
        });

    // Parsing is the cost (tens of MB a second on one thread): the lines are shared out.
    using Kept = std::vector<std::pair<RecordKey, ValueMap>>;
    const std::size_t threads =
        std::clamp<std::size_t>(lines.size() / 1000, 1, std::size_t(openThreadCount()));
    std::vector<Kept> kept(threads);
    std::atomic<bool> failed{false};
    const auto parse = [&](std::size_t part) {
        try {
            JsonReader reader(&mireldDefaultJsonEncodableCodec(), true);
            const std::size_t first = lines.size() * part / threads,
                              stop = lines.size() * (part + 1) / threads;
            for (std::size_t i = first; i < stop && !failed.load(std::memory_order_relaxed); ++i) {
                const auto [start, lineEnd] = lines[i];
                JsonReader::LineMembers line;
                if (reader.readLinePadded(data + start, std::size_t(lineEnd - start),
                                          readable - std::size_t(start), line) ||
                    !line.value.isMap()) {
                    failed = true;
                    return;
                }
                if (filter.matchesRecord(line.key, line.value))
                    kept[part].emplace_back(RecordKey(line.key), line.value.asMap());
            }
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t part = 1; part < threads; ++part) workers.emplace_back(parse, part);
    parse(0);
    for (std::thread& worker : workers) worker.join();
    if (failed) return std::nullopt;

    // In the order an open store answers: its keys'.
    Kept all = std::move(kept[0]);
    for (std::size_t part = 1; part < threads; ++part)
        std::move(kept[part].begin(), kept[part].end(), std::back_inserter(all));
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    ClosedDatabaseFile::KeyedRecords out;
    out.reserve(all.size());
    for (auto& [key, value] : all) out.emplace_back(key.value(), std::move(value));
    return out;
}

}  // namespace

ClosedDatabaseFile ClosedDatabaseFile::read(platform::FileSystem& fs, const QString& path) {
    ClosedDatabaseFile file;
    FsDatabaseStorage storage(fs, path);
    // An open would put a finished compaction's file in place first: only it can tell.
    if (fs.exists(storage.tmpPath())) {
        file._state = State::NeedsOpen;
        return file;
    }
    if (!storage.find()) return file;
    file._bytes = storage.readAll();
    // A commit that a crash cut short is removed whole at the open: its lines do not count.
    file._end = storage.tornAppend(file._bytes).value_or(file._bytes.size());
    file._state = State::Read;
    return file;
}

void ClosedDatabaseFile::checkIsFileOrNothing(platform::FileSystem& fs, const QString& path) {
    FsDatabaseStorage(fs, path).checkIsFileOrNothing();
}

bool ClosedDatabaseFile::mayHold(const QString& store) const {
    if (_state != State::Read) return _state == State::NeedsOpen;
    const auto last = lastLinesOf(_bytes, 0, _end, store);
    return !last || !last->empty();  // a damaged line: the open repairs the file and knows
}

std::optional<QList<ValueMap>> ClosedDatabaseFile::records(const QString& store, const Filter& filter,
                                                           QByteArrayView lineHolds, const LineSkip& skip) const {
    std::optional<KeyedRecords> keyed = keyedRecords(store, filter, lineHolds, skip);
    if (!keyed) return std::nullopt;
    QList<ValueMap> out;
    out.reserve(qsizetype(keyed->size()));
    for (auto& [key, value] : *keyed) out.append(std::move(value));
    return out;
}

std::optional<ClosedDatabaseFile::KeyedRecords> ClosedDatabaseFile::keyedRecords(const QString& store,
                                                                                 const Filter& filter,
                                                                                 QByteArrayView lineHolds,
                                                                                 const LineSkip& skip) const {
    if (_state == State::Absent) return KeyedRecords();
    if (_state == State::NeedsOpen) return std::nullopt;
    return scanRecords(_bytes, _end, store, filter, lineHolds, skip);
}

}  // namespace mireld
