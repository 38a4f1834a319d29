/*
 * Caches the manager's cloud reads per key with a time-to-live. Each reader names its key and
 * builds a GET with any query; _cached returns the stored map while it is younger than the TTL,
 * else loads, stores and returns it. force skips the cache, and invalidate drops keys by prefix.
 */
#include "manager/logic/hub/cloud_reads.h"

#include "manager/logic/hub/hub.h"
#include "services/sync/rest/firebase_rest.h"

#include <QPointer>
#include <stdexcept>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// Firebase REST query parameters take JSON values, so strings go in double quotes.
QString jsonText(const QString& s) { return u'"' + s + u'"'; }

// The loads, built outside the coroutines (GCC mishandles temporaries and braced lists around
// a co_await).
std::function<QCoro::Task<Value>()> loader(cloud::FirebaseRest* c, QString path, cloud::FbQuery query = {}) {
    return [c, path, query] { return c->get(path, query); };
}

cloud::FbQuery newestSales() {
    // The 80 sales with the greatest ts, the newest ones.
    return {{QStringLiteral("orderBy"), jsonText(QStringLiteral("ts"))}, {QStringLiteral("limitToLast"), QStringLiteral("80")}};
}

cloud::FbQuery daysFrom(const QString& day) {
    return {{QStringLiteral("orderBy"), jsonText(QStringLiteral("$key"))}, {QStringLiteral("startAt"), jsonText(day)}};
}

}  // namespace

CloudReads::CloudReads(MgrData& hub) : _hub(hub) {}

QCoro::Task<ValueMap> CloudReads::_cached(QString key, std::function<QCoro::Task<Value>()> load, int ttlS, bool force) {
    const qint64 now = _hub.nowMs();
    // now is taken before the load, so age counts from the read's start: with a 300 s TTL a map
    // read at 0 is served until 299999 ms and loaded again at 300000.
    if (!force && _values.contains(key) && now - _readAt.value(key, 0) < qint64(ttlS) * 1000)
        co_return _values.value(key);
    // Thrown before load() runs, so the loader's captured client pointer is never used while
    // signed out.
    if (!_hub.client()) throw std::logic_error("not signed in");
    QPointer<CloudReads> self(this);
    // Kept in named locals: GCC mishandles temporaries around a co_await in call arguments.
    QCoro::Task<Value> loading = load();
    Value answer = co_await loading;
    ValueMap fresh = asMap(answer);
    // A result arriving after this object is gone is still returned but not stored.
    if (self) {
        _values.insert(key, fresh);
        _readAt.insert(key, now);
    }
    co_return fresh;
}

#define TOVRA_MGR_READER(NAME, PREFIX, TTL)                                                        \
    QCoro::Task<ValueMap> CloudReads::NAME(QString dev, bool force) {                             \
        const QString key = QStringLiteral(PREFIX) + dev;                                         \
        std::function<QCoro::Task<Value>()> load = loader(_hub.client(), _hub.paths().NAME(dev)); \
        ValueMap result = co_await _cached(key, load, TTL, force);                                \
        co_return result;                                                                         \
    }
// Stock, shifts, debtors, expiry and expenses keep 300 s; sales 60 s; days 1800 s, keyed also by
// first day so each range caches apart.
TOVRA_MGR_READER(stock, "stock:", 300)
TOVRA_MGR_READER(shifts, "shifts:", 300)
TOVRA_MGR_READER(debtors, "debtors:", 300)
TOVRA_MGR_READER(expiry, "expiry:", 300)
TOVRA_MGR_READER(expenses, "expenses:", 300)
#undef TOVRA_MGR_READER

QCoro::Task<ValueMap> CloudReads::sales(QString dev, bool force) {
    const QString key = QStringLiteral("sales:") + dev;
    std::function<QCoro::Task<Value>()> load = loader(_hub.client(), _hub.paths().sales(dev), newestSales());
    ValueMap result = co_await _cached(key, load, 60, force);
    co_return result;
}

QCoro::Task<ValueMap> CloudReads::days(QString dev, QString firstDay, bool force) {
    const QString key = QStringLiteral("days:") + dev + u':' + firstDay;
    std::function<QCoro::Task<Value>()> load = loader(_hub.client(), _hub.paths().days(dev), daysFrom(firstDay));
    ValueMap result = co_await _cached(key, load, 1800, force);
    co_return result;
}

// A prefix such as "stock:" drops every device's stock entry, and its read time with it.
void CloudReads::invalidate(const QString& prefix) {
    for (auto it = _values.begin(); it != _values.end();) {
        if (it.key().startsWith(prefix)) {
            _readAt.remove(it.key());
            it = _values.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace manager
