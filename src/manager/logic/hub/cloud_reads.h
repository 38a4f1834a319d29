#pragma once
// The hub's cached reads of the heavier per-computer nodes (stock, recent sales, days, shifts,
// debtors, expiry, expenses): each kept for a while by key ("stock:<dev>", "days:<dev>:<day>"),
// read again when older, when forced, or after invalidate. A failure passes to the caller and
// keeps what was cached.
#include "mireld/value.h"

#include <QHash>
#include <QObject>
#include <QCoro/QCoroTask>
#include <functional>

namespace manager {

class MgrData;

class CloudReads : public QObject {
    Q_OBJECT

  public:
    explicit CloudReads(MgrData& hub);

    QCoro::Task<mireld::ValueMap> stock(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> sales(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> days(QString dev, QString firstDay, bool force = false);
    QCoro::Task<mireld::ValueMap> shifts(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> debtors(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> expiry(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> expenses(QString dev, bool force = false);
    // Forgets every read whose key starts with prefix (all for an empty one).
    void invalidate(const QString& prefix);
    bool cached(const QString& key) const { return _values.contains(key); }

  private:
    QCoro::Task<mireld::ValueMap> _cached(QString key, std::function<QCoro::Task<mireld::Value>()> load, int ttlS,
                                          bool force);

    MgrData& _hub;
    QHash<QString, mireld::ValueMap> _values;
    QHash<QString, qint64> _readAt;
};

}  // namespace manager
