#include "mireld/value.h"

#include "mireld/errors.h"
#include "mireld/json_writer.h"
#include "mireld/value_slab.h"
#include "platform/huge_pages.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace mireld {

namespace {

using TextData = QTypedArrayData<char16_t>;

char16_t* textStart(QArrayData* d) {
    return TextData::dataStart(d, alignof(TextData::AlignmentDummy));
}

// A text whose buffer starts at its allocation can be kept as the bare header pointer;
// raw, static or offset buffers are copied into a fresh one first, and so are buffers with
// much unused room (text built by appending), which a stored record would carry for good.
bool keepsAsHeader(const QString& s) {
    auto& dp = const_cast<QString&>(s).data_ptr();  // the free-space queries only read
    return dp.d_ptr() != nullptr && dp.freeSpaceAtBegin() == 0 && dp.freeSpaceAtEnd() <= 8 + s.size() / 8;
}

// ---- Slab of a large reading (see value_slab.h) ------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabsOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabsOn = false;
#else
constexpr bool kSlabsOn = true;
#endif
#else
constexpr bool kSlabsOn = true;
#endif

constexpr std::size_t kSlabBlock = platform::memory::kHugeBlockBytes;
// Larger pieces come from the heap: a block holds many pieces, or its tail is wasted.
constexpr std::size_t kSlabLargest = 16 << 10;
constexpr std::size_t kSlabAlign = 16;

// At the start of each block. `live` starts far above any count of pieces, so that the
// cutting thread need not count each piece on it: when it lets go of the block it takes
// back what it did not cut, and each freed piece takes one.
struct alignas(64) SlabBlock {
    static constexpr std::int64_t kUncut = std::int64_t(1) << 60;
    std::atomic<std::int64_t> live{kUncut};
};

std::atomic<long long> g_slabBlocks{0};

void freeBlock(SlabBlock* block) noexcept {
    block->~SlabBlock();
    platform::memory::freeHugeBlock(block);
    g_slabBlocks.fetch_sub(1, std::memory_order_relaxed);
}

struct ThreadSlab {
    int scopes = 0;
    SlabBlock* block = nullptr;
    std::size_t used = 0;
    std::int64_t cut = 0;

    void retire() {
        if (!block) return;
        SlabBlock* b = block;
        block = nullptr;
        // Nothing is cut from the rest any more: its memory goes back now, not with the block.
        platform::memory::discardPages(reinterpret_cast<char*>(b) + used, kSlabBlock - used);
        if (b->live.fetch_sub(SlabBlock::kUncut - cut, std::memory_order_acq_rel) == SlabBlock::kUncut - cut)
            freeBlock(b);
    }
};

thread_local ThreadSlab t_slab;

// A piece of the thread's slab, or nullptr when the thread has none or the piece is large.
void* slabAllocate(std::size_t bytes) {
    if (!kSlabsOn) return nullptr;
    ThreadSlab& slab = t_slab;
    if (slab.scopes == 0 || bytes > kSlabLargest) return nullptr;
    bytes = (bytes + kSlabAlign - 1) & ~(kSlabAlign - 1);
    if (!slab.block || slab.used + bytes > kSlabBlock) {
        slab.retire();
        void* raw = platform::memory::allocateHugeBlock();
        if (!raw) return nullptr;
        g_slabBlocks.fetch_add(1, std::memory_order_relaxed);
        slab.block = ::new (raw) SlabBlock;
        slab.used = sizeof(SlabBlock);
        slab.cut = 0;
    }
    void* piece = reinterpret_cast<char*>(slab.block) + slab.used;
    slab.used += bytes;
    ++slab.cut;
    return piece;
}

void slabFree(void* piece) noexcept {
    auto* block = reinterpret_cast<SlabBlock*>(reinterpret_cast<std::uintptr_t>(piece) &
                                               ~std::uintptr_t(kSlabBlock - 1));
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(block);
}

}  // namespace

ValueSlabScope::ValueSlabScope() {
    ++t_slab.scopes;
}

ValueSlabScope::~ValueSlabScope() {
    if (--t_slab.scopes == 0) t_slab.retire();
}

bool ValueSlabScope::enabled() {
    return kSlabsOn;
}

long long ValueSlabScope::blocksInUse() {
    return g_slabBlocks.load(std::memory_order_relaxed);
}

struct Value::ListNode {
    std::atomic<int> ref{1};
    bool fromSlab = false;
    ValueList list;

    template <typename L>
    static ListNode* make(L&& list) {
        if (void* piece = slabAllocate(sizeof(ListNode))) {
            auto* node = ::new (piece) ListNode{{1}, true, std::forward<L>(list)};
            return node;
        }
        return new ListNode{{1}, false, std::forward<L>(list)};
    }
    static void destroy(ListNode* node) noexcept {
        if (node->fromSlab) {
            node->~ListNode();
            slabFree(node);
        } else {
            delete node;
        }
    }
};

