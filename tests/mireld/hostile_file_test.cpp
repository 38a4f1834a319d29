// Hostile or odd files and values: what is not a file is refused with a clear error instead of
// hanging the open, a first line that is no meta line loses none of the records after it, a
// stored version is read whole, an object of a million members reads in linear time, and a
// value nested deeper than a reader takes is refused before anything is written.
#include "database_test_support.h"
#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/value_check.h"

#include <gtest/gtest.h>
#include <QFile>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <functional>

namespace mireld::testing {
namespace {

class HostileFileTest : public DatabaseTest {};

// ---- What is not a file -------------------------------------------------------------------

TEST_F(HostileFileTest, AnythingButARegularFileIsRefusedWithoutReadingOrWaiting) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, "is a folder"},
        {"pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "not a regular file"},
        {"link to an endless device",
         [](const QString& p) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p).constData()), 0); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        c.make(p);
        for (DatabaseMode mode : {DatabaseMode::create, DatabaseMode::existing, DatabaseMode::empty}) {
            DatabaseOpenOptions options;
            options.mode = mode;
            try {
                factory.openDatabaseWithOptions(p, options);
                ADD_FAILURE() << "opened";
            } catch (const DatabaseException& e) {
                EXPECT_EQ(e.code(), DatabaseException::kErrIo);
                EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
            }
            EXPECT_EQ(factory.openedDatabase(p), nullptr);
        }
        EXPECT_TRUE(QFileInfo(p).isSymLink() || QFileInfo::exists(p));  // nothing removed
    }
}

// ---- The first line ------------------------------------------------------------------------

TEST_F(HostileFileTest, AFirstLineThatIsNoMetaLineLosesNoRecordAfterIt) {
    struct Case {
        const char* name;
        QByteArray firstLine;
        bool repaired;
    };
    const Case cases[] = {
        {"byte-order mark before the meta line", "\xEF\xBB\xBF{\"version\":1,\"mireld\":1}", false},
        {"garbage", "#garbage#", true},
        {"JSON but no object", "[1]", true},
        {"version of the wrong type", "{\"version\":\"one\"}", true},
        {"version of ten thousand digits", "{\"version\":" + QByteArray(10000, '7') + "}", true},
        {"version that does not fit 64 bits", "{\"version\":18446744073709551617}", true},
        {"version past what version() answers (2^31)", "{\"version\":2147483648}", true},
        {"version that would read as 1 cut to 32 bits (2^32 + 1)", "{\"version\":4294967297}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = c.firstLine + '\n' + kA + kB;
        writeBytes(path(), file);
        auto db = open();
        EXPECT_EQ(db->wasRepaired(), c.repaired);
        EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{"a", "b"}));
        EXPECT_EQ(db->version(), 1);
        if (c.repaired) {
            EXPECT_EQ(readBytes(db->damagedCopyPath()), file);
            EXPECT_TRUE(bytes().startsWith(kMetaLine)) << bytes().left(80).toStdString();
        }
        reopen(db);
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{"a", "b"}));
        db->close();
        const QDir folder(dir.path());
        for (const QString& name : folder.entryList(QDir::Files)) QFile::remove(folder.filePath(name));
    }
}

