#pragma once
// One read of every sale, return and void of a period for the sales journal, a month at a time,
// so the window that asks keeps its turns: a year of a busy shop is a hundred thousand entries.
//
// Each step hands the next month, newest first, to a worker of the Db, which reads the month's
// ledger file and decodes its entries, so the caller's thread never waits for either; a step
// that finds the worker still busy returns at once. A month whose ledger is open (the recent
// ones, kept in memory) is asked on the caller's thread and decoded on the worker; one only an
// open of its ledger can tell (a compaction cut short) is read and decoded on the caller's
// thread. The entries come out as InvoiceList::all gives them. Dropping the object stops the
// read without waiting for it: the worker leaves the month at its next chunk of the file or its
// next few entries, and what it read goes with it. Storage errors reach the caller of step().
#include "data/sale.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <future>
#include <memory>
#include <optional>

namespace data {
class Db;
}

namespace services {

class InvoiceReading {
  public:
    // db outlives the reading; its end waits for a worker left running.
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
    // The entries of the months decoded since the last take, newest first, so a caller may
    // handle them a month per turn; after done(), the last of them.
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
    // The month handed to the worker: done once it decoded it into _decoded, which stays none
    // when the worker could not read its month's file (only an open of its ledger can tell).
    std::shared_future<void> _decoding;
    std::shared_ptr<std::optional<QList<data::Sale>>> _decoded;
    QString _decodingMonth;
    std::shared_ptr<std::atomic<bool>> _stop = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace services
