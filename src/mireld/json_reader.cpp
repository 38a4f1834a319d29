#include "mireld/json_reader.h"

#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/text_caches.h"
#include "mireld/value_check.h"

#include <simdjson.h>
#include <QHash>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

namespace mireld {

namespace od = simdjson::ondemand;

static_assert(JsonReader::kPadding >= simdjson::SIMDJSON_PADDING);

namespace {

[[noreturn]] void fail(simdjson::error_code e) {
    throw FormatError(QStringLiteral("invalid JSON: ") + QString::fromLatin1(simdjson::error_message(e)));
}

template <typename T, typename R>
T take(R&& result) {
    T out{};
    if (const auto e = std::forward<R>(result).get(out)) fail(e);
    return out;
}

std::string_view token(od::value& v) {
    return v.raw_json_token();
}
std::string_view token(od::document& d) {
    return take<std::string_view>(d.raw_json_token());
}

// The text of a key as it stands in the line, when it has no escapes (nearly always):
// read in place instead of copied out unescaped.
bool plainKey(const od::field& field, std::string_view* out) {
    const char* start = field.key().raw();
    for (const char* p = start;; ++p) {
        if (*p == '"') {
            *out = std::string_view(start, std::size_t(p - start));
            return true;
        }
        if (*p == '\\') return false;
    }
}

// A text value as it stands in the line when it has no escapes, from its token (the opening
// quote up to the next structural character). The parser's first pass has already checked
// the bytes are UTF-8 without raw control characters, so only an escape needs simdjson.
bool plainText(std::string_view token, std::string_view* out) {
    const char* start = token.data() + 1;
    const char* end = token.data() + token.size();
    for (const char* p = start; p < end; ++p) {
        if (*p == '"') {
            *out = std::string_view(start, std::size_t(p - start));
            return true;
        }
        if (*p == '\\') return false;
    }
    return false;
}

// An integer of at most 18 digits (so it fits 64 bits), alone in its token but for the
// whitespace after it: nearly every number of a record. Anything else - a fraction, an
// exponent, a leading zero, more digits, stray characters - goes the long way, which also
// refuses what is not a number.
bool smallInteger(std::string_view token, qint64* out) {
    const char* p = token.data();
    const char* end = p + token.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    std::uint64_t n = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) n = n * 10 + std::uint64_t(*p - '0');
    const std::size_t count = std::size_t(p - digits);
    if (count == 0 || count > 18 || (*digits == '0' && count > 1)) return false;
    for (; p < end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    *out = negative ? -qint64(n) : qint64(n);
    return true;
}

}  // namespace

struct JsonReader::Impl {
    struct Slot {
        QString key;
        Value value;
        bool raw;     // read without decoding: the member of an escape key
        bool shared;  // the key is the key table's one copy
    };

    const JsonEncodableCodec* codec;
    od::parser parser;
    std::string buffer;
    std::vector<Slot> members;
    std::vector<const void*> keyIds;  // beside members: the shared buffer of each key
    std::vector<Value> elements;
    Interner keys{1 << 16, 256, true};
    RecentTexts texts;
    explicit Impl(bool largeFile) : texts(largeFile ? std::size_t(1) << 16 : std::size_t(1) << 10) {}

    template <typename Source>
    Value number(Source& src) {
        switch (take<od::number_type>(src.get_number_type())) {
            case od::number_type::signed_integer:
                return Value(qint64(take<int64_t>(src.get_int64())));
            case od::number_type::unsigned_integer: {
                // Beyond qint64: a double, the closest JSON reading; beyond 64 bits from the digits.
                uint64_t u = 0;
                if (!src.get_uint64().get(u)) return Value(double(u));
                return bigNumber(token(src));
            }
            case od::number_type::floating_point_number: {
                double d = 0;
                if (const auto e = src.get_double().get(d)) fail(e);
                return Value(d);
            }
        }
        fail(simdjson::NUMBER_ERROR);
    }

    static Value bigNumber(std::string_view token) {
        double d = 0;
        const auto res = std::from_chars(token.data(), token.data() + token.size(), d);
        if (res.ec != std::errc() || !std::isfinite(d)) fail(simdjson::NUMBER_ERROR);
        return Value(d);
    }

    // simdjson's on-demand walk does not bound nesting; this keeps the recursion bounded.
    static constexpr int kMaxDepth = kMaxNesting;
    int depth = 0;

    struct Nest {
        int& depth;
        explicit Nest(int& d) : depth(d) {
            if (++depth > kMaxDepth) {
                --depth;
                fail(simdjson::DEPTH_ERROR);
            }
        }
        ~Nest() { --depth; }
    };

