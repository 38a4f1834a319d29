// A file read without opening it answers what an open would: the last line of a key, deletions,
// its own store only, and a commit a crash cut short left out; where only an open can tell it
// says so, and it never changes the file.
#include "mireld/closed_database_file.h"
#include "database_test_support.h"
#include "mireld/errors.h"
#include "mireld/filter.h"


namespace mireld::testing {
namespace {

class ClosedDatabaseFileTest : public DatabaseTest {
  protected:
    // What an open store answers: its live values in key order.
    QList<ValueMap> openAnswer(const QString& store) {
        auto db = open();
        QList<ValueMap> out;
        for (const auto& record : db->store(store).currentRecords()) out.append(record.rawValue().asMap());
        db->close();
        return out;
    }
    ClosedDatabaseFile read() { return ClosedDatabaseFile::read(platform::FileSystem::standard(), path()); }

    // sales: a, b (written twice), c then deleted, d; moves: m; gone: its only key deleted.
    void fill() {
        auto db = open();
        put(*db, "sales", "b", ValueMap{{"n", 1}, {"note", "first"}});
        put(*db, "sales", "a", ValueMap{{"n", 2}, {"note", "x"}});
        put(*db, "moves", "m", ValueMap{{"n", 3}});
        put(*db, "sales", "c", ValueMap{{"n", 4}});
        put(*db, "gone", "g", ValueMap{{"n", 5}});
        put(*db, "sales", "b", ValueMap{{"n", 6}, {"note", "second"}});
        del(*db, "sales", "c");
        del(*db, "gone", "g");
        put(*db, "sales", "d", ValueMap{{"n", 7}, {"note", "x"}});
        db->close();
    }

    static const Filter& all() {
        static const FilterPtr any = Filter::notEquals(QStringLiteral("n"), Value(qint64(-1)));
        return *any;
    }
};

TEST_F(ClosedDatabaseFileTest, AnswersWhatAnOpenAnswersAndLeavesTheFileAsItWas) {
    fill();
    const QByteArray before = bytes();
    const ClosedDatabaseFile file = read();
    ASSERT_EQ(file.state(), ClosedDatabaseFile::State::Read);

    const struct {
        const char* store;
        bool mayHold;
    } stores[] = {{"sales", true}, {"moves", true}, {"gone", false}, {"never", false}};
    for (const auto& s : stores) {
        SCOPED_TRACE(s.store);
        EXPECT_EQ(file.mayHold(QString::fromLatin1(s.store)), s.mayHold);
        const auto records = file.records(QString::fromLatin1(s.store), all());
        ASSERT_TRUE(records.has_value());
        EXPECT_EQ(*records, openAnswer(QString::fromLatin1(s.store)));
    }
    // The filter and the text every kept line holds choose among the live records.
    const FilterPtr noted = Filter::equals(QStringLiteral("note"), Value(QStringLiteral("x")));
    const auto kept = file.records(QStringLiteral("sales"), *noted, "\"x\"");
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 2);
    EXPECT_EQ(kept->at(0).value(u"n").asInt(), 2);
    EXPECT_EQ(kept->at(1).value(u"n").asInt(), 7);
    EXPECT_EQ(bytes(), before);
}

TEST_F(ClosedDatabaseFileTest, ACommitACrashCutShortDoesNotCount) {
    fill();
    const QList<ValueMap> whole = openAnswer(QStringLiteral("sales"));
    // A commit of two lines cut short inside its last line, as a power cut leaves one.
    auto db = open();
    db->transaction([&](MireldTransaction& txn) {
        txn.store(QStringLiteral("sales")).txnPut(txn, ValueMap{{"n", 8}}, QStringLiteral("e"));
        txn.store(QStringLiteral("sales")).txnPut(txn, ValueMap{{"n", 9}}, QStringLiteral("f"));
    });
    db->close();
    const QByteArray cut = bytes();
    writeBytes(path(), cut.left(cut.size() - 5));
    const ClosedDatabaseFile file = read();
    const auto records = file.records(QStringLiteral("sales"), all());
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(*records, whole);
}

TEST_F(ClosedDatabaseFileTest, SaysWhenOnlyAnOpenCanTell) {
    // No file: nothing in it.
    ClosedDatabaseFile file = read();
    EXPECT_EQ(file.state(), ClosedDatabaseFile::State::Absent);
    EXPECT_FALSE(file.mayHold(QStringLiteral("sales")));
    EXPECT_EQ(file.records(QStringLiteral("sales"), all()), QList<ValueMap>());

    fill();
    // A line of the store that does not read: an open repairs the file and knows.
    const QByteArray good = bytes();
    writeBytes(path(), good + "{\"key\":\"z\",\"store\":\"sales\",\"value\":{\"n\":}}\n" +
                           "{\"key\":\"y\",\"store\":\"moves\",\"value\":{\"n\":1}}\n");
    file = read();
    EXPECT_TRUE(file.mayHold(QStringLiteral("sales")));
    EXPECT_FALSE(file.records(QStringLiteral("sales"), all()).has_value());

    // A finished compaction's file beside it: an open would put that one in place first.
    writeBytes(path(), good);
    writeBytes(dir.filePath(QStringLiteral("~test.db")), kMetaLine);
    file = read();
    EXPECT_EQ(file.state(), ClosedDatabaseFile::State::NeedsOpen);
    EXPECT_TRUE(file.mayHold(QStringLiteral("never")));
    EXPECT_FALSE(file.records(QStringLiteral("sales"), all()).has_value());

    // Something other than a file where the database should be.
    QDir(dir.path()).mkpath(QStringLiteral("folder.db"));
    EXPECT_THROW(
        ClosedDatabaseFile::checkIsFileOrNothing(platform::FileSystem::standard(), path("folder.db")),
        DatabaseException);
    EXPECT_NO_THROW(ClosedDatabaseFile::checkIsFileOrNothing(platform::FileSystem::standard(), path()));
    EXPECT_NO_THROW(
        ClosedDatabaseFile::checkIsFileOrNothing(platform::FileSystem::standard(), path("none.db")));
}

}  // namespace
}  // namespace mireld::testing