struct Value::BlobNode {
    std::atomic<int> ref{1};
    Blob blob;
};

// ---- Value -----------------------------------------------------------------------------

Value::Value() = default;
Value::Value(std::nullptr_t) {}
Value::Value(bool b) : _type(Type::Bool) {
    _u.b = b;
}
Value::Value(int i) : _type(Type::Int) {
    _u.i = i;
}
Value::Value(long i) : _type(Type::Int) {
    _u.i = i;
}
Value::Value(long long i) : _type(Type::Int) {
    _u.i = i;
}
Value::Value(double d) : _type(Type::Double) {
    _u.d = d;
}
Value::Value(const QString& s) : Value(QString(s)) {}
Value::Value(QString&& s) : _type(Type::Text) {
    _u.text = nullptr;
    if (s.isEmpty()) return;
    if (s.size() > qsizetype(UINT32_MAX)) throw ArgumentError(QStringLiteral("text too long"));
    QString owned = keepsAsHeader(s) ? std::move(s) : QString(s.constData(), s.size());
    _aux = std::uint32_t(owned.size());
    // Take over the QString's reference: its pointer is moved into storage that is never
    // destroyed, so no count changes hands.
    alignas(QString::DataPointer) unsigned char slot[sizeof(QString::DataPointer)];
    auto* taken = ::new (slot) QString::DataPointer(std::move(owned.data_ptr()));
    _u.text = taken->d_ptr();
}
Value::Value(const char* utf8) : Value(QString::fromUtf8(utf8)) {}
Value::Value(const Timestamp& t) : _type(Type::Timestamp), _aux(std::uint32_t(t.nanoseconds())) {
    _u.i = t.seconds();
}
Value::Value(const Blob& b) : _type(Type::Blob) {
    _u.blob = new BlobNode{{1}, b};
}
Value::Value(const ValueList& l) : _type(Type::List) {
    _u.list = ListNode::make(l);
}
Value::Value(ValueList&& l) : _type(Type::List) {
    _u.list = ListNode::make(std::move(l));
}
Value::Value(const ValueMap& m) : _type(Type::Map) {
    ::new (&_u.map) ValueMap(m);
}
Value::Value(ValueMap&& m) noexcept : _type(Type::Map) {
    ::new (&_u.map) ValueMap(std::move(m));
}

Value::~Value() {
    release();
}

