#include "mireld/fs_database_storage.h"

#include "mireld/errors.h"
#include "mireld/json_reader.h"
#include "mireld/last_byte.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/huge_pages.h"

#include <simdjson.h>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <system_error>

namespace mireld {
namespace {

[[noreturn]] void rethrowIo(const platform::IoError& e) {
    throw DatabaseException(DatabaseException::kErrIo, e.message(), e.kind());
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

bool isUtf8(QByteArrayView bytes) {
    return simdjson::validate_utf8(bytes.data(), size_t(bytes.size()));
}

// A compaction's file is handed to the device's writeback in steps of this many bytes, and
// forced to it every kFlushBytes. A device flush writes out everything the device holds, so a
// commit's flush waits for whatever of this file is not yet forced: a few megabytes, never
// the whole file.
constexpr qint64 kWritebackBytes = 1 << 20;
constexpr qint64 kFlushBytes = 2 << 20;

// Rounds of copying what commits appended since the last copy outside the hand-over lock before
// the worker copies the rest inside it (commits wait for that small copy).
constexpr int kPutInPlaceRounds = 4;

// How many bytes before an append its marker keeps, to tell this file from another one.
constexpr qsizetype kMarkerTail = 64;

// The last kMarkerTail bytes of what is known to end with `tail` and then `more`.
QByteArray newTail(const QByteArray& tail, QByteArrayView more) {
    if (more.size() >= kMarkerTail) return more.last(kMarkerTail).toByteArray();
    QByteArray joined = tail;
    joined.append(more);
    return joined.right(kMarkerTail);
}

// A commit's header line: {"commit":<length>,"check":"<16 hex digits>"}.
constexpr QByteArrayView kHeaderStart("{\"commit\":");
constexpr QByteArrayView kHeaderCheck(",\"check\":\"");

// FNV-1a, 64 bits: tells a commit's lines from what a power cut can leave in their place.
quint64 checksum(QByteArrayView bytes) {
    quint64 h = 14695981039346656037ull;
    for (char c : bytes) h = (h ^ quint8(c)) * 1099511628211ull;
    return h;
}

QByteArray commitHeader(QByteArrayView lines) {
    return kHeaderStart.toByteArray() + QByteArray::number(lines.size()) + kHeaderCheck.toByteArray() +
           QByteArray::number(checksum(lines), 16).rightJustified(16, '0') + "\"}\n";
}

// The length and checksum a header line (without its line end) names.
std::optional<std::pair<qint64, QByteArrayView>> readHeader(QByteArrayView line) {
    if (!line.startsWith(kHeaderStart) || !line.endsWith("\"}")) return std::nullopt;
    const qsizetype check = line.indexOf(kHeaderCheck);
    if (check < 0) return std::nullopt;
    bool ok = false;
    const qint64 length = line.sliced(kHeaderStart.size(), check - kHeaderStart.size()).toLongLong(&ok);
    const QByteArrayView sum = line.sliced(check + kHeaderCheck.size()).chopped(2);
    if (!ok || length < 0 || sum.size() != 16) return std::nullopt;
    return std::pair{length, sum};
}

// Where the line starting at p ends: its first LF or CR, else end. The engine writes no CR, so
// the second search is over one short line and both run at memchr's speed.
const char* lineEnd(const char* p, const char* end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = lf ? lf : end;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)));
    return cr ? cr : stop;
}

}  // namespace

FsDatabaseStorage::FsDatabaseStorage(platform::FileSystem& fs, QString path, bool isTmp)
    : _fs(fs), _path(std::move(path)), _isTmp(isTmp) {}

FsDatabaseStorage::~FsDatabaseStorage() {
    joinRelease();
}

void FsDatabaseStorage::joinRelease() {
    if (_release.joinable()) _release.join();
}

QString FsDatabaseStorage::tmpPath() const {
    const QFileInfo info(_path);
    return info.absolutePath() + QStringLiteral("/~") + info.fileName();
}

bool FsDatabaseStorage::find() const {
    return _fs.isFile(_path);
}

void FsDatabaseStorage::checkIsFileOrNothing() const {
    if (!_fs.exists(_path) || _fs.isFile(_path)) return;
    const QString what = _fs.isDir(_path) ? QStringLiteral(" is a folder, not a database file")
                                          : QStringLiteral(" is not a regular file (a device, pipe, socket or "
                                                           "broken link); a database must be a file");
    throw DatabaseException(DatabaseException::kErrIo, QStringLiteral("Database ") + _path + what,
                            platform::IoErrorKind::Other);
}

