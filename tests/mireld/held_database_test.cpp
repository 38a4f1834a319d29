// One program per database: while a database is open for writing, another process that opens
// the same file is refused with the "held by another program" kind, and can open it once the
// first has closed it (or ended).
#include "database_test_support.h"
#include "mireld/errors.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

namespace mireld::testing {
namespace {

// What a second program meets when it opens path: 0 opened, 1 refused as held by another
// program, 2 anything else. The child is a fork that never returns into the test.
int openInAnotherProcess(const QString& path) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int result = 2;
        try {
            DatabaseFactoryIo other(platform::FileSystem::standard());
            other.openDatabase(path)->close();
            result = 0;
        } catch (const DatabaseException& e) {
            if (e.code() == DatabaseException::kErrIo && e.ioKind() == platform::IoErrorKind::FileInUse &&
                e.message().contains(QLatin1String("held by another program")))
                result = 1;
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class HeldDatabaseTest : public DatabaseTest {};

TEST_F(HeldDatabaseTest, ASecondProgramIsRefusedWhileTheFirstHasTheDatabaseOpen) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    EXPECT_EQ(openInAnotherProcess(path()), 1);
    // Still held after a compaction renamed a new file over the old one.
    db->compact();
    EXPECT_EQ(openInAnotherProcess(path()), 1);
    // The first program's work goes on undisturbed.
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(2));
    db->close();
    EXPECT_EQ(openInAnotherProcess(path()), 0);
    db = open();
    EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{"a", "b"}));
}

TEST_F(HeldDatabaseTest, AReadOnlyOpenTakesNoHold) {
    open()->close();
    DatabaseOpenOptions options;
    options.mode = DatabaseMode::readOnly;
    auto reader = factory.openDatabaseWithOptions(path(), options);
    EXPECT_EQ(openInAnotherProcess(path()), 0);
    reader->close();
}

}  // namespace
}  // namespace mireld::testing
