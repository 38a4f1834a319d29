#pragma once
// What kind of failure a file operation met, as the shop face tells it ("the disk is full"),
// mapped from the operating system's own error codes.
#include <QString>

namespace platform {

enum class IoErrorKind {
    None,          // not a failed file operation
    DiskFull,      // no space left (also a full quota)
    AccessDenied,  // no permission, or a read-only disk or folder
    FileInUse,     // held by another program (a sharing or lock violation)
    NotFound,      // no such file or folder
    Other,
};

// From errno (POSIX).
IoErrorKind ioErrorKindFromErrno(int error);
// From a Windows system error code (GetLastError). A pure function of the number, built on
// every system so that its table is tested everywhere.
IoErrorKind ioErrorKindFromWindowsError(unsigned long error);

// "DiskFull", ... for logs and tests.
QString ioErrorKindName(IoErrorKind kind);

}  // namespace platform
