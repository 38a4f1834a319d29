/*
 * Folds the posted returns of one sale into running totals. add files each return's lines under
 * their product id and adds its total, payments and points, where points kept below zero add
 * nothing. quantities reads back the summed quantity of each product.
 */
#include "services/pricing/sale_returns.h"

namespace services {

LineSums& LineSums::operator+=(const data::SaleLine& line) {
    qty += line.qty;
    gross += line.gross;
    net += line.net;
    tax += line.tax;
    return *this;
}

QHash<QString, LineSums> sumsByProduct(const QList<data::SaleLine>& lines) {
    QHash<QString, LineSums> out;
    // A product on several lines gets one entry holding their sums; out[] starts a zeroed LineSums
    // the first time a product appears.
    for (const data::SaleLine& l : lines) out[l.productId] += l;
    return out;
}

void SaleReturns::add(const data::Sale& ret) {
    for (const data::SaleLine& l : ret.lines) taken[l.productId] += l;
    refunded += ret.total;
    payments.append(ret.payments);
    pointsGivenBack += qMax<qint64>(0, ret.pointsSpent);
    pointsTakenBack += qMax<qint64>(0, ret.pointsEarned);
}

QHash<QString, qint64> SaleReturns::quantities() const {
    QHash<QString, qint64> out;
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) out.insert(it.key(), it->qty);
    return out;
}

}  // namespace services
