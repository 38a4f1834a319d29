#pragma once
// The engine's one value form: stored records, file lines, documents and cloud payloads.
//
// Value is immutable and implicitly shared: copying costs a reference count, and a change
// (through ValueMap/ValueList's mutators on a copy) detaches that copy only. So a record
// handed out by a read can never change the stored one.
#include "mireld/value_map.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace mireld {

class Value;

// A point in time with nanosecond precision, always UTC.
class Timestamp {
  public:
    static constexpr qint64 kMinSeconds = -62135596800LL;  // 0001-01-01T00:00:00Z
    static constexpr qint64 kMaxSeconds = 253402300799LL;  // 9999-12-31T23:59:59Z

    // Throws ArgumentError ("invalid seconds part ..." / "invalid nanoseconds part ...").
    Timestamp(qint64 seconds, qint64 nanoseconds);
    static Timestamp fromMicrosecondsSinceEpoch(qint64 micros);
    static Timestamp fromDateTime(const QDateTime& t);
    static std::optional<Timestamp> tryParse(const QString& text);
    static Timestamp parse(const QString& text);  // throws FormatError "timestamp " + text

    qint64 seconds() const { return _seconds; }
    qint64 nanoseconds() const { return _nanos; }
    QDateTime toDateTime() const;
    QString toIso8601String() const;
    QString toString() const;  // "Timestamp(" + text form + ")"
    int compareTo(const Timestamp& other) const;
    qint64 hashCode() const { return _seconds * 17 + _nanos; }
    bool operator==(const Timestamp&) const = default;

  private:
    qint64 _seconds = 0;
    qint64 _nanos = 0;
};

// An immutable byte string.
class Blob {
  public:
    Blob() = default;
    explicit Blob(QByteArray bytes) : _bytes(std::move(bytes)) {}
    static Blob fromBase64(const QString& text);  // throws FormatError on text that is not Base64
    QString toBase64() const;
    const QByteArray& bytes() const { return _bytes; }
    quint8 operator[](qsizetype i) const { return quint8(_bytes.at(i)); }
    qsizetype size() const { return _bytes.size(); }
    int compareTo(const Blob& other) const;  // unsigned bytes; a prefix sorts first
    qint64 hashCode() const { return _bytes.size(); }
    QString toString() const;  // "Blob(len: N)"
    bool operator==(const Blob& other) const { return _bytes == other._bytes; }

  private:
    QByteArray _bytes;
};

// An ordered list of values; implicitly shared, copy-on-write.
using ValueList = QList<Value>;

class Value {
  public:
    enum class Type : std::uint8_t { Null, Bool, Int, Double, Text, Timestamp, Blob, List, Map };

    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(int i);
    Value(long i);
    Value(long long i);
    Value(double d);
    Value(const QString& s);
    Value(QString&& s);
    Value(const char* utf8);
    Value(const Timestamp& t);
    Value(const Blob& b);
    Value(const ValueList& l);
    Value(ValueList&& l);
    Value(const ValueMap& m);
    Value(ValueMap&& m) noexcept;
    template <typename T>
    Value(T*) = delete;  // no pointer silently becomes a bool

    Type type() const { return _type; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return type() == Type::Text; }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isBlob() const { return type() == Type::Blob; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Accessors never throw: a value of another kind answers that kind's empty value
    // (false, 0, 0.0, empty text, empty list or map; asTimestamp gives the epoch).
    bool asBool() const;
    qint64 asInt() const;     // a double is not converted: 0
    double asDouble() const;  // an integer converts to double
    QString asText() const;
    // The text's characters without a copy or a reference count (writers that share texts
    // across threads); valid while this value lives. Empty for other kinds.
    QStringView textView() const;
    Timestamp asTimestamp() const;
    Blob asBlob() const;
    const ValueList& asList() const;
    const ValueMap& asMap() const;

    // Map member or list element; null when absent or not a map/list.
    Value operator[](QStringView key) const;
    Value operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    Value at(qsizetype index) const;

    // Deep equality; an integer and a double are different values even when numerically equal.
    bool operator==(const Value& other) const;
    // The type's name as errors show it: "Null", "bool", "int", "double", "String",
    // "Timestamp", "Blob", "List", "Map".
    QString typeName() const;
    // Diagnostic text form (not JSON).
    QString toString() const;

    ~Value();
    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;

  private:
    // Sixteen bytes: a kind tag, 32 spare bits (text length, timestamp nanoseconds) and one
    // payload word. Text keeps a reference on QString's own shared buffer, so handing it out
    // as QString costs a reference count; lists and blobs live in reference-counted nodes.
    struct ListNode;
    struct BlobNode;
    void release() noexcept;
    void retain() const noexcept;

    Type _type = Type::Null;
    std::uint32_t _aux = 0;
    union Payload {
        bool b;
        qint64 i;
        double d;
        QArrayData* text;
        ListNode* list;
        BlobNode* blob;
        ValueMap map;
        Payload() : i(0) {}
        ~Payload() {}
    } _u;
    friend class ValueMap;
};

}  // namespace mireld

// Values hold no pointers into themselves, so containers may move them as bytes.
Q_DECLARE_TYPEINFO(mireld::Value, Q_RELOCATABLE_TYPE);

namespace mireld {

struct ValueMap::Entry {
    QString key;
    Value value;
};

// The total order of values that orders keys: negative, zero or positive.
int compareValue(const Value& a, const Value& b);

}  // namespace mireld
