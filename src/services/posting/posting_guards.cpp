// What the main database keeps of past postings. An applied mark only guards a pending record
// that may still be replayed, and only the newest three ledgers are replayed; the invoice index
// answers for the same recent months, and every older month keeps one number range per
// branch-and-device prefix that says which ledger holds a number. So the main database stays the
// size of three months of postings however old the shop is.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/immutable_record.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "services/posting/invoice_ranges.h"
#include "services/posting/posting_journal.h"
#include "services/store_names.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

namespace services {
namespace {

using mireld::MireldTransaction;
using mireld::Value;
using mireld::ValueMap;

using invoices::kInvoiceRanges;
using invoices::parseNo;
using stores::kApplied;
using stores::kInvoiceIndex;
using stores::kMeta;
const QString kGuards = QStringLiteral("guards");
// Records dropped at once above which the main database is rewritten at once.
constexpr std::size_t kRewriteAfter = 50'000;

QString rangeKey(const QString& month, const QString& prefix) {
    return month + u'|' + prefix;
}

// The first millisecond of a month key's month, local time.
qint64 monthStart(const QString& month) {
    const QDate first(month.left(4).toInt(), month.mid(5, 2).toInt(), 1);
    return QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch();
}

}  // namespace

void PostingJournal::_pruneGuards() {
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

}  // namespace services
