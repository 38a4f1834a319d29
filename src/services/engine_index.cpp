// What the main database keeps of past postings. An applied mark only guards a pending record
// that may still be replayed, and only the newest three ledgers are replayed; the invoice index
// answers for the same recent months, and every older month keeps one number range per
// branch-and-device prefix that says which ledger holds a number. So the main database stays the
// size of three months of postings however old the shop is.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/sale.h"
#include "mireld/filter.h"
#include "mireld/immutable_record.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "services/engine.h"
#include "services/store_names.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace services {
namespace {

using mireld::MireldTransaction;
using mireld::Value;
using mireld::ValueMap;

using stores::kApplied;
using stores::kInvoiceIndex;
const QString kInvoiceRanges = QStringLiteral("invoice_ranges");
using stores::kMeta;
const QString kGuards = QStringLiteral("guards");
// Records dropped at once above which the main database is rewritten at once.
constexpr std::size_t kRewriteAfter = 50'000;

// An invoice number as the counter writes it: a prefix ending in "-" and at least six digits
// ("01-P1-000123", "R-01-P1-000001").
struct InvoiceNo {
    QString prefix;
    qint64 n = 0;
};

QString formatNo(const QString& prefix, qint64 n) {
    return prefix + QString::number(n).rightJustified(6, u'0');
}

std::optional<InvoiceNo> parseNo(const QString& no) {
    const qsizetype dash = no.lastIndexOf(u'-');
    if (dash < 0) return std::nullopt;
    const QStringView digits = QStringView(no).mid(dash + 1);
    if (digits.size() < 6 || digits.size() > 18) return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    const InvoiceNo parsed{no.left(dash + 1), digits.toLongLong()};
    // Only numbers the counter's form gives back exactly can be found again from a range.
    if (formatNo(parsed.prefix, parsed.n) != no) return std::nullopt;
    return parsed;
}

QString rangeKey(const QString& month, const QString& prefix) {
    return month + u'|' + prefix;
}

// The first millisecond of a month key's month, local time.
qint64 monthStart(const QString& month) {
    const QDate first(month.left(4).toInt(), month.mid(5, 2).toInt(), 1);
    return QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch();
}

}  // namespace

void Engine::_pruneGuards() {
    const QStringList months = _db.months();
    // The marks guard exactly the months recovery replays: with fewer, a posting of a replayed
    // month could be applied twice after a crash.
    if (months.size() < kRecoveredMonths) return;
    const qint64 cutoff = monthStart(months[months.size() - kRecoveredMonths]);
    mireld::MireldDatabase& main = _db.main();
    const auto done = data::dbGet(main, data::st(kMeta), kGuards);
    if (done && _n(done->value(u"before")) == cutoff) return;

    std::size_t dropped = 0;
    main.transaction([&](MireldTransaction& txn) {
        // Safe only here: recovery has just finished and deleted every pending record of the
        // replayed months, so no mark guards anything yet; the newer ones are kept for the
        // postings to come, whose pending records may outlive a crash.
        mireld::MireldStore& applied = txn.store(kApplied);
        const auto marks = applied.sharedCurrentRecords();
        for (const mireld::ImmutableMireldRecord& r : *marks)
            if (_n(r.rawValue()[u"ts"]) < cutoff) {
                applied.txnDelete(txn, r.key());
                ++dropped;
            }

        // Each index entry that leaves widens its month's range first, whatever wrote it.
        QHash<QString, ValueMap> ranges;
        mireld::MireldStore& index = txn.store(kInvoiceIndex);
        const auto entries = index.sharedCurrentRecords();
        for (const mireld::ImmutableMireldRecord& r : *entries) {
            const Value& entry = r.rawValue();
            const qint64 ts = _n(entry[u"ts"]);
            if (ts <= 0 || ts >= cutoff || !r.key().isText()) continue;
            const auto no = parseNo(r.key().asText());
            if (!no || entry[u"no"] != r.key()) continue;  // kept: nothing else could find it
            const QString month = core::monthKey(ts);
            const QString key = rangeKey(month, no->prefix);
            auto it = ranges.find(key);
            if (it == ranges.end()) {
                const ValueMap stored = data::dbGet(txn, data::st(kInvoiceRanges), key)
                                            .value_or(ValueMap{{"month", month},
                                                               {"prefix", no->prefix},
                                                               {"lo", no->n},
                                                               {"hi", no->n}});
                it = ranges.insert(key, stored);
            }
            it->insert(QStringLiteral("lo"), qMin(_n(it->value(u"lo")), no->n));
            it->insert(QStringLiteral("hi"), qMax(_n(it->value(u"hi")), no->n));
            index.txnDelete(txn, r.key());
            ++dropped;
        }
        for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
            data::dbPut(txn, data::st(kInvoiceRanges), it.key(), it.value());
        data::dbPut(txn, data::st(kMeta), kGuards, ValueMap{{"before", cutoff}});
    });
    // The first start over years of marks: the file is rewritten now, once, so that the next
    // start reads three months of them instead of years plus their deletions.
    if (dropped > kRewriteAfter) main.compact();
}

