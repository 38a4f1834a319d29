#pragma once
// The value codec of record lines: JSON has no Timestamp or Blob, so each becomes a one-member
// object {"@Timestamp": text} / {"@Blob": base64}, and an ordinary map that would look like
// such an object is escaped as {"@": map}.
#include "mireld/internal_only.h"
#include "mireld/value.h"

#include <functional>
#include <optional>
#include <vector>

namespace mireld {

struct MireldTypeAdapter {
    QString name;
    std::function<bool(const Value&)> isType;
    std::function<Value(const Value&)> encode;  // the value to its JSON form (text)
    std::function<Value(const Value&)> decode;  // back; throws MireldError on what it cannot read
};

class JsonEncodableCodec {
  public:
    explicit JsonEncodableCodec(std::vector<MireldTypeAdapter> adapters,
                                QString prefix = QStringLiteral("@"));

    // Throws ArgumentError ("not supported") for a value no adapter and no JSON kind takes.
    Value encode(const Value& value) const;
    Value toJsonEncodable(const Value& value) const { return encode(value); }
    // Never fails for JSON input: a one-member "@name" map its adapter cannot read stays a map.
    Value decode(const Value& value) const;
    Value fromJsonEncodable(const Value& value) const { return decode(value); }
    bool supportsType(const Value& value) const;

    const QString& prefix() const { return _prefix; }
    const MireldTypeAdapter* adapterNamed(QStringView name) const;

    // The value of a one-member map {key: member} whose key starts with the prefix, when it
    // stands for something else: the escaped map itself (key equal to the prefix; `member`
    // is returned as it is) or an adapter's value. Nullopt when it stays an ordinary map.
    std::optional<Value> decodeTagged(QStringView key, const Value& member) const;

  private:
    std::optional<Value> encodeChanged(const Value& value, const Value& whole) const;
    std::optional<Value> decodeChanged(const Value& value) const;

    std::vector<MireldTypeAdapter> _adapters;
    QString _prefix;
};

// The one codec of every database of the process: adapters "Timestamp" then "Blob", prefix "@".
const JsonEncodableCodec& mireldDefaultJsonEncodableCodec();

}  // namespace mireld
