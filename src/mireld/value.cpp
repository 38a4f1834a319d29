/*
 * Keeps each Value as a kind tag, 32 spare bits and one payload word. Scalars sit in the word, and
 * a text keeps the bare header of a QString buffer with its length in the spare bits. Lists and
 * blobs live in atomically counted nodes, and a map is constructed inside the union. Copies add a
 * reference through retain. release drops it or destroys the map and resets the value to Null,
 * which lets the move constructor and assignments rebuild over it. Accessors read the payload only
 * when the tag matches and otherwise answer an empty value.
 */
#include "mireld/value.h"

#include "mireld/errors.h"
#include "mireld/json_writer.h"
#include "mireld/value_slab.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace mireld {

namespace {

using TextData = QTypedArrayData<char16_t>;

// Finds where the characters begin from the header pointer alone, since a Value keeps only that
// pointer and the length.
char16_t* textStart(QArrayData* d) {
    return TextData::dataStart(d, alignof(TextData::AlignmentDummy));
}

// A text whose buffer starts at its allocation can be kept as the bare header pointer;
// raw, static or offset buffers are copied into a fresh one first, and so are buffers with
// much unused room (text built by appending), which a stored record would carry for good.
bool keepsAsHeader(const QString& s) {
    auto& dp = const_cast<QString&>(s).data_ptr();  // the free-space queries only read
    // Example: an 80-unit text may carry up to 18 spare units at its end and still be kept; more,
    // or any room at its start, forces a tight copy.
    return dp.d_ptr() != nullptr && dp.freeSpaceAtBegin() == 0 && dp.freeSpaceAtEnd() <= 8 + s.size() / 8;
}

}  // namespace

// Shared holder of a list: ref counts the Values pointing here, and fromSlab records which
// allocator made the node so that destroy undoes the same one.
struct Value::ListNode {
    std::atomic<int> ref{1};
    bool fromSlab = false;
    ValueList list;

    template <typename L>
    static ListNode* make(L&& list) {
        // When the slab gives no memory, the node comes from the heap instead.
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

// Blob nodes always come from new and are freed by delete in release.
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
    // An empty text keeps a null pointer with length 0, and asText then answers a null QString.
    if (s.isEmpty()) return;
    // The length must fit the 32-bit _aux.
    if (s.size() > qsizetype(UINT32_MAX)) throw ArgumentError(QStringLiteral("text too long"));
    QString owned = keepsAsHeader(s) ? std::move(s) : QString(s.constData(), s.size());
    _aux = std::uint32_t(owned.size());
    // Take over the QString's reference: its pointer is moved into storage that is never
    // destroyed, so no count changes hands.
    alignas(QString::DataPointer) unsigned char slot[sizeof(QString::DataPointer)];
    // owned is left holding an empty pointer, so its destructor releases nothing.
    auto* taken = ::new (slot) QString::DataPointer(std::move(owned.data_ptr()));
    _u.text = taken->d_ptr();
}
Value::Value(const char* utf8) : Value(QString::fromUtf8(utf8)) {}
// Nanoseconds below 1e9 fit the 32 spare bits; the seconds take the payload word.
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
// The map is constructed in place inside the union, so release and the move constructor must end
// its life explicitly.
Value::Value(const ValueMap& m) : _type(Type::Map) {
    ::new (&_u.map) ValueMap(m);
}
Value::Value(ValueMap&& m) noexcept : _type(Type::Map) {
    ::new (&_u.map) ValueMap(std::move(m));
}

Value::~Value() {
    release();
}

// Adds one reference to whatever the tag says the payload points to. Scalars need none, and the
// map is copied by its own constructor instead.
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

// Drops this value's share and resets it to Null, so a second call does nothing and the
// assignments can construct anew over it.
void Value::release() noexcept {
    switch (_type) {
        case Type::Text:
            if (_u.text) {
                // Rebuilding the pointer and letting it go drops our reference the way QString does.
                QString::DataPointer dp(static_cast<TextData*>(_u.text), textStart(_u.text), _aux);
            }
            break;
        case Type::List:
            // With acquire-release, the thread that takes the count to zero sees every other
            // holder's writes before destroying the node.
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
        // Every non-map payload is one 8-byte word, copied as bytes before retain adds the
        // reference.
        std::memcpy(&_u.i, &other._u.i, sizeof(qint64));
        retain();
    }
}

Value::Value(Value&& other) noexcept : _type(other._type), _aux(other._aux) {
    if (_type == Type::Map) {
        ::new (&_u.map) ValueMap(std::move(other._u.map));
        // The source's map must be destroyed here, because once its tag is Null its destructor no
        // longer would.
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
        // Copying before releasing keeps other alive when it lives inside this value, for instance
        // as an element of this value's own list.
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
    // The new QString takes over one reference, so one is added first and this value keeps its
    // own.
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
    // Returns a copy, which costs one reference for text, lists and blobs.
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
            // Plain double comparison: 0.0 equals -0.0, and a NaN differs even from itself.
            return _u.d == other._u.d;
        case Type::Text:
            // Length is compared first. Equal pointers cover shared buffers and two empty texts,
            // whose pointers are both null.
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

// Texts inside lists and maps appear unquoted: a list of 1 and "a" gives "[1, a]".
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

}  // namespace mireld