std::optional<data::Sale> Engine::_saleFromRanges(const QString& no) {
    const auto parsed = parseNo(no);
    if (!parsed) return std::nullopt;
    QStringList months;
    for (const ValueMap& range : data::dbAll(_db.main(), data::st(kInvoiceRanges)))
        if (range.value(u"prefix").asText() == parsed->prefix && _n(range.value(u"lo")) <= parsed->n &&
            parsed->n <= _n(range.value(u"hi")))
            months.append(range.value(u"month").asText());
    std::sort(months.begin(), months.end(), std::greater<>());
    const QStringList existing = _db.months();
    for (const QString& month : std::as_const(months)) {
        if (!existing.contains(month)) continue;
        const auto found = data::dbAll(
            *_db.ledgerFor(month), data::st(QStringLiteral("sales")),
            mireld::MireldFinder(mireld::Filter::equals(QStringLiteral("no"), no)));
        // An old month is read for one number, then let go again.
        _db.releaseLedger(month);
        if (!found.isEmpty()) return data::Sale::fromMap(found.first());
    }
    return std::nullopt;
}

std::optional<data::Sale> Engine::findSaleByNo(const QString& text) {
    const QString no = text.trimmed();
    if (no.isEmpty()) return std::nullopt;
    mireld::MireldDatabase& main = _db.main();
    const mireld::MireldStoreRef index = data::st(kInvoiceIndex);
    if (const auto entry = data::dbGet(main, index, no))
        return getSaleById(entry->value(u"id").asText(), _n(entry->value(u"ts")));
    if (auto sale = _saleFromRanges(no)) return sale;

    // The digits typed, at the end of any number: the first such number in key order that
    // names a stored sale, from the recent index and from the older months' ranges alike.
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    QString digits = no;
    digits.remove(nonDigit);
    if (digits.isEmpty()) return std::nullopt;
    const QString tail = u'-' + digits.rightJustified(6, u'0');
    QStringList candidates;
    for (const ValueMap& record : data::dbAll(main, index))
        if (const QString n = record.value(u"no").asText(); n.endsWith(tail)) candidates.append(n);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    if (ok) {
        for (const ValueMap& range : data::dbAll(main, data::st(kInvoiceRanges))) {
            const QString candidate = formatNo(range.value(u"prefix").asText(), n);
            if (_n(range.value(u"lo")) <= n && n <= _n(range.value(u"hi")) && candidate.endsWith(tail))
                candidates.append(candidate);
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const QString& a, const QString& b) { return mireld::compareValue(Value(a), Value(b)) < 0; });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const QString& candidate : std::as_const(candidates)) {
        if (const auto entry = data::dbGet(main, index, candidate))
            return getSaleById(entry->value(u"id").asText(), _n(entry->value(u"ts")));
        if (auto sale = _saleFromRanges(candidate)) return sale;
    }
    return std::nullopt;
}

}  // namespace services
