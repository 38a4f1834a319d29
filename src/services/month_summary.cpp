/*
 * Turns a month's sales tallies into a MonthSummary whose days name their products by number, and
 * turns that summary into the bytes of a cache file kept beside the month's ledger and back.
 * addDay and setWhole both go through numbered, which shares the summary's _numbers and names
 * across every call, so one product keeps one number for the whole month. encodeMonthSummary
 * writes the system zone id and then the body inside cacheFileBytes under the ledger's stamp.
 * decodeMonthSummary answers none when the zone differs, a count or product number is out of
 * range, or bytes are left over. MonthSummaryFiles ties a month to its ".summary" file and to the
 * stamp of its ".db" ledger in the same directory.
 */
#include "services/month_summary.h"

#include <QDataStream>
#include <algorithm>
#include <QHash>
#include <QIODevice>
#include <QTimeZone>
#include <utility>

namespace services {

namespace {

// Bump when the layout changes: a summary of another version is made again.
constexpr quint32 kMagic = 0x54534d31;  // "TSM1"
constexpr quint32 kVersion = 3;
// writeDay and readDay copy DayProduct as raw memory, so it must be exactly six qint64 with no
// padding; any other layout stops the build here.
static_assert(sizeof(DayProduct) == 6 * sizeof(qint64), "day products are written as their bytes");
// Days are local: a summary made in another time zone counts other days.
QByteArray zoneId() {
    return QTimeZone::systemTimeZoneId();
}

// Writes the count and then each pair in the map's own iteration order.
template <typename K>
void writeMap(QDataStream& out, const FirstSeenMap<K, qint64>& map) {
    out << qint32(map.size());
    for (const auto& [key, value] : map) out << key << value;
}

// A negative count reads nothing. A key read twice keeps its last value. Reading stops at the
// first stream error and leaves the status for the caller to check.
template <typename K>
void readMap(QDataStream& in, FirstSeenMap<K, qint64>& map) {
    qint32 n = 0;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        K key{};
        qint64 value = 0;
        in >> key >> value;
        map[key] = value;
    }
}

// readFigures must read these fields and maps in exactly this order.
void writeFigures(QDataStream& out, const PeriodReport& f) {
    out << f.salesCount << f.salesTotal << f.returnsCount << f.returnsTotal << f.voidsCount << f.voidsTotal
        << f.discount << f.tax << f.cost << f.items;
    writeMap(out, f.byMethod);
    writeMap(out, f.byCashier);
    writeMap(out, f.byDay);
    writeMap(out, f.byHour);
}

void readFigures(QDataStream& in, PeriodReport& f) {
    in >> f.salesCount >> f.salesTotal >> f.returnsCount >> f.returnsTotal >> f.voidsCount >> f.voidsTotal >>
        f.discount >> f.tax >> f.cost >> f.items;
    readMap(in, f.byMethod);
    readMap(in, f.byCashier);
    readMap(in, f.byDay);
    readMap(in, f.byHour);
}

void writeDay(QDataStream& out, const DaySales& day) {
    out << day.firstTs << day.lastTs;
    writeFigures(out, day.figures);
    out << qint32(day.products.size());
    // The products are written as they lie in memory, not through the stream's byte order, and
    // readRawData in readDay reads them back the same way.
    out.writeRawData(reinterpret_cast<const char*>(day.products.constData()),
                     int(day.products.size() * qsizetype(sizeof(DayProduct))));
}

// Answers false on a stream error, a negative count, a short raw read, or a product number outside
// 0..names-1. With 3 names, numbers 0, 1 and 2 pass and 3 fails, so a damaged number can never
// index past names.
bool readDay(QDataStream& in, DaySales& day, qsizetype names) {
    in >> day.firstTs >> day.lastTs;
    readFigures(in, day.figures);
    qint32 products = 0;
    in >> products;
    if (in.status() != QDataStream::Ok || products < 0) return false;
    day.products.resize(products);
    // For example, 10 products take 10 × 48 = 480 bytes.
    const int size = int(products * qsizetype(sizeof(DayProduct)));
    if (in.readRawData(reinterpret_cast<char*>(day.products.data()), size) != size) return false;
    return std::all_of(day.products.begin(), day.products.end(),
                       [&](const DayProduct& p) { return p.name >= 0 && p.name < names; });
}

// A month names the same products day after day: their ids and names are written once, and a
// day's product figures name them by number.
void writeBody(QDataStream& out, const MonthSummary& s) {
    out << qint32(s.names.size());
    for (const auto& [id, name] : s.names) out << id << name;
    out << qint32(s.days.size());
    for (const DaySales& day : s.days) writeDay(out, day);
    writeDay(out, s.whole);
    out << qint32(s.expenses.size());
    for (const data::Expense& e : s.expenses) out << e.ts << e.category << e.amount;
    out << qint32(s.adjustments.size());
    for (const data::StockMove& m : s.adjustments) out << m.ts << m.qty << m.unitCost << m.reason;
}

// Names are read first because every day's product numbers are checked against how many were read.
// The read succeeds only when the stream is still good and fully consumed, so a file with trailing
// bytes is refused.
bool readBody(QDataStream& in, MonthSummary& s) {
    qint32 n = 0;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        std::pair<QString, QString> name;
        in >> name.first >> name.second;
        s.names.append(std::move(name));
    }
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        DaySales day;
        if (!readDay(in, day, s.names.size())) return false;
        s.days.append(std::move(day));
    }
    if (!readDay(in, s.whole, s.names.size())) return false;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        data::Expense e;
        in >> e.ts >> e.category >> e.amount;
        s.expenses.append(std::move(e));
    }
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        data::StockMove m;
        in >> m.ts >> m.qty >> m.unitCost >> m.reason;
        // writeBody stores only ts, qty, unitCost and reason for an adjustment, so the type is set
        // back here.
        m.type = QStringLiteral("adjust");
        s.adjustments.append(std::move(m));
    }
    return in.status() == QDataStream::Ok && in.atEnd();
}

}  // namespace

