#pragma once
// The ways a cache file kept beside a month ledger can be harmed on disk, for the tests of every
// such cache: after each harm the cache must be made again, and what it answers must not change.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

namespace cachetest {

// Harms the cache file at path in each way in turn (deleted, emptied, cut short, a byte changed,
// replaced by a whole file made from another ledger: ofAnotherLedger's bytes) and runs check
// after each, under the harm's name.
inline void afterEachHarm(const QString& path, const std::function<QByteArray()>& ofAnotherLedger,
                          const std::function<void()>& check) {
    const auto rewrite = [&](const std::function<void(QByteArray&)>& change) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        change(bytes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const struct {
        const char* name;
        std::function<void()> harm;
    } harms[] = {
        {"deleted", [&] { QFile::remove(path); }},
        {"empty", [&] { rewrite([](QByteArray& b) { b.clear(); }); }},
        {"cut short", [&] { rewrite([](QByteArray& b) { b.chop(b.size() / 3); }); }},
        {"a byte changed", [&] { rewrite([](QByteArray& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x10); }); }},
        {"whole, but made from another ledger", [&] { rewrite([&](QByteArray& b) { b = ofAnotherLedger(); }); }},
    };
    for (const auto& h : harms) {
        SCOPED_TRACE(h.name);
        h.harm();
        check();
    }
}

}  // namespace cachetest
