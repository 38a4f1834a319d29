/*
 * Checks how POSIX errno values and Windows error numbers map to the error kinds an error is
 * reported as: disk full, access denied, file in use, not found, and Other for every value not
 * listed, zero included.
 */
#include "platform/io_error_kind.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(IoErrorKindTest, PosixErrorsMapToTheKindTheShopIsTold) {
    struct Case {
        int error;
        IoErrorKind kind;
    };
    const Case cases[] = {
        {ENOSPC, IoErrorKind::DiskFull},     {EDQUOT, IoErrorKind::DiskFull},
        {EACCES, IoErrorKind::AccessDenied}, {EPERM, IoErrorKind::AccessDenied},
        {EROFS, IoErrorKind::AccessDenied},  {EBUSY, IoErrorKind::FileInUse},
        {ETXTBSY, IoErrorKind::FileInUse},   {ENOENT, IoErrorKind::NotFound},
        {ENOTDIR, IoErrorKind::NotFound},    {EIO, IoErrorKind::Other},
        {EINVAL, IoErrorKind::Other},        {0, IoErrorKind::Other},
    };
    // Kinds are compared by name, so a mismatch prints readable text rather than enum numbers.
    for (const Case& c : cases)
        EXPECT_EQ(ioErrorKindName(ioErrorKindFromErrno(c.error)), ioErrorKindName(c.kind))
            << "errno " << c.error;
}

TEST(IoErrorKindTest, WindowsErrorsMapToTheKindTheShopIsTold) {
    struct Case {
        unsigned long error;
        const char* name;
        IoErrorKind kind;
    };
    const Case cases[] = {
        {112, "ERROR_DISK_FULL", IoErrorKind::DiskFull},
        {39, "ERROR_HANDLE_DISK_FULL", IoErrorKind::DiskFull},
        {1295, "ERROR_DISK_QUOTA_EXCEEDED", IoErrorKind::DiskFull},
        {5, "ERROR_ACCESS_DENIED", IoErrorKind::AccessDenied},
        {19, "ERROR_WRITE_PROTECT", IoErrorKind::AccessDenied},
        {65, "ERROR_NETWORK_ACCESS_DENIED", IoErrorKind::AccessDenied},
        {32, "ERROR_SHARING_VIOLATION", IoErrorKind::FileInUse},
        {33, "ERROR_LOCK_VIOLATION", IoErrorKind::FileInUse},
        {1224, "ERROR_USER_MAPPED_FILE", IoErrorKind::FileInUse},
        {2, "ERROR_FILE_NOT_FOUND", IoErrorKind::NotFound},
        {3, "ERROR_PATH_NOT_FOUND", IoErrorKind::NotFound},
        {15, "ERROR_INVALID_DRIVE", IoErrorKind::NotFound},
        {23, "ERROR_CRC", IoErrorKind::Other},
        {0, "ERROR_SUCCESS", IoErrorKind::Other},
    };
    // The Windows errors are plain numbers with their names beside them, so the table builds on
    // every platform and the name labels any failure.
    for (const Case& c : cases)
        EXPECT_EQ(ioErrorKindName(ioErrorKindFromWindowsError(c.error)), ioErrorKindName(c.kind)) << c.name;
}

}  // namespace
}  // namespace platform