QString FsDatabaseStorage::lockPath() const {
    return _path + QStringLiteral(".lock");
}

void FsDatabaseStorage::hold() {
    if (_lock) return;
    try {
        _fs.makeDirs(folderOf(_path));
        _lock = _fs.lockExclusive(lockPath());
    } catch (const platform::IoError& e) {
        if (e.kind() == platform::IoErrorKind::FileInUse)
            throw DatabaseException(DatabaseException::kErrIo,
                                    QStringLiteral("Database ") + _path + QStringLiteral(" is held by another program"),
                                    e.kind());
        rethrowIo(e);
    }
}

void FsDatabaseStorage::letGo() {
    _lock.reset();
}

void FsDatabaseStorage::findOrCreate() {
    if (find()) return;
    if (!_isTmp && tmpRecover()) return;
    try {
        _fs.makeDirs(folderOf(_path));
        _fs.openAppend(_path)->close();
        _fs.syncDir(folderOf(_path));
    } catch (const platform::IoError& e) {
        if (!find()) rethrowIo(e);
    }
}

bool FsDatabaseStorage::tmpRecover() {
    const QString tmp = tmpPath();
    if (!_fs.isFile(tmp)) return false;
    try {
        // A commit marker belongs to the file being replaced.
        dropCommitMarker();
        _append.reset();
        _tail.reset();
        _goodLength = -1;
        // Renaming over the database file replaces it in one step; nothing to delete first.
        _fs.replace(tmp, _path);
        _fs.syncDir(folderOf(_path));
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    return true;
}

void FsDatabaseStorage::remove() {
    close();
    _tail.reset();
    _goodLength = -1;
    try {
        _fs.removeAll(commitMarkerPath());
        _fs.removeAll(_path);
    } catch (const platform::IoError&) {
        // Whatever could not be removed shows up when the file is created again.
    }
}

QByteArray FsDatabaseStorage::readAll() {
    // Read straight into a buffer with room after its end: the JSON parser reads a little past
    // a line's end (those bytes need only be readable), and a large file is not copied twice.
    constexpr qsizetype kPadding = qsizetype(JsonReader::kPadding);
    QByteArray bytes;
    try {
        auto file = _fs.openRead(_path);
        // One byte more than the size taken, to see the end without a second buffer.
        qsizetype room = qsizetype(std::max<qint64>(_fs.fileSize(_path), 0)) + 1;
        bytes.resize(room + kPadding);
        // Asked before the read touches the pages: a large file then costs one fault per 2 MB.
        platform::memory::adviseHugePages(bytes.data(), std::size_t(bytes.size()));
        qsizetype size = 0;
        for (;;) {
            if (size == room) {  // the file grew since its size was taken
                room *= 2;
                bytes.resize(room + kPadding);
            }
            const qint64 n = file->read(bytes.data() + size, room - size);
            if (n <= 0) break;
            size += qsizetype(n);
        }
        bytes.resize(size);  // keeps the allocation, so the padding stays readable
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    _needsLineEnd = !bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r';
    _tail = bytes.right(kMarkerTail);
    return bytes;
}

void FsDatabaseStorage::readLines(QByteArrayView bytes, const LineConsumer& consumer) {
    if (!isUtf8(bytes)) throw FormatError(QStringLiteral("Invalid UTF-8 in database file"));
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* e = lineEnd(p, end);
        if (!consumer(QByteArrayView(p, e - p))) return;
        if (e < end && *e == '\r' && e + 1 < end && e[1] == '\n') ++e;
        p = e + 1;
    }
}

void FsDatabaseStorage::readSafeLines(QByteArrayView bytes, const LineConsumer& consumer,
                                      qint64* droppedLines) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* e = lineEnd(p, end);
        const QByteArrayView line(p, e - p);
        p = e + 1;
        if (line.isEmpty()) continue;
        if (!isUtf8(line)) {
            if (droppedLines) ++*droppedLines;
            continue;
        }
        if (!consumer(line)) return;
    }
}

platform::AppendFile& FsDatabaseStorage::appendFile() {
    if (!_append) {
        _append = _fs.openAppend(_path);
        if (_goodLength < 0) _goodLength = _append->size();
    }
    return *_append;
}

