#include "services/posting/returns_index.h"

#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "services/store_names.h"

#include <QMap>
#include <QSet>

namespace services {
namespace {

using mireld::ValueMap;

const QString kFilledMark = QStringLiteral("saleReturnsFilled");

bool isReturnOf(const ValueMap& record, const QString& saleId) {
    return record.value(u"kind").asText() == u"return" && record.value(u"refSaleId").asText() == saleId;
}

}  // namespace

QList<data::Sale> ReturnsIndex::of(const QString& saleId) {
    _fillOnce();
    if (saleId.isEmpty()) return {};
    const auto entries = data::dbAll(_db.main(), data::st(stores::kSaleReturns),
                                     mireld::MireldFinder(mireld::Filter::equals(QStringLiteral("sale"), saleId)));
    QMap<QString, QSet<QString>> byMonth;
    for (const ValueMap& e : entries)
        byMonth[core::monthKey(data::_i(e.value(u"ts")))].insert(e.value(u"id").asText());
    const QStringList existing = _db.months();
    const QByteArray id = saleId.toUtf8();
    QList<data::Sale> out;
    for (auto it = byMonth.cbegin(); it != byMonth.cend(); ++it) {
        if (!existing.contains(it.key())) continue;
        const QSet<QString>& ids = it.value();
        // Read without loading a month that is not open: only the lines naming the sale parse.
        const auto found = _db.queryMonth(
            it.key(), stores::kSales,
            [&](const ValueMap& r) { return isReturnOf(r, saleId) && ids.contains(r.value(u"id").asText()); }, id);
        for (const ValueMap& r : found) out.append(data::Sale::fromMap(r));
    }
    return out;
}

void ReturnsIndex::_fillOnce() {
    if (_filled) return;
    mireld::MireldDatabase& main = _db.main();
    const mireld::MireldStoreRef meta = data::st(stores::kMeta);
    if (!data::dbGet(main, meta, kFilledMark)) {
        // Once per data folder: every month's file is read, but only its returns' lines parse.
        const QList<ValueMap> returns = _db.queryAllMonths(
            stores::kSales,
            [](const ValueMap& r) {
                return r.value(u"kind").asText() == u"return" && !r.value(u"refSaleId").asText().isEmpty();
            },
            "\"return\"");
        main.transaction([&](mireld::MireldTransaction& txn) {
            const mireld::MireldStoreRef index = data::st(stores::kSaleReturns);
            for (const ValueMap& r : returns) {
                const QString id = r.value(u"id").asText();
                data::dbPut(txn, index, id,
                            ValueMap{{"id", id}, {"sale", r.value(u"refSaleId").asText()}, {"ts", data::_i(r.value(u"ts"))}});
            }
            data::dbPut(txn, meta, kFilledMark, ValueMap{{"returns", qint64(returns.size())}});
        });
    }
    _filled = true;
}

}  // namespace services
