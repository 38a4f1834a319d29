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
#include <functional>
#include <optional>
#include <utility>

class QDataStream;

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

// A cache file's bytes: its header (what kind of cache it is, the version of its layout and the
// stamp of the ledger it was made from), then what body writes, sealed.
QByteArray cacheFileBytes(quint32 magic, quint32 version, const LedgerStamp& stamp,
                          const std::function<void(QDataStream&)>& body);
// Reads bytes made by cacheFileBytes: false, without calling body, unless they are whole and of
// this magic, version and stamp (a file of another layout or made from another ledger is made
// again); else whether body read them all without a failure.
bool readCacheFileBytes(const QByteArray& bytes, quint32 magic, quint32 version, const LedgerStamp& stamp,
                        const std::function<bool(QDataStream&)>& body);
// The same for a file made from any ledger: the stamp it was made from, none unless read whole.
std::optional<LedgerStamp> readAnyCacheFileBytes(const QByteArray& bytes, quint32 magic, quint32 version,
                                                 const std::function<bool(QDataStream&)>& body);

// Puts the bytes in place at path (a new file renamed over the old one). Never throws: a cache
// that cannot be kept is made again next time.
void keepCacheFile(platform::FileSystem& fs, const QString& path, const QByteArray& bytes) noexcept;
// The file's bytes; empty when it is missing or unreadable.
QByteArray readCacheFile(platform::FileSystem& fs, const QString& path) noexcept;

// The cache of the ledger at ledgerPath kept at cachePath, when decode finds it made from the
// ledger as it stands; else what make reads from the ledger, kept at cachePath when the ledger
// did not change meanwhile. What make throws reaches the caller.
template <class T, class Decode, class Encode, class Make>
T cachedOrMade(platform::FileSystem& fs, const QString& ledgerPath, const QString& cachePath, Decode decode,
               Encode encode, Make make) {
    const std::optional<LedgerStamp> stamp = stampOfLedger(fs, ledgerPath);
    if (!stamp) return make();
    if (std::optional<T> kept = decode(readCacheFile(fs, cachePath), *stamp)) return std::move(*kept);
    T made = make();
    if (stampOfLedger(fs, ledgerPath) == stamp) keepCacheFile(fs, cachePath, encode(*stamp, made));
    return made;
}

}  // namespace services
