#pragma once
// How the returns of a sale are found, whatever their stamps say. A return is stamped with the
// till's clock, which may have been put back since its sale (the return then lies before the
// sale, maybe in the month before) or may be months on: no range of times is sure to hold it.
// So the main database keeps every return's sale and time (store "sale_returns", written by the
// return's own effects), and the returns are read from the ledgers of exactly the months that
// index names.
//
// Returns stored before the index was kept are put into it once, from every month's ledger, the
// first time it is asked; a mark in "meta" says it was done.
#include "data/sale.h"

#include <QList>
#include <QString>

namespace data {
class Db;
}

namespace services {

class ReturnsIndex {
  public:
    explicit ReturnsIndex(data::Db& db) : _db(db) {}

    // The returns stored against the sale, void ones included, as their ledgers hold them now:
    // by month, then in key order. A month whose ledger is gone is passed over. Errors of the
    // disk reach the caller (nothing is answered that could be short).
    QList<data::Sale> of(const QString& saleId);

  private:
    // Puts every return the ledgers hold into the index, unless that was done before.
    void _fillOnce();

    data::Db& _db;
    bool _filled = false;
};

}  // namespace services
