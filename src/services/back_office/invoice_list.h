#pragma once
// services/back_office/: what the back office asks beside the counter, through the engine or behind
// a right (a period's invoices and one found by its number, stock records, a customer's account
// adjustment, data maintenance, backups) and whether the data folder holds a shop yet.
//
// The sales journal's reads: a period's sales, returns and voids newest first, and the two
// figures it shows of them, without decoding every sale of a long period.
//
// A year holds a hundred thousand sales and the journal shows the newest few hundred: the
// newest are read month by month from the newest, and only the rows asked for are decoded. The
// figures of a month other than the open one come from its summary (month_summary.h) for the
// days it holds wholly inside the period, checked against its ledger on each read, so a posting
// into the month (a void of an old sale, a late posting, a crash before the summary was made
// again) is counted at once; the rest come from the records themselves. Storage errors reach
// the caller.
#include "data/sale.h"
#include "services/back_office/invoice_reading.h"

#include <QList>
#include <memory>

namespace services {

class Engine;
class Reports;

// What the journal counts of its entries: every one, voided ones included, and the net of
// those not voided, returns counted negative.
struct InvoiceFigures {
    qint64 count = 0;
    qint64 net = 0;

    void add(const data::Sale& sale);
    bool operator==(const InvoiceFigures&) const = default;
};

class InvoiceList {
  public:
    // reports may be null (a shop face without them): every figure then comes from the records.
    InvoiceList(Engine& engine, Reports* reports);

    // Every sale, return and void stamped from..to (both included), newest first; entries of
    // one time keep their stored order.
    QList<data::Sale> all(qint64 from, qint64 to);
    // The entries of all(from, to) read a month at a time, for a caller that must keep its turns.
    std::unique_ptr<InvoiceReading> readAll(qint64 from, qint64 to);
    // The first count entries of all(from, to), in its order; only those are decoded.
    QList<data::Sale> newest(qint64 from, qint64 to, qsizetype count);
    // The figures of every entry of all(from, to).
    InvoiceFigures figures(qint64 from, qint64 to);

  private:
    Engine& _engine;
    Reports* _reports;
};

}  // namespace services