    Value value(od::value v, bool decode) {
        switch (take<od::json_type>(v.type())) {
            case od::json_type::object: {
                Nest nest(depth);
                return object(take<od::object>(v.get_object()), decode);
            }
            case od::json_type::array: {
                Nest nest(depth);
                return array(take<od::array>(v.get_array()), decode);
            }
            // A scalar read from its token is left unconsumed: the enclosing list or map steps
            // over it.
            case od::json_type::number: {
                qint64 n = 0;
                if (smallInteger(v.raw_json_token(), &n)) return Value(n);
                return number(v);
            }
            case od::json_type::string: {
                std::string_view plain;
                if (plainText(v.raw_json_token(), &plain)) return Value(texts.get(plain));
                return Value(texts.get(take<std::string_view>(v.get_string())));
            }
            case od::json_type::boolean:
                return Value(take<bool>(v.get_bool()));
            case od::json_type::null:
                if (!take<bool>(v.is_null())) fail(simdjson::N_ATOM_ERROR);
                return Value();
        }
        fail(simdjson::TAPE_ERROR);
    }

    Value array(od::array arr, bool decode) {
        const std::size_t start = elements.size();
        for (auto item : arr) {
            Value v = value(take<od::value>(item), decode);
            elements.push_back(std::move(v));
        }
        ValueList list;
        list.reserve(qsizetype(elements.size() - start));
        for (std::size_t i = start; i < elements.size(); ++i) list.append(std::move(elements[i]));
        elements.resize(start);
        return Value(std::move(list));
    }

    // Set while reading a line whose root object may be a record line's.
    JsonReader::LineMembers* lineMembers = nullptr;
    bool tookLine = false;

    // A root object with a "key" that is not null: its members go to lineMembers.
    bool takeLineMembers(std::size_t start, JsonReader::LineMembers& out) {
        static const QString kKey = QStringLiteral("key");
        static const QString kStore = QStringLiteral("store");
        static const QString kDeleted = QStringLiteral("deleted");
        static const QString kValue = QStringLiteral("value");
        std::size_t key = members.size();
        for (std::size_t i = start; i < members.size(); ++i)
            if (members[i].key == kKey) key = i;
        if (key == members.size() || members[key].value.isNull()) return false;
        out = JsonReader::LineMembers{};
        for (std::size_t i = start; i < members.size(); ++i) {
            const QString& name = members[i].key;
            if (i == key)
                out.key = std::move(members[i].value);
            else if (name == kStore)
                out.store = std::move(members[i].value);
            else if (name == kDeleted)
                out.deleted = std::move(members[i].value);
            else if (name == kValue)
                out.value = std::move(members[i].value);
        }
        members.resize(start);
        tookLine = true;
        return true;
    }

    // Past this many members an object finds a repeated key through a hash of its keys: a scan
    // of every earlier member for each one would make a crafted line of a million members
    // take hours. Below it the scan is cheaper than building the hash (a sale has 27 members).
    static constexpr std::size_t kScannedMembers = 64;

    // `line`: given for the root object of readLinePadded.
    Value object(od::object obj, bool decode, JsonReader::LineMembers* line = nullptr) {
        const std::size_t start = members.size();
        // The object's keys to their place in members, once it has many. The views stay valid
        // while members grows: moving a QString keeps its characters where they are.
        QHash<QStringView, std::size_t> index;
        for (auto item : obj) {
            od::field field = take<od::field>(std::move(item));
            std::string_view keyText;
            if (!plainKey(field, &keyText)) keyText = take<std::string_view>(field.unescaped_key());
            bool shared = false;
            QString key = keys.get(keyText, &shared);
            const bool raw = decode && key == codec->prefix();
            Value v = value(field.value(), decode && !raw);
            // Equal keys are either all shared or all not, and shared ones are equal exactly
            // when they are the same characters of the same buffer: a scan of pointers finds a
            // repeated key.
            std::size_t at = start;
            const void* id = key.constData();
            if (members.size() - start >= kScannedMembers) {
                if (index.isEmpty()) {
                    index.reserve(qsizetype(2 * kScannedMembers));
                    for (std::size_t i = start; i < members.size(); ++i) index.insert(QStringView(members[i].key), i);
                }
                at = index.value(QStringView(key), members.size());
            } else if (shared) {
                // The same start and length: an empty key's buffer starts where the next kept
                // key's does, so the start alone would take that key for a repeat of "".
                while (at < keyIds.size() && (keyIds[at] != id || members[at].key.size() != key.size())) ++at;
            } else {
                while (at < members.size() && (members[at].shared || members[at].key != key)) ++at;
            }
            if (at < members.size()) {
                // The last of a repeated member wins, in the place of the first.
                members[at].value = std::move(v);
                members[at].raw = raw;
            } else {
                members.push_back(Slot{std::move(key), std::move(v), raw, shared});
                keyIds.push_back(shared ? id : nullptr);
                if (!index.isEmpty()) index.insert(QStringView(members.back().key), members.size() - 1);
            }
        }
        const std::size_t n = members.size() - start;
        if (decode) {
            if (n == 1) {
                Slot& only = members[start];
                if (std::optional<Value> tagged = codec->decodeTagged(only.key, only.value)) {
                    members.resize(start);
                    keyIds.resize(start);
                    return *tagged;
                }
            }
            for (std::size_t i = start; i < members.size(); ++i) {
                if (members[i].raw) members[i].value = codec->decode(members[i].value);
            }
        }
        keyIds.resize(start);
        if (line && takeLineMembers(start, *line)) return Value();
        ValueMap map;
        if (n > 0) {
            map.reserve(qsizetype(n));
            for (std::size_t i = start; i < members.size(); ++i)
                map.appendUnchecked(std::move(members[i].key), std::move(members[i].value));
        }
        members.resize(start);
        return Value(std::move(map));
    }

