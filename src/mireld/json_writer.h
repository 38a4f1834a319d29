#pragma once
// Compact JSON text of a value, as the database file holds it: no whitespace, UTF-8 text
// unescaped except where JSON requires it, integers as plain digits, doubles in their
// shortest form that reads back as the same double (always with a "." or an exponent).
#include "mireld/value.h"

#include <QByteArray>

namespace mireld {

class JsonWriter {
  public:
    // Throws ArgumentError for what JSON cannot hold: a non-finite double, a Timestamp or a
    // Blob (the codec turns those into maps first), lists and maps nested deeper than a reader
    // takes (kMaxNesting, value_check.h).
    static QByteArray write(const Value& value);
    static void append(QByteArray& out, const Value& value);

    // The value as record lines store it: the same bytes as
    // append(out, mireldDefaultJsonEncodableCodec().encode(value)), written in one pass without
    // the codec's copies (a Timestamp as {"@Timestamp": text}, a Blob as {"@Blob": Base64}, a
    // one-member map whose key starts with "@" as {"@": map}). Throws ArgumentError as append()
    // does; the bytes written before the throw stay in out.
    static void appendEncoded(QByteArray& out, const Value& value);

    // The shortest text that reads back as this double: "1.0", "0.1", "1e+21", "-0.0";
    // "NaN", "Infinity" and "-Infinity" for the values JSON lacks (diagnostics only).
    static QString doubleText(double d);

  private:
    static void appendText(QByteArray& out, QStringView text);
    static void appendDouble(QByteArray& out, double d);
};

}  // namespace mireld
