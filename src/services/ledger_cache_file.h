#pragma once
// What every cache kept beside a month ledger shares: the stamp of the ledger it was made from,
// the checksum that closes its file, and its writing in one step.
//
// A cache is believed only while its ledger still has the length and the last bytes it was made
// from: every posting ends there, so a posting into the month (a void or a return of an old sale,
// a crash between a commit and the next read) makes the ledger longer, and a compaction or a
// repair rewrites it. A cache that is missing, cut short or damaged fails its checksum. Either
// way it is made again from the ledger: deleting one loses nothing.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {
class FileSystem;
}

namespace services {

// Which bytes of a ledger a cache was made from.
struct LedgerStamp {
    qint64 length = 0;
    quint64 tail = 0;  // checksum of the file's last bytes
    bool operator==(const LedgerStamp&) const = default;
};

// The ledger file as it stands now; none when it cannot be read (then no cache is used).
std::optional<LedgerStamp> stampOfLedger(platform::FileSystem& fs, const QString& ledgerPath);

// What a ledger gained since it was stamped: the bytes appended after the stamped length, and
// its stamp now. None when it no longer begins with the bytes it was stamped with (a compaction
// or a repair rewrote it) or cannot be read: then a cache is made again from the whole ledger.
struct LedgerGrowth {
    QByteArray appended;
    LedgerStamp now;
};
std::optional<LedgerGrowth> growthOfLedger(platform::FileSystem& fs, const QString& ledgerPath,
                                           const LedgerStamp& made);

// The bytes with the checksum of all of them appended, and back: the bytes before the checksum,
// none when it does not match (a file cut short or damaged).
QByteArray sealed(QByteArray bytes);
std::optional<QByteArrayView> unsealed(const QByteArray& bytes);

// Puts the bytes in place at path (a new file renamed over the old one). Never throws: a cache
// that cannot be kept is made again next time.
void keepCacheFile(platform::FileSystem& fs, const QString& path, const QByteArray& bytes) noexcept;
// The file's bytes; empty when it is missing or unreadable.
QByteArray readCacheFile(platform::FileSystem& fs, const QString& path) noexcept;

}  // namespace services
