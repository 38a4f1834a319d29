#include "services/history/month_summary.h"

#include "core/dates.h"
#include "core/rounding.h"
#include "data/lenient.h"
#include "data/sale.h"
#include "services/history/sale_tally.h"

#include <QDataStream>
#include <algorithm>
#include <QHash>
#include <QIODevice>
#include <QTimeZone>
#include <utility>
#include <vector>

namespace services {

namespace {

// Bump when the layout changes: a summary of another version is made again.
constexpr quint32 kMagic = 0x54534d31;  // "TSM1"
constexpr quint32 kVersion = 3;
static_assert(sizeof(DayProduct) == 6 * sizeof(qint64), "day products are written as their bytes");
// Days are local: a summary made in another time zone counts other days.
QByteArray zoneId() {
    return QTimeZone::systemTimeZoneId();
}

template <typename K>
void writeMap(QDataStream& out, const FirstSeenMap<K, qint64>& map) {
    out << qint32(map.size());
    for (const auto& [key, value] : map) out << key << value;
}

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
    out.writeRawData(reinterpret_cast<const char*>(day.products.constData()),
                     int(day.products.size() * qsizetype(sizeof(DayProduct))));
}

bool readDay(QDataStream& in, DaySales& day, qsizetype names) {
    in >> day.firstTs >> day.lastTs;
    readFigures(in, day.figures);
    qint32 products = 0;
    in >> products;
    if (in.status() != QDataStream::Ok || products < 0) return false;
    day.products.resize(products);
    const int size = int(products * qsizetype(sizeof(DayProduct)));
    if (in.readRawData(reinterpret_cast<char*>(day.products.data()), size) != size) return false;
    return std::all_of(day.products.begin(), day.products.end(),
                       [&](const DayProduct& p) { return p.name >= 0 && p.name < names; });
}

// Whether the sale's tax was added on top of its lines' nets (prices excluding tax) rather than
// held inside them. The sale says so itself, whatever the setting is today: its total less its
// rounding is then the nets plus the tax, else the nets alone.
bool taxAddedOnTop(const data::Sale& sale) {
    if (sale.tax == 0) return false;
    qint64 nets = 0;
    for (const data::SaleLine& line : sale.lines) nets += line.net;
    return sale.total - sale.rounding == nets + sale.tax;
}

void addSale(SalesTally& tally, const data::Sale& sale) {
    PeriodReport& r = tally.figures;
    const qint64 sign = tallySale(r, sale);
    if (sign == 0) return;
    const bool taxOnTop = taxAddedOnTop(sale);

    const QDateTime local = core::localDateTime(sale.ts);
    r.byDay[core::dayKey(local)] += sign * sale.total;
    r.byHour[local.time().hour()] += sign * sale.total;
    r.byCashier[sale.cashierName] += sign * sale.total;

    for (const data::SaleLine& line : sale.lines) {
        ProductStat& stat = r.products[line.productId];
        if (stat.productId.isEmpty() && stat.name.isEmpty()) {
            stat.productId = line.productId;
            stat.name = line.name;
        }
        stat.weighted = stat.weighted || line.weighted;
        stat.qty += sign * line.qty;
        stat.revenue += sign * (taxOnTop ? line.net : line.net - line.tax);
        // Wide, as a loss is: a stored line's quantity times its cost must not wrap.
        stat.cost = core::heldTo64(stat.cost +
                                   sign * core::wideLineAmount(line.unitCost, line.qty));
        tally.netByProduct[line.productId] += sign * line.net;
    }
}

// The order a month's sales are added in: newest first, among equal times the later record
// first. Sorted as (time, position) pairs, so each sale is decoded only when its turn comes.
std::vector<std::pair<qint64, qsizetype>> newestFirst(const QList<mireld::ValueMap>& records) {
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(std::size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) order.emplace_back(data::_i(records[i].value(u"ts")), i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    return order;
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
        m.type = QStringLiteral("adjust");
        s.adjustments.append(std::move(m));
    }
    return in.status() == QDataStream::Ok && in.atEnd();
}

}  // namespace

std::pair<qint64, qint64> monthBounds(const QString& month) {
    const QDate first(month.left(4).toInt(), month.mid(5, 2).toInt(), 1);
    return {first.startOfDay().toMSecsSinceEpoch(), first.addMonths(1).startOfDay().toMSecsSinceEpoch()};
}

bool isNegativeAdjustment(const mireld::ValueMap& move) {
    return data::_s(move.value(u"type")) == u"adjust" && data::_i(move.value(u"qty")) < 0;
}

SalesTally tallySales(QList<mireld::ValueMap> records) {
    SalesTally tally;
    for (const auto& [ts, i] : newestFirst(records)) {
        addSale(tally, data::Sale::fromMap(std::as_const(records)[i]));
        records[i] = mireld::ValueMap();
    }
    return tally;
}

void tallyDays(QList<mireld::ValueMap> records, const DayTally& handOver) {
    SalesTally day;
    QDate current;
    qint64 firstTs = 0, lastTs = 0;
    for (const auto& [ts, i] : newestFirst(records)) {
        const QDate date = core::localDateTime(ts).date();
        if (date != current) {
            if (current.isValid()) handOver(firstTs, lastTs, std::exchange(day, SalesTally{}));
            current = date;
            lastTs = ts;
        }
        firstTs = ts;
        addSale(day, data::Sale::fromMap(std::as_const(records)[i]));
        records[i] = mireld::ValueMap();
    }
    if (current.isValid()) handOver(firstTs, lastTs, day);
}

