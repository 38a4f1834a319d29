#pragma once
// Lenient readers behind every record's fromMap: each key is coerced and falls back to a
// default, so records written by older or foreign writers still load and a read never fails.
#include <QList>
#include <QString>
#include <QStringList>

#include "mireld/value.h"

namespace data {

// Text form of any value: null gives the fallback, a number its decimal text, a bool
// "true" or "false".
QString _s(const mireld::Value& v, const QString& fallback = {});

// An integer as itself, a real number rounded half away from zero, a text holding a whole
// decimal integer (optional sign, surrounding white space ignored) parsed; anything else,
// or a text that does not parse, gives the fallback.
qint64 _i(const mireld::Value& v, qint64 fallback = 0);

// A bool as itself, a number true when not 0; anything else (texts included) the fallback.
bool _b(const mireld::Value& v, bool fallback = false);

// A list gives one map per element; anything else an empty list. An element that is not a
// map is skipped: one damaged line must not make a whole sale (and every report of its
// month) unreadable.
QList<mireld::ValueMap> _lm(const mireld::Value& v);

// A list gives the text form of each element; anything else an empty list.
QStringList _ls(const mireld::Value& v);

// The writer's side of _ls.
mireld::ValueList textList(const QStringList& texts);

// Nested records (a sale's lines, a receipt's lines): read each map of _lm with T::fromMap.
template <typename T>
QList<T> recordsOf(const mireld::Value& v) {
    QList<T> out;
    if (!v.isList()) return out;
    // Read in place and sized once: a year's report reads hundreds of thousands of lines.
    const mireld::ValueList& list = v.asList();
    out.reserve(list.size());
    for (const mireld::Value& e : list)
        if (e.isMap()) out.append(T::fromMap(e.asMap()));
    return out;
}

// The writer's side of recordsOf: one map per record, in order.
template <typename T>
mireld::ValueList mapsOf(const QList<T>& records) {
    mireld::ValueList out;
    out.reserve(records.size());
    for (const T& r : records) out.append(mireld::Value(r.toMap()));
    return out;
}

}  // namespace data
