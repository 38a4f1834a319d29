#pragma once
// The field table of a record: one line per stored key, naming the member that holds it, in
// the order the keys are written. A record's toMap and fromMap are writeFields and readFields
// over its table, so each key and its member are named once.
//
// The member's type chooses how it is written and how it is read back leniently
// (data/lenient.h): text, integer, bool, a list of texts, a list of nested records. The
// member's initializer is its default, both for a new record and for a stored key that is
// missing or cannot be read; a record whose stored defaults differ from a new one's (a user's
// permissions, an expense's category) says so in the blank record its fromMap reads into.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string_view>
#include <tuple>
#include <utility>

#include "data/lenient.h"
#include "mireld/value.h"

namespace data {

template <typename Record, typename Member>
struct Field {
    std::u16string_view key;
    Member Record::*member;

    QStringView keyView() const { return {key.data(), qsizetype(key.size())}; }
    // The key as a map holds it: over the static text, so writing a record allocates no keys.
    QString keyText() const {
        return QString::fromRawData(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size()));
    }
};

// One line of a table: field(u"price", &Product::price). The key must be a literal: the map
// keys written from it point at its characters.
template <typename Record, typename Member, size_t N>
constexpr Field<Record, Member> field(const char16_t (&key)[N], Member Record::*member) {
    return {std::u16string_view(key, N - 1), member};
}

namespace fields_detail {

inline mireld::Value stored(const QString& v) {
    return v;
}
inline mireld::Value stored(qint64 v) {
    return v;
}
inline mireld::Value stored(bool v) {
    return v;
}
inline mireld::Value stored(const QStringList& v) {
    return textList(v);
}
template <typename T>
mireld::Value stored(const QList<T>& v) {
    return mapsOf(v);
}

// A present value read over the default the member holds.
inline void readInto(QString& out, const mireld::Value& v) {
    out = _s(v, out);
}
inline void readInto(qint64& out, const mireld::Value& v) {
    out = _i(v, out);
}
inline void readInto(bool& out, const mireld::Value& v) {
    out = _b(v, out);
}
inline void readInto(QStringList& out, const mireld::Value& v) {
    if (v.isList()) out = _ls(v);
}
template <typename T>
void readInto(QList<T>& out, const mireld::Value& v) {
    if (v.isList()) out = recordsOf<T>(v);
}

// The value of the key, looked for first where this program writes it.
inline const mireld::Value* valueAt(const mireld::ValueMap& m, qsizetype expected, QStringView key) {
    if (expected < m.size()) {
        const mireld::ValueMap::Entry& e = m.entryAt(expected);
        if (QStringView(e.key) == key) return &e.value;
    }
    return m.find(key);
}

template <typename Record, typename Table, size_t... I>
void readAll(Record& record, const mireld::ValueMap& m, const Table& table, std::index_sequence<I...>) {
    (
        [&] {
            const auto& f = std::get<I>(table);
            if (const mireld::Value* v = valueAt(m, qsizetype(I), f.keyView()))
                readInto(record.*f.member, *v);
        }(),
        ...);
}

}  // namespace fields_detail

// The record's map: every key of the table, in the table's order.
template <typename Record, typename... Members>
mireld::ValueMap writeFields(const Record& record, const std::tuple<Field<Record, Members>...>& table) {
    mireld::ValueMap out;
    out.reserve(qsizetype(sizeof...(Members)));
    std::apply(
        [&](const auto&... f) { (out.insert(f.keyText(), fields_detail::stored(record.*f.member)), ...); },
        table);
    return out;
}

// The record the map holds, read over blank: a key that is missing, or whose value cannot be
// read as its member's type, keeps blank's value. Keys the table does not name are ignored.
template <typename Record, typename... Members>
Record readFields(const mireld::ValueMap& m, const std::tuple<Field<Record, Members>...>& table,
                  Record blank = Record{}) {
    fields_detail::readAll(blank, m, table, std::index_sequence_for<Members...>{});
    return blank;
}

}  // namespace data
