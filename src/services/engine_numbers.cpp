// The start's audit of sale and return numbers taken but never used.
#include "core/i18n.h"
#include "core/ids.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "services/app_settings.h"
#include "services/audit_log.h"
#include "services/engine.h"
#include "services/store_names.h"

#include <QDebug>

namespace services {

using mireld::ValueMap;

void Engine::_auditUnusedNumbers() noexcept {
    // A number is taken in its own commit before its sale or return is written; a crash or a
    // failed write between the two leaves a number no document carries. The gap stays (numbers
    // are never reused), but the audit log says why it is there. Each start checks the numbers
    // taken since the last check; the very first check only the newest.
    try {
        const mireld::MireldStoreRef seq = data::st(stores::kSeq);
        const mireld::MireldStoreRef index = data::st(stores::kInvoiceIndex);
        // Kept apart from the counters, whose store holds nothing but counters.
        const mireld::MireldStoreRef meta = data::st(stores::kMeta);
        const QString checkedKey = QStringLiteral("numbersChecked");
        ValueMap checked = data::dbGet(_db.main(), meta, checkedKey).value_or(ValueMap());
        const ValueMap checkedBefore = checked;
        const QString deviceId = _settings.deviceId();
        const std::pair<QString, QString> counters[] = {{QStringLiteral("inv-"), QString()},
                                                        {QStringLiteral("ret-"), QStringLiteral("R-")}};
        QList<AuditLine> lines;
        for (const auto& [counter, prefix] : counters) {
            const QString key = counter + deviceId;
            const qint64 taken = _n(data::dbGet(_db.main(), seq, key).value_or(ValueMap()).value(u"n"));
            const qint64 from =
                checked.contains(key) ? _n(checked.value(key)) + 1 : qMax<qint64>(1, taken);
            if (taken < from) continue;
            for (qint64 n = from; n <= taken; ++n) {
                const QString no = prefix + core::invoiceNo(_settings.branch(), deviceId, n);
                if (!data::dbGet(_db.main(), index, no))
                    lines.append({QStringLiteral("number_unused"),
                                  i18n::trf(QStringLiteral("الرقم {0} اتحجز ومتسجلش عليه فاتورة: البرنامج وقف أو "
                                                           "الحفظ فشل قبل ما تتسجل"),
                                            {no})});
            }
            checked.insert(key, taken);
        }
        // The mark moves only once the lines are written: a number must not pass unaudited
        // because the ledger had no room when the main database still had some.
        if (!tryWriteAudits(_db, Actor::system(), lines)) return;
        if (checked != checkedBefore) data::dbPut(_db.main(), meta, checkedKey, checked);
    } catch (const std::exception& e) {
        qWarning().noquote() << "recovery: cannot check the numbers taken -" << e.what();
    }
}

}  // namespace services
