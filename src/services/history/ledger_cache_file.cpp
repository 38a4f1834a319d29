#include "services/history/ledger_cache_file.h"

#include "platform/file_system.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace services {

namespace {

// The ledger's last bytes that its stamp checks: every posting ends there.
constexpr qint64 kTailBytes = 64 * 1024;

// FNV-1a, 64 bits, eight bytes a step: tells a whole file from one cut short or damaged, and
// keeps up with a year of caches.
quint64 fnv64(QByteArrayView bytes) {
    quint64 h = 14695981039346656037ull;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < bytes.size(); ++i) h = (h ^ quint8(bytes[i])) * 1099511628211ull;
    return h;
}

}  // namespace

std::optional<LedgerStamp> stampOfLedger(platform::FileSystem& fs, const QString& ledgerPath) {
    const qint64 length = fs.fileSize(ledgerPath);
    if (length < 0) return std::nullopt;
    // Only the tail is read: a year's ledgers run to hundreds of megabytes.
    QFile file(ledgerPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 from = std::max<qint64>(0, length - kTailBytes);
    if (!file.seek(from)) return std::nullopt;
    const QByteArray tail = file.read(length - from);
    if (tail.size() != length - from) return std::nullopt;
    return LedgerStamp{length, fnv64(tail)};
}

std::optional<LedgerGrowth> growthOfLedger(platform::FileSystem& fs, const QString& ledgerPath,
                                           const LedgerStamp& made) {
    const qint64 length = fs.fileSize(ledgerPath);
    if (length < made.length) return std::nullopt;
    // One read from the stamped tail to the end: the tail proves the start, the end is the news.
    QFile file(ledgerPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 from = std::max<qint64>(0, made.length - kTailBytes);
    if (!file.seek(from)) return std::nullopt;
    const QByteArray bytes = file.read(length - from);
    if (bytes.size() != length - from) return std::nullopt;
    const qsizetype stamped = qsizetype(made.length - from);
    if (fnv64(QByteArrayView(bytes).first(stamped)) != made.tail) return std::nullopt;
    const qsizetype tail = qsizetype(std::min<qint64>(kTailBytes, length));
    return LedgerGrowth{bytes.sliced(stamped), LedgerStamp{length, fnv64(QByteArrayView(bytes).last(tail))}};
}

QByteArray sealed(QByteArray bytes) {
    const quint64 sum = fnv64(bytes);
    QDataStream out(&bytes, QIODevice::Append);
    out << sum;
    return bytes;
}

std::optional<QByteArrayView> unsealed(const QByteArray& bytes) {
    if (bytes.size() < qsizetype(sizeof(quint64))) return std::nullopt;
    const QByteArrayView body(bytes.constData(), bytes.size() - qsizetype(sizeof(quint64)));
    quint64 sum = 0;
    QDataStream tail(bytes.sliced(body.size()));
    tail >> sum;
    if (sum != fnv64(body)) return std::nullopt;
    return body;
}

QByteArray cacheFileBytes(quint32 magic, quint32 version, const LedgerStamp& stamp,
                          const std::function<void(QDataStream&)>& body) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << magic << version << stamp.length << stamp.tail;
        body(out);
    }
    return sealed(std::move(bytes));
}

namespace {

// The header first: body is called only when accept takes the stamp the file was made from.
bool readHeaded(const QByteArray& bytes, quint32 magic, quint32 version,
                const std::function<bool(const LedgerStamp&)>& accept, const std::function<bool(QDataStream&)>& body) {
    const std::optional<QByteArrayView> within = unsealed(bytes);
    if (!within) return false;
    const QByteArray data = QByteArray::fromRawData(within->data(), within->size());
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 madeMagic = 0, madeVersion = 0;
    LedgerStamp made;
    in >> madeMagic >> madeVersion >> made.length >> made.tail;
    if (in.status() != QDataStream::Ok || madeMagic != magic || madeVersion != version || !accept(made)) return false;
    return body(in) && in.status() == QDataStream::Ok && in.atEnd();
}

}  // namespace

bool readCacheFileBytes(const QByteArray& bytes, quint32 magic, quint32 version, const LedgerStamp& stamp,
                        const std::function<bool(QDataStream&)>& body) {
    return readHeaded(bytes, magic, version, [&](const LedgerStamp& made) { return made == stamp; }, body);
}

std::optional<LedgerStamp> readAnyCacheFileBytes(const QByteArray& bytes, quint32 magic, quint32 version,
                                                 const std::function<bool(QDataStream&)>& body) {
    LedgerStamp made;
    const bool read = readHeaded(bytes, magic, version,
                                 [&](const LedgerStamp& stamp) {
                                     made = stamp;
                                     return true;
                                 },
                                 body);
    if (!read) return std::nullopt;
    return made;
}

void keepCacheFile(platform::FileSystem& fs, const QString& path, const QByteArray& bytes) noexcept {
    const QString next = path + QStringLiteral(".new");
    try {
        {
            const auto file = fs.openTruncate(next);
            file->append(bytes);
            file->close();
        }
        // No flush: a cache a power cut damages fails its checksum and is made again.
        fs.replace(next, path);
    } catch (const std::exception& e) {
        qWarning().noquote() << "ledger cache" << path << "not kept -" << e.what();
        try {
            fs.remove(next);
        } catch (const std::exception&) {
        }
    }
}

QByteArray readCacheFile(platform::FileSystem& fs, const QString& path) noexcept {
    try {
        return fs.isFile(path) ? fs.readAll(path) : QByteArray();
    } catch (const std::exception&) {
        return {};  // an unreadable cache is made again
    }
}

}  // namespace services
