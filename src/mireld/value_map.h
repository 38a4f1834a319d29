#pragma once
// The map of the engine's values; Value (value.h) holds one and defines its entries.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <utility>

namespace mireld {

class Value;

// A map from text to values that keeps insertion order; implicitly shared, copy-on-write.
// Lookups are linear for small maps; records of this system hold a few dozen keys at most.
class ValueMap {
  public:
    struct Entry;  // { QString key; Value value; }, defined after Value

    ValueMap();
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);
    ValueMap(const ValueMap& other) noexcept;
    ValueMap(ValueMap&& other) noexcept;
    ValueMap& operator=(const ValueMap& other) noexcept;
    ValueMap& operator=(ValueMap&& other) noexcept;
    ~ValueMap();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    bool contains(QStringView key) const { return find(key) != nullptr; }
    const Value* find(QStringView key) const;  // nullptr when absent
    Value value(QStringView key) const;        // null when absent
    Value operator[](QStringView key) const;
    QStringList keys() const;
    const Entry& entryAt(qsizetype i) const;

    // Replaces the value in place (keeping the key's position) or appends a new key.
    void insert(const QString& key, const Value& value);
    // Appends a key the caller knows is not in the map, without looking for it: a large map
    // rebuilt from one whose keys are already unique costs one pass, not one search per key.
    void appendNew(QString key, Value value);
    void remove(QStringView key);
    // Room for n entries, so a map built member by member allocates once.
    void reserve(qsizetype n);

    // Iteration over entries in insertion order.
    using const_iterator = const Entry*;
    const_iterator begin() const;
    const_iterator end() const;

    bool operator==(const ValueMap& other) const;  // same keys in the same order, equal values

  private:
    // One allocation: a reference count, the size and capacity, then the entries in order.
    struct Data;
    Data* _d = nullptr;
    void detach();
    void grow(qsizetype capacity);
    Entry* entries() const;
    // Appends without looking for the key; the caller knows it is new and reserved room.
    void appendUnchecked(QString&& key, Value&& value);
    friend class JsonReader;
};

}  // namespace mireld
