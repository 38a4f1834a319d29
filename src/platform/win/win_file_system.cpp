// The file layer on Windows: FlushFileBuffers for the device flush and a write-through
// MoveFileExW for the atomic replace.
#ifdef _WIN32
#include "platform/win/win_file_system.h"

#include <QDir>

#include <windows.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

// For example, "C:/data/./db" becomes "\\?\C:\data\db". A path already starting with two
// backslashes is left as it is.
std::wstring nativePath(const QString& path) {
    // Extended-length form, so deep data folders are not cut at MAX_PATH.
    QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (!native.startsWith(QStringLiteral("\\\\"))) native = QStringLiteral("\\\\?\\") + native;
    return native.toStdWString();
}

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes Windows allocate text, which is freed here. When Windows
// has no message the text falls back to "error N".
QString systemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return out;
}

// The default argument calls GetLastError at the call site, before anything inside fail can change
// it. Callers that captured the code earlier pass it in explicitly. Every failure becomes an
// IoError carrying the operation, path, code, system text and a kind derived from the code.
[[noreturn]] void fail(const char* operation, const QString& path, DWORD error = GetLastError()) {
    throw IoError(QString::fromLatin1(operation), path, int(error), systemText(error),
                  ioErrorKindFromWindowsError(error));
}

HANDLE openHandle(const QString& path, DWORD access, DWORD disposition, const char* operation) {
    // Shared for reading and deleting, so a backup copy or a rename of the "~" file never
    // fails because the database holds its file open.
    const HANDLE h =
        CreateFileW(nativePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Throws instead of returning an invalid handle, so every handle that comes back is open.
    if (h == INVALID_HANDLE_VALUE) fail(operation, path);
    return h;
}

// Owns one write handle. After close the handle is INVALID_HANDLE_VALUE, so any later call throws
// ERROR_INVALID_HANDLE through checkOpen, and the destructor does not close it again.
class WinAppendFile final : public AppendFile {
  public:
    WinAppendFile(QString path, HANDLE h) : _path(std::move(path)), _h(h) {}
    ~WinAppendFile() override {
        if (_h != INVALID_HANDLE_VALUE) CloseHandle(_h);
    }

    void append(QByteArrayView bytes) override {
        checkOpen("append");
        LARGE_INTEGER end{};
        // Seeks to the end before every append, so bytes land at the end even after truncate or
        // when another handle has grown the file.
        if (!SetFilePointerEx(_h, end, nullptr, FILE_END)) fail("append", _path);
        const char* data = bytes.data();
        qint64 left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            // WriteFile takes a 32-bit count, so bytes go out in pieces of at most 1 GiB; 3 GiB
            // takes three writes. The pointer and the remaining count move by what each write
            // reports.
            const DWORD chunk = DWORD(std::min<qint64>(left, 1 << 30));
            if (!WriteFile(_h, data, chunk, &written, nullptr)) fail("append", _path);
            data += written;
            left -= written;
        }
    }
    void sync() override {
        checkOpen("flush");
        if (!FlushFileBuffers(_h)) fail("flush", _path);
    }
    qint64 size() override {
        checkOpen("size");
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(_h, &size)) fail("size", _path);
        return size.QuadPart;
    }
    void truncate(qint64 length) override {
        checkOpen("truncate");
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = length;
        // Sets the end of file at length, which cuts a longer file or extends a shorter one. The
        // next append seeks to the new end.
        if (!SetFileInformationByHandle(_h, FileEndOfFileInfo, &info, sizeof info)) fail("truncate", _path);
    }
    void close() override {
        checkOpen("close");
        const HANDLE h = _h;
        // Marked closed before CloseHandle. A failed close then still leaves the object closed,
        // and the destructor will not try again.
        _h = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) fail("close", _path);
    }
    const QString& path() const override { return _path; }

  private:
    void checkOpen(const char* operation) const {
        if (_h == INVALID_HANDLE_VALUE) fail(operation, _path, ERROR_INVALID_HANDLE);
    }
    QString _path;
    HANDLE _h;
};

// Owns a read handle that only the destructor closes; there is no close method.
class WinReadFile final : public ReadFile {
  public:
    WinReadFile(QString path, HANDLE h) : _path(std::move(path)), _h(h) {}
    ~WinReadFile() override { CloseHandle(_h); }
    qint64 read(char* buffer, qint64 maxBytes) override {
        DWORD n = 0;
        // Reads at most 1 GiB per call, so callers loop until the answer is 0, which is end of
        // file.
        if (!::ReadFile(_h, buffer, DWORD(std::min<qint64>(maxBytes, 1 << 30)), &n, nullptr))
            fail("read", _path);
        return n;
    }
    qint64 size() override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(_h, &size)) fail("size", _path);
        return size.QuadPart;
    }
    const QString& path() const override { return _path; }

  private:
    QString _path;
    HANDLE _h;
};

DWORD attributes(const QString& path) {
    // Any failure, a missing path included, answers INVALID_FILE_ATTRIBUTES. exists, isFile and
    // isDir then report false.
    return GetFileAttributesW(nativePath(path).c_str());
}

}  // namespace

