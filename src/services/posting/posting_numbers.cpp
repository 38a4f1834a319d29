// Counters and the numbers they give, and the start's audit of sale and return numbers taken
// but never used.
#include "services/posting/posting_numbers.h"

#include "core/i18n.h"
#include "core/ids.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "mireld/immutable_record.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/people/audit_log.h"
#include "services/posting/posting_journal.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"

#include <QDebug>

namespace services {

using mireld::ValueMap;

namespace {

// The meta records of the audit: how far each counter was checked, and the lines of the last
// check until they are written.
const QString kChecked = QStringLiteral("numbersChecked");
const QString kOwed = QStringLiteral("numbersOwed");

// The counters of a device's sale and return numbers, followed by its code.
const QString kSaleCounter = QStringLiteral("inv-");
const QString kReturnCounter = QStringLiteral("ret-");

// A number counter remembers the branch codes its numbers were taken under, as a list
// "branches" of {from: the first number taken under it, code}, oldest first.
mireld::ValueList branchesOf(const ValueMap& counter) {
    return counter.value(u"branches").asList();
}

// The branch code number n was taken under; a number taken before the counter began to
// remember them, under the oldest code it remembers (the current one when none).
QString branchOf(const ValueMap& counter, qint64 n, const QString& current = {}) {
    const mireld::ValueList branches = branchesOf(counter);
    QString code = branches.isEmpty() ? current : branches.first()[u"code"].asText();
    for (const mireld::Value& b : branches)
        if (data::_i(b[u"from"]) <= n) code = b[u"code"].asText();
    return code;
}

// Drops the codes of numbers up to checked, all audited now; the code in use stays. Answers
// whether any was dropped.
bool forgetCheckedBranches(ValueMap& counter, qint64 checked) {
    mireld::ValueList branches = branchesOf(counter);
    qsizetype drop = 0;
    while (drop + 1 < branches.size() && data::_i(branches[drop + 1][u"from"]) <= checked + 1) ++drop;
    if (drop == 0) return false;
    branches.remove(0, drop);
    counter.insert(QStringLiteral("branches"), branches);
    return true;
}

}  // namespace

PostingNumbers::PostingNumbers(data::Db& db, AppSettings& settings, PostingJournal& journal,
                               const platform::Clock& clock)
    : _db(db), _settings(settings), _journal(journal), _clock(clock) {}

qint64 PostingNumbers::_n(const mireld::Value& v) {
    return data::_i(v);
}

qint64 PostingNumbers::nextSeq(const QString& key) {
    return _db.main().transaction([&](mireld::MireldTransaction& txn) {
        // What else a counter keeps (the codes of a number counter) stays.
        ValueMap counter = data::dbGet(txn, data::st(stores::kSeq), key).value_or(ValueMap());
        const qint64 n = _n(counter.value(u"n")) + 1;
        counter.insert(QStringLiteral("n"), n);
        data::dbPut(txn, data::st(stores::kSeq), key, counter);
        return n;
    });
}

QString PostingNumbers::reference(const QString& prefix, const QString& counter) {
    _journal.requireRecovered();  // before a number is taken for a posting that would be refused
    return prefix + QString::number(nextSeq(counter)).rightJustified(6, u'0');
}

QString PostingNumbers::takeInvoiceNo(bool isReturn) {
    _journal.requireRecovered();  // before a number is taken for a sale that would be refused
    const QString branch = _settings.branch();
    const QString deviceId = _settings.deviceId();
    const QString key = (isReturn ? kReturnCounter : kSaleCounter) + deviceId;
    const mireld::MireldStoreRef seq = data::st(stores::kSeq);
    const qint64 n = _db.main().transaction([&](mireld::MireldTransaction& txn) {
        ValueMap counter = data::dbGet(txn, seq, key).value_or(ValueMap());
        const qint64 next = _n(counter.value(u"n")) + 1;
        counter.insert(QStringLiteral("n"), next);
        mireld::ValueList branches = branchesOf(counter);
        if (branches.isEmpty() || branches.last()[u"code"].asText() != branch) {
            branches.append(ValueMap{{"from", next}, {"code", branch}});
            counter.insert(QStringLiteral("branches"), branches);
        }
        data::dbPut(txn, seq, key, counter);
        return next;
    });
    return (isReturn ? QStringLiteral("R-") : QString()) + core::invoiceNo(branch, deviceId, n);
}

void PostingNumbers::auditUnused() noexcept {
    // A number is taken in its own commit before its sale or return is written; a crash or a
    // failed write between the two leaves a number no document carries. The gap stays (numbers
    // are never reused), but the audit log says why it is there. Each start checks the numbers
    // taken since the last check; the very first check only the newest.
    //
    // The lines go to a month ledger, the marks live in the main database: no one commit holds
    // both. So the marks move in one main commit together with the lines they found, made whole
    // with their ids; the lines are then put into the ledger under those ids and only then
    // dropped from the main database. A start stopped anywhere on the way puts the same lines
    // again at the next start, which leaves one line per number, and a ledger without room
    // keeps them owed until it has some.
    try {
        _writeOwedLines();
        const mireld::MireldStoreRef seq = data::st(stores::kSeq);
        const mireld::MireldStoreRef index = data::st(stores::kInvoiceIndex);
        // Kept apart from the counters, whose store holds nothing but counters.
        const mireld::MireldStoreRef meta = data::st(stores::kMeta);
        const qint64 now = _clock.nowMs();
        const bool owed = _db.main().transaction([&](mireld::MireldTransaction& txn) {
            const ValueMap checkedBefore = data::dbGet(txn, meta, kChecked).value_or(ValueMap());
            ValueMap checked = checkedBefore;
            mireld::ValueList lines;
            // Every device code's counters, not only this one's: the device code may have
            // changed since its numbers were taken.
            const auto counters = txn.store(stores::kSeq).sharedCurrentRecords();
            for (const mireld::ImmutableMireldRecord& r : *counters) {
                const QString key = r.key().isText() ? r.key().asText() : QString();
                const QString prefix = key.startsWith(kSaleCounter)     ? QString()
                                       : key.startsWith(kReturnCounter) ? QStringLiteral("R-")
                                                                        : QStringLiteral("-");
                if (prefix == u"-" || !r.rawValue().isMap()) continue;
                ValueMap counter = r.rawValue().asMap();
                const QString deviceId = key.mid(kSaleCounter.size());
                const qint64 taken = _n(counter.value(u"n"));
                const qint64 from =
                    checked.contains(key) ? _n(checked.value(key)) + 1 : qMax<qint64>(1, taken);
                if (taken < from) continue;
                for (qint64 n = from; n <= taken; ++n) {
                    const QString no =
                        prefix + core::invoiceNo(branchOf(counter, n, _settings.branch()), deviceId, n);
                    if (!data::dbGet(txn, index, no))
                        lines.append(makeAuditLine(
                            Actor::system(), QStringLiteral("number_unused"),
                            i18n::trf(QStringLiteral("الرقم {0} اتحجز ومتسجلش عليه فاتورة: البرنامج وقف أو "
                                                     "الحفظ فشل قبل ما تتسجل"),
                                      {no}),
                            now));
                }
                checked.insert(key, taken);
                if (forgetCheckedBranches(counter, taken)) data::dbPut(txn, seq, key, counter);
            }
            if (checked != checkedBefore) data::dbPut(txn, meta, kChecked, checked);
            if (!lines.isEmpty()) data::dbPut(txn, meta, kOwed, ValueMap{{"lines", lines}});
            return !lines.isEmpty();
        });
        if (owed) _writeOwedLines();
    } catch (const std::exception& e) {
        qWarning().noquote() << "recovery: cannot check the numbers taken -" << e.what();
    }
}

void PostingNumbers::_writeOwedLines() {
    const mireld::MireldStoreRef meta = data::st(stores::kMeta);
    const auto owed = data::dbGet(_db.main(), meta, kOwed);
    if (!owed) return;
    QList<ValueMap> lines;
    for (const mireld::Value& line : owed->value(u"lines").asList())
        if (line.isMap()) lines.append(line.asMap());
    writeAuditLines(_db, lines);
    data::dbDel(_db.main(), meta, kOwed);
}

}  // namespace services
