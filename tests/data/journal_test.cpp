/*
 * Checks data::Journal, which writes each appended movement as one JSON line of t, k and d into a
 * file named after the movement's local month inside a folder. The fixture needs TZ set to
 * Africa/Cairo, because which month file a timestamp lands in depends on the local zone, and it
 * gives each test a fresh temporary folder. One test pins the exact bytes and the split into month
 * files. One expects append not to throw on a missing folder, a Timestamp value or an injected
 * file-system fault, with the next append still landing. One counts the write and sync calls per
 * line through FaultInjectingFileSystem.
 */
#include "data/journal.h"

#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data_test_support.h"

namespace {

using datatest::bytes;
using datatest::cairo;
using mireld::Value;
using mireld::ValueMap;

class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // ASSERT in SetUp stops the test when TZ is not Africa/Cairo; the month chosen for t3 and
        // the April cut-over are only right in that zone.
        ASSERT_EQ(qgetenv("TZ"), QByteArray("Africa/Cairo"));
        // The folder is made here for the fixture tests; NeverFails builds its own folders
        // instead.
        QDir().mkpath(folder());
    }
    QString folder() const { return _tmp.path() + QStringLiteral("/journal"); }
    QTemporaryDir _tmp;
};

TEST_F(JournalTest, OneLinePerMovementInTheFileOfItsLocalMonth) {
    data::Journal journal(folder(), platform::FileSystem::standard());
    const ValueMap sale{{"id", "s1"}, {"total", 1250}, {"lines", mireld::ValueList{ValueMap{{"q", 1000}}}}};
    const qint64 t1 = cairo("2026-03-05T09:07:00");
    const qint64 t2 = cairo("2026-03-31T23:59:59");
    // Still February in UTC, already March in Cairo.
    const qint64 t3 = cairo("2026-03-01T00:30:00");
    // t3 is the earliest time but is appended last, and the expected file lists it last, so lines
    // keep append order, not time order.
    journal.append("sale", sale, t1);
    journal.append("cash_move", ValueMap{{"amount", -500}, {"note", "نثرية"}}, t2);
    journal.append("shift_open", ValueMap{}, t3);
    // Midnight opening April goes to 2026-04.jsonl, while t2, one second earlier, stays in the
    // March file.
    journal.append("expense", ValueMap{}, cairo("2026-04-01T00:00:00"));

    // Keys come as t, k, d; d keeps the map's insertion order (id, total, lines); numbers are
    // bare; the non-ASCII note is raw UTF-8, not escaped; and an empty map is written as {}.
    const QByteArray expected =
        "{\"t\":" + QByteArray::number(t1) +
        ",\"k\":\"sale\",\"d\":{\"id\":\"s1\",\"total\":1250,\"lines\":[{\"q\":1000}]}}\n"
        "{\"t\":" +
        QByteArray::number(t2) + ",\"k\":\"cash_move\",\"d\":{\"amount\":-500,\"note\":\"" +
        QStringLiteral("نثرية").toUtf8() +
        "\"}}\n"
        "{\"t\":" +
        QByteArray::number(t3) + ",\"k\":\"shift_open\",\"d\":{}}\n";
    EXPECT_EQ(bytes(folder() + QStringLiteral("/2026-03.jsonl")), expected);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), (QStringList{"2026-03.jsonl", "2026-04.jsonl"}));
}

TEST_F(JournalTest, NeverFails) {
    struct Case {
        const char* name;
        std::function<void(platform::FaultInjectingFileSystem&)> fault;
        ValueMap record;
        bool removeFolder;
    } cases[] = {
        {"folder removed", nullptr, ValueMap{{"id", "a"}}, true},
        {"value JSON cannot hold", nullptr, ValueMap{{"at", mireld::Timestamp(1, 0)}}, false},
        {"disk full on append", [](auto& fs) { fs.failNth(platform::FileOp::Append); }, ValueMap{{"id", "a"}},
         false},
        {"open refused", [](auto& fs) { fs.failNth(platform::FileOp::Open); }, ValueMap{{"id", "a"}}, false},
        {"flush fails", [](auto& fs) { fs.failNth(platform::FileOp::Sync); }, ValueMap{{"id", "a"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString dir = tmp.path() + QStringLiteral("/journal");
        // In the removed-folder case the folder is never made, and the check after append expects
        // the journal not to create it.
        if (!c.removeFolder) QDir().mkpath(dir);
        platform::FaultInjectingFileSystem fs;
        if (c.fault) c.fault(fs);
        data::Journal journal(dir, fs);
        const qint64 now = cairo("2026-03-05T09:07:00");
        // A case only requires append to return without throwing; whether its line reached the
        // file is not checked.
        EXPECT_NO_THROW(journal.append("sale", c.record, now));
        if (c.removeFolder) {
            EXPECT_FALSE(QFileInfo::exists(dir));
        }
        // The next movement is journaled as usual.
        QDir().mkpath(dir);
        // The folder was made again just above and clear() is expected to drop the armed fault, so
        // this second append must succeed; endsWith is used because the first record may or may
        // not be in the file.
        fs.clear();
        journal.append("expense", ValueMap{{"id", "b"}}, now);
        EXPECT_TRUE(bytes(dir + QStringLiteral("/2026-03.jsonl"))
                        .endsWith("\"k\":\"expense\",\"d\":{\"id\":\"b\"}}\n"));
    }
}

TEST_F(JournalTest, EachLineIsFlushedToTheDevice) {
    platform::FaultInjectingFileSystem fs;
    data::Journal journal(folder(), fs);
    journal.append("sale", ValueMap{}, cairo("2026-03-05T09:07:00"));
    journal.append("sale", ValueMap{}, cairo("2026-03-05T09:08:00"));
    // Two appends give exactly two Append and two Sync calls, so each line is written and synced
    // on its own rather than batched.
    EXPECT_EQ(fs.calls(platform::FileOp::Sync), 2);
    EXPECT_EQ(fs.calls(platform::FileOp::Append), 2);
}

}  // namespace
