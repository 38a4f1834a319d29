// A large file is parsed on several threads and loaded in file order: whatever the number of
// threads, an open finds the same records, statistics and damage as a reading on one thread,
// for whole files and for damaged ones.
#include "build_flavour.h"
#include "database_snapshot.h"
#include "database_test_support.h"
#include "mireld/parallel_line_reader.h"

#include <random>

namespace mireld::testing {
namespace {

struct Opened {
    snapshot::State state;
    DatabaseExportStat stat;
    bool repaired = false;
    int version = 0;
};

class ParallelOpenTest : public DatabaseTest {
  protected:
    void TearDown() override { setOpenThreadCount(0); }

    // Opens a fresh copy of file with the given threads: an open may repair what it reads.
    Opened openWith(const QByteArray& file, int threads) {
        const QString name = QStringLiteral("t%1-%2.db").arg(threads).arg(++_opens);
        writeBytes(path(name), file);
        setOpenThreadCount(threads);
        auto db = open(name);
        Opened out{snapshot::read(*db), db->exportStat(), db->wasRepaired(), db->version()};
        db->close();
        return out;
    }

    // About 6 MB of record lines over three stores: rewrites, deletions, and keys out of order.
    static QByteArray bigFile() {
        std::mt19937 rng(5);
        QByteArray file = kMetaLine;
        const char* const stores[] = {"", "products", "sales"};
        for (int i = 0; i < 40000; ++i) {
            const char* store = stores[rng() % 3];
            const QByteArray key = "k" + QByteArray::number(int(rng() % 9000));
            QByteArray line = "{\"key\":\"" + key + "\"";
            if (rng() % 10 == 0) {
                line += ",\"deleted\":true";
                if (*store) line += ",\"store\":\"" + QByteArray(store) + "\"";
            } else {
                if (*store) line += ",\"store\":\"" + QByteArray(store) + "\"";
                line += ",\"value\":{\"n\":" + QByteArray::number(i) + ",\"name\":\"صنف رقم " +
                        QByteArray::number(int(rng() % 100000)) + "\",\"pad\":\"" + QByteArray(80, 'x') +
                        "\"}";
            }
            file += line + "}\n";
        }
        return file;
    }

    int _opens = 0;
};

TEST_F(ParallelOpenTest, AnyNumberOfThreadsLoadsWhatOneThreadLoads) {
    const QByteArray whole = bigFile();
    ASSERT_GT(whole.size(), 5 << 20);
    const qsizetype middle = whole.indexOf('\n', whole.size() / 2) + 1;
    const qsizetype late = whole.indexOf('\n', whole.size() * 9 / 10) + 1;
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"whole", whole},
        {"CRLF line ends", QByteArray(whole).replace("}\n", "}\r\n")},
        {"a later meta line", whole.left(middle) + "{\"version\":3,\"mireld\":1}\n" + whole.mid(middle)},
        {"a line that is not JSON", whole.left(middle) + "garbage\n" + whole.mid(middle)},
        {"an empty line", whole.left(middle) + "\n" + whole.mid(middle)},
        {"a record that cannot be built",
         whole.left(middle) + "{\"key\":{\"a\":1},\"value\":1}\n" + whole.mid(middle)},
        {"JSON that is no object", whole.left(middle) + "[1,2]\n" + whole.mid(late)},
        {"a line no reading can place", whole.left(middle) + "{\"neither\":1}\n" + whole.mid(middle)},
        {"a cut last line", whole + "{\"key\":\"cut"},
        {"invalid UTF-8", whole.left(late) + "{\"key\":\"\xff\"}\n" + whole.mid(late)},
        // The workers check only the chunks they parse: a reading that ends early still finds
        // what the rest of the file holds.
        {"a line no reading can place, invalid UTF-8 after it", whole.left(middle) + "{\"neither\":1}\n" +
                                                                    whole.mid(middle, late - middle) +
                                                                    "{\"key\":\"\xff\"}\n" + whole.mid(late)},
        {"JSON that is no object, invalid UTF-8 after it",
         whole.left(middle) + "null\n" + whole.mid(middle, late - middle) + "\xc3\n" + whole.mid(late)},
        {"no meta line, invalid UTF-8 after it",
         "{\"neither\":1}\n" + whole.mid(whole.indexOf('\n') + 1, late) + "\xe2\x82\n" + whole.mid(late)},
        {"invalid UTF-8 in the meta line",
         "{\"version\":1,\"x\":\"\xff\"}\n" + whole.mid(whole.indexOf('\n') + 1)},
        {"invalid UTF-8 in the last line", whole + "{\"key\":\"z\",\"value\":\"\xf0\x9f\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened one = openWith(c.file, 1);
        // One worker, several, and more workers than the file has chunks; under the sanitizers
        // several only.
        const std::vector<int> threadCounts =
            tovra::testing::kSanitizerBuild ? std::vector<int>{3} : std::vector<int>{2, 3, 8};
        for (int threads : threadCounts) {
            SCOPED_TRACE(threads);
            const Opened many = openWith(c.file, threads);
            EXPECT_EQ(snapshot::diff(many.state, one.state).toStdString(), "");
            EXPECT_EQ(many.stat.lineCount, one.stat.lineCount);
            EXPECT_EQ(many.stat.obsoleteLineCount, one.stat.obsoleteLineCount);
            EXPECT_EQ(many.stat.compactCount, one.stat.compactCount);
            EXPECT_EQ(many.repaired, one.repaired);
            EXPECT_EQ(many.version, one.version);
        }
    }
}

TEST_F(ParallelOpenTest, TheLastLineOfAKeyWinsAcrossChunks) {
    // The same key written in every chunk of the file, deleted in the middle and written again:
    // only the order of the file may decide.
    QByteArray file = kMetaLine;
    for (int i = 0; i < 60000; ++i) {
        if (i == 30000)
            file += "{\"key\":\"same\",\"deleted\":true}\n";
        else
            file += "{\"key\":\"same\",\"value\":{\"n\":" + QByteArray::number(i) + "}}\n";
        file += "{\"key\":\"k" + QByteArray::number(i) + "\",\"value\":{\"pad\":\"" + QByteArray(60, 'y') +
                "\"}}\n";
    }
    const Opened one = openWith(file, 1);
    const Opened many = openWith(file, 4);
    EXPECT_EQ(many.state.at(MireldDatabase::kMainStoreName).at(QStringLiteral("same")), num(59999));
    EXPECT_EQ(many.state.at(MireldDatabase::kMainStoreName).size(), 60001u);
    // Superseded: 29,999 rewrites, the deletion, then 29,998 rewrites; past the threshold, so
    // the open compacted.
    EXPECT_EQ(many.stat.compactCount, 1);
    EXPECT_EQ(many.stat.lineCount, 1 + 60001);
    EXPECT_EQ(snapshot::diff(many.state, one.state).toStdString(), "");
}

}  // namespace
}  // namespace mireld::testing