int FsDatabaseStorage::appendLines(QByteArrayView lines) {
    if (lines.isEmpty()) return 0;
    // While a compaction's worker may put its file in place, no append runs beside the rename.
    const std::shared_ptr<HeldAppends> held = _sinceReplaceStart;
    std::unique_lock<std::mutex> handOver;
    if (held) {
        handOver = std::unique_lock(held->appending());
        takeOverInPlace();
    }
    // One line proves itself; several go behind their header, all in the one write.
    const bool several = lines.indexOf('\n') < lines.size() - 1;
    QByteArray joined;
    if (_needsLineEnd) joined.append('\n');
    if (several) joined.append(commitHeader(lines));
    if (!joined.isEmpty()) joined.append(lines);
    const QByteArrayView append = joined.isEmpty() ? lines : QByteArrayView(joined);
    // A compaction whose folder entry is not yet on the device would lose this append with the
    // new file at a power cut: no commit counts as written before it is. A flush of the folder
    // already under way goes on while the append is written and forced.
    const bool folderBeside = _needsDirSync && _folderFlush.valid();
    try {
        if (_needsDirSync && !folderBeside) syncFolder();
        platform::AppendFile& file = appendFile();
        if (_needsCut) {
            file.truncate(_goodLength);
            _needsCut = false;
            // The failed append is gone: its note must not name the bytes that follow.
            dropCommitMarker();
        }
        if (!_tail)  // not read since it was opened: learn its end once
            _tail = _fs.readAll(_path).right(kMarkerTail);
        file.append(append);
        file.sync();
        if (folderBeside) flushFolder();  // failed: the append is cut back below
        _goodLength += append.size();
        if (_tail) _tail = newTail(*_tail, append);
        // Not the line end that closed an unfinished last line: the new file has no such line.
        if (_sinceReplaceStart) _sinceReplaceStart->add(append.sliced(_needsLineEnd ? 1 : 0));
        _needsLineEnd = false;
    } catch (const platform::IoError& e) {
        // Cut the file back to its last whole line, so that a torn write can never glue itself
        // to the next commit's first line. If even that fails, the next append retries it, and
        // a note tells the next open to cut it off even if it reached the file whole: its call
        // reported the failure.
        if (_goodLength >= 0) {
            try {
                appendFile().truncate(_goodLength);
                _needsCut = false;
            } catch (const platform::IoError&) {
                _needsCut = true;
                if (_sinceReplaceStart) _sinceReplaceStart->keepRename();
                _append.reset();
                try {
                    writeCommitMarker(_goodLength, append);
                } catch (const platform::IoError&) {
                    // Only a whole copy of the append would survive a crash before the next one.
                }
            }
        }
        rethrowIo(e);
    }
    return several ? 1 : 0;
}