QByteArray encodeMonthSummary(const LedgerStamp& stamp, const MonthSummary& summary) {
    return cacheFileBytes(kMagic, kVersion, stamp, [&](QDataStream& out) {
        out << zoneId();
        writeBody(out, summary);
    });
}

std::optional<StampedSummary> decodeMonthSummary(const QByteArray& bytes) {
    StampedSummary read;
    const std::optional<LedgerStamp> stamp = readAnyCacheFileBytes(bytes, kMagic, kVersion, [&](QDataStream& in) {
        QByteArray zone;
        in >> zone;
        return in.status() == QDataStream::Ok && zone == zoneId() && readBody(in, read.summary);
    });
    if (!stamp) return std::nullopt;
    read.stamp = *stamp;
    return read;
}

std::optional<MonthSummary> decodeMonthSummary(const QByteArray& bytes, const LedgerStamp& stamp) {
    std::optional<StampedSummary> read = decodeMonthSummary(bytes);
    if (!read || read->stamp != stamp) return std::nullopt;
    return std::move(read->summary);
}

void MonthSummary::addDay(qint64 firstTs, qint64 lastTs, const SalesTally& tally) {
    days.append(numbered(firstTs, lastTs, tally));
}

void MonthSummary::replaceDay(const QDate& date, const std::optional<SalesTally>& tally, qint64 firstTs,
                              qint64 lastTs) {
    // Newest day first: the place of the day is before the first older one.
    const auto dateOf = [](const DaySales& day) { return core::localDateTime(day.lastTs).date(); };
    auto at = std::find_if(days.begin(), days.end(), [&](const DaySales& day) { return dateOf(day) <= date; });
    if (at != days.end() && dateOf(*at) == date) at = days.erase(at);
    if (tally) days.insert(at, numbered(firstTs, lastTs, *tally));
}

void MonthSummary::setWholeFromDays() {
    whole = DaySales{};
    if (days.isEmpty()) return;
    whole.firstTs = days.last().firstTs;
    whole.lastTs = days.first().lastTs;
    const QList<qint32>& productOf = productOfNames();
    std::vector<qsizetype> placeOf(std::size_t(names.size()), -1);  // a product's place among the whole's
    for (const DaySales& day : std::as_const(days)) {
        addSalesFigures(whole.figures, day.figures);
        for (const DayProduct& p : day.products) {
            // The newest day that sold the product names it, as its newest line would.
            qsizetype& place = placeOf[std::size_t(productOf[p.name])];
            if (place < 0) {
                place = whole.products.size();
                whole.products.append(DayProduct{.name = p.name});
            }
            DayProduct& into = whole.products[place];
            // A line with neither id nor name leaves the name to an older line, as a line at a time would.
            if (names[into.name].first.isEmpty() && names[into.name].second.isEmpty()) into.name = p.name;
            into.qty += p.qty;
            into.revenue += p.revenue;
            into.cost += p.cost;
            into.net += p.net;
            into.weighted = into.weighted | p.weighted;
        }
    }
}

const QList<qint32>& MonthSummary::productOfNames() {
    // Names are only ever added: those added since the last call are numbered.
    for (qsizetype i = _productOf.size(); i < names.size(); ++i) {
        const auto first = _firstNameOf.constFind(names[i].first);
        _productOf.append(first != _firstNameOf.constEnd() ? *first : *_firstNameOf.insert(names[i].first, qint32(i)));
    }
    return _productOf;
}

DaySales MonthSummary::numbered(qint64 firstTs, qint64 lastTs, const SalesTally& tally) {
    // A summary read from its file brings its names without their numbers.
    if (_numbers.size() != names.size()) {
        _numbers.clear();
        for (qsizetype i = 0; i < names.size(); ++i) _numbers.insert(names[i], qint32(i));
    }
    DaySales day{.firstTs = firstTs, .lastTs = lastTs, .figures = tally.figures};
    day.figures.products = {};
    day.products.reserve(tally.figures.products.size());
    // The products and their nets have the same keys in the same order: both are filled line by line.
    for (const auto& [id, stat] : tally.figures.products) {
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

QString MonthSummaryFiles::ledgerOf(const QString& month) const {
    return _dir + u'/' + month + QStringLiteral(".db");
}

std::optional<LedgerStamp> MonthSummaryFiles::stampOf(const QString& month) const {
    return stampOfLedger(_fs, ledgerOf(month));
}

std::optional<MonthSummary> MonthSummaryFiles::read(const QString& month, const LedgerStamp& stamp) const {
    const QByteArray bytes = readCacheFile(_fs, pathOf(month));
    if (bytes.isEmpty()) return std::nullopt;
    return decodeMonthSummary(bytes, stamp);
}

std::optional<StampedSummary> MonthSummaryFiles::readAny(const QString& month) const {
    const QByteArray bytes = readCacheFile(_fs, pathOf(month));
    if (bytes.isEmpty()) return std::nullopt;
    return decodeMonthSummary(bytes);
}

void MonthSummaryFiles::write(const QString& month, const LedgerStamp& stamp,
                              const MonthSummary& summary) const noexcept {
    keepCacheFile(_fs, pathOf(month), encodeMonthSummary(stamp, summary));
}

}  // namespace services
