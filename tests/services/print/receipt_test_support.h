#pragma once
// A real settings object over a database in a temporary folder, for the receipt's tests.
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/secret_box.h"
#include "services/app_settings.h"

#include <QTemporaryDir>
#include <memory>

namespace receipttest {

class SettingsFixture {
  public:
    SettingsFixture()
        : _box(platform::makeKeyFileSecretBox(_tmp.path() + "/user/secret.key")),
          _db(data::Db::openAt(_tmp.path() + "/data", mireld::databaseFactoryIo())),
          _settings(services::AppSettings::load(*_db, *_box)) {}
    ~SettingsFixture() {
        if (_db->main().isOpen()) _db->close();
    }

    services::AppSettings& settings() { return *_settings; }
    // The settings as a later start of the program reads them from the file.
    std::unique_ptr<services::AppSettings> reload() { return services::AppSettings::load(*_db, *_box); }

  private:
    QTemporaryDir _tmp;
    std::unique_ptr<platform::SecretBox> _box;
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
};

}  // namespace receipttest
