// Opening damaged files: the open succeeds with the records that can be read, the original is
// kept aside before anything is rewritten, and later commits are read back at the next open.
#include "database_snapshot.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTemporaryDir>

namespace mireld {
namespace {

// The meta line every well-formed file starts with; the second open below expects the repaired
// file to begin with exactly these bytes and a line end.
const QByteArray kMeta = R"({"version":1,"mireld":1})";
// Builds one record line of store "s" without its line end, e.g. rec("b", 2) gives
// {"key":"b","store":"s","value":{"n":2}}; callers add '\n' themselves, so leaving it off models a
// cut last line.
QByteArray rec(const char* key, int n) {
    return QByteArray(R"({"key":")") + key + R"(","store":"s","value":{"n":)" + QByteArray::number(n) + "}}";
}

// One damaged file: bytes become the whole file as written, kept is what the open must read back,
// and repaired is the expected wasRepaired().
struct DamagedCase {
    const char* name;
    QByteArray bytes;
    std::map<QString, int> kept;  // key -> n in store "s"
    bool repaired;
};

// Each name also becomes the test's name through the instantiation's name generator, so names must
// be unique and usable as identifiers.
std::vector<DamagedCase> cases() {
    const QByteArray meta = kMeta + '\n';
    // Later lines replace earlier ones for a key: in the third case a=3 supersedes a=1 and the
    // deletion removes b, so only a=3 is expected; the last case expects the record after the
    // unrecognized line to be lost too.
    return {
        {"CleanFileIsLeftAlone", meta + rec("a", 1) + '\n' + rec("b", 2) + '\n', {{"a", 1}, {"b", 2}}, false},
        {"LastLineCut",
         meta + rec("a", 1) + '\n' + rec("b", 2) + '\n' + R"({"key":"c","store":"s","val)",
         {{"a", 1}, {"b", 2}},
         true},
        {"LastLineCutAfterUpdatesAndADeletion",
         meta + rec("a", 1) + '\n' + rec("b", 2) + '\n' + rec("a", 3) + '\n' +
             R"({"key":"b","deleted":true,"store":"s"})" + '\n' + R"({"key":"a","sto)",
         {{"a", 3}},
         true},
        {"InvalidUtf8InALine",
         meta + rec("a", 1) + '\n' + R"({"key":"b","store":"s","value":{"name":")" + QByteArray("\xff\xfe") +
             "\"}}\n" + rec("c", 3) + '\n',
         {{"a", 1}, {"c", 3}},
         true},
        {"InvalidUtf8AndALastLineCut",
         meta + rec("a", 1) + '\n' + "{\"key\":\"b\",\"store\":\"s\",\"value\":\"\xc3\"}\n" + rec("c", 3) +
             '\n' + R"({"key":"d")",
         {{"a", 1}, {"c", 3}},
         true},
        {"EmptyLineBetweenRecords",
         meta + rec("a", 1) + "\n\n" + rec("b", 2) + '\n',
         {{"a", 1}, {"b", 2}},
         true},
        {"LineThatIsNotJson",
         meta + rec("a", 1) + "\n#garbage#\n" + rec("b", 2) + '\n',
         {{"a", 1}, {"b", 2}},
         true},
        // A first line that is no meta line loses nothing after it: a new meta line is written.
        {"GarbageFirstLine", "#garbage#\n" + rec("a", 1) + '\n', {{"a", 1}}, true},
        {"RecordAsFirstLine", rec("a", 1) + '\n' + rec("b", 2) + '\n', {{"a", 1}, {"b", 2}}, true},
        {"LineWithNeitherKeyNorVersion",
         meta + rec("a", 1) + "\n{\"kind\":\"x\"}\n" + rec("b", 2) + '\n',
         {{"a", 1}},
         true},
    };
}

// Each test instance gets its own temporary folder, so copies left by one case never count in
// another.
class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {
  protected:
    QTemporaryDir dir;
    platform::FileSystem& fs = platform::FileSystem::standard();
};

// A damaged copy is recognized only by ".damaged-" in its name, the same mark the crash test skips
// when copying.
QStringList damagedCopies(platform::FileSystem& fs, const QString& folder) {
    return fs.list(folder).filter(QStringLiteral(".damaged-"));
}

