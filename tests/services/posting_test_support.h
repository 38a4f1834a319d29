#pragma once
// Helpers shared by the tests of the cart and the posting engine: Cairo times, products with
// every field the calculation reads, and a counter of a signal's emissions.
#include "data/product.h"

#include <QDateTime>
#include <QObject>
#include <QString>

namespace shoptest {

// Milliseconds of a local (TZ=Africa/Cairo) date-time written "2026-03-05T09:07:00".
inline qint64 cairo(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

inline data::Product product(const QString& id, qint64 price, qint64 cost = 0, qint64 taxBps = 0) {
    data::Product p{.id = id, .name = QStringLiteral("صنف ") + id, .barcode = QStringLiteral("62") + id};
    p.price = price;
    p.cost = cost;
    p.taxRateBps = taxBps;
    p.createdAt = 0;
    p.updatedAt = 0;
    return p;
}

// Counts the emissions of one signal while it lives.
class SignalCount {
  public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &_context, [this] { ++_count; });
    }
    int count() const { return _count; }

  private:
    QObject _context;
    int _count = 0;
};

}  // namespace shoptest