QString FsDatabaseStorage::writeDamagedCopy(QByteArrayView bytes) {
    const QString stamp = platform::Clock::instance().localNow().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = _path + QStringLiteral(".damaged-") + stamp;
    QString copy = base;
    for (int n = 2; _fs.exists(copy); ++n) copy = base + u'-' + QString::number(n);
    try {
        auto file = _fs.openTruncate(copy);
        file->append(bytes);
        file->sync();
        file->close();
        _fs.syncDir(folderOf(copy));
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    return copy;
}

HeldAppends::HeldAppends(QString path) : _path(std::move(path)) {}

HeldAppends::~HeldAppends() = default;

void HeldAppends::add(QByteArrayView lines) {
    std::lock_guard lock(_mutex);
    _lines.append(lines);
}

QByteArray HeldAppends::take() {
    std::lock_guard lock(_mutex);
    return std::exchange(_lines, QByteArray());
}

std::shared_ptr<HeldAppends> FsDatabaseStorage::replaceStart() {
    _sinceReplaceStart = std::make_shared<HeldAppends>(_path);
    _takenOverBound.reset();
    return _sinceReplaceStart;
}

void FsDatabaseStorage::abandonReplace() {
    _sinceReplaceStart.reset();
    try {
        _fs.removeAll(tmpPath());
    } catch (const platform::IoError&) {
        // The next compaction removes it first.
    }
}

bool FsDatabaseStorage::putInPlaceBeside() {
    if (_takenOverBound) return true;
    if (!_sinceReplaceStart) return false;
    const std::lock_guard lock(_sinceReplaceStart->appending());
    return _sinceReplaceStart->inPlace().has_value();
}

void FsDatabaseStorage::takeOverInPlace() {
    std::optional<HeldAppends::InPlace>& in = _sinceReplaceStart->inPlace();
    if (!in) return;
    // The handle points at the replaced file, whose pages the worker's handle keeps.
    _append.reset();
    release(std::move(in->replaced));
    _goodLength = in->length;
    _tail = in->tail;
    _needsCut = false;
    _needsLineEnd = false;
    _needsDirSync = true;
    _folderFlush = std::move(in->folderFlush);
    _takenOverBound = in->bounded ? 1 : 0;
    in.reset();
    _sinceReplaceStart.reset();
}

int FsDatabaseStorage::swapIn(ReplaceWriter& file) {
    if (const std::shared_ptr<HeldAppends> held = _sinceReplaceStart) {
        const std::lock_guard lock(held->appending());
        takeOverInPlace();
    }
    if (_takenOverBound) return *std::exchange(_takenOverBound, std::nullopt);
    const std::shared_ptr<HeldAppends> held = std::move(_sinceReplaceStart);
    try {
        // A flush of the folder still pending began before this rename: it must not stand for
        // the flush after it.
        if (_folderFlush.valid()) flushFolder();
        // The commits made since the snapshot that the writer has not copied yet, exactly as
        // they reached the file; they are on the device before the rename.
        HeldAppends none(_path);
        file.catchUp(held ? *held : none);
        file.close();
        // A failed append that could not be cut back is still in the old file; the marker that
        // says so goes below, so the cut must come first: a crash between the two steps would
        // otherwise bring the failed commit back.
        if (_needsCut) {
            appendFile().truncate(_goodLength);
            appendFile().sync();
            _needsCut = false;
        }
        // The append handle points at the old file; it must not outlive the rename.
        _append.reset();
        dropCommitMarker();
        std::unique_ptr<platform::ReadFile> old;
#if !defined(_WIN32)
        // A read handle keeps the old file's pages past the rename; they are freed on a thread
        // of their own. (Windows refuses a rename over a file open without delete sharing.)
        try {
            old = _fs.openRead(_path);
        } catch (const platform::IoError&) {
            // Then the rename frees them itself, as it would anyway.
        }
#endif
        _fs.replace(file.path(), _path);
        release(std::move(old));
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    _goodLength = file.length();
    _tail = file.tail();
    _needsCut = false;
    _needsLineEnd = false;
    _needsDirSync = true;
    return file.bounded() ? 1 : 0;
}

void FsDatabaseStorage::release(std::unique_ptr<platform::ReadFile> replaced) {
    if (!replaced) return;
    joinRelease();
    try {
        _release = std::thread([held = std::move(replaced)]() mutable { held.reset(); });
    } catch (const std::system_error&) {
        // No thread to spare: the handle closes here.
    }
}

void FsDatabaseStorage::syncFolder() {
    try {
        flushFolder();
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
}

void FsDatabaseStorage::flushFolder() {
    if (_folderFlush.valid()) {
        try {
            _folderFlush.get();
            _needsDirSync = false;
            return;
        } catch (const platform::IoError&) {
            // Tried once more here.
        }
    }
    _fs.syncDir(folderOf(_path));
    _needsDirSync = false;
}

void FsDatabaseStorage::startFolderFlush() {
    // swapIn() waits for an earlier flush before its rename: one pending now is the worker's,
    // begun after its own.
    if (!_needsDirSync || _folderFlush.valid()) return;
    try {
        _folderFlush =
            std::async(std::launch::async, [&fs = _fs, folder = folderOf(_path)] { fs.syncDir(folder); });
    } catch (const std::system_error&) {
        syncFolder();  // no thread to spare: here, then
    }
}

void FsDatabaseStorage::close() {
    _append.reset();
    _marker.reset();
    joinRelease();
    if (_folderFlush.valid()) {
        try {
            syncFolder();
        } catch (const DatabaseException&) {
            // No append is left to make durable; the rename reaches the device with the next
            // flush of the folder.
        }
    }
}

QString FsDatabaseStorage::commitMarkerPath() const {
    return _path + QStringLiteral(".commit");
}

void FsDatabaseStorage::writeCommitMarker(qint64 start, QByteArrayView append) {
    if (!_marker) _marker = _fs.openAppend(commitMarkerPath());
    const QByteArray tail = _tail.value_or(QByteArray());
    QByteArray text = QByteArray::number(start) + ' ' + QByteArray::number(append.size()) + ' ' +
                      QByteArray::number(tail.size()) + " failed\n";
    text.append(tail);
    text.append(append);
    _marker->truncate(0);
    _marker->append(text);
    _marker->sync();
}

void FsDatabaseStorage::dropCommitMarker() {
    _marker.reset();
    try {
        if (_fs.remove(commitMarkerPath())) _fs.syncDir(folderOf(_path));
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
}

bool FsDatabaseStorage::isCommitHeader(QByteArrayView line) {
    return line.startsWith(kHeaderStart);
}

std::optional<qint64> FsDatabaseStorage::tornCommit(QByteArrayView file) {
    const char* const data = file.data();
    const qsizetype size = file.size();
    // The last header, looked for line by line from the end: at most one commit back, unless
    // the file has none near its end (a compacted file, or one written by an earlier build).
    qsizetype end = size;
    for (;;) {
        const auto* lf = end > 0 ? lastByte(data, '\n', std::size_t(end)) : nullptr;
        // The line after that line end (or the file's first), up to `end`.
        const qsizetype start = lf ? lf - data + 1 : 0;
        const QByteArrayView line(data + start, end - start);
        // A header cut short before its length: no byte of its commit had been written.
        if (end == size && line.size() >= 3 && line.size() < kHeaderStart.size() && kHeaderStart.startsWith(line))
            return start;
        if (line.startsWith(kHeaderStart)) {
            const qsizetype lineEnd = file.indexOf('\n', start);
            const auto header = lineEnd < 0 ? std::nullopt : readHeader(file.sliced(start, lineEnd - start));
            // A header cut short by the crash: the commit behind it had not begun.
            if (!header) return lineEnd < 0 ? std::optional<qint64>(start) : std::nullopt;
            const qint64 commitEnd = lineEnd + 1 + header->first;
            if (commitEnd > size) return start;
            // Whole, unless what reached the device in its place is other bytes (a power cut
            // can leave zeros). A commit with others after it was whole before they were made.
            if (commitEnd == size &&
                QByteArray::number(checksum(file.sliced(lineEnd + 1)), 16).rightJustified(16, '0') != header->second)
                return start;
            return std::nullopt;
        }
        if (!lf) return std::nullopt;
        end = start - 1;
    }
}

std::optional<qint64> FsDatabaseStorage::tornAppend(QByteArrayView file) {
    if (auto noted = notedFailedAppend(file)) return noted;
    // One line cut short is no whole JSON line: the reading finds it and the repair drops it,
    // keeping the original aside first.
    return tornCommit(file);
}

std::optional<qint64> FsDatabaseStorage::notedFailedAppend(QByteArrayView file) {
    const QString marker = commitMarkerPath();
    if (!_fs.isFile(marker)) return std::nullopt;
    QByteArray text;
    try {
        text = _fs.readAll(marker);
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    const qsizetype headerEnd = text.indexOf('\n');
    if (headerEnd < 0) return std::nullopt;
    const QList<QByteArray> header = text.left(headerEnd).split(' ');
    // A failed append is cut off whole too: its call reported the failure.
    const bool failed = header.size() == 4 && header[3] == "failed";
    if (header.size() != 3 && !failed) return std::nullopt;
    bool ok[3] = {};
    const qint64 start = header[0].toLongLong(&ok[0]);
    const qint64 length = header[1].toLongLong(&ok[1]);
    const qint64 tailLength = header[2].toLongLong(&ok[2]);
    // A marker cut by a crash while it was written names no append that had begun.
    if (!ok[0] || !ok[1] || !ok[2] || tailLength < 0 || tailLength > start ||
        text.size() - headerEnd - 1 != tailLength + length)
        return std::nullopt;
    const QByteArrayView tail = QByteArrayView(text).sliced(headerEnd + 1, tailLength);
    const QByteArrayView appended = QByteArrayView(text).sliced(headerEnd + 1 + tailLength);
    const qint64 size = file.size();
    if (size <= start || size > start + length || (size == start + length && !failed)) return std::nullopt;
    // The file ends inside the append (or at its end, for a failed one). It is this file (not a copy put back
    // from elsewhere) when the bytes before the append are the ones the marker kept, and what follows is the
    // append's own start, possibly followed by zeros that a power cut can leave at the end.
    if (file.sliced(start - tailLength, tailLength) != tail) return std::nullopt;
    const QByteArrayView written = file.sliced(start);
    qsizetype same = 0;
    while (same < written.size() && written[same] == appended[same]) ++same;
    for (qsizetype i = same; i < written.size(); ++i) {
        if (written[i] != '\0') return std::nullopt;
    }
    return start;
}

void FsDatabaseStorage::cutTo(qint64 length) {
    try {
        platform::AppendFile& file = appendFile();
        file.truncate(length);
        file.sync();
        _goodLength = length;
        _tail.reset();
        _needsCut = false;
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
}

// ---------------------------------------------------------------------------------------------
// ReplaceWriter

ReplaceWriter::ReplaceWriter(platform::FileSystem& fs, QString tmpPath) : _path(std::move(tmpPath)) {
    try {
        fs.removeAll(_path);
    } catch (const platform::IoError&) {
        // Creating it afresh below cuts what is left anyway.
    }
    try {
        fs.makeDirs(folderOf(_path));
        _file = fs.openTruncate(_path);
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
}

ReplaceWriter::~ReplaceWriter() = default;

void ReplaceWriter::write(QByteArrayView lines) {
    try {
        _file->append(lines);
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    _length += lines.size();
    _tail = newTail(_tail, lines);
    // The device writes while the rest is encoded, instead of all of it at the closing flush.
    if (_length - _writebackFrom >= kWritebackBytes) {
        _file->startWriteback(_writebackFrom, _length - _writebackFrom);
        _writebackFrom = _length;
    }
    if (_length - _flushedTo >= kFlushBytes) flush();
}

void ReplaceWriter::endRewrite() {
    if (_rewriteEnded) return;
    _rewriteEnded = true;
    _bounded = _length >= FsDatabaseStorage::kBoundedFrom;
    if (_bounded) write(commitHeader(QByteArrayView()));
}

qsizetype ReplaceWriter::catchUp(HeldAppends& held) {
    endRewrite();
    const QByteArray lines = held.take();
    if (!lines.isEmpty()) write(lines);
    if (_length > _flushedTo) flush();
    return lines.size();
}

bool ReplaceWriter::putInPlace(platform::FileSystem& fs, HeldAppends& held, const std::atomic<bool>& cancel) {
    endRewrite();
    for (int round = 1;; ++round) {
        std::unique_lock lock(held.appending());
        if (held.renameKept()) return false;
        if (cancel.load(std::memory_order_relaxed)) throw StateError(QStringLiteral("compaction given up"));
        const QByteArray lines = held.take();
        if (!lines.isEmpty() && round < kPutInPlaceRounds) {
            // Commits came since the last copy: copied and forced while others may come.
            lock.unlock();
            write(lines);
            flush();
            continue;
        }
        if (!lines.isEmpty()) write(lines);
        if (_length > _flushedTo) flush();
        std::unique_ptr<platform::ReadFile> replaced;
        try {
#if !defined(_WIN32)
            // As in FsDatabaseStorage::swapIn: the replaced file's pages are let go off the
            // committing call. (Windows refuses a rename over a file open without delete sharing.)
            try {
                replaced = fs.openRead(held.path());
            } catch (const platform::IoError&) {
                // Then the owning thread's handle frees them.
            }
#endif
            close();
            fs.replace(_path, held.path());
        } catch (const platform::IoError& e) {
            rethrowIo(e);
        }
        std::promise<void> folderFlushed;
        held.inPlace() = HeldAppends::InPlace{_length, _tail, _bounded, std::move(replaced),
                                              folderFlushed.get_future()};
        lock.unlock();
        try {
            fs.syncDir(folderOf(held.path()));
            folderFlushed.set_value();
        } catch (...) {
            // The owning thread's next append tries again before it returns.
            folderFlushed.set_exception(std::current_exception());
        }
        return true;
    }
}

void ReplaceWriter::flush() {
    try {
        _file->sync();
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
    _flushedTo = _length;
}

void ReplaceWriter::close() {
    try {
        _file->close();
    } catch (const platform::IoError& e) {
        rethrowIo(e);
    }
}

}  // namespace mireld
