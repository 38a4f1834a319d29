#pragma once
// A small ordered map for report figures: keys keep the order in which they first appeared, so
// a printed list of payment methods or cash-move types follows the day as it happened.
#include <QHash>
#include <QList>
#include <utility>

namespace services {

// A map that keeps its keys in the order they first appeared.
template <typename K, typename V>
class FirstSeenMap {
  public:
    using Entry = std::pair<K, V>;

    // The value of key, made (default value, placed last) when missing.
    V& operator[](const K& key) {
        const auto it = _index.constFind(key);
        if (it != _index.constEnd()) return _entries[*it].second;
        _index.insert(key, _entries.size());
        _entries.append(Entry{key, V{}});
        return _entries.last().second;
    }
    // The value of key, or fallback when missing.
    V value(const K& key, const V& fallback = V{}) const {
        const auto it = _index.constFind(key);
        return it == _index.constEnd() ? fallback : _entries[*it].second;
    }
    bool contains(const K& key) const { return _index.contains(key); }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    QList<K> keys() const {
        QList<K> out;
        out.reserve(_entries.size());
        for (const Entry& e : _entries) out.append(e.first);
        return out;
    }
    const QList<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.cbegin(); }
    auto end() const { return _entries.cend(); }

  private:
    QList<Entry> _entries;
    QHash<K, qsizetype> _index;
};

}  // namespace services
