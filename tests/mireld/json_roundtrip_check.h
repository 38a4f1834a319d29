#pragma once
// The property every line of the database keeps, shared by the randomised test and the fuzz
// target: reading arbitrary bytes never crashes, and a value that passes the write check
// goes value -> line -> value -> line with both lines byte-identical.
#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/value_check.h"

#include <optional>
#include <string>

namespace mireld::testing {

inline QByteArray lineOf(const Value& v) {
    return JsonWriter::write(mireldDefaultJsonEncodableCodec().encode(v));
}

// Empty when the value round-trips; otherwise what went wrong.
inline std::string roundTripFault(JsonReader& reader, const Value& value) {
    const QByteArray first = lineOf(value);
    Value back;
    try {
        back = reader.read(first);
    } catch (const MireldError& e) {
        return "written line does not read back: " + std::string(e.what()) + " in " + first.toStdString();
    }
    if (!(back == value))
        return "read back differently: " + first.toStdString() + " -> " + back.toString().toStdString();
    const QByteArray second = lineOf(back);
    if (second != first) return "lines differ: " + first.toStdString() + " / " + second.toStdString();
    return {};
}

// Reads arbitrary bytes; when they make a value that passes the write check, that value
// must round-trip. Empty on success.
inline std::string arbitraryBytesFault(JsonReader& reader, QByteArrayView bytes) {
    Value v;
    try {
        v = reader.read(bytes);
    } catch (const FormatError&) {
        return {};
    }
    try {
        sanitizeInputValue(v);
    } catch (const ArgumentError&) {
        return {};
    }
    return roundTripFault(reader, v);
}

}  // namespace mireld::testing
