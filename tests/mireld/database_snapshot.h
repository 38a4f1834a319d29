#pragma once
// The whole content of a database's stores as plain maps, for tests that compare states.
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/value.h"

#include <QString>
#include <QStringList>
#include <map>

namespace mireld::snapshot {

// store -> text key -> value; stores without records are left out.
using State = std::map<QString, std::map<QString, Value>>;

inline State read(const MireldDatabase& db) {
    State state;
    for (const auto& store : db.stores()) {
        for (const ImmutableMireldRecord& record : store->currentRecords())
            state[store->name()][record.key().asText()] = record.rawValue();
    }
    std::erase_if(state, [](const auto& entry) { return entry.second.empty(); });
    return state;
}

// What differs between two states, "" when nothing: readable in a test failure.
inline QString diff(const State& actual, const State& expected) {
    QStringList out;
    auto txnOf = [](const Value& v) { return v.toString().left(60); };
    for (const auto& [store, records] : expected) {
        const auto other = actual.find(store);
        for (const auto& [key, value] : records) {
            if (other == actual.end() || !other->second.contains(key))
                out << store + u'/' + key + QStringLiteral(" missing: ") + txnOf(value);
            else if (!(other->second.at(key) == value))
                out << store + u'/' + key + QStringLiteral(" is ") + txnOf(other->second.at(key)) +
                           QStringLiteral(", expected ") + txnOf(value);
        }
    }
    for (const auto& [store, records] : actual) {
        const auto other = expected.find(store);
        for (const auto& [key, value] : records) {
            if (other == expected.end() || !other->second.contains(key))
                out << store + u'/' + key + QStringLiteral(" unexpected: ") + txnOf(value);
        }
    }
    if (out.size() > 12) out = out.mid(0, 12) << QStringLiteral("...");
    return out.join(QStringLiteral("; "));
}

}  // namespace mireld::snapshot
