#pragma once
// How the returns of a sale are found, whatever their stamps say. A return is stamped with the
// till's clock, which may have been put back since its sale (the return then lies before the
// sale, maybe in the month before) or may be months on: no range of times is sure to hold it.
// So the main database keeps, for each sale returned, the id and time of each of its returns
// (store "sale_returns": sale id -> {id, returns: [{id, ts}]}, written by each return's own
// effects), and the returns are read from the ledgers of exactly the months that entry names.
//
// Returns stored before the index was kept are put into it once, from every month's ledger, the
// first time it is asked; a mark in "meta" says it was done.
#include "data/sale.h"
#include "mireld/value.h"

#include <QList>
#include <QString>
#include <optional>

namespace data {
class Db;
}

namespace services {

class ReturnsIndex {
  public:
    // The sale's entry (as stored, or none yet) with the return added to it; as it was when the
    // return is in it already, so that applying a posting again changes nothing.
    static mireld::ValueMap withReturn(const std::optional<mireld::ValueMap>& entry, const QString& saleId,
                                       const QString& returnId, qint64 ts);

    explicit ReturnsIndex(data::Db& db) : _db(db) {}

    // The returns stored against the sale, void ones included (and one whose effects wait), as
    // their ledgers hold them now:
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
