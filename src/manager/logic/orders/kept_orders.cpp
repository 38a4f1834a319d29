#include "manager/logic/orders/kept_orders.h"

#include "manager/logic/hub/hub.h"
#include "manager/logic/hub/json_file.h"
#include "services/sync/vocabulary/lenient_value.h"

namespace manager {

using mireld::Value;
using mireld::ValueMap;

KeptOrders::KeptOrders(MgrData& hub, QString fileName)
    : _hub(hub), _fileName(std::move(fileName)), _retry(hub.clock()) {}

RetryId& KeptOrders::recall(std::optional<qint64> now) {
    const QString shop = _hub.shop();
    if (_recalled && shop == _shop) return _retry;
    _shop = shop;
    _recalled = true;
    const QString path = _hub.filePath(_fileName);
    const std::optional<Value> kept = path.isEmpty() ? std::nullopt : readJsonFile(path);
    _retry.load(kept ? cloud::asMap(*kept).value(shop) : Value(), now);
    return _retry;
}

void KeptOrders::keep(std::optional<qint64> now) {
    const QString path = _hub.filePath(_fileName);
    if (path.isEmpty()) return;
    ValueMap all;
    if (const std::optional<Value> kept = readJsonFile(path)) {
        // Another account's orders are kept while they may still run, as this one's are.
        RetryId other(_hub.clock());
        for (const auto& e : cloud::asMap(*kept)) {
            if (e.key == _shop) continue;
            other.load(e.value, now);
            const Value still = other.toValue(now);
            if (!still.asList().isEmpty()) all.insert(e.key, still);
        }
    }
    const Value mine = _retry.toValue(now);
    if (!mine.asList().isEmpty()) all.insert(_shop, mine);
    writeJsonFile(path, Value(all));
}

}  // namespace manager