std::unique_ptr<AppendFile> WinFileSystem::openAppend(const QString& path) {
    // OPEN_ALWAYS creates a missing file and keeps the bytes of an existing one.
    return std::make_unique<WinAppendFile>(path, openHandle(path, GENERIC_WRITE, OPEN_ALWAYS, "open"));
}

std::unique_ptr<AppendFile> WinFileSystem::openTruncate(const QString& path) {
    // CREATE_ALWAYS creates the file, or empties one that already exists.
    return std::make_unique<WinAppendFile>(path, openHandle(path, GENERIC_WRITE, CREATE_ALWAYS, "create"));
}

std::unique_ptr<ReadFile> WinFileSystem::openRead(const QString& path) {
    return std::make_unique<WinReadFile>(path, openHandle(path, GENERIC_READ, OPEN_EXISTING, "open"));
}

bool WinFileSystem::exists(const QString& path) {
    return attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool WinFileSystem::isFile(const QString& path) {
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFileSystem::isDir(const QString& path) {
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

qint64 WinFileSystem::fileSize(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Answers -1 for a missing path, for any other failure and for a folder.
    if (!GetFileAttributesExW(nativePath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // The two 32-bit halves joined: high 1 and low 16 give 4294967312.
    return (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

EntryKind WinFileSystem::entryKind(const QString& path) {
    const DWORD a = attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    // A symbolic link or junction is a reparse point: reported, never followed.
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
    // Reached only when neither the link bit nor the folder bit is set.
    if (a & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
    return EntryKind::File;
}

void WinFileSystem::restrictToOwner(const QString&) {
    // Nothing to take away: the data folder lies in the user's profile and every file in it
    // inherits the profile's rights (the user, the system and administrators only).
}

void WinFileSystem::makeDirs(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || isDir(clean)) return;
    const qsizetype slash = clean.lastIndexOf(u'/');
    // Parents are created first by recursing on the part before the last slash. The recursion
    // stops before a drive root such as "C:", which cannot be created. "C:/a/b" creates "C:/a",
    // then "C:/a/b".
    if (slash > 0 && !clean.left(slash).endsWith(u':')) makeDirs(clean.left(slash));
    if (CreateDirectoryW(nativePath(clean).c_str(), nullptr)) return;
    const DWORD error = GetLastError();
    // A folder created meanwhile by someone else counts as success.
    if (error == ERROR_ALREADY_EXISTS && isDir(clean)) return;
    // A file standing where the folder should go is reported as ERROR_DIRECTORY rather than
    // ERROR_ALREADY_EXISTS.
    fail("mkdir", clean, error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
}

bool WinFileSystem::remove(const QString& path) {
    const DWORD a = attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    const std::wstring native = nativePath(path);
    const BOOL ok =
        (a & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(native.c_str()) : DeleteFileW(native.c_str());
    if (!ok) {
        const DWORD error = GetLastError();
        // An entry that vanished between the attribute check and the delete answers false, as a
        // missing one does. RemoveDirectoryW also needs the folder to be empty.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        fail("remove", path, error);
    }
    return true;
}

bool WinFileSystem::removeAll(const QString& path) {
    if (isDir(path)) {
        // Depth first: every entry inside goes before the folder itself, so the final remove finds
        // it empty. The answer says whether the top path was removed.
        for (const QString& name : list(path)) removeAll(path + u'/' + name);
    }
    return remove(path);
}

void WinFileSystem::replace(const QString& from, const QString& to) {
    // Write-through: the call returns once the rename is on the device.
    if (!MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("rename", from + QStringLiteral(" -> ") + to);
}

void WinFileSystem::syncDir(const QString&) {
    // Folders cannot be flushed on Windows; the write-through rename above covers replaces,
    // and a new file's entry is flushed with the file's own metadata by FlushFileBuffers.
}

QStringList WinFileSystem::list(const QString& path) {
    WIN32_FIND_DATAW data{};
    // The "\*" pattern matches every entry. A missing path or a path that is not a folder makes
    // FindFirstFileW fail, which throws.
    const HANDLE find = FindFirstFileW((nativePath(path) + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) fail("list", path);
    QStringList names;
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name != u"." && name != u"..") names.append(name);
    } while (FindNextFileW(find, &data));
    // The loop ends when FindNextFileW fails. Only ERROR_NO_MORE_FILES means the listing is
    // complete, and any other code throws after the find handle is closed.
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) fail("list", path, error);
    // Sorted by name, case-sensitively, so the order does not depend on the order Windows returns
    // entries.
    names.sort();
    return names;
}

FileSystem& FileSystem::standard() {
    // One instance for the whole program, created on the first call.
    static WinFileSystem instance;
    return instance;
}

namespace {

// The lock lasts exactly as long as this object and is released when the destructor closes the
// handle.
class WinFileLock final : public FileLock {
  public:
    explicit WinFileLock(HANDLE h) : _h(h) {}
    ~WinFileLock() override { CloseHandle(_h); }

  private:
    HANDLE _h;
};

}  // namespace

std::unique_ptr<FileLock> WinFileSystem::lockExclusive(const QString& path) {
    // No sharing at all: a second open of the file, by any program, fails with a sharing
    // violation (FileInUse) while this handle lives.
    const HANDLE h = CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("lock", path);
    return std::make_unique<WinFileLock>(h);
}

}  // namespace platform
#endif
