// The file layer on POSIX systems: plain file descriptors, so that what fsync promises holds.
#include "platform/posix/posix_file_system.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

[[noreturn]] void fail(const char* operation, const QString& path, int error) {
    throw IoError(QString::fromLatin1(operation), path, error, QString::fromLocal8Bit(std::strerror(error)),
                  ioErrorKindFromErrno(error));
}

// Files are the shop's alone (see file_system.h); the umask can only take bits away from these.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirMode = 0700;

int openFd(const QString& path, int flags, const char* operation) {
    const QByteArray native = nativePath(path);
    for (;;) {
        const int fd = ::open(native.constData(), flags | O_CLOEXEC, kFileMode);
        if (fd >= 0) return fd;
        if (errno != EINTR) fail(operation, path, errno);
    }
}

// Opens a regular file only. The open itself does not wait (a pipe with no writer or reader
// would block it for ever); once the descriptor is known to be a file, it blocks as usual.
int openFileFd(const QString& path, int flags, const char* operation) {
    const int fd = openFd(path, flags | O_NONBLOCK, operation);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fail(operation, path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        const QString what = S_ISDIR(st.st_mode)    ? QStringLiteral("a folder, not a file")
                             : S_ISFIFO(st.st_mode) ? QStringLiteral("a pipe, not a file")
                             : S_ISSOCK(st.st_mode) ? QStringLiteral("a socket, not a file")
                                                    : QStringLiteral("a device, not a file");
        throw IoError(QString::fromLatin1(operation), path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                      QStringLiteral("it is ") + what, IoErrorKind::Other);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A file made before files were created private (or by another program) is made private
// when it is created anew.
void makePrivate(int fd, const QString& path, const char* operation) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(operation, path, errno);
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) fail(operation, path, errno);
}

int syncFd(int fd) {
#if defined(__APPLE__)
    // fsync on macOS stops at the drive's cache; F_FULLFSYNC reaches the medium.
    return ::fcntl(fd, F_FULLFSYNC);
#else
    // fdatasync also writes the file length, which is what appends change.
    return ::fdatasync(fd);
#endif
}

// Writes everything, retrying short writes and interruptions.
void writeAll(int fd, const char* data, qint64 size, const QString& path, const char* operation) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(operation, path, errno);
        }
        data += n;
        size -= n;
    }
}

class PosixAppendFile final : public AppendFile {
  public:
    PosixAppendFile(QString path, int fd) : _path(std::move(path)), _fd(fd) {}
    ~PosixAppendFile() override {
        if (_fd >= 0) ::close(_fd);
    }

    void append(QByteArrayView bytes) override {
        checkOpen("append");
        writeAll(_fd, bytes.data(), bytes.size(), _path, "append");
    }
    void sync() override {
        checkOpen("flush");
        if (syncFd(_fd) != 0) fail("flush", _path, errno);
    }
    void startWriteback(qint64 offset, qint64 length) override {
#if defined(__linux__)
        // Queues the range for writing without waiting for it; errors show at the next sync().
        if (_fd >= 0 && length > 0) (void)::sync_file_range(_fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
        (void)offset;
        (void)length;
#endif
    }
    qint64 size() override {
        checkOpen("size");
        struct stat st {};
        if (::fstat(_fd, &st) != 0) fail("size", _path, errno);
        return st.st_size;
    }
    void truncate(qint64 length) override {
        checkOpen("truncate");
        while (::ftruncate(_fd, off_t(length)) != 0) {
            if (errno != EINTR) fail("truncate", _path, errno);
        }
    }
    void close() override {
        checkOpen("close");
        const int fd = _fd;
        _fd = -1;
        // A failed close may still have released the descriptor: never retry it.
        if (::close(fd) != 0 && errno != EINTR) fail("close", _path, errno);
    }
    const QString& path() const override {
        return _path;
    }
    int fd() const { return _fd; }

  private:
    void checkOpen(const char* operation) const {
        if (_fd < 0) fail(operation, _path, EBADF);
    }
    QString _path;
    int _fd;
};

class PosixReadFile final : public ReadFile {
  public:
    PosixReadFile(QString path, int fd) : _path(std::move(path)), _fd(fd) {}
    ~PosixReadFile() override { ::close(_fd); }

    qint64 read(char* buffer, qint64 maxBytes) override {
        for (;;) {
            const ssize_t n = ::read(_fd, buffer, size_t(maxBytes));
            if (n >= 0) return n;
            if (errno != EINTR) fail("read", _path, errno);
        }
    }
    qint64 size() override {
        struct stat st {};
        if (::fstat(_fd, &st) != 0) fail("size", _path, errno);
        return st.st_size;
    }
    const QString& path() const override { return _path; }

