// Opening a database: reading its file, setting a torn commit or damage aside, importing its
// lines into the stores, and writing the meta line of a new or changed version.
#include "mireld/mireld_database.h"

#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/immutable_record.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_store.h"
#include "mireld/parallel_line_reader.h"
#include "mireld/record_line.h"
#include "mireld/value_slab.h"
#include "platform/huge_pages.h"

#include <simdjson.h>
#include <QDebug>
#include <limits>

namespace mireld {
namespace {

const QString kVersion = QStringLiteral("version");

// Files past this size are parsed on several threads.
constexpr qsizetype kParallelBytes = 2 << 20;

}  // namespace

struct MireldDatabase::ReadResult {
    bool damaged = false;
    // Reading stopped at a line it could not place (no meta line, or neither key nor version).
    bool stoppedEarly = false;
    bool metaRead = false;
};

// ---------------------------------------------------------------------------------------------
// Opening

void MireldDatabase::open() {
    if (_opened) return;
    _closed = false;
    const DatabaseMode mode = _options.effectiveMode();
    const bool readOnly = mode == DatabaseMode::readOnly;
    _storage->checkIsFileOrNothing();
    if ((mode == DatabaseMode::existing || readOnly) && !_storage->find())
        throw DatabaseException(DatabaseException::kErrNotFound,
                                QStringLiteral("Database (open existing or read-only) ") + _path +
                                    QStringLiteral(" not found"));
    // Two programs appending to one file would each keep their own idea of it: the second is
    // refused, before anything is removed or created, for as long as the first has it open. A
    // read-only open changes nothing and takes no hold.
    if (!readOnly) _storage->hold();
    if (mode == DatabaseMode::existing || readOnly) {
        // Read as it is.
    } else if (mode == DatabaseMode::empty) {
        _storage->remove();
        FsDatabaseStorage(_fs, _storage->tmpPath(), true).remove();
        _storage->findOrCreate();
    } else {
        _storage->findOrCreate();
    }

    QByteArray bytes = _storage->readAll();
    if (const auto torn = _storage->tornAppend(bytes)) {
        // The last commit was cut short by a crash before its call returned: it goes whole,
        // so no part of a transaction survives it. Its bytes are kept in the copy aside.
        if (readOnly) {
            bytes.truncate(qsizetype(*torn));
        } else {
            // A commit that never returned must not survive in part, so it goes even when the
            // copy cannot be made: nothing the shop was told is saved is lost by that.
            try {
                _damagedCopyPath = _storage->writeDamagedCopy(bytes);
            } catch (const DatabaseException& e) {
                qWarning().noquote() << "Database" << _path
                                     << "held an unfinished commit; its copy could not be set aside:"
                                     << e.message();
            }
            qWarning().noquote() << "Database" << _path << "held an unfinished commit; it was removed"
                                 << (_damagedCopyPath.isEmpty()
                                         ? QString()
                                         : QStringLiteral("and the file as it was is kept in ") +
                                               _damagedCopyPath);
            _storage->cutTo(*torn);
            bytes = _storage->readAll();
        }
    }
    // The note of a failed append has done its work: the file no longer holds that append.
    if (!readOnly) _storage->dropCommitMarker();
    ReadResult result;
    try {
        result = importLines(bytes, false);
    } catch (const std::exception&) {
        // Read again, tolerating what the first reading could not: the database is damaged
        // whatever this second reading finds. What even it cannot read fails the open.
        result = importLines(bytes, true);
        result.damaged = true;
    }

    if (result.damaged && !readOnly) {
        // Nothing damaged is ever thrown away: the original goes aside before the rewrite
        // (unless it already went aside above, of which these bytes are the start). Without
        // that copy there is no rewrite: the file stays as it is for a later open to repair.
        if (_damagedCopyPath.isEmpty()) {
            try {
                _damagedCopyPath = _storage->writeDamagedCopy(bytes);
            } catch (const DatabaseException& e) {
                _repairPendingReason = e.message();
                _repairPendingKind = e.ioKind();
                _writesRefused = result.stoppedEarly;
            }
        }
        if (!result.metaRead) _meta = Meta::forVersion(1);
        if (repairPending()) {
            qWarning().noquote() << "Database" << _path << "is damaged and its copy could not be set aside ("
                                 << _repairPendingReason
                                 << "); it is left as it is until a later open repairs it";
        } else {
            // A rewrite that cannot be written (a full disk) leaves the damaged file as it is, its
            // copy aside, for a later open to repair, just as a copy that could not be made does.
            try {
                txnCompact();
                qWarning().noquote() << "Database" << _path
                                     << "was damaged and has been repaired; the original is kept in"
                                     << _damagedCopyPath;
            } catch (const DatabaseException& e) {
                _repairPendingReason = e.message();
                _repairPendingKind = e.ioKind();
                _writesRefused = result.stoppedEarly;
                qWarning().noquote() << "Database" << _path << "is damaged and could not be rewritten ("
                                     << e.message() << "); it is left as it is until a later open repairs it";
            }
        }
    } else if (!readOnly && _stat.needsCompaction()) {
        // A compaction only gives room back: when its file cannot be written (a full disk) the
        // database stays as it is, every record in it, and opens. Commits then meet the same
        // disk and say so.
        try {
            txnCompact();
        } catch (const DatabaseException& e) {
            qWarning().noquote() << "Database" << _path << "could not be compacted at its open ("
                                 << e.message() << "); it opens as it is";
        }
    }
    openDone();
}

void MireldDatabase::clearBeforeImport() {
    _stat = DatabaseExportStat{};
    _meta = Meta{};
    _storeByName.clear();
    _stores.clear();
    store(kMainStoreName);
}

void MireldDatabase::setMetaFromLine(const Value& line) {
    const ValueMap& map = line.asMap();
    for (const char* member : {"version", "mireld"}) {
        const Value value = map.value(QString::fromLatin1(member));
        if (!value.isNull() && !value.isInt())
            throw TypeError(QStringLiteral("Invalid meta member \"%1\": %2")
                                .arg(QLatin1String(member), value.toString()));
    }
    // A version is read whole (64 bits) and must fit what version() answers: cut down, 2^32 + 1
    // would read as 1.
    const Value version = map.value(kVersion);
    if (version.isInt() && (version.asInt() < std::numeric_limits<int>::min() ||
                            version.asInt() > std::numeric_limits<int>::max()))
        throw TypeError(QStringLiteral("Invalid meta member \"version\": %1 is out of range").arg(version.asInt()));
    const Value codec = map.value(QStringLiteral("codec"));
    if (!codec.isNull() && !codec.isText())
        throw TypeError(QStringLiteral("Invalid meta member \"codec\": ") + codec.toString());
    Meta meta = Meta::fromMap(map);
    if (!meta.codec.isNull())
        throw DatabaseException(DatabaseException::kErrInvalidCodec,
                                QStringLiteral("Invalid codec signature"));
    _meta = std::move(meta);
}

MireldDatabase::ReadResult MireldDatabase::importLines(const QByteArray& file, bool tolerant) {
    clearBeforeImport();
    // The parser reads a little past each line; the storage leaves that room after the file.
    QByteArray bytes = file;
    if (bytes.capacity() - bytes.size() < qsizetype(JsonReader::kPadding))
        bytes.reserve(bytes.size() + qsizetype(JsonReader::kPadding));
    ReadResult result;
    const JsonEncodableCodec& codec = mireldDefaultJsonEncodableCodec();
    JsonReader metaReader;
    JsonReader recordReader(&codec, bytes.size() > kParallelBytes);
    bool first = true;
    MireldStore* lastStore = nullptr;
    const char* const bufferEnd = bytes.constData() + bytes.capacity();
    // A line as JSON (a record line decoded by the codec as it is read), or none when it is
    // not JSON. Lines lie inside the file's buffer, whose spare room is the parser's padding.
    auto parse = [&](JsonReader& reader, QByteArrayView line) -> std::optional<Value> {
        try {
            return reader.readPadded(line.data(), size_t(line.size()), size_t(bufferEnd - line.data()));
        } catch (const FormatError&) {
            return std::nullopt;
        }
    };

    // Loads one line after the first into the stores, as parsed here or by a worker.
    auto load = [&](ParsedLine& parsed) -> bool {
        if (parsed.record) {
            ImmutableMireldRecord& record = *parsed.record;
            try {
                // Lines of one store share its name's text: the same buffer is the same store.
                if (!lastStore || (lastStore->name().constData() != record.storeName().constData() &&
                                   lastStore->name() != record.storeName()))
                    lastStore = &store(record.storeName());
                lastStore->loadRecord(std::move(record));
            } catch (const MireldError&) {
                result.damaged = true;
            }
            return true;
        }
        if (!parsed.isJson() || parsed.recordFailed) {
            result.damaged = true;
            return true;
        }
        const Value& json = *parsed.json;
        if (!json.isMap()) {
            if (tolerant) {
                result.damaged = true;
                return true;
            }
            if (json.isNull()) throw TypeError(QStringLiteral("Invalid line: null"));
            throw StateError(QStringLiteral("Invalid line length ") +
                             QString::number(QString::fromUtf8(parsed.line).size()));
        }
        // An object without a key: a commit's header, a later meta line, or a line no reading
        // can place. A header only vouches for the lines after it: it is no line of the data.
        if (FsDatabaseStorage::isCommitHeader(parsed.line)) {
            ++_stat.obsoleteLineCount;
            return true;
        }
        const Value* version = json.asMap().find(kVersion);
        if (version && !version->isNull()) {
            try {
                setMetaFromLine(json);
                result.metaRead = true;
            } catch (const TypeError&) {
                result.damaged = true;  // a meta line that cannot be read changes nothing
            }
            return true;
        }
        result.damaged = true;
        result.stoppedEarly = true;
        return false;
    };

    auto consume = [&](QByteArrayView line) -> bool {
        ++_stat.lineCount;
        if (first) {
            first = false;
            // Some editors start a text file with a byte-order mark; it is no part of the line.
            if (line.startsWith("\xEF\xBB\xBF")) line = line.sliced(3);
            const std::optional<Value> json = parse(metaReader, line);
            if (json && json->isMap() && !(*json)[kVersion].isNull()) {
                try {
                    setMetaFromLine(*json);
                    result.metaRead = true;
                    return true;
                } catch (const TypeError&) {
                    // Read as a damaged meta line below.
                }
            }
            // No meta line that can be read: the file is damaged, but the records after it are
            // the shop's and are read; the repair writes a new meta line. A first line that is
            // itself a record line is read as one.
            result.damaged = true;
            if (json && json->isMap() && !(*json)[QStringLiteral("key")].isNull()) {
                ParsedLine parsed = parseRecordLine(recordReader, line, bufferEnd);
                return load(parsed);
            }
            return true;
        }
        ParsedLine parsed = parseRecordLine(recordReader, line, bufferEnd);
        return load(parsed);
    };

    // The values of a large file are cut from slabs (see value_slab.h); a small file's are not.
    std::optional<ValueSlabScope> slab;
    if (bytes.size() > kParallelBytes) slab.emplace();
    if (tolerant) {
        qint64 dropped = 0;
        FsDatabaseStorage::readSafeLines(bytes, consume, &dropped);
        if (dropped > 0) result.damaged = true;
    } else if (const int threads = openThreadCount(); threads > 1 && bytes.size() > kParallelBytes) {
        // The first line (the meta) here, then the rest parsed on workers and loaded here in
        // file order. Same rules as the reading below, which a small file takes: a file that is
        // not UTF-8 throws whatever its lines hold. The workers check their own chunks; the
        // whole file is checked here only when the reading ends before its end.
        const auto checkWhole = [&] {
            if (!simdjson::validate_utf8(bytes.constData(), size_t(bytes.size())))
                throw FormatError(QStringLiteral("Invalid UTF-8 in database file"));
        };
        const qsizetype lf = bytes.indexOf('\n');
        const qsizetype firstEnd = lf < 0 ? bytes.size() : lf + 1;
        bool go = true;
        try {
            FsDatabaseStorage::readLines(QByteArrayView(bytes).first(firstEnd),
                                         [&](QByteArrayView line) { return go = consume(line); });
            if (go)
                parseLinesInParallel(QByteArrayView(bytes).sliced(firstEnd), bufferEnd, threads,
                                     [&](ParsedLine& line) {
                                         ++_stat.lineCount;
                                         return go = load(line);
                                     });
        } catch (...) {
            checkWhole();
            throw;
        }
        if (!go) checkWhole();
    } else {
        FsDatabaseStorage::readLines(bytes, consume);
    }
    // Each store's lines become its records, superseded lines counted as they would have been
    // one by one.
    for (const auto& s : _stores) _stat.obsoleteLineCount += s->finishLoading();
    // The parsed chunks and the loading's arrays are gone; what the heap kept of them goes back.
    if (slab) platform::memory::returnFreeMemory();
    return result;
}

void MireldDatabase::openDone() {
    store(kMainStoreName);
    const bool readOnly = _options.effectiveMode() == DatabaseMode::readOnly;
    const qint64 current = _meta.version.value_or(0);
    std::optional<qint64> newVersion;
    if (current == 0)
        newVersion = _options.version.value_or(1);
    else if (_options.version && *_options.version != current)
        newVersion = *_options.version;
    _opened = true;
    if (!newVersion) return;
    Meta meta = Meta::forVersion(*newVersion);
    // The version change is the database's first write transaction.
    ++_transactionCounter;
    if (!readOnly) {
        QByteArray line;
        JsonWriter::append(line, Value(meta.toMap()));
        line += '\n';
        _storage->appendLines(line);
        ++_stat.lineCount;
    }
    _meta = std::move(meta);
}

}  // namespace mireld
