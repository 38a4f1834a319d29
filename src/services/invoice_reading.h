#pragma once
// One read of every sale, return and void of a period for the sales journal, a month at a time,
// so the window that asks keeps its turns: a year of a busy shop is a hundred thousand entries.
//
// Each step reads one month's records, newest month first, and hands their decoding to a worker
// this object owns, so the next month is read while the last is decoded; a step that finds the
// worker still busy returns at once without reading. The worker only reads the records it was
// given. The entries come out as InvoiceList::all gives them. Dropping the object stops the
// read: a month being decoded is left after its next few entries. Storage errors reach the
// caller of step().
#include "data/sale.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <future>
#include <memory>

namespace data {
class Db;
}

namespace services {

class InvoiceReading {
  public:
    // db outlives the reading.
    InvoiceReading(data::Db& db, qint64 from, qint64 to);
    ~InvoiceReading();
    InvoiceReading(const InvoiceReading&) = delete;
    InvoiceReading& operator=(const InvoiceReading&) = delete;

    // Reads the next month, unless the worker is still decoding the last one. Throws what the
    // storage throws; the reading is then over.
    void step();
    // Every month read and decoded.
    bool done() const;
    // Months read so far, of monthCount().
    int monthsRead() const { return _next; }
    int monthCount() const { return int(_months.size()); }
    // Every entry, newest first; only once done().
    QList<data::Sale> take();

  private:
    // Takes the decoded month from the worker into _sales.
    void collect();

    data::Db& _db;
    const qint64 _from;
    const qint64 _to;
    const QStringList _months;  // ascending; read from the last
    int _next = 0;              // months handed to the worker
    QList<data::Sale> _sales;   // the months collected, newest first
    std::future<QList<data::Sale>> _decoding;
    std::shared_ptr<std::atomic<bool>> _stop = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace services
