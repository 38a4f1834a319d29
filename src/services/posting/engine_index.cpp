// Finding a sale by its number: the invoice index for the months recovery replays, the number
// ranges the journal leaves for every older month (see invoice_ranges.h).
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/sale.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "services/posting/engine.h"
#include "services/posting/invoice_ranges.h"
#include "services/store_names.h"

#include <QRegularExpression>
#include <algorithm>

namespace services {
namespace {

using mireld::Value;
using mireld::ValueMap;

using invoices::formatNo;
using invoices::kInvoiceRanges;
using invoices::parseNo;
using stores::kInvoiceIndex;

}  // namespace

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
