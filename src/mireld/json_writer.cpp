#include "mireld/json_writer.h"

#include "mireld/errors.h"
#include "mireld/value_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace mireld {

namespace {

[[noreturn]] void unwritable(const Value& v) {
    throw ArgumentError(QStringLiteral("not supported"), v.typeName() + QStringLiteral(" in JSON text"), v);
}

[[noreturn]] void tooDeep(const Value& v) {
    throw ArgumentError(QStringLiteral("lists and maps nested more than %1 deep").arg(kMaxNesting),
                        v.typeName() + QStringLiteral(" in JSON text"), v);
}

// Shortest round-trip digits, with ".0" added when they would read back as an integer.
qsizetype formatDouble(char* buf, size_t size, double d) {
    const auto res = std::to_chars(buf, buf + size, d);
    qsizetype n = res.ptr - buf;
    bool looksIntegral = true;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '.' || c == 'e' || c == 'E') looksIntegral = false;
    }
    if (looksIntegral) {
        buf[n++] = '.';
        buf[n++] = '0';
    }
    return n;
}

// For each ASCII character: 0 when it stands as it is inside a JSON string, else the letter
// after its backslash ('u' for the \u00XX form).
constexpr auto kEscape = [] {
    struct Table {
        char c[128] = {};
    } t;
    for (int i = 0; i < 0x20; ++i) t.c[i] = 'u';
    t.c[int('\b')] = 'b';
    t.c[int('\f')] = 'f';
    t.c[int('\n')] = 'n';
    t.c[int('\r')] = 'r';
    t.c[int('\t')] = 't';
    t.c[int('"')] = '"';
    t.c[int('\\')] = '\\';
    return t;
}();

// Writes straight into the spare room of a byte array: each piece makes room for its largest
// form first, so the characters go in without a check per byte. The array is cut back to what
// was written when the writer ends, also when a throw ends it.
class ByteOut {
  public:
    explicit ByteOut(QByteArray& out) : _out(out), _size(out.size()), _room(out.size()), _base(nullptr) {}
    ~ByteOut() { _out.resize(_size); }
    ByteOut(const ByteOut&) = delete;
    ByteOut& operator=(const ByteOut&) = delete;

    // A pointer to at least n writable bytes at the end; done(p) marks the bytes up to p written.
    char* room(qsizetype n) {
        if (_room - _size < n) grow(n);
        return _base + _size;
    }
    void done(const char* end) { _size = end - _base; }

    void put(char c) { *room(1) = c, ++_size; }
    void put(const char* s, qsizetype n) {
        std::memcpy(room(n), s, size_t(n));
        _size += n;
    }

  private:
    void grow(qsizetype n) {
        // The array's own room first (a batch reserved ahead), else half as much again.
        const qsizetype want = _size + n;
        _room = want <= _out.capacity() ? _out.capacity() : std::max(want, _size + _size / 2 + 256);
        _out.resize(_room);  // the new bytes are uninitialised; only written ones are kept
        _base = _out.data();
    }

    QByteArray& _out;
    qsizetype _size;
    qsizetype _room;
    char* _base;
};

void writeText(ByteOut& out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    // At most six bytes per UTF-16 unit (\u00XX), and the quotes.
    char* p = out.room(n * 6 + 2);
    *p++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            const char esc = kEscape.c[c];
            if (!esc) {
                *p++ = char(c);
            } else if (esc != 'u') {
                p[0] = '\\';
                p[1] = esc;
                p += 2;
            } else {
                const char form[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                std::memcpy(p, form, 6);
                p += 6;
            }
            continue;
        }
        if (c < 0x800) {
            p[0] = char(0xC0 | (c >> 6));
            p[1] = char(0x80 | (c & 0x3F));
            p += 2;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form; the write check refuses such text, and
            // anything else that reaches here gets U+FFFD rather than invalid bytes.
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
                p[0] = char(0xF0 | (c >> 18));
                p[1] = char(0x80 | ((c >> 12) & 0x3F));
                p[2] = char(0x80 | ((c >> 6) & 0x3F));
                p[3] = char(0x80 | (c & 0x3F));
                p += 4;
                continue;
            }
            c = 0xFFFD;
        }
        p[0] = char(0xE0 | (c >> 12));
        p[1] = char(0x80 | ((c >> 6) & 0x3F));
        p[2] = char(0x80 | (c & 0x3F));
        p += 3;
    }
    *p++ = '"';
    out.done(p);
}

