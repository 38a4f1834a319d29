#pragma once
// The transactions the crash child commits, made from (seed, transaction id) alone, so the test
// can rebuild exactly what each id wrote and check a reopened file against it.
#include "mireld/value.h"
#include "database_snapshot.h"

#include <QString>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace mireld::crashtest {

inline const QString kItems = QStringLiteral("items");
inline const QString kProgress = QStringLiteral("progress");

struct Op {
    QString store;
    QString key;
    std::optional<Value> value;  // none: delete
};

// 1 to 20 item writes (updates, new records and deletions over a pool of keys, so superseded
// lines pile up and compactions come often), then the progress mark of the id.
inline std::vector<Op> transactionOps(quint64 seed, qint64 id) {
    std::mt19937_64 rng(seed * 1000003ULL + quint64(id));
    auto below = [&](int n) { return int(rng() % quint64(n)); };
    std::vector<Op> ops;
    const int count = 1 + below(20);
    for (int i = 0; i < count; ++i) {
        // A bounded pool of keys: the file stays small, and keys come, change and go.
        const QString key = QStringLiteral("k%1").arg(below(300), 3, 10, QChar(u'0'));
        if (below(100) < 20) {
            ops.push_back({kItems, key, std::nullopt});
            continue;
        }
        ValueMap value{{QStringLiteral("txn"), Value(qint64(id))},
                       {QStringLiteral("i"), Value(i)},
                       {QStringLiteral("name"), Value(QStringLiteral("صنف رقم %1").arg(below(100000)))},
                       {QStringLiteral("qty"), Value(qint64(below(1000000)) - 500000)}};
        ops.push_back({kItems, key, Value(value)});
    }
    ops.push_back({kProgress, QStringLiteral("last"), Value(ValueMap{{QStringLiteral("txn"), Value(qint64(id))}})});
    return ops;
}

using State = snapshot::State;

inline void apply(State& state, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        if (op.value)
            state[op.store][op.key] = *op.value;
        else
            state[op.store].erase(op.key);
    }
}

// Whether `actual` is `before` with some of the changes that lead to `after`: every record is
// as in one of the two.
inline bool isPartOf(const State& actual, const State& before, const State& after) {
    auto lookup = [](const State& state, const QString& store, const QString& key) -> std::optional<Value> {
        const auto s = state.find(store);
        if (s == state.end())
            return std::nullopt;
        const auto r = s->second.find(key);
        return r == s->second.end() ? std::nullopt : std::optional<Value>(r->second);
    };
    for (const State* state : {&actual, &before, &after}) {
        for (const auto& [store, records] : *state) {
            for (const auto& entry : records) {
                const std::optional<Value> now = lookup(actual, store, entry.first);
                if (now != lookup(before, store, entry.first) && now != lookup(after, store, entry.first))
                    return false;
            }
        }
    }
    return true;
}

}  // namespace mireld::crashtest
