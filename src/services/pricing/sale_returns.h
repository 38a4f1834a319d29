#pragma once
// What the returns of one sale took back so far, per product and in money, so that the next
// return can give back exactly what is left and never more.
//
// Quantities and amounts are known per product only: a return line names its product, not the
// sale line it came from.
#include "data/sale.h"

#include <QHash>
#include <QList>
#include <QString>

namespace services {

// The sums of some lines of one product.
struct LineSums {
    qint64 qty = 0;  // thousandths
    qint64 gross = 0;
    qint64 net = 0;
    qint64 tax = 0;

    LineSums& operator+=(const data::SaleLine& line);
    bool operator==(const LineSums&) const = default;
};

// Product id -> the sums of the lines of that product.
QHash<QString, LineSums> sumsByProduct(const QList<data::SaleLine>& lines);

struct SaleReturns {
    // Product id -> what the returns took back of it.
    QHash<QString, LineSums> taken{};
    // What the returns gave back in all (their totals, rounding included).
    qint64 refunded = 0;
    // Every payment the returns gave back, in the order they were counted.
    QList<data::Payment> payments{};
    // Of the sale's loyalty points, those its returns gave back (of the points it spent) and
    // took back (of the points it earned); see sale_points.h.
    qint64 pointsGivenBack = 0;
    qint64 pointsTakenBack = 0;

    // Counts one more return of the sale, its points as kept on it (a record stored before they
    // were kept is handed over with them read, see pointsMoved).
    void add(const data::Sale& ret);
    // Product id -> thousandths taken back.
    QHash<QString, qint64> quantities() const;
};

}  // namespace services
