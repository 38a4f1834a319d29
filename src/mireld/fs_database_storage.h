#pragma once
// The file of one database: reading its lines, durable appends, and replacing it whole.
#include "mireld/internal_only.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform {
class AppendFile;
class FileLock;
class FileSystem;
class ReadFile;
}  // namespace platform

namespace mireld {

class ReplaceWriter;

// The lines appended to the database file since a compaction's snapshot, exactly as they
// reached it, and where the compaction's worker hands its file over. The owning thread adds
// each append once it is on the device; the worker takes what has piled up into the new file
// while it runs, so that little is left at its end. Then the worker renames its file over the
// database file itself, holding appending() so that no append comes between its last copy and
// the rename; the owning thread, which holds it around each append, finds the file in place at
// its next append (or when it finishes the compaction) and appends there from then on.
class HeldAppends {
  public:
    // path: the database file's.
    explicit HeldAppends(QString path);
    ~HeldAppends();
    const QString& path() const { return _path; }

    void add(QByteArrayView lines);
    // What was added since the last take, in order.
    QByteArray take();

    // The compaction's file once the worker has put it in place.
    struct InPlace {
        qint64 length = 0;
        QByteArray tail;  // its last bytes, for the note of a failed append
        bool bounded = false;
        // The replaced file, held open so that its pages are let go off the committing call.
        std::unique_ptr<platform::ReadFile> replaced;
        // The worker's flush of the folder, begun after the rename.
        std::future<void> folderFlush;
    };
    // Held by the owning thread around each append, by the worker around its last copy and the
    // rename. The members below are read and set only under it.
    std::mutex& appending() { return _appending; }
    std::optional<InPlace>& inPlace() { return _inPlace; }
    // The owning thread keeps the rename to itself: a failed append it could not cut back is
    // still in the old file, and its note must go before the rename.
    void keepRename() { _renameKept = true; }
    bool renameKept() const { return _renameKept; }

  private:
    const QString _path;
    std::mutex _mutex;
    QByteArray _lines;
    std::mutex _appending;
    std::optional<InPlace> _inPlace;
    bool _renameKept = false;
};

class FsDatabaseStorage {
  public:
    // Receives one line (without its line end); answers false to stop the reading.
    using LineConsumer = std::function<bool(QByteArrayView line)>;

    FsDatabaseStorage(platform::FileSystem& fs, QString path, bool isTmp = false);
    ~FsDatabaseStorage();
    FsDatabaseStorage(const FsDatabaseStorage&) = delete;
    FsDatabaseStorage& operator=(const FsDatabaseStorage&) = delete;

    const QString& path() const { return _path; }
    bool isTmp() const { return _isTmp; }
    // The same folder with "~" before the file name: where a compaction writes.
    QString tmpPath() const;

    // Whether a regular file exists at the path.
    bool find() const;
    // Throws DatabaseException (kErrIo) when something other than a regular file is at the
    // path: a folder, a device, a pipe or a socket (links followed). Reading a device or a pipe
    // would never end or never start.
    void checkIsFileOrNothing() const;

    // Holds the database for this process alone until letGo() or the end of this object: the
    // lock file beside it ("<name>.lock", created 0600 with its folders). A lock on the database
    // file itself would stay with the old file when a compaction renames the new one over it.
    // Throws DatabaseException (kErrIo, kind FileInUse) when another program holds it.
    void hold();
    void letGo();
    QString lockPath() const;
    // Nothing when the file exists; else recovers a finished compaction's "~" file; else
    // creates the file empty with its folders.
    void findOrCreate();
    // When the "~" file exists: puts it in place of the database file and answers true.
    bool tmpRecover();
    // Removes whatever is at the path, folders recursively; errors are ignored.
    void remove();

    // The whole file, with room after its end for the JSON parser's padding. Notes whether the
    // file ends with a line end: if not, the next append starts with one, so a last line
    // cut just before its line feed cannot swallow the next commit.
    QByteArray readAll();

    // Strict: the whole text must be valid UTF-8 (else throws FormatError before any line is
    // given); lines end at LF, CR or CRLF; an empty line inside is given as empty; a final
    // line end makes no empty last line.
    static void readLines(QByteArrayView bytes, const LineConsumer& consumer);
    // Tolerant: lines end at every LF or CR; empty lines are skipped; a line that is not
    // valid UTF-8 is dropped and counted in droppedLines.
    static void readSafeLines(QByteArrayView bytes, const LineConsumer& consumer,
                              qint64* droppedLines = nullptr);

