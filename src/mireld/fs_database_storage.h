#pragma once
// The file of one database: reading its lines, durable appends, and replacing it whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {
class AppendFile;
class FileSystem;
}  // namespace platform

namespace mireld {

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

    // Appends the bytes (whole lines) in one write and forces them to the device. On failure
    // the file is cut back to its length before the write, so no torn line can swallow the
    // next one, and DatabaseException (kErrIo) is thrown.
    //
    // A crash or power cut can still tear an append, and the lines of one commit carry nothing
    // that ties them together. So each append first writes where it starts, the file's last
    // bytes before it and its own bytes to a small marker file beside the database
    // ("<name>.commit"), forced to the device before the append begins; tornAppend() reads it
    // back at the next open.
    void appendLines(QByteArrayView lines);

    // Given the file's bytes: where the last append began when a crash cut it short (or when
    // it failed and may have reached the file whole), else none. The database cuts the file back there, so a
    // commit is whole or absent.
    std::optional<qint64> tornAppend(QByteArrayView file);
    // Cuts the file to length bytes and forces it to the device.
    void cutTo(qint64 length);
    QString commitMarkerPath() const;

    // Writes a copy of bytes to a new file beside the database (forced to the device) and
    // answers its path: "<name>.damaged-<yyyyMMdd-HHmmss>" (a number is added when taken).
    QString writeDamagedCopy(QByteArrayView bytes);

    // Compaction: begin starts an empty "~" file (removing a stale one), write adds lines,
    // commit forces it to the device and renames it over the database file in one step (the
    // caller then forces the folder with syncFolder). abort drops the "~" file's handle after
    // a failure and leaves the file for the next compaction to remove.
    void beginReplace();
    void writeReplace(QByteArrayView lines);
    void commitReplace();
    void abortReplace();
    // Forces the folder's entries to the device; until it succeeds after a replace, every
    // append retries it first.
    void syncFolder();

    // Closes the append handle (the database is closing).
    void close();

  private:
    platform::AppendFile& appendFile();
    void writeCommitMarker(qint64 start, QByteArrayView prefix, QByteArrayView lines, bool failed = false);
    // Removes the marker (a replaced file starts without one) and forces the folder.
    void dropCommitMarker();

    platform::FileSystem& _fs;
    QString _path;
    bool _isTmp;
    std::unique_ptr<platform::AppendFile> _append;
    std::unique_ptr<platform::AppendFile> _replace;
    std::unique_ptr<platform::AppendFile> _marker;
    // The length of the file as last known to be whole lines; -1 when unknown.
    qint64 _goodLength = -1;
    // Set when a failed append could not be cut back: the next append retries the cut first.
    bool _needsCut = false;
    bool _needsLineEnd = false;
    bool _needsDirSync = false;
    qint64 _replaceLength = 0;
    // The file's last bytes (a few dozen), for the commit marker; none while unknown.
    std::optional<QByteArray> _tail;
    QByteArray _replaceTail;
};

}  // namespace mireld
