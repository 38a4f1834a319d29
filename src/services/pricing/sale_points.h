#pragma once
// The loyalty points a sale moved, and what each of its returns moves back: the points the sale
// spent come back with the points' part of the refunds, the points it earned go with the whole
// refunds, both as the sale moved them, never at a point's value or a points rate changed since.
// Each part takes its share of the whole less what the parts before it moved, so returns in
// parts add up to the sale's points exactly: the spent points come back in whole points (a part
// of one waits for the next return), and the earned ones leave the customer the whole points the
// goods kept are worth.
#include "data/sale.h"
#include "services/pricing/sale_returns.h"

namespace services {

// The points the record's points payments moved (spent by a sale, given back by a return): as
// kept on it; for a record stored before they were kept, what its points payments come to at
// pointValue, as postings reckoned them then: a sale spent whole points, a part of one counted
// whole, a return gave back whole points, a part of one left out; 0 with a value below 1.
qint64 pointsMoved(const data::Sale& record, qint64 pointValue);

struct PointsBack {
    qint64 spent = 0;   // of the points the sale spent, given back to the customer
    qint64 earned = 0;  // of the points the sale earned, taken back from the customer
    bool operator==(const PointsBack&) const = default;
};

// What a return of sale moves back when it refunds refund, pointsRefund of it in points, once
// the returns counted in before (their points as moved, see pointsMoved) moved theirs. spent is
// what the sale spent (pointsMoved of it). Never more than is left of either, never below 0.
PointsBack pointsBack(const data::Sale& sale, qint64 spent, const SaleReturns& before, qint64 refund,
                      qint64 pointsRefund);

}  // namespace services
