#pragma once
// The transactions the crash child commits, made from (seed, transaction id) alone, so the test
// can rebuild exactly what each id wrote and check a reopened file against it.
#include "database_snapshot.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/value.h"
#include "platform/fault_injecting_file_system.h"

#include <unistd.h>
#include <QString>
#include <cstdio>
#include <exception>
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
        const QString key = QStringLiteral("k%1").arg(below(150), 3, 10, QChar(u'0'));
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
    ops.push_back(
        {kProgress, QStringLiteral("last"), Value(ValueMap{{QStringLiteral("txn"), Value(qint64(id))}})});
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
        if (s == state.end()) return std::nullopt;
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

// The work of the process the crash test kills: opens the database and commits transactions
// in a loop, continuing from the id the file holds, and writes "ready <last id>" and then
// "<id> <compactCount>" to outFd once each commit call has returned. With a fault, the process
// kills itself at that file call, so kills land exactly inside a compaction or between a write
// and its flush. Answers an exit code; runs until killed or for 3000 transactions.
inline int runCommitLoop(const QString& path, quint64 seed, const std::optional<platform::Fault>& fault,
                         int outFd) {
    auto say = [outFd](const QByteArray& line) {
        const QByteArray out = line + '\n';
        // One write per line: the parent reads whole lines even when the kill comes right after.
        return ::write(outFd, out.constData(), size_t(out.size())) == out.size();
    };
    platform::FaultInjectingFileSystem fs;
    if (fault) fs.add(*fault);
    try {
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        const ImmutableMireldRecord* last =
            db->store(kProgress).committedRecord(Value(QStringLiteral("last")));
        qint64 id = last ? last->rawValue()[u"txn"].asInt() : 0;
        if (!say("ready " + QByteArray::number(id))) return 3;
        for (int n = 0; n < 3000; ++n) {
            const std::vector<Op> ops = transactionOps(seed, ++id);
            db->transaction([&](MireldTransaction& txn) {
                for (const Op& op : ops) {
                    MireldStore& store = txn.store(op.store);
                    if (op.value)
                        store.txnPut(txn, *op.value, Value(op.key));
                    else
                        store.txnDelete(txn, Value(op.key));
                }
            });
            if (!say(QByteArray::number(id) + ' ' + QByteArray::number(db->exportStat().compactCount)))
                return 3;
        }
        db->close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "commit loop: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace mireld::crashtest
