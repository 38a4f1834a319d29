#pragma once
// Shared checks of the record tests: a record written, read back and written again keeps
// every field, and its map lists the keys in their fixed order.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "mireld/value.h"

namespace record_test {

inline QStringList keyList(const char* spaced) {
    return QString::fromLatin1(spaced).split(u' ');
}

inline std::string show(const mireld::ValueMap& m) {
    return mireld::Value(m).toString().toStdString();
}

template <typename T>
void expectRoundTrip(const T& record, const QStringList& keys) {
    const mireld::ValueMap written = record.toMap();
    EXPECT_EQ(written.keys(), keys);
    const T read = T::fromMap(written);
    EXPECT_TRUE(read == record) << show(written) << "\nread back as\n" << show(read.toMap());
    EXPECT_EQ(read.toMap(), written);
}

}  // namespace record_test