TEST_F(HostileFileTest, AVersionIsReadWhole) {
    const struct {
        QByteArray text;
        int version;
    } cases[] = {{"2147483647", INT_MAX}, {"7", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeBytes(path(), "{\"version\":" + c.text + ",\"mireld\":1}\n" + kA);
        auto db = open();
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(db->version(), c.version);
        db->close();
    }
}

// ---- Objects of many members --------------------------------------------------------------

// An object of many members, read in a child process: its keys would fill the process's
// table of shared keys, which the other tests count on. Answers whether repeated members kept
// the last value in the place of the first (the child's exit status 0).
void checkRepeatedMembers(int members) {
    QByteArray line = "{";
    for (int i = 0; i < members; ++i) line += "\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    // The first, a middle and the last member again.
    line += "\"m0\":-1,\"m" + QByteArray::number(members / 2) + "\":-2,\"m" + QByteArray::number(members - 1) + "\":-3}";
    JsonReader reader(&mireldDefaultJsonEncodableCodec());
    const Value v = reader.read(line);
    const ValueMap& map = v.asMap();
    ASSERT_EQ(map.size(), members);
    EXPECT_EQ(map.entryAt(0).key, QStringLiteral("m0"));
    EXPECT_EQ(map.entryAt(0).value, Value(-1));
    EXPECT_EQ(map.entryAt(1).key, QStringLiteral("m1"));
    EXPECT_EQ(map.entryAt(members / 2).value, Value(members / 2 == 0 ? -1 : -2));
    EXPECT_EQ(map.entryAt(members - 1).value, Value(-3));
}

// Small objects are scanned, larger ones hashed; both keep the format's rule. Three hundred
// thousand members read in well under a second where a scan per member took minutes.
TEST(ManyMembersTest, RepeatedMembersKeepTheLastValueInThePlaceOfTheFirst) {
    for (int members : {3, 15, 16, 17, 40}) {
        SCOPED_TRACE(members);
        checkRepeatedMembers(members);
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        checkRepeatedMembers(300000);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The process's shared keys are told apart by where their characters start and how many there
// are: an empty key starts where the next new key does. Read in a child, so that both keys are
// new to the process's table.
TEST(ManyMembersTest, AnEmptyKeyIsNotTakenForTheNextNewKey) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        JsonReader reader(&mireldDefaultJsonEncodableCodec());
        const Value v = reader.read(R"({"":1,"aKeyNeverSeenBefore":2})");
        ::_exit(v.asMap().size() == 2 && v.asMap().value(u"aKeyNeverSeenBefore") == Value(2) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- Nesting -------------------------------------------------------------------------------

// A list nested `levels` deep around inner, built without recursion.
Value nested(int levels, Value inner = Value(1)) {
    for (int i = 0; i < levels; ++i) inner = Value(ValueList{inner});
    return inner;
}

TEST_F(HostileFileTest, AValueNestedDeeperThanAReaderTakesIsRefusedBeforeAnythingIsWritten) {
    const Timestamp t(1, 0);
    const struct {
        const char* name;
        Value value;
        bool stored;
    } cases[] = {
        {"at the limit", nested(kMaxNesting), true},
        {"one past", nested(kMaxNesting + 1), false},
        // Far past the limit, yet shallow enough to be let go on a sanitizer build's stack: a
        // value's release recurses, as the writer once did.
        {"far past", nested(2500), false},
        {"a timestamp at the limit (a map in the line)", nested(kMaxNesting - 1, Value(t)), true},
        {"a timestamp one past", nested(kMaxNesting, Value(t)), false},
        {"an escaped map one past (two maps in the line)",
         nested(kMaxNesting - 1, Value(ValueMap{{QStringLiteral("@x"), Value(1)}})), false},
        {"a map at the limit", nested(kMaxNesting - 1, Value(ValueMap{{QStringLiteral("x"), Value(1)}})), true},
    };
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("before"), num(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes();
        if (c.stored) {
            put(*db, QStringLiteral("s"), QStringLiteral("deep"), c.value);
            reopen(db);
            const std::optional<Value> back = get(*db, QStringLiteral("s"), QStringLiteral("deep"));
            ASSERT_TRUE(back.has_value());
            EXPECT_TRUE(*back == c.value);
            EXPECT_FALSE(db->wasRepaired());
        } else {
            EXPECT_THROW(put(*db, QStringLiteral("s"), QStringLiteral("deep"), c.value), ArgumentError);
            EXPECT_EQ(bytes(), before);
            QByteArray line;
            EXPECT_THROW(JsonWriter::appendEncoded(line, c.value), ArgumentError);
            EXPECT_THROW(sanitizeInputValue(c.value), ArgumentError);
        }
    }
}

}  // namespace
}  // namespace mireld::testing
