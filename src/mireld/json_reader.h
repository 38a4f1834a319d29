#pragma once
// Builds a Value straight from JSON text: keys in their order, integers apart from doubles.
//
// Integers that fit in 64 bits signed read as integers; larger ones and every number with a
// fraction or exponent read as doubles; a number beyond the double range is refused. A key
// written twice in one object keeps the position of its first appearance and the value of
// its last. Map keys and short texts are shared between the values one reader builds.
#include "mireld/value.h"

#include <QByteArrayView>
#include <cstddef>
#include <memory>
#include <optional>

namespace mireld {

class JsonEncodableCodec;

class JsonReader {
  public:
    // Bytes that must be readable after the text given to readPadded.
    static constexpr std::size_t kPadding = 64;

    // With a codec, the value is decoded as it is read (as codec.decode would do after).
    // A reader of a large file keeps many more recent texts to share (a few MB while it lives):
    // the ids and names of a shop's products recur in line after line of its documents.
    explicit JsonReader(const JsonEncodableCodec* codec = nullptr, bool largeFile = false);
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // One JSON text (surrounding whitespace allowed); throws FormatError on anything else.
    Value read(QByteArrayView text);
    // As read, without copying: `capacity` - `size` bytes after the text are readable (at
    // least kPadding), as inside a whole file held with kPadding spare bytes at its end.
    Value readPadded(const char* data, std::size_t size, std::size_t capacity);

    // The members of a record line, taken straight from the text.
    struct LineMembers {
        Value key, store, deleted, value;
    };
    // As readPadded, except that when the text is an object with a "key" member that is not
    // null, its members go into `members` and the answer is none (the line's own map is never
    // built). Members the line lacks stay null.
    std::optional<Value> readLinePadded(const char* data, std::size_t size, std::size_t capacity,
                                        LineMembers& members);

  private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

}  // namespace mireld