    Value document(const char* data, std::size_t size, std::size_t capacity) {
        od::document doc = take<od::document>(parser.iterate(data, size, capacity));
        depth = 0;
        members.clear();
        keyIds.clear();
        elements.clear();
        const bool decode = codec != nullptr;
        Value out;
        const od::json_type rootType = take<od::json_type>(doc.type());
        switch (rootType) {
            case od::json_type::object:
                out = object(take<od::object>(doc.get_object()), decode, lineMembers);
                break;
            case od::json_type::array:
                out = array(take<od::array>(doc.get_array()), decode);
                break;
            case od::json_type::number:
                out = number(doc);
                break;
            case od::json_type::string:
                out = Value(textFromUtf8(take<std::string_view>(doc.get_string())));
                break;
            case od::json_type::boolean:
                out = Value(take<bool>(doc.get_bool()));
                break;
            case od::json_type::null:
                if (!take<bool>(doc.is_null())) fail(simdjson::N_ATOM_ERROR);
                break;
        }
        // A scalar root is checked for left-over text by simdjson itself. After a list or map
        // the position is past the end of the text unless something follows.
        const char* rest = nullptr;
        if ((rootType == od::json_type::object || rootType == od::json_type::array) &&
            doc.current_location().get(rest) == simdjson::SUCCESS)
            fail(simdjson::TRAILING_CONTENT);
        return out;
    }
};

namespace {

// A line's whole value when it is a map with a non-null "key": its members into `members`.
bool takeFromMap(const Value& whole, JsonReader::LineMembers& members) {
    if (!whole.isMap()) return false;
    const ValueMap& map = whole.asMap();
    const Value* key = map.find(u"key");
    if (!key || key->isNull()) return false;
    members = JsonReader::LineMembers{*key, map.value(u"store"), map.value(u"deleted"), map.value(u"value")};
    return true;
}

}  // namespace

std::optional<Value> JsonReader::readLinePadded(const char* data, std::size_t size, std::size_t capacity,
                                                LineMembers& members) {
    Value whole;
    if (capacity < size + kPadding) {
        whole = read(QByteArrayView(data, qsizetype(size)));
    } else {
        _d->lineMembers = &members;
        _d->tookLine = false;
        try {
            whole = _d->document(data, size, capacity);
        } catch (...) {
            _d->lineMembers = nullptr;
            throw;
        }
        _d->lineMembers = nullptr;
        if (_d->tookLine) return std::nullopt;
    }
    // Also a root that decodes to such a map (an escaped one).
    if (takeFromMap(whole, members)) return std::nullopt;
    return whole;
}

JsonReader::JsonReader(const JsonEncodableCodec* codec, bool largeFile)
    : _d(std::make_unique<Impl>(largeFile)) {
    _d->codec = codec;
}

JsonReader::~JsonReader() = default;

Value JsonReader::read(QByteArrayView text) {
    const std::size_t n = std::size_t(text.size());
    if (_d->buffer.size() < n + kPadding) _d->buffer.resize(n + kPadding);
    std::memcpy(_d->buffer.data(), text.data(), n);
    return _d->document(_d->buffer.data(), n, _d->buffer.size());
}

Value JsonReader::readPadded(const char* data, std::size_t size, std::size_t capacity) {
    if (capacity < size + kPadding) return read(QByteArrayView(data, qsizetype(size)));
    return _d->document(data, size, capacity);
}

}  // namespace mireld
