#pragma once
// A shop for the tests of the cart and the posting engine: a data folder in a temporary
// directory with a real database, its settings, the catalogue and the engine, and a clock that
// stands still in Cairo time until a test moves it.
#include "core/dates.h"
#include "core/i18n.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/secret_box.h"
#include "posting_test_support.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace shoptest {

// Arabic text written in a test's source as it is.
inline QString u8(const char* s) {
    return QString::fromUtf8(s);
}

class ShopFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        openShop();
    }
    void TearDown() override { closeShop(); }

    void openShop() {
        _db = data::Db::openAt(_tmp.path() + QStringLiteral("/data"), *_factory);
        _settings = services::AppSettings::load(*_db, *_box);
        _catalog = std::make_unique<services::Catalog>(*_db, *_settings, platform::Clock::instance());
        _catalog->load();
        _engine =
            std::make_unique<services::Engine>(*_db, *_settings, *_catalog, platform::Clock::instance());
    }
    void closeShop() {
        _fs.clear();
        _engine.reset();
        _catalog.reset();
        _settings.reset();
        if (_db) _db->close();
        _db.reset();
    }
    // As after a restart: everything closed and opened again over the same folder.
    void restart() {
        closeShop();
        _factory = std::make_unique<mireld::DatabaseFactoryIo>(_fs);
        openShop();
    }

    // Stores records straight into the main database, then reloads the catalogue.
    void putMain(const QString& store, const QString& key, const mireld::ValueMap& map) {
        data::dbPut(_db->main(), data::st(store), key, map);
    }
    void addProduct(const data::Product& p) {
        putMain(QStringLiteral("products"), p.id, p.toMap());
        _catalog->load();
    }
    std::optional<mireld::ValueMap> mainGet(const QString& store, const QString& key) {
        return data::dbGet(_db->main(), data::st(store), key);
    }
    QList<mireld::ValueMap> mainAll(const QString& store) {
        return data::dbAll(_db->main(), data::st(store));
    }
    QList<mireld::ValueMap> ledgerAll(qint64 ts, const QString& store) {
        return data::dbAll(_db->ledgerAtMs(ts), data::st(store));
    }
    std::optional<mireld::ValueMap> ledgerGet(qint64 ts, const QString& store, const QString& key) {
        return data::dbGet(_db->ledgerAtMs(ts), data::st(store), key);
    }

    // The message of the business rule that refused f, or "<accepted>" when none did.
    static QString refusal(const std::function<void()>& f) {
        try {
            f();
        } catch (const services::EngineError& e) {
            return e.message();
        }
        return QStringLiteral("<accepted>");
    }
    // The kinds ("k") of the journal lines of ts's month, in the order they were written.
    QStringList journalKinds(qint64 ts) {
        QFile f(_db->dir() + QStringLiteral("/journal/") + core::monthKey(ts) + QStringLiteral(".jsonl"));
        QStringList kinds;
        if (!f.open(QIODevice::ReadOnly)) return kinds;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) kinds.append(QJsonDocument::fromJson(line).object().value(u"k").toString());
        return kinds;
    }
    // The actions of the audit records of ts's month, in key (time) order.
    QStringList auditActions(qint64 ts) {
        QStringList actions;
        for (const mireld::ValueMap& row : ledgerAll(ts, QStringLiteral("audit")))
            actions.append(row.value(u"action").asText());
        return actions;
    }

    QTemporaryDir _tmp;
    platform::FixedClock _clock{cairo("2026-03-05T10:00:00")};
    platform::ScopedClock _clockScope{_clock};
    // Passes every call through until a test plans a failure.
    platform::FaultInjectingFileSystem _fs;
    std::unique_ptr<mireld::DatabaseFactoryIo> _factory = std::make_unique<mireld::DatabaseFactoryIo>(_fs);
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + QStringLiteral("/user/secret.key"));
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
    std::unique_ptr<services::Catalog> _catalog;
    std::unique_ptr<services::Engine> _engine;
};

}  // namespace shoptest
