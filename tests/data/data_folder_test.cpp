/*
 * Checks how the data folder is chosen and how a ledger folder's month files are recognised and
 * listed. resolveDataDir reads tovra_data_path.txt from the executable's folder of a TestFolders
 * root. It takes the trimmed text without a byte-order mark, resolves a relative path from the
 * executable's folder, and falls back to Documents/Tovra when the file is missing, blank, not
 * UTF-8, a folder or unreadable. isMonthFileName and listMonthFiles accept only plain yyyy-mm.db
 * names, and the list gives the months sorted without the extension.
 */
#include "data/data_folder.h"

#include "platform/fault_injecting_file_system.h"
#include "platform/file_system.h"
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Puts the three platform folders under one temporary root, so every expected path below can be
// built from that root alone.
class TestFolders final : public platform::Folders {
  public:
    explicit TestFolders(QString root) : _root(std::move(root)) {}
    QString executableDir() const override { return _root + QStringLiteral("/bin"); }
    QString documentsDir() const override { return _root + QStringLiteral("/Documents"); }
    QString appSupportDir() const override { return _root + QStringLiteral("/support"); }

  private:
    QString _root;
};

// Makes any missing parent folders first; the ASSERT inside returns only from this helper, so a
// failed open does not by itself stop the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(DataFolder, PathFileBesideTheExecutable) {
    struct Case {
        const char* name;
        std::optional<QByteArray> pathFile;  // none: no path file
        QString expected;                    // "" means the Documents default
    } cases[] = {
        {"no path file", std::nullopt, {}},
        {"path with blanks and line breaks", QByteArray("  \t/srv/shop data/Tovra \r\n\n"),
         QStringLiteral("/srv/shop data/Tovra")},
        {"white space only", QByteArray(" \r\n\t "), {}},
        {"empty file", QByteArray(), {}},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF/srv/data\r\n"), QStringLiteral("/srv/data")},
        {"Arabic folder name", QStringLiteral("/srv/بيانات المحل\n").toUtf8(),
         QStringLiteral("/srv/بيانات المحل")},
        {"relative path", QByteArray("shop/data\n"), QStringLiteral("@/bin/shop/data")},
        {"relative path upwards", QByteArray("../data"), QStringLiteral("@/data")},
        {"not UTF-8", QByteArray("/srv/\xff\xfe data"), {}},
    };
    // Each case gets its own temporary root, so a path file written for one case is never seen by
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        TestFolders folders(tmp.path());
        if (c.pathFile)
            writeFile(folders.executableDir() + QStringLiteral("/tovra_data_path.txt"), *c.pathFile);
        // "@" stands for the temporary root the executable's folder lies in.
        QString expected =
            c.expected.isEmpty() ? tmp.path() + QStringLiteral("/Documents/Tovra") : c.expected;
        // For "relative path upwards", "../data" read beside <root>/bin comes back as <root>/data,
        // so the result is a cleaned absolute path rather than bin/../data.
        expected.replace(QStringLiteral("@"), tmp.path());
        EXPECT_EQ(data::resolveDataDir(folders, platform::FileSystem::standard()), expected);
        // The path file is only read.
        if (c.pathFile) {
            // Reading the file back proves resolveDataDir neither trims, rewrites nor removes it.
            QFile f(folders.executableDir() + QStringLiteral("/tovra_data_path.txt"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), *c.pathFile);
        }
    }
}

// A folder with the path file's name is treated as if there were no path file.
TEST(DataFolder, PathFileThatIsAFolderSelectsDocuments) {
    QTemporaryDir tmp;
    TestFolders folders(tmp.path());
    QDir().mkpath(folders.executableDir() + QStringLiteral("/tovra_data_path.txt"));
    EXPECT_EQ(data::resolveDataDir(folders, platform::FileSystem::standard()),
              tmp.path() + QStringLiteral("/Documents/Tovra"));
}

// The path file holds a valid path, but every Read through the fault-injecting file system fails;
// the result falls back to Documents instead of throwing.
TEST(DataFolder, UnreadablePathFileSelectsDocuments) {
    QTemporaryDir tmp;
    TestFolders folders(tmp.path());
    writeFile(folders.executableDir() + QStringLiteral("/tovra_data_path.txt"), "/srv/data");
    platform::FaultInjectingFileSystem fs;
    fs.failAll(platform::FileOp::Read);
    EXPECT_EQ(data::resolveDataDir(folders, fs), tmp.path() + QStringLiteral("/Documents/Tovra"));
}

// Only four ASCII digits, a dash, two ASCII digits and a lower-case ".db" pass: a one-digit month,
// an underscore, a prefix, an extra suffix, upper case, Arabic-Indic digits and the empty name are
// all refused.
TEST(MonthFiles, NamesOfLedgerFiles) {
    struct Case {
        const char* name;
        bool month;
    } cases[] = {
        {"2026-03.db", true},  {"1999-12.db", true},     {"2026-3.db", false},   {"2026-03.db.bak", false},
        {"2026-03.DB", false}, {"2026_03.db", false},    {"x2026-03.db", false}, {"2026-03.dbx", false},
        {"٢٠٢٦-٠٣.db", false}, {"2026-03.jsonl", false}, {"main.db", false},     {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data::isMonthFileName(QString::fromUtf8(c.name)), c.month) << c.name;
}

// Files are made out of order; the listing must drop the names with a newline, a "~" prefix or an
// extra suffix, skip the folder named like a month, and return the rest sorted, without ".db".
TEST(MonthFiles, ListsOnlyPlainMonthFilesInOrder) {
    QTemporaryDir tmp;
    const QString ledger = tmp.path() + QStringLiteral("/ledger");
    for (const char* name : {"2026-05.db", "2025-12.db", "2026-01.db", "2026-1.db", "2026-02.db.tmp",
                             "notes.txt", "~2026-03.db", "2026-04.db\n"})
        writeFile(ledger + u'/' + QString::fromLatin1(name), "x");
    QDir().mkpath(ledger + QStringLiteral("/2026-06.db"));  // a folder with a month file's name
    EXPECT_EQ(data::listMonthFiles(platform::FileSystem::standard(), ledger),
              (QStringList{"2025-12", "2026-01", "2026-05"}));
}

// A ledger folder that does not exist gives an empty list, not an error.
TEST(MonthFiles, MissingFolderListsNothing) {
    QTemporaryDir tmp;
    EXPECT_TRUE(data::listMonthFiles(platform::FileSystem::standard(), tmp.path() + QStringLiteral("/none"))
                    .isEmpty());
}

}  // namespace
