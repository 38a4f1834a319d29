#include "services/back_office/invoice_reading.h"

#include "data/db.h"
#include "services/store_names.h"

#include <QDate>
#include <algorithm>
#include <chrono>
#include <utility>

namespace services {

namespace {

using mireld::ValueMap;

// The month's entries decoded and ordered as InvoiceList::all orders them: newest first,
// entries of one time in their stored order. Left early once stop is set.
QList<data::Sale> decodeJournalMonth(const QList<ValueMap>& records,
                                     const std::shared_ptr<std::atomic<bool>>& stop) {
    QList<data::Sale> out;
    out.reserve(records.size());
    for (const ValueMap& record : records) {
        if (out.size() % 256 == 0 && stop->load(std::memory_order_relaxed)) return {};
        out.append(data::Sale::fromMap(record));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const data::Sale& a, const data::Sale& b) { return a.ts > b.ts; });
    return out;
}

// The first and the last moment of a "yyyy-MM" month, in local time.
std::pair<qint64, qint64> readingMonthSpan(const QString& month) {
    const QDate first(month.left(4).toInt(), month.mid(5, 2).toInt(), 1);
    return {first.startOfDay().toMSecsSinceEpoch(), first.addMonths(1).startOfDay().toMSecsSinceEpoch() - 1};
}

}  // namespace

InvoiceReading::InvoiceReading(data::Db& db, qint64 from, qint64 to)
    : _db(db), _from(from), _to(to), _months(db.monthsBetween(from, to)) {}

InvoiceReading::~InvoiceReading() {
    // The worker ends on its own: it holds nothing of this object.
    _stop->store(true);
}

void InvoiceReading::collect() {
    if (!_decoding.valid()) return;
    std::exchange(_decoding, {}).get();  // the storage's error, if any: the month is then over
    std::optional<QList<data::Sale>> month = std::move(*std::exchange(_decoded, {}));
    if (!month) {
        // Only an open of its ledger tells what the month holds: read here, as queryRange reads it.
        const auto [monthStart, monthEnd] = readingMonthSpan(_decodingMonth);
        month = decodeJournalMonth(
            _db.queryRange(stores::kSales, std::max(_from, monthStart), std::min(_to, monthEnd)), _stop);
        _db.releaseLedger(_decodingMonth);
    }
    if (_sales.isEmpty())
        _sales = std::move(*month);
    else
        _sales.append(std::move(*month));
}

void InvoiceReading::step() {
    if (_decoding.valid()) {
        if (_decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        collect();
    }
    if (_next >= _months.size()) return;
    const QString month = _months[_months.size() - 1 - _next];
    const auto [monthStart, monthEnd] = readingMonthSpan(month);
    const bool wasOpen = _db.ledgerIsOpen(month);
    auto decoded = std::make_shared<std::optional<QList<data::Sale>>>();
    std::shared_future<void> decoding = _db.useMonthRange(
        month, stores::kSales, std::max(_from, monthStart), std::min(_to, monthEnd), _stop,
        [decoded, stop = _stop](std::optional<QList<ValueMap>> records) {
            if (records) *decoded = decodeJournalMonth(*records, stop);
        });
    // A long period leaves memory as it found it.
    if (wasOpen) _db.releaseLedger(month);
    ++_next;
    _decodingMonth = month;
    _decoding = std::move(decoding);
    _decoded = std::move(decoded);
}

bool InvoiceReading::done() const {
    return _next >= _months.size() &&
           (!_decoding.valid() || _decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

QList<data::Sale> InvoiceReading::take() {
    if (done()) collect();
    return std::exchange(_sales, {});
}

}  // namespace services