    // Appends the bytes (whole lines) in one write and forces them to the device: one flush.
    // On failure the file is cut back to its length before the write, so no torn line can
    // swallow the next one, and DatabaseException (kErrIo) is thrown.
    //
    // A crash or power cut can still tear an append. One line carries its own proof: torn, it
    // is no whole JSON line. The lines of a commit of several carry nothing that ties them
    // together, so they follow a header line in the same write, {"commit":<length>,"check":
    // "<checksum>"}, that names their length and checksum; tornAppend() finds a commit that
    // lacks part of them at the next open. Readers skip header lines. Answers how many header
    // lines it wrote (0 or 1).
    int appendLines(QByteArrayView lines);

    // Given the file's bytes: where the last append began when a crash cut it short (or when
    // it failed and may have reached the file whole), else none. The database cuts the file
    // back there, so a commit is whole or absent. Also reads the note of an append that failed
    // and could not be cut back, as an earlier build wrote one before every append.
    std::optional<qint64> tornAppend(QByteArrayView file);
    // Whether a line is a commit's header line.
    static bool isCommitHeader(QByteArrayView line);
    // Removes the note of a failed append (once the file no longer holds it) and forces the
    // folder; nothing when there is none.
    void dropCommitMarker();
    // Cuts the file to length bytes and forces it to the device.
    void cutTo(qint64 length);
    QString commitMarkerPath() const;

    // Writes a copy of bytes to a new file beside the database (forced to the device) and
    // answers its path: "<name>.damaged-<yyyyMMdd-HHmmss>" (a number is added when taken).
    QString writeDamagedCopy(QByteArrayView bytes);

    // Compaction, in three steps. replaceStart() marks the moment the compaction's snapshot is
    // taken: from then on every append is also held in what it answers. A ReplaceWriter (on any
    // thread) writes the snapshot's lines to the "~" file, forces them, and may copy what is held
    // so far after them (catchUp). Then either the worker puts the file in place itself
    // (ReplaceWriter::putInPlace) and forces the folder, or swapIn() (on the owning thread) adds
    // the lines still held to the "~" file, forces it and renames it over the database file in
    // one step, and the caller then forces the folder (startFolderFlush() or syncFolder()). A run
    // that fails or is given up calls abandonReplace(), which removes the "~" file.
    std::shared_ptr<HeldAppends> replaceStart();
    bool replaceStarted() const { return _sinceReplaceStart != nullptr; }
    // Throws DatabaseException (kErrIo); the database file then stays as it was, with every
    // commit in it, and the "~" file is left for the next compaction to remove. When the worker
    // has already put the file in place, only takes it over.
    //
    // Ends the rewritten lines first (ReplaceWriter::endRewrite) when the writer has not. Answers
    // how many bound lines the file has (0 or 1), which count as superseded lines of the file.
    int swapIn(ReplaceWriter& file);
    static constexpr qint64 kBoundedFrom = 16 << 20;
    // Whether the worker has put its file in place (then the run is finished, not abandoned).
    bool putInPlaceBeside();
    void abandonReplace();
    // Forces the folder's entries to the device; until it succeeds after a replace, every
    // append retries it first.
    void syncFolder();
    // The same on a thread of its own, so that the swapping call does not wait for it; nothing
    // when the folder needs no flush or the worker that renamed is flushing it. The next
    // append writes and forces its lines meanwhile, and returns only once the folder is forced
    // too (by that thread, or by itself when that failed); until then a crash keeps the old file
    // and loses only an append whose call had not returned.
    void startFolderFlush();

    // Closes the append handle (the database is closing).
    void close();

  private:
    // Waits for the last release of a replaced file (see swapIn).
    void joinRelease();
    // Lets go of a replaced file's last handle on a thread of its own.
    void release(std::unique_ptr<platform::ReadFile> replaced);
    // Under the hand-over lock: when the worker has put its file in place, appends go there.
    void takeOverInPlace();
    // syncFolder(), taking the result of a flush started beside first; throws platform::IoError.
    void flushFolder();

