#pragma once
// Shared set-up of the engine's tests: a temporary folder, a factory of their own over the
// real file system (or a failing one), and the file's bytes at hand.
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/value.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace mireld::testing {

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// {"n": n}
inline Value num(qint64 n) {
    return ValueMap{{QStringLiteral("n"), n}};
}

class DatabaseTest : public ::testing::Test {
  protected:
    explicit DatabaseTest(platform::FileSystem& fs = platform::FileSystem::standard()) : factory(fs) {}

    QString path(const QString& name = QStringLiteral("test.db")) const { return dir.filePath(name); }
    std::shared_ptr<MireldDatabase> open(const QString& name = QStringLiteral("test.db")) {
        return factory.openDatabase(path(name));
    }
    // Closes the database and opens its file afresh.
    std::shared_ptr<MireldDatabase> reopen(std::shared_ptr<MireldDatabase>& db) {
        const QString p = db->path();
        db->close();
        db = factory.openDatabase(p);
        return db;
    }
    QByteArray bytes(const QString& name = QStringLiteral("test.db")) const { return readBytes(path(name)); }

    static void put(MireldDatabase& db, const QString& store, const QString& key, const Value& value) {
        db.transaction([&](MireldTransaction& txn) { txn.store(store).txnPut(txn, value, key); });
    }
    static void del(MireldDatabase& db, const QString& store, const QString& key) {
        db.transaction([&](MireldTransaction& txn) { txn.store(store).txnDelete(txn, key); });
    }
    static std::optional<Value> get(MireldDatabase& db, const QString& store, const QString& key) {
        return db.store(store).read(key, nullptr);
    }
    // Keys of a store in order, as text.
    static QStringList keys(MireldDatabase& db, const QString& store) {
        QStringList out;
        for (const auto& record : db.store(store).currentRecords()) out << record.key().asText();
        return out;
    }

    QTemporaryDir dir;
    // 2026-03-01 14:30:05 in Cairo: the stamp of damaged-file copies.
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(14, 30, 5)).toMSecsSinceEpoch()};
    platform::ScopedClock scopedClock{clock};
    DatabaseFactoryIo factory;
};

inline const QByteArray kMetaLine = "{\"version\":1,\"mireld\":1}\n";
// Two record lines of store "s" as the engine writes them: a = {"n": 1}, b = {"n": 2}.
inline const QByteArray kA = "{\"key\":\"a\",\"store\":\"s\",\"value\":{\"n\":1}}\n";
inline const QByteArray kB = "{\"key\":\"b\",\"store\":\"s\",\"value\":{\"n\":2}}\n";

}  // namespace mireld::testing
