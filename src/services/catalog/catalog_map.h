#pragma once
// The catalogue's map: text key -> value, kept in insertion order. Storing under a key that
// is present replaces the value in its place; a removed key that comes back goes last. Every
// pass over the catalogue runs in this order, so "the product indexed later owns a shared
// barcode" and "equal names keep their load order" mean the same thing on every run.
//
// Each entry keeps a slot number for as long as it lives: removing one leaves a hole instead
// of moving the later ones, so the catalogue's indexes can refer to products by slot and stay
// valid. Holes are dropped by clear(). generation() changes with every removal, clear and
// swap, so that an index built over the slots knows to rebuild.
#include "platform/huge_pages.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace services {

template <typename V>
class CatalogMap {
  public:
    struct Slot {
        QString key;
        V value;
        bool live = true;
    };

    qsizetype size() const { return _live; }
    bool isEmpty() const { return _live == 0; }
    bool contains(const QString& key) const { return _index.contains(key); }

    // The value, or fallback when the key is absent.
    V value(const QString& key, const V& fallback = V()) const {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? fallback : _slots[size_t(*it)].value;
    }
    // The stored value, or nullptr. The pointer lasts until the next insert of a new key.
    const V* find(const QString& key) const {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? nullptr : &_slots[size_t(*it)].value;
    }
    V* find(const QString& key) {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? nullptr : &_slots[size_t(*it)].value;
    }

    // Replaces the value in its place, or appends a new entry.
    void insert(const QString& key, V value) {
        const auto it = _index.constFind(key);
        if (it != _index.cend()) {
            _slots[size_t(*it)].value = std::move(value);
            return;
        }
        _index.insert(key, qsizetype(_slots.size()));
        _slots.push_back(Slot{key, std::move(value), true});
        ++_live;
    }
    // The stored value, appending a default one when the key is absent.
    V& operator[](const QString& key) {
        if (!_index.contains(key)) insert(key, V());
        return _slots[size_t(_index.value(key))].value;
    }
    // Removes the entry; nothing happens when it is absent.
    void remove(const QString& key) {
        const auto it = _index.find(key);
        if (it == _index.end()) return;
        Slot& s = _slots[size_t(*it)];
        s.live = false;
        s.value = V();
        _index.erase(it);
        --_live;
        ++_generation;
    }
    void clear() {
        _slots.clear();
        _index.clear();
        _live = 0;
        ++_generation;
    }
    // Room for n entries. A fresh map asks for huge pages first: a supermarket's products
    // fill tens of megabytes at start-up, a page fault per 4 KB otherwise.
    void reserve(qsizetype n) {
        const bool fresh = _slots.capacity() == 0;
        _slots.reserve(size_t(n));
        if (fresh) platform::memory::adviseHugePages(_slots.data(), _slots.capacity() * sizeof(Slot));
        _index.reserve(n);
    }

    // Slot access for indexes that refer to entries by number (holes included).
    qsizetype slotCount() const { return qsizetype(_slots.size()); }
    const Slot& slot(qsizetype i) const { return _slots[size_t(i)]; }
    std::optional<qsizetype> slotOf(const QString& key) const {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? std::nullopt : std::optional<qsizetype>(*it);
    }
    // Changes with every remove, clear and swap: what was built over the slots is out of date.
    quint64 generation() const { return _generation; }

    // Iteration over the live entries in order; *it is the slot (key, value).
    class const_iterator {
      public:
        const_iterator(const std::vector<Slot>* all, size_t i) : _slots(all), _i(i) { skip(); }
        const Slot& operator*() const { return (*_slots)[_i]; }
        const Slot* operator->() const { return &(*_slots)[_i]; }
        const_iterator& operator++() {
            ++_i;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return _i == o._i; }

      private:
        void skip() {
            while (_i < _slots->size() && !(*_slots)[_i].live) ++_i;
        }
        const std::vector<Slot>* _slots;
        size_t _i;
    };
    const_iterator begin() const { return const_iterator(&_slots, 0); }
    const_iterator end() const { return const_iterator(&_slots, _slots.size()); }

    // Takes other's entries whole (the load's swap).
    void swap(CatalogMap& other) noexcept {
        std::swap(_slots, other._slots);
        std::swap(_index, other._index);
        std::swap(_live, other._live);
        _generation = other._generation = std::max(_generation, other._generation) + 1;
    }

  private:
    std::vector<Slot> _slots;
    QHash<QString, qsizetype> _index;
    qsizetype _live = 0;
    quint64 _generation = 0;
};

}  // namespace services