TEST_P(DamagedFileTest, OpensKeepsTheOriginalAsideAndReadsLaterCommitsBack) {
    const DamagedCase& c = GetParam();
    const QString path = dir.path() + QStringLiteral("/main.db");
    // The case's bytes are the entire file, so the open meets exactly the damage described.
    fs.openTruncate(path)->append(c.bytes);

    // Each kept n is wrapped as {"n": n} in store "s", the shape rec writes.
    snapshot::State expected;
    for (const auto& [key, n] : c.kept)
        expected[QStringLiteral("s")][key] = Value(ValueMap{{QStringLiteral("n"), Value(n)}});

    {
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        EXPECT_EQ(snapshot::diff(snapshot::read(*db), expected).toStdString(), "");
        EXPECT_EQ(db->version(), 1);
        EXPECT_EQ(db->wasRepaired(), c.repaired);
        const QStringList copies = damagedCopies(fs, dir.path());
        // A repair must leave exactly one copy, beside the database and named after it, byte for
        // byte the file as it was before the open.
        if (c.repaired) {
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(QFileInfo(db->damagedCopyPath()).absolutePath(), QFileInfo(path).absolutePath());
            EXPECT_TRUE(
                QFileInfo(db->damagedCopyPath()).fileName().startsWith(QStringLiteral("main.db.damaged-")));
            EXPECT_EQ(fs.readAll(db->damagedCopyPath()), c.bytes) << "the original is not kept as it was";
        } else {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(db->damagedCopyPath().isEmpty());
        }

        // A commit after the repair checks that the rewritten file takes appends that the next
        // open can read back.
        db->transaction([&](MireldTransaction& txn) {
            txn.store(QStringLiteral("s"))
                .txnPut(txn, Value(ValueMap{{QStringLiteral("n"), Value(99)}}),
                        Value(QStringLiteral("later")));
        });
        db->close();
    }
    expected[QStringLiteral("s")][QStringLiteral("later")] =
        Value(ValueMap{{QStringLiteral("n"), Value(99)}});

    DatabaseFactoryIo factory(fs);
    std::shared_ptr<MireldDatabase> again = factory.openDatabase(path);
    EXPECT_EQ(snapshot::diff(snapshot::read(*again), expected).toStdString(), "");
    // A second repair here would mean the rewrite or the later append left the file unreadable as
    // written.
    EXPECT_FALSE(again->wasRepaired()) << "the repaired file is damaged again";
    // The copy count is unchanged, so the clean second open sets nothing aside.
    EXPECT_EQ(damagedCopies(fs, dir.path()).size(), c.repaired ? 1 : 0);
    // The repaired file starts with the meta line and holds no damage.
    const QByteArray now = fs.readAll(path);
    // No blank lines and a final line end: every damaged or cut line is gone from the rewrite.
    EXPECT_TRUE(now.startsWith(kMeta + '\n')) << now.left(80).toStdString();
    EXPECT_TRUE(now.endsWith('\n'));
    EXPECT_FALSE(now.contains("\n\n"));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Two repairs in the same second keep two copies; neither overwrites the other.
TEST(DamagedFileCopies, RepeatedRepairsKeepEveryOriginal) {
    QTemporaryDir dir;
    platform::FileSystem& fs = platform::FileSystem::standard();
    const QString path = dir.path() + QStringLiteral("/ledger/2026-12.db");
    fs.makeDirs(dir.path() + QStringLiteral("/ledger"));
    QList<QByteArray> originals;
    // Each round writes a different n and a cut last line, so both opens repair and the two
    // originals differ, letting each be found among the copies.
    for (int round = 0; round < 2; ++round) {
        const QByteArray bytes = kMeta + '\n' + rec("a", round) + '\n' + R"({"key":"cut)";
        fs.openTruncate(path)->append(bytes);
        originals << bytes;
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        EXPECT_TRUE(db->wasRepaired());
        db->close();
    }
    const QStringList copies = damagedCopies(fs, dir.path() + QStringLiteral("/ledger"));
    // Two copies means the second repair did not reuse the first copy's name.
    ASSERT_EQ(copies.size(), 2);
    QList<QByteArray> kept;
    for (const QString& name : copies) kept << fs.readAll(dir.path() + QStringLiteral("/ledger/") + name);
    EXPECT_TRUE(kept.contains(originals[0]));
    EXPECT_TRUE(kept.contains(originals[1]));
}

}  // namespace
}  // namespace mireld
