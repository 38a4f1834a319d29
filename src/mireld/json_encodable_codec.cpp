/*
 * Turns values into a JSON-ready form and back. Each Timestamp or Blob becomes a one-member map
 * keyed by the prefix plus the adapter's name. An ordinary one-member map whose key starts with
 * the prefix is escaped under the bare prefix. Both directions walk maps and lists recursively
 * through helpers that answer nullopt when nothing changed, so copies are made only along the
 * paths that change. Adapters are tried in their vector's order. The default codec is a
 * function-local static, built once.
 */
#include "mireld/json_encodable_codec.h"

#include "mireld/errors.h"

#include <QtGlobal>

#include <atomic>

namespace mireld {

namespace {

// Applies `change` to every member (or element) and copies the map (list) only when some
// result is not nullopt, so unchanged maps and lists stay shared.
template <typename Change>
std::optional<Value> mapMembersChanged(const ValueMap& m, Change&& change) {
    // Empty until the first changed member. That member copies the whole map and puts its result
    // under its key in the copy, and later changes go into the same copy. For example, in {a:1,
    // b:blob} the copy is made at b and a is carried over as it was.
    std::optional<ValueMap> copy;
    for (const auto& e : m) {
        if (std::optional<Value> v = change(e.value)) {
            if (!copy) copy = m;
            copy->insert(e.key, *v);
        }
    }
    return copy ? std::optional<Value>(Value(std::move(*copy))) : std::nullopt;
}

template <typename Change>
std::optional<Value> listElementsChanged(const ValueList& l, Change&& change) {
    std::optional<ValueList> copy;
    for (qsizetype i = 0; i < l.size(); ++i) {
        if (std::optional<Value> v = change(l[i])) {
            // The same for lists, by index: unchanged elements are the ones copied from the
            // original.
            if (!copy) copy = l;
            (*copy)[i] = *v;
        }
    }
    return copy ? std::optional<Value>(Value(std::move(*copy))) : std::nullopt;
}

}  // namespace

JsonEncodableCodec::JsonEncodableCodec(std::vector<MireldTypeAdapter> adapters, QString prefix)
    : _adapters(std::move(adapters)), _prefix(std::move(prefix)) {}

const MireldTypeAdapter* JsonEncodableCodec::adapterNamed(QStringView name) const {
    for (const MireldTypeAdapter& a : _adapters) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

bool JsonEncodableCodec::supportsType(const Value& value) const {
    for (const MireldTypeAdapter& a : _adapters) {
        if (a.isType(value)) return true;
    }
    return false;
}

// Nullopt when nothing changed.
std::optional<Value> JsonEncodableCodec::encodeChanged(const Value& value, const Value& whole) const {
    // Scalars never change, so the walk stops here without copying.
    switch (value.type()) {
        case Value::Type::Null:
        case Value::Type::Bool:
        case Value::Type::Int:
        case Value::Type::Double:
        case Value::Type::Text:
            return std::nullopt;
        default:
            break;
    }
    // Adapters are checked before maps and lists, and the first whose isType accepts the value
    // wins.
    for (const MireldTypeAdapter& a : _adapters) {
        if (a.isType(value)) return Value(ValueMap{{_prefix + a.name, a.encode(value)}});
    }
    if (value.isMap()) {
        const ValueMap& m = value.asMap();
        // A user map such as {"@Timestamp": "x"} would read back as a Timestamp. So it is wrapped
        // as {"@": map}, and the wrapped map is put in as it is, with no further encoding.
        if (m.size() == 1 && m.begin()->key.startsWith(_prefix)) return Value(ValueMap{{_prefix, value}});
        return mapMembersChanged(m, [&](const Value& v) { return encodeChanged(v, whole); });
    }
    if (value.isList())
        return listElementsChanged(value.asList(), [&](const Value& v) { return encodeChanged(v, whole); });
    // Reached only for a type that no adapter takes and that is not a map or a list. `whole` puts
    // the top-level value into the message for context.
    throw ArgumentError(QStringLiteral("not supported"),
                        value.typeName() + QStringLiteral(" in ") + whole.toString(), value);
}

Value JsonEncodableCodec::encode(const Value& value) const {
    // At the top, the value is its own `whole`, so an error deep inside still shows the entire
    // value.
    std::optional<Value> v = encodeChanged(value, value);
    return v ? *v : value;
}

std::optional<Value> JsonEncodableCodec::decodeTagged(QStringView key, const Value& member) const {
    // A key without the prefix is an ordinary map key.
    if (!key.startsWith(_prefix)) return std::nullopt;
    const QStringView name = key.mid(_prefix.size());
    // The bare prefix is the escape: its member is the original map, returned undecoded.
    if (name.isEmpty()) return member;
    const MireldTypeAdapter* a = adapterNamed(name);
    // An unknown adapter name leaves the map as it is.
    if (!a) return std::nullopt;
    try {
        return a->decode(member);
    } catch (const MireldError& e) {
        // An unreadable tagged member is kept as the map it is; said once per process.
        static std::atomic<bool> told{false};
        // The flag is one static shared by every codec and thread. exchange() lets only the first
        // failure in the process log.
        if (!told.exchange(true))
            qWarning("mireld: a \"%s\" member that cannot be read is kept as a map (%s)",
                     qUtf8Printable(key.toString()), e.what());
        return std::nullopt;
    }
}

std::optional<Value> JsonEncodableCodec::decodeChanged(const Value& value) const {
    if (value.isMap()) {
        const ValueMap& m = value.asMap();
        // Only a one-member map can be tagged. When decodeTagged answers nullopt, the map is
        // walked like any other. For example, {"@Blob": "QQ=="} becomes a Blob, while {"@Other":
        // 1} stays a map.
        if (m.size() == 1) {
            const auto& e = *m.begin();
            if (std::optional<Value> tagged = decodeTagged(e.key, e.value)) return tagged;
        }
        return mapMembersChanged(m, [&](const Value& v) { return decodeChanged(v); });
    }
    if (value.isList())
        return listElementsChanged(value.asList(), [&](const Value& v) { return decodeChanged(v); });
    // Scalars come back as they are; Timestamp and Blob already are what a line stands for.
    return std::nullopt;
}

Value JsonEncodableCodec::decode(const Value& value) const {
    std::optional<Value> v = decodeChanged(value);
    return v ? *v : value;
}

const JsonEncodableCodec& mireldDefaultJsonEncodableCodec() {
    // Built once, on first call; the language makes that initialisation thread-safe.
    static const JsonEncodableCodec codec(
        {
            MireldTypeAdapter{
                QStringLiteral("Timestamp"),
                [](const Value& v) { return v.isTimestamp(); },
                [](const Value& v) { return Value(v.asTimestamp().toIso8601String()); },
                [](const Value& v) {
                    // A tagged member that is not text is refused here. Text goes to
                    // Timestamp::parse.
                    if (!v.isText()) throw FormatError(QStringLiteral("timestamp ") + v.toString());
                    return Value(Timestamp::parse(v.asText()));
                },
            },
            MireldTypeAdapter{
                QStringLiteral("Blob"),
                [](const Value& v) { return v.isBlob(); },
                [](const Value& v) { return Value(v.asBlob().toBase64()); },
                [](const Value& v) {
                    // The same rule for Blob: only text is handed to the Base64 decoding.
                    if (!v.isText()) throw FormatError(QStringLiteral("Invalid Base64 text"));
                    return Value(Blob::fromBase64(v.asText()));
                },
            },
        },
        QStringLiteral("@"));
    return codec;
}

}  // namespace mireld
