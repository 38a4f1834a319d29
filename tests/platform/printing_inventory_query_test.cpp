/*
 * Tests the printer query helpers: the fixed PowerShell script with its argument list, and
 * runForOutput, which runs a program with a time limit in milliseconds and gives back what the
 * program printed, or nothing. The run tests use /bin/sh as the program.
 */
#include "platform/printing_inventory_query.h"

#include "cups_test_queues.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

TEST(PrinterQueryTest, FixedScriptOfFiveLines) {
    const QStringList lines = platform::windowsPrinterQueryScript().split('\n');
    // The script ends with a line feed, so splitting on '\n' gives six parts and the last one is
    // empty.
    ASSERT_EQ(lines.size(), 6);  // five lines, each ending with a line feed
    EXPECT_EQ(lines[0], "$ErrorActionPreference='SilentlyContinue'");
    EXPECT_EQ(lines[3],
              "  [pscustomobject]@{ n=$_.Name; d=$_.DriverName; p=$_.PortName; def=[bool]$_.Default; "
              "off=[bool]$_.WorkOffline; st=[int]$_.PrinterStatus; pp=@($_.PrinterPaperNames) }");
    EXPECT_EQ(lines[4], "} | ConvertTo-Json -Depth 3 -Compress");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(
        platform::windowsPrinterQueryArguments(),
        (QStringList{"-NoProfile", "-NonInteractive", "-Command", platform::windowsPrinterQueryScript()}));
}

TEST(PrinterQueryTest, AnswersTheOutputOfAProgram) {
    cups_test::ensureApplication();
    const auto out =
        QCoro::waitFor(platform::runForOutput("/bin/sh", {"-c", "printf '[{\"n\":\"A\"}]'"}, 10000));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "[{\"n\":\"A\"}]");
}

// A query that cannot start, crashes or runs past its time answers nothing; the one that ran
// too long is ended instead of being left to run.
TEST(PrinterQueryTest, NothingWhenTheProgramFailsOrHangs) {
    cups_test::ensureApplication();
    EXPECT_FALSE(QCoro::waitFor(platform::runForOutput("/nonexistent/powershell.exe", {}, 2000)).has_value());
    EXPECT_FALSE(QCoro::waitFor(platform::runForOutput("/bin/sh", {"-c", "kill -9 $$"}, 2000)).has_value());

    QTemporaryDir dir;
    const QString marker = dir.filePath("still-running");
    QElapsedTimer timer;
    timer.start();
    const auto out =
        QCoro::waitFor(platform::runForOutput("/bin/sh", {"-c", "sleep 3; touch \"$0\"", marker}, 300));
    EXPECT_FALSE(out.has_value());
    EXPECT_LT(timer.elapsed(), 2500);
    QThread::msleep(3500);
    EXPECT_FALSE(QFile::exists(marker)) << "the query was left running";
}

}  // namespace