QByteArray encodeMonthSummary(const LedgerStamp& stamp, const MonthSummary& summary) {
    return cacheFileBytes(kMagic, kVersion, stamp, [&](QDataStream& out) {
        out << zoneId();
        writeBody(out, summary);
    });
}

std::optional<MonthSummary> decodeMonthSummary(const QByteArray& bytes, const LedgerStamp& stamp) {
    MonthSummary summary;
    const bool read = readCacheFileBytes(bytes, kMagic, kVersion, stamp, [&](QDataStream& in) {
        QByteArray zone;
        in >> zone;
        // Because of short-circuiting, a file from another zone is refused before its body is
        // read.
        return in.status() == QDataStream::Ok && zone == zoneId() && readBody(in, summary);
    });
    if (!read) return std::nullopt;
    return summary;
}

void MonthSummary::addDay(qint64 firstTs, qint64 lastTs, const SalesTally& tally) {
    days.append(numbered(firstTs, lastTs, tally));
}

void MonthSummary::setWhole(qint64 firstTs, qint64 lastTs, const SalesTally& tally) {
    whole = numbered(firstTs, lastTs, tally);
}

// The figures are copied without their product map, which is replaced by numbered DayProducts. A
// pair seen for the first time gets the next number, names.size(). For example, a first day with A
// and B gives 0 and 1, and a later day with B and C reuses 1 and adds 2.
DaySales MonthSummary::numbered(qint64 firstTs, qint64 lastTs, const SalesTally& tally) {
    DaySales day{.firstTs = firstTs, .lastTs = lastTs, .figures = tally.figures};
    day.figures.products = {};
    day.products.reserve(tally.figures.products.size());
    // The products and their nets have the same keys in the same order: both are filled line by line.
    for (const auto& [id, stat] : tally.figures.products) {
        // The key is the (productId, name) pair, so the same id under a new name gets a number of
        // its own.
        const std::pair<QString, QString> name{stat.productId, stat.name};
        auto number = _numbers.constFind(name);
        if (number == _numbers.constEnd()) {
            number = _numbers.insert(name, qint32(names.size()));
            names.append(name);
        }
        day.products.append(
            DayProduct{*number, stat.qty, stat.revenue, stat.cost, tally.netByProduct.value(id), stat.weighted ? 1 : 0});
    }
    return day;
}

MonthSummaryFiles::MonthSummaryFiles(platform::FileSystem& fs, QString ledgerDir)
    : _fs(fs), _dir(std::move(ledgerDir)) {}

QString MonthSummaryFiles::pathOf(const QString& month) const {
    return _dir + u'/' + month + QStringLiteral(".summary");
}

std::optional<LedgerStamp> MonthSummaryFiles::stampOf(const QString& month) const {
    return stampOfLedger(_fs, _dir + u'/' + month + QStringLiteral(".db"));
}

std::optional<MonthSummary> MonthSummaryFiles::read(const QString& month, const LedgerStamp& stamp) const {
    const QByteArray bytes = readCacheFile(_fs, pathOf(month));
    // An empty or unreadable file answers none without trying to decode it.
    if (bytes.isEmpty()) return std::nullopt;
    return decodeMonthSummary(bytes, stamp);
}

void MonthSummaryFiles::write(const QString& month, const LedgerStamp& stamp,
                              const MonthSummary& summary) const noexcept {
    keepCacheFile(_fs, pathOf(month), encodeMonthSummary(stamp, summary));
}

}  // namespace services
