#pragma once
// A catalogue over a real database in a temporary folder, a pinned clock, and a way to put
// records in the stores as earlier runs (or the posting engine) would have.
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/settings/app_settings.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace catalogtest {

// 2026-03-05 10:00 Cairo, in ms.
inline constexpr qint64 kNow = 1772697600000;

// Counts the catalogue's change notifications from its construction on.
class ChangeCount {
  public:
    explicit ChangeCount(services::Catalog& c) {
        QObject::connect(&c, &services::Catalog::changed, &c, [this] { ++_n; });
    }
    int count() const { return _n; }

  private:
    int _n = 0;
};

class CatalogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        db = data::Db::openAt(_tmp.path() + "/data", factory);
        settings = services::AppSettings::load(*db, *_box);
        catalog = std::make_unique<services::Catalog>(*db, *settings, platform::Clock::instance());
    }
    void TearDown() override {
        catalog.reset();
        if (db->main().isOpen()) db->close();
    }

    void put(const char* store, const QString& key, const mireld::ValueMap& map) {
        data::dbPut(db->main(), data::st(QString::fromLatin1(store)), key, map);
    }
    void putProduct(const data::Product& p) { put("products", p.id, p.toMap()); }
    // Stores the products in order and loads the catalogue over them.
    void loadProducts(const QList<data::Product>& list) {
        for (const data::Product& p : list) putProduct(p);
        catalog->load();
    }
    // The names of a product list, in its order.
    static QStringList names(const QList<data::Product>& list) {
        QStringList out;
        for (const data::Product& p : list) out.append(p.name);
        return out;
    }
    static QStringList ids(const QList<data::Product>& list) {
        QStringList out;
        for (const data::Product& p : list) out.append(p.id);
        return out;
    }

    platform::FixedClock clock{kNow};
    platform::ScopedClock scopedClock{clock};
    // Fails the next commit of the main database (the append of its lines).
    void failNextMainWrite() {
        platform::Fault f;
        f.op = platform::FileOp::Append;
        // The database file itself, not "~main.db", which a background compaction may be writing.
        f.pathEndsWith = QStringLiteral("/main.db");
        fs.add(f);
    }

    QTemporaryDir _tmp;
    platform::FaultInjectingFileSystem fs;
    mireld::DatabaseFactoryIo factory{fs};
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + "/user/secret.key");
    std::unique_ptr<data::Db> db;
    std::unique_ptr<services::AppSettings> settings;
    std::unique_ptr<services::Catalog> catalog;
};

}  // namespace catalogtest
