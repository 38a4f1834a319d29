/*
 * Implements ValueMap as one reference-counted allocation: a header followed directly by the
 * entries in insertion order. Copies share the allocation. Each mutator first calls detach, which
 * copies the entries into a private block while others hold the block. grow moves or copies
 * entries into a larger block. Lookups scan the entries in order.
 */
#include "mireld/value_map.h"

#include "mireld/errors.h"
#include "mireld/value.h"
#include "mireld/value_slab.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace mireld {

struct ValueMap::Data {
    std::atomic<int> ref{1};
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    // Nonzero when the block came from slabAllocate, so destroy returns it through slabFree
    // instead of the heap.
    std::uint32_t fromSlab = 0;

    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }

    static Data* create(qsizetype capacity) {
        // Each Entry is 40 bytes, so a capacity of 4 takes sizeof(Data) + 160 bytes.
        const std::size_t bytes = sizeof(Data) + size_t(capacity) * sizeof(Entry);
        void* raw = slabAllocate(bytes);
        const bool fromSlab = raw != nullptr;
        if (!raw) raw = ::operator new(bytes);
        Data* d = ::new (raw) Data;
        d->capacity = std::uint32_t(capacity);
        d->fromSlab = fromSlab;
        return d;
    }
    static void destroy(Data* d) noexcept {
        Entry* e = d->entries();
        // Only the first size entries were constructed; the rest of the capacity is raw memory and
        // is not destroyed.
        for (std::uint32_t i = 0; i < d->size; ++i) e[i].~Entry();
        const bool fromSlab = d->fromSlab;
        d->~Data();
        if (fromSlab)
            slabFree(d);
        else
            ::operator delete(d);
    }
};
static_assert(sizeof(ValueMap::Entry) == 40);
static_assert(alignof(ValueMap::Entry) <= 16);

ValueMap::ValueMap() = default;

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries) {
    reserve(qsizetype(entries.size()));
    for (const auto& [k, v] : entries) insert(k, v);
}

ValueMap::ValueMap(const ValueMap& other) noexcept : _d(other._d) {
    // A copy only raises the count; the two maps share the entries until one of them writes.
    if (_d) _d->ref.fetch_add(1, std::memory_order_relaxed);
}

ValueMap::ValueMap(ValueMap&& other) noexcept : _d(other._d) {
    other._d = nullptr;
}

ValueMap& ValueMap::operator=(const ValueMap& other) noexcept {
    ValueMap copy(other);
    std::swap(_d, copy._d);
    return *this;
}

ValueMap& ValueMap::operator=(ValueMap&& other) noexcept {
    std::swap(_d, other._d);
    return *this;
}

ValueMap::~ValueMap() {
    // The owner that drops the count from 1 to 0 frees the block.
    if (_d && _d->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) Data::destroy(_d);
}

ValueMap::Entry* ValueMap::entries() const {
    return _d ? _d->entries() : nullptr;
}

qsizetype ValueMap::size() const {
    return _d ? _d->size : 0;
}

const Value* ValueMap::find(QStringView key) const {
    if (!_d) return nullptr;
    const Entry* e = _d->entries();
    for (std::uint32_t i = 0; i < _d->size; ++i) {
        if (e[i].key.size() == key.size() && QStringView(e[i].key) == key) return &e[i].value;
    }
    return nullptr;
}

Value ValueMap::value(QStringView key) const {
    const Value* v = find(key);
    return v ? *v : Value();
}

Value ValueMap::operator[](QStringView key) const {
    return value(key);
}

QStringList ValueMap::keys() const {
    QStringList out;
    out.reserve(size());
    for (const Entry& e : *this) out.append(e.key);
    return out;
}

const ValueMap::Entry& ValueMap::entryAt(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    return _d->entries()[i];
}

ValueMap::const_iterator ValueMap::begin() const {
    return entries();
}
ValueMap::const_iterator ValueMap::end() const {
    return _d ? _d->entries() + _d->size : nullptr;
}

void ValueMap::grow(qsizetype capacity) {
    Data* fresh = Data::create(capacity);
    if (_d) {
        Entry* from = _d->entries();
        Entry* to = fresh->entries();
        // A shared block must keep its entries intact for its other owners, so they are copied. A
        // private block's entries are moved out instead.
        const bool shared = _d->ref.load(std::memory_order_acquire) > 1;
        for (std::uint32_t i = 0; i < _d->size; ++i) {
            if (shared)
                ::new (&to[i]) Entry(from[i]);
            else
                ::new (&to[i]) Entry(std::move(from[i]));
        }
        fresh->size = _d->size;
        ValueMap old;
        old._d = _d;  // released (and its moved-from entries destroyed) here
    }
    _d = fresh;
}

void ValueMap::detach() {
    // Growing to the same capacity gives this map its own copy of the entries.
    if (_d && _d->ref.load(std::memory_order_acquire) > 1) grow(_d->capacity);
}

void ValueMap::reserve(qsizetype n) {
    if (n > qsizetype(UINT32_MAX)) throw ArgumentError(QStringLiteral("map too large"));
    // reserve never shrinks: a smaller n only detaches a shared block and leaves a private one as
    // it is.
    if (!_d || n > qsizetype(_d->capacity))
        grow(std::max<qsizetype>(n, size()));
    else
        detach();
}

void ValueMap::insert(const QString& keyRef, const Value& valueRef) {
    // Copies first: the arguments may live in this map's own entries, which detach and grow move.
    const QString key = keyRef;
    const Value value = valueRef;
    detach();
    if (_d) {
        Entry* e = _d->entries();
        for (std::uint32_t i = 0; i < _d->size; ++i) {
            // An existing key keeps its position; only its value is replaced.
            if (e[i].key == key) {
                e[i].value = value;
                return;
            }
        }
    }
    appendNew(key, value);
}

void ValueMap::appendNew(QString key, Value value) {
    detach();
    // Capacity starts at 4 and doubles, so the fifth entry moves four entries into a block of 8.
    if (!_d || _d->size == _d->capacity) grow(_d ? std::max<qsizetype>(4, qsizetype(_d->capacity) * 2) : 4);
    ::new (&_d->entries()[_d->size]) Entry{std::move(key), std::move(value)};
    ++_d->size;
}

void ValueMap::appendUnchecked(QString&& key, Value&& value) {
    Q_ASSERT(_d && _d->ref.load() == 1 && _d->size < _d->capacity);
    ::new (&_d->entries()[_d->size]) Entry{std::move(key), std::move(value)};
    ++_d->size;
}

void ValueMap::remove(QStringView key) {
    // Because the key is looked up first, removing an absent key never detaches a shared block.
    if (!find(key)) return;
    detach();
    Entry* e = _d->entries();
    std::uint32_t i = 0;
    while (QStringView(e[i].key) != key) ++i;
    // Later entries shift left by one to keep the order, and the moved-from last slot is
    // destroyed.
    for (; i + 1 < _d->size; ++i) e[i] = std::move(e[i + 1]);
    e[_d->size - 1].~Entry();
    --_d->size;
}

bool ValueMap::operator==(const ValueMap& other) const {
    // Two maps sharing a block, or both having no block, are equal at once. Otherwise order
    // counts, so {a, b} differs from {b, a}.
    if (_d == other._d) return true;
    if (size() != other.size()) return false;
    const Entry* a = begin();
    const Entry* b = other.begin();
    for (qsizetype i = 0; i < size(); ++i) {
        if (a[i].key != b[i].key || !(a[i].value == b[i].value)) return false;
    }
    return true;
}

}  // namespace mireld