void writeInt(ByteOut& out, qint64 i) {
    char* p = out.room(24);
    out.done(std::to_chars(p, p + 24, i).ptr);
}

void writeDouble(ByteOut& out, const Value& value) {
    const double d = value.asDouble();
    if (!std::isfinite(d)) unwritable(value);
    char* p = out.room(40);
    out.done(p + formatDouble(p, 38, d));
}

// Plain JSON (Encoded false), or the record lines' form (Encoded true, see appendEncoded).
// `depth`: the lists and maps around value, as a reader counts them.
template <bool Encoded>
void writeValue(ByteOut& out, const Value& value, int depth = 0) {
    switch (value.type()) {
        case Value::Type::Null:
            out.put("null", 4);
            return;
        case Value::Type::Bool:
            if (value.asBool())
                out.put("true", 4);
            else
                out.put("false", 5);
            return;
        case Value::Type::Int:
            writeInt(out, value.asInt());
            return;
        case Value::Type::Double:
            writeDouble(out, value);
            return;
        case Value::Type::Text:
            writeText(out, value.textView());
            return;
        case Value::Type::List: {
            if (depth + 1 > kMaxNesting) tooDeep(value);
            out.put('[');
            bool first = true;
            for (const Value& e : value.asList()) {
                if (!first) out.put(',');
                first = false;
                writeValue<Encoded>(out, e, depth + 1);
            }
            out.put(']');
            return;
        }
        case Value::Type::Map: {
            const ValueMap& map = value.asMap();
            // A lone member named like a tag would read back as one: the map goes inside an
            // escape, as it is (its members are not encoded again).
            const bool escaped = Encoded && map.size() == 1 && map.begin()->key.startsWith(QLatin1Char('@'));
            const int inner = depth + (escaped ? 2 : 1);
            if (inner > kMaxNesting) tooDeep(value);
            if (escaped) out.put("{\"@\":", 5);
            out.put('{');
            bool first = true;
            for (const auto& e : map) {
                if (!first) out.put(',');
                first = false;
                writeText(out, e.key);
                out.put(':');
                if (escaped)
                    writeValue<false>(out, e.value, inner);
                else
                    writeValue<Encoded>(out, e.value, inner);
            }
            out.put('}');
            if (escaped) out.put('}');
            return;
        }
        case Value::Type::Timestamp:
            if constexpr (Encoded) {
                if (depth + 1 > kMaxNesting) tooDeep(value);  // a map in the line
                out.put("{\"@Timestamp\":", 14);
                writeText(out, value.asTimestamp().toIso8601String());
                out.put('}');
                return;
            }
            unwritable(value);
        case Value::Type::Blob:
            if constexpr (Encoded) {
                if (depth + 1 > kMaxNesting) tooDeep(value);
                out.put("{\"@Blob\":", 9);
                const QByteArray base64 = value.asBlob().bytes().toBase64();
                out.put('"');
                out.put(base64.constData(), base64.size());  // Base64 needs no escapes
                out.put('"');
                out.put('}');
                return;
            }
            unwritable(value);
    }
}

}  // namespace

QString JsonWriter::doubleText(double d) {
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[40];
    return QString::fromLatin1(buf, formatDouble(buf, sizeof buf - 2, d));
}

void JsonWriter::appendDouble(QByteArray& out, double d) {
    char buf[40];
    out.append(buf, formatDouble(buf, sizeof buf - 2, d));
}

void JsonWriter::appendText(QByteArray& out, QStringView text) {
    ByteOut o(out);
    writeText(o, text);
}

void JsonWriter::append(QByteArray& out, const Value& value) {
    ByteOut o(out);
    writeValue<false>(o, value);
}

void JsonWriter::appendEncoded(QByteArray& out, const Value& value) {
    ByteOut o(out);
    writeValue<true>(o, value);
}

QByteArray JsonWriter::write(const Value& value) {
    QByteArray out;
    out.reserve(256);
    append(out, value);
    return out;
}

}  // namespace mireld
