#pragma once
// The file layer every file call of the database engine goes through.
//
// One interface, one implementation per operating system (posix/, win/) and a fake that fails
// on demand (fault_injecting_file_system.h), so crash and I/O-error paths can be tested without
// tricks. Every failure throws platform::IoError; a call that returns has done its whole job.
#include "platform/io_error_kind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace platform {

// A failed file operation: which operation, on which path, the operating system's error and
// what kind of failure that is.
class IoError : public std::runtime_error {
  public:
    // osError is errno on POSIX, GetLastError() on Windows; osText is the system's text for it;
    // kind is mapped from osError by the system's table (io_error_kind.h).
    IoError(QString operation, QString path, int osError, QString osText, IoErrorKind kind);

    const QString& operation() const { return _operation; }
    const QString& path() const { return _path; }
    int osError() const { return _osError; }
    const QString& osText() const { return _osText; }
    IoErrorKind kind() const { return _kind; }
    // "append /data/main.db: No space left on device"
    QString message() const;

  private:
    QString _operation;
    QString _path;
    int _osError;
    QString _osText;
    IoErrorKind _kind;
};

// What is at a path, seen without following a symbolic link.
enum class EntryKind { Missing, File, Folder, Link, Other };

// A file open for writing at its end. Closing happens when the object is destroyed (or close()).
class AppendFile {
  public:
    virtual ~AppendFile() = default;
    // Writes all the bytes at the end of the file, or throws. After a throw part of the bytes
    // may be in the file: the caller cuts it back with truncate() to what it knew was good.
    virtual void append(QByteArrayView bytes) = 0;
    // Forces what was written to the storage device (fdatasync / FlushFileBuffers).
    virtual void sync() = 0;
    // Starts writing the bytes at [offset, offset + length) to the device and returns without
    // waiting for them, so that a later sync() has less left to wait for. Only a hint: it
    // promises nothing and reports nothing; where the system has no such call it does nothing.
    virtual void startWriteback(qint64 offset, qint64 length) {
        (void)offset;
        (void)length;
    }
    // The file's current length in bytes.
    virtual qint64 size() = 0;
    // Cuts (or extends with zeros) the file to length bytes; later appends go after it.
    virtual void truncate(qint64 length) = 0;
    // Closes now and reports a failure of the close; further calls are errors.
    virtual void close() = 0;
    virtual const QString& path() const = 0;
};

// A file held so that no other program can hold it while this lives: the hold ends when the
// object is destroyed (or the process ends, however it ends).
class FileLock {
  public:
    virtual ~FileLock() = default;
};

// A file open for reading from its start, chunk by chunk.
class ReadFile {
  public:
    virtual ~ReadFile() = default;
    // Reads up to maxBytes into buffer; 0 at the end of the file.
    virtual qint64 read(char* buffer, qint64 maxBytes) = 0;
    // The size of the file this handle holds open, now: another file renamed over its path
    // meanwhile does not change it.
    virtual qint64 size() = 0;
    virtual const QString& path() const = 0;
};

// Files and folders are the shop's alone: a file is created readable and writable by its owner
// only (0600) and a folder usable by its owner only (0700), whatever the process's umask. On
// Windows they inherit the rights of the folder they are made in (the user's profile).
//
// Only regular files are opened: a folder, device, pipe or socket at a file's path fails the
// open (a pipe would block it, a device never end it) with an IoError that says what it is.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // This machine's file system; lives as long as the process.
    static FileSystem& standard();

    // Opens the file for appending, creating it (not its folders) when missing.
    virtual std::unique_ptr<AppendFile> openAppend(const QString& path) = 0;
    // Creates the file empty (cutting an existing one to nothing) and opens it for appending.
    virtual std::unique_ptr<AppendFile> openTruncate(const QString& path) = 0;
    virtual std::unique_ptr<ReadFile> openRead(const QString& path) = 0;
    // The whole file in memory. Built on openRead unless a file system knows better.
    virtual QByteArray readAll(const QString& path);

    // Queries never throw: anything unreadable answers false / -1.
    virtual bool exists(const QString& path) = 0;  // file, folder or anything else
    virtual bool isFile(const QString& path) = 0;  // a regular file (links followed)
    virtual bool isDir(const QString& path) = 0;
    virtual qint64 fileSize(const QString& path) = 0;  // -1 when there is no such file

    // What is at the path itself (a symbolic link is reported, not followed). Never throws:
    // anything unreadable answers Missing.
    virtual EntryKind entryKind(const QString& path) = 0;
    // Takes every other account's rights from a file or folder this user owns, leaving only
    // the owner's bits: what an earlier build made readable by all becomes the shop's alone.
    // A symbolic link is never followed nor changed, and neither is anything another user owns
    // or anything but a file or folder. Throws IoError when the change is refused. No-op on
    // Windows, where the data folder inherits the rights of the user's profile.
    virtual void restrictToOwner(const QString& path) = 0;

    // Creates the folder and every missing folder above it; an existing folder is fine.
    virtual void makeDirs(const QString& path) = 0;
    // Removes a file (or an empty folder); answers false when nothing was there.
    virtual bool remove(const QString& path) = 0;
    // Removes a file or a folder with everything under it; answers false when nothing was there.
    virtual bool removeAll(const QString& path) = 0;
    // Copies a regular file's bytes to `to` (replacing it) and forces the copy to the device.
    // Built on openRead and openTruncate unless a file system knows better.
    virtual void copyFile(const QString& from, const QString& to);
    // Renames `from` to `to` in one step, replacing an existing `to`: a reader sees either the
    // old or the new file, never none. Both paths must be on one volume (same folder here).
    virtual void replace(const QString& from, const QString& to) = 0;
    // Forces the folder's entries (a create, rename or remove) to the device. No-op on Windows,
    // where a write-through rename already did it.
    virtual void syncDir(const QString& path) = 0;
    // The names (not paths) in a folder, sorted, without "." and "..".
    virtual QStringList list(const QString& path) = 0;

    // Holds the file at path (created when missing) for this process alone: an advisory lock
    // on POSIX, a file opened without sharing on Windows. Throws IoError of kind FileInUse when
    // another program (or another hold in this one) has it, at once, without waiting.
    virtual std::unique_ptr<FileLock> lockExclusive(const QString& path) = 0;
};

}  // namespace platform