  private:
    QString _path;
    int _fd;
};

bool statPath(const QString& path, struct stat& st) {
    return ::stat(nativePath(path).constData(), &st) == 0;
}

}  // namespace

std::unique_ptr<AppendFile> PosixFileSystem::openAppend(const QString& path) {
    return std::make_unique<PosixAppendFile>(path, openFileFd(path, O_WRONLY | O_CREAT | O_APPEND, "open"));
}

std::unique_ptr<AppendFile> PosixFileSystem::openTruncate(const QString& path) {
    auto file = std::make_unique<PosixAppendFile>(
        path, openFileFd(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, "create"));
    makePrivate(file->fd(), path, "create");
    return file;
}

std::unique_ptr<ReadFile> PosixFileSystem::openRead(const QString& path) {
    return std::make_unique<PosixReadFile>(path, openFileFd(path, O_RDONLY, "open"));
}

bool PosixFileSystem::exists(const QString& path) {
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

bool PosixFileSystem::isFile(const QString& path) {
    struct stat st {};
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool PosixFileSystem::isDir(const QString& path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

qint64 PosixFileSystem::fileSize(const QString& path) {
    struct stat st {};
    return statPath(path, st) && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

EntryKind PosixFileSystem::entryKind(const QString& path) {
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) != 0) return EntryKind::Missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

void PosixFileSystem::restrictToOwner(const QString& path) {
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT) return;
        fail("chmod", path, errno);
    }
    if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || st.st_uid != ::geteuid() || (st.st_mode & 077) == 0)
        return;
    // AT_SYMLINK_NOFOLLOW: should the entry have become a link since the lstat, the change
    // fails rather than reach the link's target.
    if (::fchmodat(AT_FDCWD, native.constData(), st.st_mode & 0700, AT_SYMLINK_NOFOLLOW) != 0)
        fail("chmod", path, errno);
}

void PosixFileSystem::makeDirs(const QString& path) {
    if (path.isEmpty() || isDir(path)) return;
    // Create from the top down; a folder made meanwhile by someone else is fine.
    const QString clean = path.endsWith(u'/') && path.size() > 1 ? path.chopped(1) : path;
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash > 0) makeDirs(clean.left(slash));
    if (::mkdir(nativePath(clean).constData(), kDirMode) == 0 || (errno == EEXIST && isDir(clean))) return;
    // Something that is not a folder is in the way: say so rather than "exists".
    fail("mkdir", clean, errno == EEXIST ? ENOTDIR : errno);
}

bool PosixFileSystem::remove(const QString& path) {
    const QByteArray native = nativePath(path);
    if (::unlink(native.constData()) == 0) return true;
    if (errno == ENOENT) return false;
    if (errno == EISDIR || errno == EPERM) {
        if (::rmdir(native.constData()) == 0) return true;
        if (errno == ENOENT) return false;
    }
    fail("remove", path, errno);
}

bool PosixFileSystem::removeAll(const QString& path) {
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) != 0) {
        if (errno == ENOENT) return false;
        fail("remove", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        for (const QString& name : list(path)) removeAll(path + u'/' + name);
    }
    return remove(path);
}

void PosixFileSystem::replace(const QString& from, const QString& to) {
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        fail("rename", from + QStringLiteral(" -> ") + to, errno);
}

void PosixFileSystem::syncDir(const QString& path) {
    const int fd = openFd(path, O_RDONLY | O_DIRECTORY, "open");
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder and say so; there is nothing more to force there.
    if (rc != 0 && error != EINVAL && error != ENOTSUP) fail("flush", path, error);
}

QStringList PosixFileSystem::list(const QString& path) {
    DIR* dir = ::opendir(nativePath(path).constData());
    if (!dir) fail("list", path, errno);
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.append(QFile::decodeName(entry->d_name));
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) fail("list", path, error);
    names.sort();
    return names;
}

namespace {

class PosixFileLock final : public FileLock {
  public:
    explicit PosixFileLock(int fd) : _fd(fd) {}
    ~PosixFileLock() override { ::close(_fd); }  // closing the last descriptor lets the lock go

  private:
    int _fd;
};

}  // namespace

std::unique_ptr<FileLock> PosixFileSystem::lockExclusive(const QString& path) {
    const int fd = openFileFd(path, O_RDWR | O_CREAT, "lock");
    // flock, not fcntl: an fcntl lock would go with the first close of any descriptor of the
    // file in this process, and it does not keep two holds in one process apart.
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<PosixFileLock>(fd);
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw IoError(QStringLiteral("lock"), path, error, QStringLiteral("held by another program"),
                          IoErrorKind::FileInUse);
        fail("lock", path, error);
    }
}

FileSystem& FileSystem::standard() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace platform