void Value::retain() const noexcept {
    switch (_type) {
        case Type::Text:
            if (_u.text) _u.text->ref();
            break;
        case Type::List:
            _u.list->ref.fetch_add(1, std::memory_order_relaxed);
            break;
        case Type::Blob:
            _u.blob->ref.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void Value::release() noexcept {
    switch (_type) {
        case Type::Text:
            if (_u.text) {
                // Rebuilding the pointer and letting it go drops our reference the way QString does.
                QString::DataPointer dp(static_cast<TextData*>(_u.text), textStart(_u.text), _aux);
            }
            break;
        case Type::List:
            if (_u.list->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) ListNode::destroy(_u.list);
            break;
        case Type::Blob:
            if (_u.blob->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete _u.blob;
            break;
        case Type::Map:
            _u.map.~ValueMap();
            break;
        default:
            break;
    }
    _type = Type::Null;
    _aux = 0;
    _u.i = 0;
}

Value::Value(const Value& other) noexcept : _type(other._type), _aux(other._aux) {
    if (_type == Type::Map) {
        ::new (&_u.map) ValueMap(other._u.map);
    } else {
        std::memcpy(&_u.i, &other._u.i, sizeof(qint64));
        retain();
    }
}

Value::Value(Value&& other) noexcept : _type(other._type), _aux(other._aux) {
    if (_type == Type::Map) {
        ::new (&_u.map) ValueMap(std::move(other._u.map));
        other._u.map.~ValueMap();
    } else {
        std::memcpy(&_u.i, &other._u.i, sizeof(qint64));
    }
    other._type = Type::Null;
    other._aux = 0;
    other._u.i = 0;
}

Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        release();
        ::new (this) Value(std::move(other));
    }
    return *this;
}

bool Value::asBool() const {
    return _type == Type::Bool && _u.b;
}
qint64 Value::asInt() const {
    return _type == Type::Int ? _u.i : 0;
}
double Value::asDouble() const {
    if (_type == Type::Double) return _u.d;
    if (_type == Type::Int) return double(_u.i);
    return 0.0;
}

QString Value::asText() const {
    if (_type != Type::Text || !_u.text) return QString();
    _u.text->ref();
    return QString(QString::DataPointer(static_cast<TextData*>(_u.text), textStart(_u.text), _aux));
}

QStringView Value::textView() const {
    if (_type != Type::Text || !_u.text) return {};
    return QStringView(textStart(_u.text), qsizetype(_aux));
}

Timestamp Value::asTimestamp() const {
    if (_type != Type::Timestamp) return Timestamp(0, 0);
    return Timestamp(_u.i, _aux);
}

Blob Value::asBlob() const {
    return _type == Type::Blob ? _u.blob->blob : Blob();
}

const ValueList& Value::asList() const {
    static const ValueList empty;
    return _type == Type::List ? _u.list->list : empty;
}

const ValueMap& Value::asMap() const {
    static const ValueMap empty;
    return _type == Type::Map ? _u.map : empty;
}

Value Value::operator[](QStringView key) const {
    if (_type != Type::Map) return Value();
    const Value* v = _u.map.find(key);
    return v ? *v : Value();
}

Value Value::at(qsizetype index) const {
    if (_type != Type::List || index < 0 || index >= _u.list->list.size()) return Value();
    return _u.list->list.at(index);
}

bool Value::operator==(const Value& other) const {
    if (_type != other._type) return false;
    switch (_type) {
        case Type::Null:
            return true;
        case Type::Bool:
            return _u.b == other._u.b;
        case Type::Int:
            return _u.i == other._u.i;
        case Type::Double:
            return _u.d == other._u.d;
        case Type::Text:
            if (_aux != other._aux) return false;
            if (_u.text == other._u.text) return true;
            return std::memcmp(textStart(_u.text), textStart(other._u.text), _aux * sizeof(char16_t)) == 0;
        case Type::Timestamp:
            return _u.i == other._u.i && _aux == other._aux;
        case Type::Blob:
            return _u.blob == other._u.blob || _u.blob->blob == other._u.blob->blob;
        case Type::List:
            return _u.list == other._u.list || _u.list->list == other._u.list->list;
        case Type::Map:
            return _u.map == other._u.map;
    }
    return false;
}

QString Value::typeName() const {
    switch (_type) {
        case Type::Null:
            return QStringLiteral("Null");
        case Type::Bool:
            return QStringLiteral("bool");
        case Type::Int:
            return QStringLiteral("int");
        case Type::Double:
            return QStringLiteral("double");
        case Type::Text:
            return QStringLiteral("String");
        case Type::Timestamp:
            return QStringLiteral("Timestamp");
        case Type::Blob:
            return QStringLiteral("Blob");
        case Type::List:
            return QStringLiteral("List");
        case Type::Map:
            return QStringLiteral("Map");
    }
    return QString();
}

QString Value::toString() const {
    switch (_type) {
        case Type::Null:
            return QStringLiteral("null");
        case Type::Bool:
            return _u.b ? QStringLiteral("true") : QStringLiteral("false");
        case Type::Int:
            return QString::number(_u.i);
        case Type::Double:
            return JsonWriter::doubleText(_u.d);
        case Type::Text:
            return asText();
        case Type::Timestamp:
            return asTimestamp().toString();
        case Type::Blob:
            return _u.blob->blob.toString();
        case Type::List: {
            QString out = QStringLiteral("[");
            bool first = true;
            for (const Value& v : _u.list->list) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                out += v.toString();
            }
            return out + QLatin1Char(']');
        }
        case Type::Map: {
            QString out = QStringLiteral("{");
            bool first = true;
            for (const auto& e : _u.map) {
                if (!first) out += QStringLiteral(", ");
                first = false;
                out += e.key + QStringLiteral(": ") + e.value.toString();
            }
            return out + QLatin1Char('}');
        }
    }
    return QString();
}

// ---- ValueMap --------------------------------------------------------------------------

struct ValueMap::Data {
    std::atomic<int> ref{1};
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    std::uint32_t fromSlab = 0;

    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }

    static Data* create(qsizetype capacity) {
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
    if (_d && _d->ref.load(std::memory_order_acquire) > 1) grow(_d->capacity);
}

void ValueMap::reserve(qsizetype n) {
    if (n > qsizetype(UINT32_MAX)) throw ArgumentError(QStringLiteral("map too large"));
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
            if (e[i].key == key) {
                e[i].value = value;
                return;
            }
        }
    }
    if (!_d || _d->size == _d->capacity) grow(_d ? std::max<qsizetype>(4, qsizetype(_d->capacity) * 2) : 4);
    ::new (&_d->entries()[_d->size]) Entry{key, value};
    ++_d->size;
}

void ValueMap::appendUnchecked(QString&& key, Value&& value) {
    Q_ASSERT(_d && _d->ref.load() == 1 && _d->size < _d->capacity);
    ::new (&_d->entries()[_d->size]) Entry{std::move(key), std::move(value)};
    ++_d->size;
}

void ValueMap::remove(QStringView key) {
    if (!find(key)) return;
    detach();
    Entry* e = _d->entries();
    std::uint32_t i = 0;
    while (QStringView(e[i].key) != key) ++i;
    for (; i + 1 < _d->size; ++i) e[i] = std::move(e[i + 1]);
    e[_d->size - 1].~Entry();
    --_d->size;
}

bool ValueMap::operator==(const ValueMap& other) const {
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