    platform::AppendFile& appendFile();
    // The note of a failed append that the file may still hold: "<start> <length> <tail
    // length> failed", the file's last bytes before it, the append.
    void writeCommitMarker(qint64 start, QByteArrayView append);
    // Where the commit of several lines that the file ends inside (or that a power cut left
    // with other bytes) begins, else none.
    static std::optional<qint64> tornCommit(QByteArrayView file);
    // Where a failed append that the note names begins, when the file still holds it.
    std::optional<qint64> notedFailedAppend(QByteArrayView file);

    platform::FileSystem& _fs;
    QString _path;
    bool _isTmp;
    std::unique_ptr<platform::AppendFile> _append;
    std::unique_ptr<platform::AppendFile> _marker;
    std::unique_ptr<platform::FileLock> _lock;
    // The length of the file as last known to be whole lines; -1 when unknown.
    qint64 _goodLength = -1;
    // Set when a failed append could not be cut back: the next append retries the cut first.
    bool _needsCut = false;
    bool _needsLineEnd = false;
    bool _needsDirSync = false;
    // The folder's flush after a swap, while it runs beside (startFolderFlush).
    std::future<void> _folderFlush;
    // The file's last bytes (a few dozen), for the note of a failed append; none while unknown.
    std::optional<QByteArray> _tail;
    // The bytes appended since replaceStart(), while a compaction runs; shared with its worker.
    std::shared_ptr<HeldAppends> _sinceReplaceStart;
    // The bound lines of a file the worker put in place, once taken over, until swapIn().
    std::optional<int> _takenOverBound;
    // Lets go of the file a swap replaced: its last handle, whose closing frees the old file's
    // cached pages (a tenth of a second or more for a large file), closes here instead of in
    // the rename on the committing call.
    std::thread _release;
};

// The "~" file of one compaction. It touches nothing but its own file, so a worker thread can
// write it while the database goes on appending to its file. What it writes is handed to the
// device every megabyte without waiting and forced to it every few, so neither the closing flush
// nor a commit's flush meanwhile (which waits for all the device holds) has much left to do.
// Every call throws DatabaseException (kErrIo) on failure.
class ReplaceWriter {
  public:
    // Removes what a failed compaction left at tmpPath and creates the file empty.
    ReplaceWriter(platform::FileSystem& fs, QString tmpPath);
    ~ReplaceWriter();
    ReplaceWriter(const ReplaceWriter&) = delete;
    ReplaceWriter& operator=(const ReplaceWriter&) = delete;

    const QString& path() const { return _path; }
    void write(QByteArrayView lines);
    // Once the snapshot's lines are written, before any held append: a compacted file holds no
    // commit header, so the next open's walk back to the last one (tornAppend) would cross the
    // whole file. When the rewritten lines reach FsDatabaseStorage::kBoundedFrom bytes, they end
    // with an empty header line, {"commit":0,...}: a whole commit of nothing, where the walk
    // stops. Readers skip it as any header. Later calls do nothing.
    void endRewrite();
    bool bounded() const { return _bounded; }
    // Ends the rewrite, then writes what is held (appends made since the snapshot) and forces
    // whatever is not yet on the device. Answers the bytes copied.
    qsizetype catchUp(HeldAppends& held);
    // Forces what was written to the device.
    void flush();
    // Closes the file; reports a failure of the close.
    void close();
    qint64 length() const { return _length; }
    // The file's last bytes, for the commit marker of the first append after the swap.
    const QByteArray& tail() const { return _tail; }
    // On the compaction's worker, once it has caught up: copies and forces what is still held
    // and renames the file over the database file (held.path()) while no append runs, so that
    // no commit falls between the last copy and the rename; then forces the folder, which the
    // owning thread's next append waits for. Commits that keep coming are copied outside the
    // hold for a few rounds, then inside it (they wait for that copy). Answers false, with
    // nothing renamed, when the owning thread keeps the rename (HeldAppends::keepRename).
    // Throws DatabaseException (kErrIo), or StateError when cancel becomes true before the rename.
    bool putInPlace(platform::FileSystem& fs, HeldAppends& held, const std::atomic<bool>& cancel);

  private:
    QString _path;
    std::unique_ptr<platform::AppendFile> _file;
    qint64 _length = 0;
    // Where the bytes not yet handed to the device's writeback start.
    qint64 _writebackFrom = 0;
    // Where the bytes not yet forced to the device start.
    qint64 _flushedTo = 0;
    QByteArray _tail;
    bool _rewriteEnded = false;
    bool _bounded = false;
};

}  // namespace mireld
