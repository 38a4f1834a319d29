#include "mireld/json_writer.h"

#include "mireld/errors.h"

#include <charconv>
#include <cmath>

namespace mireld {

namespace {

[[noreturn]] void unwritable(const Value& v) {
    throw ArgumentError(QStringLiteral("not supported"), v.typeName() + QStringLiteral(" in JSON text"), v);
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
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out.append('\\');
                out.append(char(c));
            } else if (c >= 0x20) {
                out.append(char(c));
            } else {
                switch (c) {
                    case '\b':
                        out.append("\\b", 2);
                        break;
                    case '\f':
                        out.append("\\f", 2);
                        break;
                    case '\n':
                        out.append("\\n", 2);
                        break;
                    case '\r':
                        out.append("\\r", 2);
                        break;
                    case '\t':
                        out.append("\\t", 2);
                        break;
                    default: {
                        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                        out.append(esc, 6);
                    }
                }
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form; the write check refuses such text, and
            // anything else that reaches here gets U+FFFD rather than invalid bytes.
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        char buf[4];
        int len;
        if (c < 0x800) {
            buf[0] = char(0xC0 | (c >> 6));
            buf[1] = char(0x80 | (c & 0x3F));
            len = 2;
        } else if (c < 0x10000) {
            buf[0] = char(0xE0 | (c >> 12));
            buf[1] = char(0x80 | ((c >> 6) & 0x3F));
            buf[2] = char(0x80 | (c & 0x3F));
            len = 3;
        } else {
            buf[0] = char(0xF0 | (c >> 18));
            buf[1] = char(0x80 | ((c >> 12) & 0x3F));
            buf[2] = char(0x80 | ((c >> 6) & 0x3F));
            buf[3] = char(0x80 | (c & 0x3F));
            len = 4;
        }
        out.append(buf, len);
    }
    out.append('"');
}

void JsonWriter::append(QByteArray& out, const Value& value) {
    switch (value.type()) {
        case Value::Type::Null:
            out.append("null", 4);
            break;
        case Value::Type::Bool:
            if (value.asBool())
                out.append("true", 4);
            else
                out.append("false", 5);
            break;
        case Value::Type::Int: {
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, value.asInt());
            out.append(buf, res.ptr - buf);
            break;
        }
        case Value::Type::Double:
            if (!std::isfinite(value.asDouble())) unwritable(value);
            appendDouble(out, value.asDouble());
            break;
        case Value::Type::Text:
            appendText(out, value.asText());
            break;
        case Value::Type::List: {
            out.append('[');
            bool first = true;
            for (const Value& e : value.asList()) {
                if (!first) out.append(',');
                first = false;
                append(out, e);
            }
            out.append(']');
            break;
        }
        case Value::Type::Map: {
            out.append('{');
            bool first = true;
            for (const auto& e : value.asMap()) {
                if (!first) out.append(',');
                first = false;
                appendText(out, e.key);
                out.append(':');
                append(out, e.value);
            }
            out.append('}');
            break;
        }
        case Value::Type::Timestamp:
        case Value::Type::Blob:
            unwritable(value);
    }
}

QByteArray JsonWriter::write(const Value& value) {
    QByteArray out;
    out.reserve(256);
    append(out, value);
    return out;
}

}  // namespace mireld
