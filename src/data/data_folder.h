#pragma once
// Where the shop's data lives, and the names of the files in it.
#include <QString>
#include <QStringList>

namespace platform {
class FileSystem;
class Folders;
}  // namespace platform

namespace data {

// The trimmed text of "tovra_data_path.txt" beside the executable when that file exists and
// the text is not empty (the file is only read), else "Tovra" in the user's Documents folder.
// A relative path is resolved against the executable's folder. An unreadable path file, or one
// that is not UTF-8 text, counts as none.
QString resolveDataDir(const platform::Folders& folders, platform::FileSystem& fs);

// Makes a data folder made by an earlier build (readable by every account) the shop's alone:
// the folder and every folder under it keep only their owner's rights, as do the files in them.
// Only what this user owns is changed; a symbolic link is neither changed nor followed. A change
// that fails is written to the console once and the rest goes on: the shop must still start.
void makeDataFolderPrivate(platform::FileSystem& fs, const QString& dir);

// Whether a name is a month ledger's file name: four digits, "-", two digits, ".db".
bool isMonthFileName(QStringView name);

// The month keys of the ledger files directly in ledgerDir (plain files only), ascending;
// empty when the folder does not exist. Listing errors reach the caller.
QStringList listMonthFiles(platform::FileSystem& fs, const QString& ledgerDir);

}  // namespace data
