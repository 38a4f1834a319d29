#pragma once
// A month's figures kept beside its ledger ("ledger/<yyyy-MM>.summary"), so a report over a year
// adds up a few hundred day sums instead of decoding a hundred thousand sales. The file is a
// cache and nothing else (ledger_cache_file.h): stale, damaged or missing, it is made again.
#include "data/expense.h"
#include "data/stock_move.h"
#include "mireld/value.h"
#include "services/history/ledger_cache_file.h"
#include "services/history/period_report.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <functional>
#include <optional>
#include <utility>

namespace platform {
class FileSystem;
}

namespace services {

// Sales added up as the period report adds them, newest sale first. Categories are left out
// (they are the catalogue's as it stands when the report is made): each product's signed net
// is kept instead, in the same first-seen order as the products.
struct SalesTally {
    PeriodReport figures{};
    FirstSeenMap<QString, qint64> netByProduct{};
};

// Local midnight of the first day of a "yyyy-MM" month, and of the month after it.
std::pair<qint64, qint64> monthBounds(const QString& month);

// Whether a stock move's record is a negative adjustment: what the losses are counted among.
bool isNegativeAdjustment(const mireld::ValueMap& move);

// Sales records of one month (as a range read lists them) added up newest first, among equal
// times the later record first. Each record is let go once added, so the list shrinks as it goes.
SalesTally tallySales(QList<mireld::ValueMap> records);

// The same, day by day: each local day's tally is handed over, newest day first, with the times
// of the day's oldest and newest sale.
using DayTally = std::function<void(qint64 firstTs, qint64 lastTs, const SalesTally& tally)>;
void tallyDays(QList<mireld::ValueMap> records, const DayTally& day);

// A product's figures over a day; the product is named by its number in the month's list. Kept
// in the file as the bytes of the list (no padding), so a year of them reads at memory speed.
struct DayProduct {
    qint64 name = 0;
    qint64 qty = 0;
    qint64 revenue = 0;
    qint64 cost = 0;
    qint64 net = 0;
    qint64 weighted = 0;  // 1 when sold by weight (a whole word, so the list has no padding)
};

// One local day's sales, with the times of its oldest and newest sale: a range that holds both
// holds the whole day. The figures hold everything but the products, which are listed apart in
// their first-seen order.
struct DaySales {
    qint64 firstTs = 0;
    qint64 lastTs = 0;
    PeriodReport figures{};
    QList<DayProduct> products{};
};

struct MonthSummary {
    QList<std::pair<QString, QString>> names;  // product id and name, as the days number them
    QList<DaySales> days;                      // newest day first
    DaySales whole;                            // all the days added at once, for a range that takes them all
    QList<data::Expense> expenses;             // as the ledger lists them; time, category and amount
    QList<data::StockMove> adjustments;        // the negative adjustments as listed; time, qty, cost, reason

    // Adds a day's tally, the newest day first.
    void addDay(qint64 firstTs, qint64 lastTs, const SalesTally& tally);
    // Puts the local day's tally in place of the one the summary holds for that day (none: the
    // day has no sales now), keeping the days newest first.
    void replaceDay(const QDate& day, const std::optional<SalesTally>& tally, qint64 firstTs, qint64 lastTs);
    // Sets the whole month from its days: the days added newest first give what the month's
    // sales added one by one give, first-seen orders included.
    void setWholeFromDays();

  private:
    DaySales numbered(qint64 firstTs, qint64 lastTs, const SalesTally& tally);
    // For each name, the number of the first name of the same product: a product renamed during
    // the month is one product.
    const QList<qint32>& productOfNames();

    QHash<std::pair<QString, QString>, qint32> _numbers;  // of names, while days are added
    QHash<QString, qint32> _firstNameOf;                  // product id -> its first name's number
    QList<qint32> _productOf;
};

// A summary with the stamp of the ledger it was made from.
struct StampedSummary {
    LedgerStamp stamp;
    MonthSummary summary;
};

// The summaries of one data folder's ledgers.
class MonthSummaryFiles {
  public:
    MonthSummaryFiles(platform::FileSystem& fs, QString ledgerDir);

    // The month's ledger as it stands now; none when it cannot be read (then no summary is used).
    std::optional<LedgerStamp> stampOf(const QString& month) const;
    // The month's summary when it was made from the ledger as stamped; none when it is missing,
    // stale or unreadable.
    std::optional<MonthSummary> read(const QString& month, const LedgerStamp& stamp) const;
    // The month's summary whatever ledger it was made from; none when it is missing or unreadable.
    std::optional<StampedSummary> readAny(const QString& month) const;
    // Keeps the summary (a new file put in place in one step). Never throws: a summary that
    // cannot be kept is made again next time.
    void write(const QString& month, const LedgerStamp& stamp, const MonthSummary& summary) const noexcept;

    QString pathOf(const QString& month) const;
    QString ledgerOf(const QString& month) const;

  private:
    platform::FileSystem& _fs;
    QString _dir;
};

// The bytes of a summary file and back; none when the bytes are not a whole summary (of stamp).
QByteArray encodeMonthSummary(const LedgerStamp& stamp, const MonthSummary& summary);
std::optional<MonthSummary> decodeMonthSummary(const QByteArray& bytes, const LedgerStamp& stamp);
std::optional<StampedSummary> decodeMonthSummary(const QByteArray& bytes);

}  // namespace services
