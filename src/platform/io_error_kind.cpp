/*
 * Sorts operating-system error numbers, whether POSIX errno or Windows codes, into the few
 * IoErrorKind groups, and names each group for logs. The two mappers are independent pure
 * switches. Any code they do not list falls to Other, and neither of them ever yields None.
 */
#include "platform/io_error_kind.h"

#include <cerrno>

namespace platform {

IoErrorKind ioErrorKindFromErrno(int error) {
    switch (error) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return IoErrorKind::DiskFull;
        case EACCES:
        case EPERM:
        // A read-only file system is reported the same way as a refused permission.
        case EROFS:
            return IoErrorKind::AccessDenied;
        case EBUSY:
        // ETXTBSY, an executable busy being run, counts as in use.
        case ETXTBSY:
            return IoErrorKind::FileInUse;
        case ENOENT:
        // ENOTDIR means some part of the path is not a folder, so the path names nothing.
        case ENOTDIR:
            return IoErrorKind::NotFound;
        default:
            return IoErrorKind::Other;
    }
}

IoErrorKind ioErrorKindFromWindowsError(unsigned long error) {
    // The codes of winerror.h, by number: this builds without it.
    switch (error) {
        case 39:    // ERROR_HANDLE_DISK_FULL
        case 112:   // ERROR_DISK_FULL
        case 1295:  // ERROR_DISK_QUOTA_EXCEEDED
            return IoErrorKind::DiskFull;
        case 5:   // ERROR_ACCESS_DENIED
        case 19:  // ERROR_WRITE_PROTECT
        case 65:  // ERROR_NETWORK_ACCESS_DENIED
            return IoErrorKind::AccessDenied;
        case 32:    // ERROR_SHARING_VIOLATION
        case 33:    // ERROR_LOCK_VIOLATION
        case 1224:  // ERROR_USER_MAPPED_FILE
            return IoErrorKind::FileInUse;
        case 2:   // ERROR_FILE_NOT_FOUND
        case 3:   // ERROR_PATH_NOT_FOUND
        case 15:  // ERROR_INVALID_DRIVE
            return IoErrorKind::NotFound;
        default:
            return IoErrorKind::Other;
    }
}

QString ioErrorKindName(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::None:
            return QStringLiteral("None");
        case IoErrorKind::DiskFull:
            return QStringLiteral("DiskFull");
        case IoErrorKind::AccessDenied:
            return QStringLiteral("AccessDenied");
        case IoErrorKind::FileInUse:
            return QStringLiteral("FileInUse");
        case IoErrorKind::NotFound:
            return QStringLiteral("NotFound");
        case IoErrorKind::Other:
            return QStringLiteral("Other");
    }
    // Reached only for a value outside the enum, such as one cast from an integer, which no case
    // matches.
    return QStringLiteral("Other");
}

}  // namespace platform
